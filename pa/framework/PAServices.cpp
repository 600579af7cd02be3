#include "pa/framework/PAServices.h"

#include "la/store/WfmList.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>


namespace {

constexpr int kWidthClasses = 50;
constexpr int kMaxLevelChanges = 20000;
constexpr quint64 kPsPerSecond = 1000000000000ull;

struct WidthClass {
    quint64 mean = 0;   // picoseconds
    quint64 count = 0;
};

// Files one pulse width into the first class that takes it: an empty class,
// or one whose mean M satisfies 0.8 < M / D < 1.2. Dropped when none does.
void fileWidth(WidthClass *classes, int &used, quint64 d)
{
    for (int k = 0; k < kWidthClasses; ++k) {
        WidthClass &c = classes[k];
        if (k == used) {
            c.mean = d;
            c.count = 1;
            ++used;
            return;
        }
        if (5 * c.mean > 4 * d && 5 * c.mean < 6 * d) {
            c.mean = (d + c.count * c.mean) / (c.count + 1);
            ++c.count;
            return;
        }
    }
}

} // namespace

int EstimateBitRate(int *, WFM_LIST *store, int)
{
    if (!store || !store->pTimeList || !store->pDataList)
        return -1;
    const qint64 n = store->count();
    if (n < 2)
        return -1;

    WidthClass classes[kWidthClasses];
    int used = 0;
    int changes = 0;
    quint64 previousTime = store->timeAt(0);
    int previousLevel = store->sampleBit(0, 0);
    for (qint64 i = 1; i < n && changes < kMaxLevelChanges; ++i) {
        const int level = store->sampleBit(i, 0);
        if (level == previousLevel)
            continue;
        const quint64 t = store->timeAt(i);
        const quint64 d = t - previousTime;
        previousTime = t;
        previousLevel = level;
        ++changes;
        if (d != 0)
            fileWidth(classes, used, d);
    }

    std::sort(classes, classes + used, [](const WidthClass &a, const WidthClass &b) { return a.mean < b.mean; });
    const quint64 needed = quint64(changes / 20);
    for (int k = 0; k < used; ++k) {
        if (classes[k].count > needed && classes[k].mean > 0)
            return int((kPsPerSecond / classes[k].mean + 50) / 100 * 100);
    }
    return -1;
}

int PAWordsToLaChannel(int *protocolTag, WFM_LIST *store, const void *bytes, int length, int channel,
                       quint64 sampleRate)
{
    if (length <= 0 || !store || !bytes)
        return -1;
    if (sampleRate == 0 || channel < 0 || channel > 15)
        return -1;

    QWriteLocker lock(&store->rwLock);
    if (!store->pTimeList || !store->pDataList)
        return -1;
    store->pTimeList->Clear();
    store->pDataList->Clear();
    store->i64LastTime = -1;
    store->u16SampleBits = 8;
    store->u16SampleBytes = 1;

    const quint64 tick = kPsPerSecond / sampleRate;
    const auto *p = static_cast<const quint8 *>(bytes);
    const int words = length / 4;
    quint64 time = 0;
    for (int w = 0; w < words; ++w) {
        const quint32 word = quint32(p[4 * w]) | quint32(p[4 * w + 1]) << 8 | quint32(p[4 * w + 2]) << 16
                             | quint32(p[4 * w + 3]) << 24;
        if ((word & 0xC0000000u) != 0x80000000u)
            continue;
        time += quint64((word >> 16) & 0xFFFu) * tick;
        const quint8 level = quint8((word >> channel) & 1u);
        store->append(time, &level, 1);   // kept only when later than the last entry
    }
    if (store->count() <= 10)
        return -1;
    return EstimateBitRate(protocolTag, store, channel);
}

// ---- MIPI trademarks --------------------------------------------------------

namespace {

enum : int {
    kMarkMipi = 0x01,
    kMarkI3c = 0x02,
    kMarkDsi = 0x04,
    kMarkI3cBasic = 0x08,
    kMarkCsi = 0x10,
    kMarkDphy = 0x20,
    kMarkRffe = 0x40,
    kMarkSpmi = 0x80,
};

struct MarkPattern { const char *pattern; int flag; };
const MarkPattern kMarkPatterns[] = {
    {"\\bMIPI\\b", kMarkMipi},   {"\\bI3C\\s+Basic\\b", kMarkI3cBasic}, {"\\bI3C\\b", kMarkI3c},
    {"\\bDSI\\b", kMarkDsi},     {"\\bCSI\\b", kMarkCsi},               {"\\bD-PHY\\b", kMarkDphy},
    {"\\bRFFE\\b", kMarkRffe},   {"\\bSPMI\\b", kMarkSpmi},
};

struct MarkName { const char *name; int flag; };
const MarkName kRegistered[] = {{"DSI", kMarkDsi}, {"I3C", kMarkI3c}, {"MIPI", kMarkMipi}};
const MarkName kTrademarks[] = {
    {"CSI", kMarkCsi}, {"D-PHY", kMarkDphy}, {"I3C Basic", kMarkI3cBasic}, {"RFFE", kMarkRffe}, {"SPMI", kMarkSpmi},
};

// "A", "A and B", "A, B, and C".
QString joinNames(const QStringList &names)
{
    if (names.size() <= 1)
        return names.value(0);
    if (names.size() == 2)
        return names.at(0) + QStringLiteral(" and ") + names.at(1);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(", and ")
           + names.last();
}

template <size_t N>
QStringList markedNames(const MarkName (&table)[N], int flags, QChar sign)
{
    QStringList names;
    for (const MarkName &m : table)
        if (flags & m.flag)
            names << QString::fromLatin1(m.name) + sign;
    return names;
}

QString generalNotice(int flags)
{
    QString text;
    const QStringList registered = markedNames(kRegistered, flags, QChar(0x00AE));
    if (!registered.isEmpty())
        text = joinNames(registered)
               + (registered.size() == 1 ? QStringLiteral(" is a registered trademark of MIPI Alliance, Inc.")
                                         : QStringLiteral(" are registered trademarks of MIPI Alliance, Inc."));
    const QStringList marks = markedNames(kTrademarks, flags, QChar(0x2122));
    if (!marks.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += joinNames(marks)
                + (marks.size() == 1 ? QStringLiteral(" is a trademark of MIPI Alliance, Inc.")
                                     : QStringLiteral(" are trademarks of MIPI Alliance, Inc."));
    }
    return text;
}

} // namespace

int MipiTrademarkFlags(const QString &displayName)
{
    static const QList<QPair<QRegularExpression, int>> patterns = [] {
        QList<QPair<QRegularExpression, int>> list;
        for (const MarkPattern &m : kMarkPatterns)
            list.append({QRegularExpression(QString::fromLatin1(m.pattern), QRegularExpression::CaseInsensitiveOption),
                         m.flag});
        return list;
    }();
    int flags = 0;
    for (const auto &p : patterns)
        if (p.first.match(displayName).hasMatch())
            flags |= p.second;
    return flags;
}

QString MipiTrademarkNotice(int flags)
{
    if (flags & kMarkI3c) {
        QString text = QStringLiteral("MIPI and I3C are registered trademarks of MIPI Alliance, Inc. "
                                      "I3C Basic is a trademark of MIPI Alliance, Inc.");
        const int others = flags & (kMarkDsi | kMarkCsi | kMarkDphy | kMarkRffe | kMarkSpmi);
        if (others)
            text += QLatin1Char(' ') + generalNotice(others);
        return text;
    }
    return generalNotice(flags);
}

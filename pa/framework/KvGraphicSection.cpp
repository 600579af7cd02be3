#include "pa/framework/KvGraphicSection.h"

#include "core/storage/cBinStream.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 Magic = 0x29993275;
constexpr qint64 Version = 256;
enum : qint32 { TagHeader = 256, TagViews = 257, TagSeries = 258, TagStyle = 259, TagEnd = 272 };
constexpr int HeaderBytes = 16;
constexpr int UnitBytes = 32;

template <typename T> void put(char *p, T v) { qToLittleEndian<T>(v, p); }
template <typename T> T get(const char *p) { return qFromLittleEndian<T>(p); }

void putDouble(char *p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    put<quint64>(p, bits);
}

double getDouble(const char *p)
{
    const quint64 bits = get<quint64>(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void putText(char *p, const QString &text)
{
    const QByteArray b = text.toLatin1().left(UnitBytes - 1);
    std::memcpy(p, b.constData(), size_t(b.size()));
}

// The text before the first NUL, at most the field's size - 1 characters.
QString getText(const char *p, int field)
{
    return QString::fromLatin1(p, int(std::find(p, p + field - 1, '\0') - p));
}

bool readRaw(cBinStream &s, char *out, int n)
{
    while (n > 0) {
        const int got = s.readRawData(out, n);
        if (got <= 0)
            return false;
        out += got;
        n -= got;
    }
    return true;
}

} // namespace

QByteArray KvGraphicViewRecord::Encode() const
{
    QByteArray b(Bytes, 0);
    char *p = b.data();
    put<qint32>(p, mode);
    put<qint64>(p + 8, lastPoints);
    put<qint64>(p + 16, lastPeriod);
    put<quint64>(p + 24, windowStart);
    put<quint64>(p + 32, windowEnd);
    putDouble(p + 40, userMinimum);
    putDouble(p + 48, userMaximum);
    p[56] = userRange ? 1 : 0;
    put<qint32>(p + 60, seriesCount);
    putText(p + 64, timeUnit);
    putText(p + 96, valueUnit);
    return b;
}

KvGraphicViewRecord KvGraphicViewRecord::Decode(const char *p)
{
    KvGraphicViewRecord r;
    r.mode = get<qint32>(p);
    r.lastPoints = get<qint64>(p + 8);
    r.lastPeriod = get<qint64>(p + 16);
    r.windowStart = get<quint64>(p + 24);
    r.windowEnd = get<quint64>(p + 32);
    r.userMinimum = getDouble(p + 40);
    r.userMaximum = getDouble(p + 48);
    r.userRange = p[56] == 1;
    r.seriesCount = get<qint32>(p + 60);
    r.timeUnit = getText(p + 64, UnitBytes);
    r.valueUnit = getText(p + 96, UnitBytes);
    return r;
}

QByteArray KvGraphicStyleRecord::Encode() const
{
    QByteArray b(Bytes, 0);
    char *p = b.data();
    const QColor c = style.colour.toRgb();
    put<qint32>(p, c.isValid() ? 1 : 0);
    put<quint16>(p + 4, quint16(c.alpha() * 257));
    put<quint16>(p + 6, quint16(c.red() * 257));
    put<quint16>(p + 8, quint16(c.green() * 257));
    put<quint16>(p + 10, quint16(c.blue() * 257));
    put<qint32>(p + 16, style.styleWord);
    put<qint32>(p + 20, style.width);
    p[24] = hidden ? 1 : 0;
    return b;
}

KvGraphicStyleRecord KvGraphicStyleRecord::Decode(const char *p)
{
    KvGraphicStyleRecord r;
    // Only RGB colours are written; any other kind leaves the colour invalid.
    if (get<qint32>(p) == 1)
        r.style.colour = QColor(get<quint16>(p + 6) / 257, get<quint16>(p + 8) / 257, get<quint16>(p + 10) / 257,
                                get<quint16>(p + 4) / 257);
    r.style.styleWord = get<qint32>(p + 16);
    r.style.width = get<qint32>(p + 20);
    r.hidden = p[24] == 1;
    return r;
}

void KvGraphicSectionData::Clear()
{
    hasHeader = hasViews = false;
    header = KvGraphicHeader();
    views.clear();
    styles.clear();
    for (auto &list : pending)
        list.clear();
}

bool KvGraphicWriteSection(cBinStream &s, const KvGraphicHeader &header, const std::vector<KvGraphicViewRecord> &views,
                           const std::vector<KvGraphicSectionSeries> &series)
{
    s << Magic << Version;
    char h[HeaderBytes];
    put<qint32>(h, header.mainViewMode);
    put<qint32>(h + 4, header.mainViewIndex);
    put<qint32>(h + 8, qint32(views.size()));
    put<qint32>(h + 12, qint32(series.size()));
    s << qint32(TagHeader);
    s.writeRawData(h, HeaderBytes);
    s << qint32(TagViews);
    for (const KvGraphicViewRecord &v : views) {
        const QByteArray b = v.Encode();
        s.writeRawData(b.constData(), b.size());
    }
    bool ok = true;
    for (const KvGraphicSectionSeries &e : series) {
        const QByteArray style = e.style.Encode();
        s << qint32(TagStyle);
        s.writeRawData(style.constData(), style.size());
        s << qint32(TagSeries) << qint32(e.position);
        ok = e.series->Serialize(s, true) && ok;
    }
    s << qint32(TagEnd);
    return ok && !s.hasError();
}

bool KvGraphicReadSection(cBinStream &s, KvGraphicSectionData &out, const QString &storeFolder, QString *error)
{
    out.Clear();
    auto fail = [&](const QString &why) {
        if (!s.hasError())
            s.setError(QStringLiteral("chart section: ") + why);
        if (error)
            *error = s.errorString();
        return false;
    };
    qint64 magic = 0, version = 0;
    s >> magic >> version;
    if (s.hasError() || magic != Magic || version != Version)
        return fail(QStringLiteral("not a chart section of a known version"));
    while (!s.atEnd()) {
        qint32 tag = 0;
        s >> tag;
        if (s.hasError())
            return fail(QStringLiteral("cut short"));
        switch (tag) {
        case TagHeader: {
            char h[HeaderBytes];
            if (!readRaw(s, h, HeaderBytes))
                return fail(QStringLiteral("header cut short"));
            KvGraphicHeader header;
            header.mainViewMode = get<qint32>(h);
            header.mainViewIndex = get<qint32>(h + 4);
            header.views = get<qint32>(h + 8);
            header.series = get<qint32>(h + 12);
            if (header.views < 0 || header.views > KvGraphicMaxViews || header.series < 0 ||
                header.series > header.views * KvGraphicMaxSeriesPerView)
                return fail(QStringLiteral("%1 views with %2 series").arg(header.views).arg(header.series));
            out.header = header;
            out.hasHeader = true;
            out.hasViews = false;
            out.views.clear();
            out.styles.clear();
            break;
        }
        case TagViews: {
            if (!out.hasHeader)
                return fail(QStringLiteral("view records before the header"));
            if (!s.checkCount(quint64(out.header.views), KvGraphicViewRecord::Bytes))
                return fail(QStringLiteral("view records cut short"));
            out.views.clear();
            for (int i = 0; i < out.header.views; ++i) {
                char r[KvGraphicViewRecord::Bytes];
                if (!readRaw(s, r, KvGraphicViewRecord::Bytes))
                    return fail(QStringLiteral("view records cut short"));
                out.views.push_back(KvGraphicViewRecord::Decode(r));
                const qint32 n = out.views.back().seriesCount;
                if (n < 0 || n > KvGraphicMaxSeriesPerView)
                    return fail(QStringLiteral("a view of %1 series").arg(n));
            }
            out.hasViews = true;
            break;
        }
        case TagSeries: {
            if (!out.hasHeader)
                return fail(QStringLiteral("series before the header"));
            qint32 position = -1;
            s >> position;
            if (s.hasError() || position < 0 || position >= KvGraphicMaxViews)
                return fail(QStringLiteral("series of view position %1").arg(position));
            auto &list = out.pending[size_t(position)];
            if (int(list.size()) >= KvGraphicMaxSeriesPerView)
                return fail(QStringLiteral("more than %1 series in view %2").arg(KvGraphicMaxSeriesPerView).arg(position));
            auto series = std::make_unique<KvGraphicSeries>(QStringLiteral("TMP"), storeFolder);
            if (!series->IsUsable())
                return fail(QStringLiteral("no store file for its series (%1)").arg(series->StoreError()));
            const bool ok = series->Serialize(s, false);
            if (!ok)
                return fail(QStringLiteral("series damaged"));
            list.push_back(std::move(series));
            break;
        }
        case TagStyle: {
            if (!out.hasHeader)
                return fail(QStringLiteral("style before the header"));
            if (int(out.styles.size()) >= out.header.series)
                return fail(QStringLiteral("more styles than the %1 series announced").arg(out.header.series));
            char r[KvGraphicStyleRecord::Bytes];
            if (!readRaw(s, r, KvGraphicStyleRecord::Bytes))
                return fail(QStringLiteral("style cut short"));
            out.styles.push_back(KvGraphicStyleRecord::Decode(r));
            break;
        }
        case TagEnd:
            return true;
        default:
            break;   // not ours: the next int32 is a tag again
        }
    }
    return true;
}

/*
 * Holds the waveform view's rows in a fixed array, of which the first m_count entries are in use,
 * and builds the default records for new rows. Each row owns its heap channel list through
 * piChList; rows are shifted as raw bytes, so that pointer must end up in exactly one entry.
 * Record builders pick channels from the rows already present, and add() then copies the record
 * in, makes its name unique and stores a backup by row kind. The mask and glitch queries all get a
 * row's channels through rowChannels().
 */
#include "la/waveform/LaLabelTable.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Clears every byte, so piChList starts null and the name empty before the builders fill in their
// fields.
CHINFO zeroRecord()
{
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    return r;
}

// Name cut before a trailing "(digits)".
QString cutNumberSuffix(const QString &name)
{
    if (!name.endsWith(QLatin1Char(')')))
        return name;
    // Just the last group goes: "Bus(3)" gives "Bus" and "A(1)(2)" gives "A(1)", while "Bus()" and
    // "Bus(x)" stay whole.
    const int open = name.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return name;
    const QString digits = name.mid(open + 1, name.size() - open - 2);
    if (digits.isEmpty())
        return name;
    for (const QChar ch : digits) {
        if (!ch.isDigit())
            return name;
    }
    return name.left(open);
}

QByteArray utf8Prefix(const QString &s, int maxBytes)
{
    QByteArray u = s.toUtf8();
    if (u.size() <= maxBytes)
        return u;
    // u[cut] is the first byte dropped; while it is a continuation byte the cut would split a
    // character, so it moves back. A three-byte character starting at byte 30 with a limit of 31
    // leaves 30 bytes.
    int cut = maxBytes;
    while (cut > 0 && (quint8(u[cut]) & 0xC0) == 0x80)
        --cut;
    u.truncate(cut);
    return u;
}

} // namespace

LaLabelTable::LaLabelTable()
{
    // Null list pointers are needed from the start, because the destructor frees the lists of all
    // kLaMaxRows entries, used or not.
    std::memset(static_cast<void *>(m_rows), 0, sizeof m_rows);
    std::memset(static_cast<void *>(m_backup), 0, sizeof m_backup);
}

LaLabelTable::~LaLabelTable()
{
    for (int i = 0; i < kLaMaxRows; ++i) {
        delete[] m_rows[i].piChList;
        for (CHINFO &b : m_backup[i])
            delete[] b.piChList;
    }
}

int LaLabelTable::backupSlot(quint32 kind)
{
    return kind == kLaRowBus ? 1 : kind == kLaRowProtocol ? 2 : 0;
}

void LaLabelTable::setInstrument(int channelCount, bool mixedSignal)
{
    m_channels = channelCount > 0 ? channelCount : 16;
    m_mixed = mixedSignal;
}

// A negative firstChannel switches the port marking off. Rows already in the table keep their
// flags.
void LaLabelTable::setMappedPort(int firstChannel, int names)
{
    m_portFirst = firstChannel;
    m_portNames = names;
}

int LaLabelTable::add(const CHINFO &rec)
{
    if (m_count >= kLaMaxRows)
        return -1;
    const int i = m_count;
    // A caller may have filled the next free entry in place; then there is nothing to copy, and
    // the name is taken as it stands.
    if (&rec != &m_rows[i]) {
        m_rows[i].assign(rec);
        ++m_count;   // the name test below sees the other rows only
        makeUniqueName(i, 0);
        --m_count;
    }
    CHINFO &r = m_rows[i];
    if (r.iLabelType == kLaRowChannel && m_portFirst >= 0) {
        const int c = r.firstChannel();
        if (c >= m_portFirst && c < m_portFirst + m_portNames)
            r.uFlags |= kLaRowFlagMappedPort;
    }
    // Backups left by an earlier row at this index are dropped first. The new one is stored after
    // the name and port flag are settled, so it matches the row.
    for (CHINFO &b : m_backup[i])
        b.clear();
    m_backup[i][backupSlot(r.iLabelType)].assign(r);
    ++m_count;
    return i;
}

bool LaLabelTable::remove(int i)
{
    if (i < 0 || i >= m_count)
        return false;
    delete[] m_rows[i].piChList;
    m_rows[i].piChList = nullptr;
    if (i + 1 < m_count)
        std::memmove(static_cast<void *>(&m_rows[i]), &m_rows[i + 1], sizeof(CHINFO) * size_t(m_count - i - 1));
    // After the shift the last entry still holds the same list pointer as the row before it. It is
    // zeroed, not freed, so that the list keeps one owner.
    std::memset(static_cast<void *>(&m_rows[m_count - 1]), 0, sizeof(CHINFO));
    --m_count;
    return true;
}

void LaLabelTable::removeAll()
{
    while (m_count > 0)
        remove(m_count - 1);
}

bool LaLabelTable::move(int from, int to)
{
    if (from < 0 || from >= m_count || to < 0 || to >= m_count)
        return false;
    if (from == to)
        return true;
    // The row is parked as raw bytes while the others slide. Moving 1 to 3 shifts rows 2 and 3
    // down to 1 and 2, then puts the parked row at 3. This relies on CHINFO not freeing its list
    // when tmp is destroyed.
    CHINFO tmp;
    std::memcpy(static_cast<void *>(&tmp), &m_rows[from], sizeof tmp);
    if (from < to)
        std::memmove(static_cast<void *>(&m_rows[from]), &m_rows[from + 1], sizeof(CHINFO) * size_t(to - from));
    else
        std::memmove(static_cast<void *>(&m_rows[to + 1]), &m_rows[to], sizeof(CHINFO) * size_t(from - to));
    std::memcpy(static_cast<void *>(&m_rows[to]), &tmp, sizeof tmp);
    return true;
}

bool LaLabelTable::reorder(const QVector<int> &order)
{
    if (order.size() != m_count)
        return false;
    // order[k] is the old index of the row that goes to position k, so {2, 0, 1} puts old row 2
    // first. The whole order is checked before any row changes: a repeated index would give two
    // rows the same channel list and lose another.
    std::vector<bool> seen(static_cast<size_t>(m_count), false);
    for (int k : order) {
        if (k < 0 || k >= m_count || seen[size_t(k)])
            return false;
        seen[size_t(k)] = true;
    }
    std::vector<CHINFO> copy(static_cast<size_t>(m_count));
    std::memcpy(static_cast<void *>(copy.data()), m_rows, sizeof(CHINFO) * size_t(m_count));
    for (int k = 0; k < m_count; ++k)
        std::memcpy(static_cast<void *>(&m_rows[k]), &copy[size_t(order[k])], sizeof(CHINFO));
    return true;
}

bool LaLabelTable::replace(int i, const CHINFO &rec)
{
    if (i < 0 || i >= m_count)
        return false;
    m_rows[i].assign(rec);
    makeUniqueName(i, 0);
    // Refreshes just the slot of the new kind; backups of the other kinds at this index survive,
    // unlike in add().
    m_backup[i][backupSlot(m_rows[i].iLabelType)].assign(m_rows[i]);
    return true;
}

bool LaLabelTable::nameTaken(const QByteArray &name, int except) const
{
    for (int k = 0; k < m_count; ++k) {
        if (k == except)
            continue;
        if (qstrncmp(m_rows[k].szLabelName, name.constData(), 32) == 0 && name.size() < 32)
            return true;
    }
    return false;
}

// Tries the name without its number, then with (n), (n + 1) and so on; n = 0 means the bare name
// comes first. With "Bus" and "Bus(1)" present, "Bus(7)" becomes "Bus(2)".
void LaLabelTable::makeUniqueName(int i, int n)
{
    if (i < 0 || i >= kLaMaxRows)
        return;
    const QString stored = m_rows[i].name();
    for (int guard = 0; guard < 100000; ++guard, ++n) {
        const QString cut = cutNumberSuffix(stored);
        QByteArray name = utf8Prefix(cut, 31);
        if (n > 0) {
            const QByteArray suffix = "(" + QByteArray::number(n) + ")";
            name = cut.toUtf8() + suffix;
            // The field holds 31 bytes and a terminator, so a 25-byte prefix leaves 6 bytes for a
            // suffix such as "(9999)".
            if (name.size() >= 32)
                name = utf8Prefix(cut, 25) + suffix;
        }
        if (!nameTaken(name, i)) {
            std::memset(m_rows[i].szLabelName, 0, 32);
            std::memcpy(m_rows[i].szLabelName, name.constData(), size_t(std::min(name.size(), 31)));
            return;
        }
    }
}

// Continues from the lowest channel or bus row in the table, skipping other kinds; a bus counts by
// its highest channel. A bus on 0 to 7 gives 8. After the instrument's last channel it wraps to 0,
// so the result may already be used by a row further up.
int LaLabelTable::nextFreeChannel() const
{
    for (int i = m_count - 1; i >= 0; --i) {
        const CHINFO &r = m_rows[i];
        int found = -1;
        if (r.iLabelType == kLaRowChannel) {
            found = r.firstChannel();
        } else if (r.iLabelType == kLaRowBus) {
            for (int k = 0; k < r.iChCount; ++k)
                found = std::max(found, int(r.piChList[k]));
        } else {
            continue;
        }
        if (found < 0 || found >= m_channels - 1)
            return 0;
        return found + 1;
    }
    return 0;
}

CHINFO LaLabelTable::defaultChannelRecord(int h) const
{
    return specifiedChannelRecord(nextFreeChannel(), QString(), h);
}

// The returned record owns its channel list; the caller clears it after add(), as
// addDefaultChannels() does.
CHINFO LaLabelTable::specifiedChannelRecord(int c, const QString &name, int h) const
{
    CHINFO r = zeroRecord();
    r.iLabelType = kLaRowChannel;
    const qint32 ch = c;
    r.setChannels(&ch, 1);
    r.setName(name.isEmpty() ? QString::asprintf("CH-%02d", c) : name);
    r.iColorIdx = quint32(laChannelColorIndex(c));
    r.iHeight = h;
    if (m_portFirst >= 0 && c >= m_portFirst && c < m_portFirst + m_portNames)
        r.uFlags |= kLaRowFlagMappedPort;
    return r;
}

CHINFO LaLabelTable::defaultBusRecord(int h) const
{
    const int c = nextFreeChannel();
    CHINFO r = zeroRecord();
    r.iLabelType = kLaRowBus;
    qint32 ch[8];
    for (int k = 0; k < 8; ++k) {
        // Eight channels in a row, wrapping at the end: with 16 channels and c = 12 the bus takes
        // 12 to 15, then 0 to 3.
        int v = c + k;
        if (v >= m_channels)
            v -= m_channels;
        ch[k] = v;
    }
    r.setChannels(ch, 8);
    r.setName(QStringLiteral("Bus_[%1:%2]").arg(laChannelText(ch[7]), laChannelText(ch[0])));
    r.iColorIdx = quint32(laChannelColorIndex(c));
    r.iHeight = h;
    if (m_portFirst >= 0 && c >= m_portFirst && c < m_portFirst + m_portNames)
        r.uFlags |= kLaRowFlagMappedPort;
    return r;
}

CHINFO LaLabelTable::defaultMsoRecord(int h) const
{
    int n = 0;
    for (int i = m_count - 1; i >= 0; --i) {
        if (m_rows[i].iLabelType == kLaRowMsoAnalog) {
            const int last = m_rows[i].firstChannel() - kLaMsoChannelBase;
            n = (last < 0 || last >= m_channels - 1) ? 0 : last + 1;
            break;
        }
    }
    CHINFO r = zeroRecord();
    r.iLabelType = kLaRowMsoAnalog;
    const qint32 ch = kLaMsoChannelBase + n;
    r.setChannels(&ch, 1);
    r.setName(QStringLiteral("DSO CH%1").arg(n));
    r.iColorIdx = quint32(laChannelColorIndex(n));
    r.iHeight = h;
    r.i64VoltDiv = 1000000;
    return r;
}

CHINFO LaLabelTable::extDsoRecord(int i)
{
    static const int colours[6] = {4, 13, 5, 7, 6, 2};
    CHINFO r = zeroRecord();
    r.iLabelType = kLaRowExtDso;
    const qint32 ch = kLaExtDsoChannelBase - 1 + i;
    r.setChannels(&ch, 1);
    r.setName(QStringLiteral("EXT DSO CH%1").arg(i));
    // i counts from 1. The double modulo keeps the index within 0..5 even for i below 1: i = 7
    // gives entry 0, i = 0 gives entry 5.
    r.iColorIdx = quint32(colours[((i - 1) % 6 + 6) % 6]);
    r.iHeight = 75;
    r.i64VoltDiv = 1000000;
    r.iVoltOffset = -20;
    return r;
}

bool LaLabelTable::setChannels(const QList<int> &la, const QList<int> &mso, int h)
{
    // The old rows are gone even if the new ones do not all fit; on false the rows added so far
    // remain.
    removeAll();
    QList<int> all = la;
    for (int n : mso)
        all.append(kLaMsoChannelBase + n);
    for (int c : all) {
        if (isFull())
            return false;
        CHINFO r = zeroRecord();
        const qint32 ch = c;
        r.setChannels(&ch, 1);
        r.iHeight = h;
        r.i64VoltDiv = 1000000;
        r.iColorIdx = quint32(laChannelColorIndex(c));
        if (c < kLaMsoChannelBase) {
            r.iLabelType = kLaRowChannel;
            r.setName(QString::asprintf("CH-%02d", c));
        } else {
            r.iLabelType = kLaRowMsoAnalog;
            // The first MSO channel is named "DSO CH1" on a mixed-signal instrument and "DSO CH0"
            // otherwise.
            if (m_mixed) {
                r.setName(QStringLiteral("DSO CH%1").arg(c - (kLaMsoChannelBase - 1)));
                r.iColorIdx = quint32(laMsoColorIndex(c));
            } else {
                r.setName(QStringLiteral("DSO CH%1").arg(c - kLaMsoChannelBase));
            }
        }
        const int k = add(r);
        r.clear();
        if (k < 0)
            return false;
    }
    return true;
}

int LaLabelTable::addDefaultChannels(int n, int h)
{
    int added = 0;
    for (int k = 0; k < n; ++k) {
        // Each record depends on the row added just before, so building and adding must alternate.
        // An empty table with 16 channels gets 0 to 15, then 0 again, named "CH-00(1)".
        CHINFO r = defaultChannelRecord(h);
        const int i = add(r);
        r.clear();
        if (i < 0)
            break;
        ++added;
    }
    return added;
}

bool LaLabelTable::glitchMark(int i, const quint8 *flags, const ProtocolChannels &pc) const
{
    if (i < 0 || i >= m_count || !flags)
        return false;
    const quint32 k = m_rows[i].iLabelType;
    if (k == kLaRowExtDso || k == kLaRowMsoAnalog)
        return false;
    // flags is a bitmap of 128 channels, so it must hold 16 bytes; channel 10 is bit 2 of byte 1.
    for (int c : rowChannels(i, pc)) {
        if (c >= 0 && c < 128 && (flags[c >> 3] >> (c & 7)) & 1)
            return true;
    }
    return false;
}

QVector<int> LaLabelTable::rowChannels(int i, const ProtocolChannels &pc) const
{
    QVector<int> out;
    if (i < 0 || i >= m_count)
        return out;
    const CHINFO &r = m_rows[i];
    // A protocol row's channels come from the callback when one is given; without it the record's
    // own list is used.
    if (r.iLabelType == kLaRowProtocol && pc)
        return pc(i);
    for (int k = 0; k < r.iChCount && r.piChList; ++k)
        out.push_back(r.piChList[k]);
    return out;
}

quint64 LaLabelTable::channelMask(const ProtocolChannels &pc) const
{
    quint64 mask = 0;
    for (int i = 0; i < m_count; ++i) {
        for (int c : rowChannels(i, pc)) {
            if (c >= 0 && c < kLaExtDsoChannelBase)
                mask |= quint64(1) << (c % 64);
        }
    }
    return mask;
}

bool LaLabelTable::selectedChannelMask(const QVector<bool> &selected, quint8 *mask, int bytes,
                                       const ProtocolChannels &pc) const
{
    std::memset(mask, 0, size_t(bytes));
    bool any = false;
    for (int i = 0; i < m_count && i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        // Set before the kind test, so the result tells whether a row is selected, not whether the
        // mask has bits: a lone analog row returns true with an empty mask.
        any = true;
        const quint32 k = m_rows[i].iLabelType;
        if (k != kLaRowChannel && k != kLaRowBus && k != kLaRowProtocol)
            continue;
        for (int c : rowChannels(i, pc)) {
            if (c >= 0 && c < bytes * 8)
                mask[c >> 3] |= quint8(1u << (c & 7));
        }
    }
    return any;
}

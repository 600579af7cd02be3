/*
 * Changes the label table and the selection marks together, so that marks stay at their rows'
 * indexes. A merge is split in two: a plan is computed without touching the table, then applied if
 * its status allows. Decomposing appends the channel rows, removes the bus and uses the block move
 * to bring them to its place. The remaining functions edit a single record, fit a name or search
 * the volts-per-division steps.
 */
#include "la/config/LaLabelOps.h"

#include <cstring>

namespace {

bool isSelected(const QVector<bool> &selected, int i)
{
    return i >= 0 && i < selected.size() && selected[i];
}

void fitSelection(const LaLabelTable &table, QVector<bool> &selected)
{
    selected.resize(table.count());
}

} // namespace

LaLabelOpStatus LaMergePlan::status() const
{
    if (rows.size() <= 1)
        return LaLabelOpStatus::Nothing;
    return protocolOrAnalog ? LaLabelOpStatus::RefusedKind : LaLabelOpStatus::Done;
}

LaMergePlan laMergePlan(const QVector<quint32> &kinds, const QVector<bool> &selected, int a)
{
    LaMergePlan plan;
    if (a < 0 || a >= kLaMaxRows || a >= kinds.size())
        return plan;
    plan.rows << a;
    // Kinds 0 and 1, channel rows and buses, can be merged; a higher kind anywhere in the plan
    // gets it refused.
    plan.protocolOrAnalog = kinds[a] > 1;
    for (int i = 0; i < kinds.size(); ++i) {
        if (i == a || !isSelected(selected, i))
            continue;
        plan.rows << i;
        if (kinds[i] > 1)
            plan.protocolOrAnalog = true;
    }
    return plan;
}

LaMergePlan laMergePlan(const LaLabelTable &table, const QVector<bool> &selected, int a)
{
    QVector<quint32> kinds;
    for (int i = 0; i < table.count(); ++i)
        kinds << table.row(i).iLabelType;
    return laMergePlan(kinds, selected, a);
}

int laApplyMerge(LaLabelTable &table, QVector<bool> &selected, const LaMergePlan &plan)
{
    if (plan.status() != LaLabelOpStatus::Done)
        return plan.rows.isEmpty() ? -1 : plan.rows.first();
    int a = plan.rows.first();
    // The channels are gathered before row a is rewritten, because its own list is one of the
    // sources; duplicates are kept.
    QVector<qint32> channels;
    for (int r : plan.rows) {
        const CHINFO &row = table.row(r);
        for (int k = 0; k < row.iChCount && row.piChList; ++k)
            channels << row.piChList[k];
    }
    CHINFO &target = table.row(a);
    target.iLabelType = 1;
    target.setChannels(channels.constData(), channels.size());
    target.uFlags |= kLaRowFlagUserList;
    // The rows after the first are in ascending order, so removing from the back keeps the
    // remaining indexes valid. Each removal above a shifts it up: a = 3 with rows 1 and 5 selected
    // drops row 5, then row 1, and ends at 2.
    for (int k = plan.rows.size() - 1; k >= 1; --k) {
        const int r = plan.rows[k];
        table.remove(r);
        if (r < selected.size())
            selected.remove(r);
        if (r < a)
            --a;
    }
    fitSelection(table, selected);
    selected.fill(false);
    if (a >= 0 && a < selected.size())
        selected[a] = true;
    return a;
}

int laDecomposeColor(int channel)
{
    static const int colors[12] = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13};
    // Adding 12 after the first remainder keeps the index in 0..11 for negative channels too.
    // Channel 0 gives index 8, colour 10; channel 4 gives index 0, colour 0.
    const int i = ((channel + 8) % 12 + 12) % 12;
    return colors[i];
}

CHINFO laDecomposedChannelRecord(const QByteArray &busName, int channel, int height)
{
    CHINFO rec;
    std::memset(static_cast<void *>(&rec), 0, sizeof rec);
    rec.iLabelType = 0;
    const qint32 c = channel;
    rec.setChannels(&c, 1);
    // 28 name bytes plus a dash and two digits make 31, which leaves room for the terminating
    // zero.
    QByteArray name = busName.left(28) + QString::asprintf("-%02d", channel).toLatin1();
    name.truncate(31);
    std::memcpy(rec.szLabelName, name.constData(), size_t(name.size()));
    rec.iColorIdx = quint32(laDecomposeColor(channel));
    rec.iHeight = height;
    rec.iDecodeIdx = -1;
    return rec;
}

LaLabelOpStatus laDecomposeBus(LaLabelTable &table, QVector<bool> &selected, int a, int defaultHeight,
                               QVector<int> *order)
{
    if (a < 0 || a >= table.count())
        return LaLabelOpStatus::Nothing;
    const CHINFO &bus = table.row(a);
    if (bus.iLabelType != 1)
        return LaLabelOpStatus::RefusedKind;
    const int n = bus.piChList ? bus.iChCount : 0;
    // The bus counts as well, since the new rows are added before it is removed.
    if (n + table.count() >= kLaMaxRows)
        return LaLabelOpStatus::RefusedLimit;
    const QByteArray base(bus.szLabelName, int(qstrnlen(bus.szLabelName, sizeof bus.szLabelName)));
    const QVector<qint32> channels(bus.piChList, bus.piChList + n);
    fitSelection(table, selected);
    const int before = table.count();
    for (qint32 c : channels) {
        CHINFO rec = laDecomposedChannelRecord(base, c, defaultHeight);
        table.add(rec);   // marks the mapped port channel
        rec.clear();
    }
    table.remove(a);
    selected.fill(false);
    fitSelection(table, selected);
    for (int i = table.count() - n; i < table.count(); ++i)
        selected[i] = true;
    // The rows as they stand now: the old rows without the bus, then the new ones.
    QVector<int> now;
    // now[i] is the old index of the row at position i before the block move, so the move's result
    // can be translated: four rows with a two-channel bus at 1 give 0,2,3,-1,-1, and after the
    // move 0,-1,-1,2,3.
    for (int i = 0; i < before; ++i)
        if (i != a)
            now << i;
    for (int k = 0; k < n; ++k)
        now << -1;
    const QVector<int> moved = laMoveSelectedRows(table, selected, a);
    if (order) {
        order->clear();
        if (moved.isEmpty()) {
            *order = now;
        } else {
            for (int k : moved)
                *order << now[k];
        }
    }
    return LaLabelOpStatus::Done;
}

QVector<int> laMoveSelectedRows(LaLabelTable &table, QVector<bool> &selected, int t)
{
    if (t < 0 || t >= kLaMaxRows)
        return {};
    fitSelection(table, selected);
    const int count = table.count();
    // Selected rows above t leave the unselected list, so the insertion point moves up by their
    // number. Of six rows with 1 and 4 selected and t = 3, head is 2 and the order becomes
    // 0,2,1,4,3,5.
    int above = 0;
    for (int i = 0; i < count && i < t; ++i)
        above += selected[i] ? 1 : 0;
    QVector<int> order;
    QVector<int> rest;
    QVector<int> block;
    for (int i = 0; i < count; ++i)
        (selected[i] ? block : rest) << i;
    if (block.isEmpty())
        return {};
    const int head = qBound(0, t - above, rest.size());
    order << rest.mid(0, head) << block << rest.mid(head);
    table.reorder(order);
    for (int k = 0; k < count; ++k)
        selected[k] = k >= head && k < head + block.size();
    return order;
}

int laDeleteRowsByOption(LaLabelTable &table, QVector<bool> &selected, int option,
                         const std::function<bool(int)> &drawable)
{
    fitSelection(table, selected);
    int deleted = 0;
    // Going from the bottom keeps i equal to the row's index before the deletions, which is what
    // drawable receives; without drawable, option 0 deletes nothing.
    for (int i = table.count() - 1; i >= 0; --i) {
        bool del;
        if (option == 0)
            del = drawable && !drawable(i);
        else if (option == 1)
            del = selected[i];
        else
            del = true;
        if (!del)
            continue;
        table.remove(i);
        selected.remove(i);
        ++deleted;
    }
    return deleted;
}

// ---- Editing one row ----------------------------------------------------------------

bool laSwitchRowKind(CHINFO &rec, quint32 newKind, const CHINFO *memory, int channelCount, bool suspendDecode,
                     const QByteArray &decoderDisplay, const QByteArray &decoderPlugin)
{
    const quint32 oldKind = rec.iLabelType;
    if (newKind == oldKind)
        return false;
    if (suspendDecode)
        rec.uFlags |= kLaRowFlagDecodeSuspended;
    else
        rec.uFlags &= ~quint32(kLaRowFlagDecodeSuspended);
    const bool signal = newKind == kLaRowChannel || newKind == kLaRowExtDso || newKind == kLaRowMsoAnalog;
    const int slot = signal ? 0 : newKind == kLaRowBus ? 1 : 2;
    const CHINFO *m = memory ? &memory[slot] : nullptr;
    bool usable = false;
    quint32 kind = newKind;
    // A remembered record without channels is ignored. Asking for a channel row also accepts a
    // remembered oscilloscope row, whose kind then replaces the requested one.
    if (m && m->iChCount > 0 && m->piChList) {
        if (m->iLabelType == newKind)
            usable = true;
        else if (newKind == kLaRowChannel && (m->iLabelType == kLaRowExtDso || m->iLabelType == kLaRowMsoAnalog)) {
            usable = true;
            kind = m->iLabelType;
        }
    }
    if (usable) {
        rec.setChannels(m->piChList, m->iChCount);
        rec.uFlags = m->uFlags;
    } else if (newKind == kLaRowBus) {
        const int n = qMax(1, channelCount);
        // Eight channels run on from the last one of the old list: 14 on a 16-channel device gives
        // 14,15,0,1,2,3,4,5. With fewer than eight channels they repeat.
        int c = rec.iChCount > 0 && rec.piChList ? rec.piChList[rec.iChCount - 1] : 7;
        QVector<qint32> chs;
        for (int i = 0; i < 8; ++i) {
            if (c >= n || c < 0)
                c = 0;
            chs << c++;
        }
        rec.setChannels(chs.constData(), chs.size());
    } else if (oldKind == kLaRowBus) {
        // Copied out because setChannels replaces the list it comes from. A switch between signal
        // and decode kinds without a usable record takes neither branch and keeps its channels.
        const qint32 first = rec.iChCount > 0 && rec.piChList ? rec.piChList[0] : 7;
        rec.setChannels(&first, 1);
    }
    rec.iLabelType = kind;
    std::memset(rec.szDecodeName, 0, sizeof rec.szDecodeName);
    if (kind == kLaRowProtocol) {
        // Cleared first and filled with at most size - 1 bytes, so a terminating zero remains.
        std::memset(rec.szDisplayName, 0, sizeof rec.szDisplayName);
        std::memcpy(rec.szDisplayName, decoderDisplay.constData(),
                    size_t(qMin<int>(decoderDisplay.size(), int(sizeof rec.szDisplayName) - 1)));
        std::memcpy(rec.szDecodeName, decoderPlugin.constData(),
                    size_t(qMin<int>(decoderPlugin.size(), int(sizeof rec.szDecodeName) - 1)));
    }
    return true;
}

QString laFitRowName(const QString &name)
{
    QString s = name;
    // The limit is in UTF-8 bytes, so sixteen two-byte letters (32 bytes) lose one. A high
    // surrogate left at the end by cutting its partner goes too, since half a pair is no
    // character.
    while (!s.isEmpty() && s.toUtf8().size() >= 32) {
        s.chop(1);
        if (!s.isEmpty() && s.at(s.size() - 1).isHighSurrogate())
            s.chop(1);
    }
    return s;
}

const QVector<qint64> &laVoltDivSteps()
{
    static const QVector<qint64> steps = [] {
        QVector<qint64> v;
        // Seven decades of three steps give 21 values in ascending order, which both searches
        // below rely on.
        for (qint64 decade = 1000; decade <= 1000000000; decade *= 10)
            for (int m : {1, 2, 5})
                if (decade * m <= 5000000000LL)
                    v << decade * m;
        return v;
    }();
    return steps;
}

qint64 laVoltDivLarger(qint64 microvolts)
{
    for (qint64 s : laVoltDivSteps())
        if (s > microvolts)
            return s;
    return microvolts;
}

qint64 laVoltDivSmaller(qint64 microvolts)
{
    const QVector<qint64> &v = laVoltDivSteps();
    // Searching from the top finds the nearest smaller step: 3000 gives 2000, while 1000 has none
    // and stays 1000.
    for (int i = v.size() - 1; i >= 0; --i)
        if (v[i] < microvolts)
            return v[i];
    return microvolts;
}

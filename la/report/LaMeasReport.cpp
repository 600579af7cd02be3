/*
 * Keeps a table of measurement rows for a Qt view and has a worker thread fill in their results.
 * Edits, new labels, moved cursors or another capture clear a row's fDone flag and start m_timer,
 * whose timeout enters StartCalcThread. That builds one record per row, hands the array to the
 * thread and gets it back through onCalcFinished, which swaps it in for the old one. data() shows
 * a result only while fDone is set and the row lies within m_resultCount, so both have to agree
 * with m_results. Rows refer to labels by name and to cursors by number, and these are resolved
 * anew for each run.
 */
#include "la/report/LaMeasReport.h"

#include "core/storage/cBinStream.h"
#include "la/report/LaMeasThread.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QSize>
#include <QCoreApplication>

#include <cstring>

namespace {

// The position in this table is the measurement code held in iType, so 2 is Frequency. Codes are
// written to saved settings, so reordering the entries would give stored rows another meaning.
const char *const kTypeNames[LaMeasCodes::kOfferedCount] = {
    QT_TRANSLATE_NOOP("LaMeasReport", "(None)"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Period Time"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Frequency"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Edge Count"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Cycle Count"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Positive Pulse Count"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Negative Pulse Count"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Positive Duty Cycle"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Negative Duty Cycle"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Positive Pulse Width"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Negative Pulse Width"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Ch to Ch Rise Delay"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Ch to Ch Fall Delay"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Ch Rise to Ch Fall Delay"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Ch Fall to Ch Rise Delay"),
    QT_TRANSLATE_NOOP("LaMeasReport", "Phase Delay"),
};

// Flattens the labels into bytes that setSource can compare. The channel numbers themselves go in,
// not the pointer to them, so a list edited in place gives a different signature. A null array
// gives an empty one.
QByteArray labelSignature(const CHINFO *labels, int count)
{
    QByteArray sig;
    for (int i = 0; labels && i < count; ++i) {
        const CHINFO &l = labels[i];
        sig.append(l.szLabelName, int(sizeof(l.szLabelName)));
        sig.append(reinterpret_cast<const char *>(&l.iLabelType), 8);
        if (l.piChList && l.iChCount > 0)
            sig.append(reinterpret_cast<const char *>(l.piChList), l.iChCount * 4);
        sig.append(reinterpret_cast<const char *>(&l.iDecodeIdx), 4);
    }
    return sig;
}

} // namespace

LaMeasReport::LaMeasReport(QObject *parent) : QAbstractTableModel(parent), m_items(size_t(kCapacity))
{
    // An all-zero row is an empty one: iType 0 is "(None)", and 0 in iFrom and iTo stands for the
    // capture's begin and end.
    std::memset(static_cast<void *>(m_items.data()), 0, m_items.size() * sizeof(LaMeasItem));
    // One entry per possible row, so a row index below kCapacity can be used on m_userInfo
    // directly. A single blank stands for "no text".
    for (int i = 0; i < kCapacity; ++i)
        m_userInfo << QStringLiteral(" ");
    retranslateHeader();
    // The timer repeats, so StartCalcThread has to stop it first thing and start it again only
    // when it wants another try.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &LaMeasReport::StartCalcThread);
}

LaMeasReport::~LaMeasReport()
{
    m_timer.stop();
    if (m_thread) {
        // The stop flag is set before the wait, so the thread can leave after its current record
        // instead of working through all rows.
        emit sigForceStop();
        auto *t = static_cast<LaMeasThread *>(m_thread);
        // With its connections cut, the finished handler no longer calls deleteLater, which is why
        // the thread is deleted by hand after wait().
        disconnect(t, nullptr, this, nullptr);
        t->wait();
        delete t;
        m_thread = nullptr;
    }
    delete[] m_results;
}

void LaMeasReport::retranslateHeader()
{
    m_headers = QStringList{tr("Measurement Type"), tr("Label Name") + QStringLiteral(" A"),
                            tr("Label Name") + QStringLiteral(" B"), tr("From"), tr("To"), tr("Minimum"),
                            tr("Maximum"), tr("Average"), tr("Total"), tr("User Info")};
    emit headerDataChanged(Qt::Horizontal, 0, m_headers.size() - 1);
}

// Translates at the time of the call, so a changed language takes effect without rebuilding the
// table. A code outside the table reads "---".
QString LaMeasReport::typeName(int code)
{
    if (code >= 0 && code < LaMeasCodes::kOfferedCount)
        return QCoreApplication::translate("LaMeasReport", kTypeNames[code]);
    return QStringLiteral("---");
}

// Runs over the full capacity, not just m_rowCount, so rows that come into use later start without
// a flag. m_results stays allocated; without the flag data() doesn't show it.
void LaMeasReport::clearDone()
{
    for (auto &it : m_items)
        it.fDone = 0;
}

void LaMeasReport::setSource(const CHINFO *labels, int labelCount, const CURSOR_INFO *cursors)
{
    // Compared with copies taken the last time, so labels or cursors changed
    // in place are noticed as well.
    const QByteArray sig = labelSignature(labels, labelCount);
    // The cursor structure is compared byte for byte, and null cursors become an empty copy, so
    // going from cursors to none also counts as a change.
    const QByteArray cur = cursors ? QByteArray(reinterpret_cast<const char *>(cursors), sizeof(CURSOR_INFO))
                                   : QByteArray();
    const bool changed = sig != m_labelCopy || labelCount != m_labelCount || cur != m_cursorCopy;
    if (changed)
        clearDone();
    // Labels and cursors are borrowed, not copied: later calls read through these pointers, so
    // they must stay valid until the next setSource.
    m_labels = labels;
    m_labelCount = labelCount;
    m_cursors = cursors;
    m_labelCopy = sig;
    m_cursorCopy = cur;
    if (changed)
        recalculateLater();
}

void LaMeasReport::calculatePending()
{
    // Set before the loop because recalculateLater does nothing while m_inUse is false. One
    // pending row is enough to start the timer, since a run looks at all rows.
    m_inUse = true;
    for (int i = 0; i < m_rowCount; ++i)
        if (m_items[size_t(i)].iType != 0 && !m_items[size_t(i)].fDone) {
            recalculateLater();
            return;
        }
}

// A countdown already under way is left alone, so a burst of changes still leads to a calculation
// within its interval instead of pushing it back each time.
void LaMeasReport::recalculateLater()
{
    if (m_inUse && !m_timer.isActive())
        m_timer.start(1000);
}

void LaMeasReport::setCapture(const WFM_LIST *store, const LaBlockSummary *summary)
{
    m_summary = summary;
    const void *times = store ? static_cast<const void *>(store->pTimeList) : nullptr;
    // Another capture is recognised by its pTimeList pointer. The first store set counts as no
    // change, because there are no results from an earlier one to drop.
    const bool changed = m_store && m_storeTimes != times;
    if (changed)
        clearDone();
    m_store = store;
    m_storeTimes = times;
    if (changed)
        recalculateLater();
}

// Drops the results and repaints columns 5 to 8, but starts no calculation; startCalcTimer does
// that. qMax keeps the row index at 0 when there are no rows.
void LaMeasReport::resetResults()
{
    clearDone();
    emit dataChanged(index(0, 5), index(qMax(0, m_rowCount - 1), 8));
}

void LaMeasReport::startCalcTimer()
{
    m_inUse = true;
    m_timer.start(1000);
}

void LaMeasReport::invalidateCursorRows()
{
    for (int i = 0; i < m_rowCount; ++i) {
        LaMeasItem &it = m_items[size_t(i)];
        // A row running from begin to end (0 and 0) doesn't depend on cursors and keeps its
        // result.
        if (it.iFrom != 0 || it.iTo != 0) {
            it.fDone = 0;
            emit dataChanged(index(i, 5), index(i, 8));
        }
    }
    m_timer.start(1000);
}

void LaMeasReport::stopOrRefresh(bool stop)
{
    if (stop) {
        m_timer.stop();
        m_inUse = false;   // a capture runs: its end asks again
        // m_thread stays set until the thread's finished handler has run, so StartCalcThread still
        // holds off a new run even though this flag is already false.
        m_calculating = false;
        emit sigForceStop();
    } else {
        emit dataChanged(index(0, 5), index(m_rowCount, 8));
    }
}

// Tells whether the row has been calculated, not whether the measurement found anything; that is
// fValid in the record, which data() shows as "---" when false.
bool LaMeasReport::isResultValid(int row) const
{
    return m_results && m_resultCount != 0 && row >= 0 && row < m_resultCount && row < m_rowCount
        && m_items[size_t(row)].fDone;
}

QString LaMeasReport::userInfo(int row) const { return m_userInfo.value(row); }

void LaMeasReport::setUserInfo(int row, const QString &text)
{
    if (row < 0 || row >= m_userInfo.size())
        return;
    m_userInfo[row] = text;
    emit sig_UserInfoBtnChange(text, row);
}

void LaMeasReport::setEditingCell(int row, int column)
{
    m_editRow = row;
    m_editColumn = column;
}

// Compares at most 32 bytes, the size of the name field, and takes the first match when names
// repeat. A renamed or removed label gives -1, which turns the cell grey and leaves its channel
// unresolved.
int LaMeasReport::findLabel(const char *name) const
{
    for (int i = 0; m_labels && i < m_labelCount; ++i)
        if (std::strncmp(m_labels[i].szLabelName, name, 32) == 0)
            return i;
    return -1;
}

std::vector<int> LaMeasReport::channelList(int labelIndex) const
{
    std::vector<int> out;
    if (labelIndex < 0 || labelIndex >= m_labelCount || !m_labels)
        return out;
    const CHINFO &l = m_labels[labelIndex];
    // A protocol label gets its channels from the callback given to setDecoderChannels; without
    // one the list is empty.
    if (l.iLabelType == kLaRowProtocol)
        return m_decoderChannels ? m_decoderChannels(labelIndex) : out;
    // qMax turns a negative count into an empty range.
    if (l.piChList)
        out.assign(l.piChList, l.piChList + qMax(0, l.iChCount));
    return out;
}

// Adds the channel only for bus and protocol labels, which can have several: a bus "DATA" with
// channels 4, 5, 6 and k = 1 reads "DATA (Ch 5)". If the label or the channel can't be found, the
// stored name is shown alone.
QString LaMeasReport::labelText(const char *name, int k) const
{
    const QString n = QString::fromUtf8(name, int(strnlen(name, 32)));
    const int li = findLabel(name);
    if (li < 0)
        return n;
    const CHINFO &l = m_labels[li];
    if (l.iLabelType != kLaRowBus && l.iLabelType != kLaRowProtocol)
        return n;
    const std::vector<int> ch = channelList(li);
    if (k < 0 || k >= int(ch.size()) || ch[size_t(k)] == -1)
        return n;
    return n + QStringLiteral(" (Ch %1)").arg(ch[size_t(k)]);
}

// Turns a label index and a position in its channel list into a channel number. An unknown label,
// another row type or a position past the list gives -1, so callers can pass the result of
// findLabel unchecked.
int LaMeasReport::labelChannel(int labelIndex, int k) const
{
    if (labelIndex < 0 || labelIndex >= m_labelCount || !m_labels)
        return -1;
    const quint32 kind = m_labels[labelIndex].iLabelType;
    if (kind != kLaRowChannel && kind != kLaRowBus && kind != kLaRowMsoAnalog && kind != kLaRowProtocol)
        return -1;
    const std::vector<int> ch = channelList(labelIndex);
    if (k < 0 || k >= int(ch.size()))
        return -1;
    return ch[size_t(k)];
}

// An index of -1 counts as not analog, so data() gives a missing label the digital icon.
bool LaMeasReport::isAnalogLabel(int labelIndex) const
{
    if (labelIndex < 0 || labelIndex >= m_labelCount || !m_labels)
        return false;
    const quint32 kind = m_labels[labelIndex].iLabelType;
    return kind == kLaRowExtDso || kind == kLaRowMsoAnalog;
}

// ---- table model ------------------------------------------------------------------

int LaMeasReport::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount + 1; }

int LaMeasReport::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant LaMeasReport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QVariant();
}

QString LaMeasReport::cursorText(int v, bool from) const
{
    if (v == 0)
        return from ? tr("Begin") : tr("End");
    // Cursor numbers start at 1 because 0 is taken by begin and end: 3 gives 'A' + 3 - 1, Cursor
    // C.
    return tr("Cursor") + QStringLiteral(" ") + QChar('A' + v - 1);
}

QVariant LaMeasReport::data(const QModelIndex &index, int role) const
{
    // rowCount reports one row more than m_rowCount. That last row has no item behind it, so it is
    // left blank here and gets no flags in flags().
    if (!index.isValid() || index.row() >= m_rowCount)
        return QVariant();
    const int row = index.row(), col = index.column();
    const LaMeasItem &it = m_items[size_t(row)];
    const bool twoLabels = needsSecondLabel(it.iType);
    // After a stopped run m_resultCount is 0, so this is false even for rows whose done flag is
    // still set.
    const bool haveResult = m_results && row < m_resultCount && it.fDone;
    switch (role) {
    case Qt::DisplayRole:
    case ExportRole: {
        // The prompt is for the screen only; under ExportRole an empty row gives empty cells.
        if (it.iType == 0)
            return (col == 0 && role == Qt::DisplayRole) ? QVariant(tr("Click to Add...")) : QVariant(QString());
        switch (col) {
        case 0: return typeName(it.iType);
        case 1: return labelText(it.szLabelA, it.iChIdxA);
        case 2: return twoLabels ? labelText(it.szLabelB, it.iChIdxB) : QString();
        case 3: return cursorText(it.iFrom, true);
        case 4: return cursorText(it.iTo, false);
        case 5: case 6: case 7: case 8: {
            if (haveResult) {
                const LA_RUNTIME_MEAS_VAR &r = m_results[row];
                if (!r.fValid)
                    return QStringLiteral("---");
                return col == 5 ? r.strMin : col == 6 ? r.strMax : col == 7 ? r.strAvg : r.strTotal;
            }
            // The waiting text appears once per row, under Minimum, and is kept out of exports.
            if (col == 5 && role == Qt::DisplayRole)
                return tr("Analyzing") + QStringLiteral("...");
            return QString();
        }
        default: return QVariant();
        }
    }
    case Qt::DecorationRole: {
        // The cell being edited, as set by setEditingCell, gets no icon.
        if ((row == m_editRow && col == m_editColumn) || it.iType == 0)
            return QVariant();
        static const char *const digital = ":icon/res/RYX_LARpt.png";
        static const char *const analog = ":icon/res/MSO_DS_SIG.png";
        if (col == 0)
            return QIcon(QLatin1String(LaMeasCodes::isAnalog(it.iType) ? analog : digital));
        if (col == 1)
            return QIcon(QLatin1String(isAnalogLabel(findLabel(it.szLabelA)) ? analog : digital));
        if (col == 2 && twoLabels)
            return QIcon(QLatin1String(isAnalogLabel(findLabel(it.szLabelB)) ? analog : digital));
        return QVariant();
    }
    case Qt::ForegroundRole: {
        if (it.iType == 0 && col == 0)
            return QColor(Qt::gray);
        if (col >= 5 && !haveResult)
            return QColor(Qt::gray);
        if (col == 1 && findLabel(it.szLabelA) < 0)
            return QColor(Qt::gray);
        if (col == 2 && findLabel(it.szLabelB) < 0)
            return QColor(Qt::gray);
        return QColor(Qt::black);
    }
    case Qt::SizeHintRole: {
        static const int widths[] = {270, 120, 120, 120, 120, 150, 150, 150, 150, 120};
        return QSize(widths[qBound(0, col, 9)], 0);
    }
    case PositionRole:
        if ((col == 5 || col == 6) && it.iType != 0 && m_results && row < m_resultCount && m_results[row].fValid)
            return QVariant::fromValue<qint64>(qint64(col == 5 ? m_results[row].u64MinPos : m_results[row].u64MaxPos));
        return QVariant();
    case EditorValueRole:
        // Packs the label cells the same way as labelChoices, so an editor can look up the current
        // choice. Label 2 with channel index 3 gives 2 | 3 << 16 = 196610; a missing label puts
        // 65535 in the low half.
        switch (col) {
        case 0: return it.iType;
        case 1: return (findLabel(it.szLabelA) & 0xFFFF) | (it.iChIdxA << 16);
        case 2: return (findLabel(it.szLabelB) & 0xFFFF) | (it.iChIdxB << 16);
        case 3: return it.iFrom;
        case 4: return it.iTo;
        default: return QVariant();
        }
    default:
        return QVariant();
    }
}

Qt::ItemFlags LaMeasReport::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return Qt::NoItemFlags;
    const LaMeasItem &it = m_items[size_t(index.row())];
    const Qt::ItemFlags edit = Qt::ItemIsEditable | Qt::ItemIsEnabled;
    switch (index.column()) {
    case 0: return edit;
    // Until a type is chosen, only column 0 of a row can be edited.
    case 1: case 3: case 4: return it.iType != 0 ? edit : Qt::NoItemFlags;
    case 2: return needsSecondLabel(it.iType) ? edit : Qt::NoItemFlags;
    case 5: case 6: return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    default: return Qt::NoItemFlags;
    }
}

bool LaMeasReport::setData(const QModelIndex &index, const QVariant &value, int)
{
    // The countdown is halted during the edit and its state remembered, so that a calculation
    // already due for other rows can be started again at the end.
    const bool wasRunning = m_timer.isActive();
    m_timer.stop();
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_rowCount)
        return true;
    LaMeasItem &it = m_items[size_t(row)];
    // A copy from before the edit, compared at the end, so picking the value already set keeps the
    // row's result.
    LaMeasItem before = it;
    const int d = value.toInt();
    auto setName = [](char *dst, const char *src) {
        // Clearing all 32 bytes first guarantees a terminator after at most 31 characters. It also
        // keeps leftovers of a longer name from showing up as a difference in the memcmp below.
        std::memset(dst, 0, 32);
        std::strncpy(dst, src, 31);
    };
    auto labelName = [&](int li) -> const char * {
        return (li >= 0 && li < m_labelCount && m_labels) ? m_labels[li].szLabelName : "";
    };
    switch (index.column()) {
    case 0: {
        const bool haveLabels = m_labels && m_labelCount > 0;
        // An empty row that gets its first type is given labels 0 and 1, or label 0 twice when
        // there is only one.
        if (it.iType == 0 && d != 0 && haveLabels) {
            setName(it.szLabelA, m_labels[0].szLabelName);
            setName(it.szLabelB, m_labels[m_labelCount > 1 ? 1 : 0].szLabelName);
        }
        // Going between analog and digital types makes the old labels unfit. The first fitting
        // label goes into both A and B, and a second one, if found, replaces B: with channel,
        // analog, analog and a change to analog, A becomes index 1 and B index 2. With no fitting
        // label the names stay.
        if (LaMeasCodes::isAnalog(d) != LaMeasCodes::isAnalog(it.iType) && haveLabels) {
            int found = 0;
            for (int i = 0; i < m_labelCount && found < 2; ++i) {
                if ((m_labels[i].iLabelType == kLaRowMsoAnalog) != LaMeasCodes::isAnalog(d))
                    continue;
                if (found == 0) {
                    setName(it.szLabelA, m_labels[i].szLabelName);
                    setName(it.szLabelB, m_labels[i].szLabelName);
                } else {
                    setName(it.szLabelB, m_labels[i].szLabelName);
                }
                ++found;
            }
        }
        it.iType = d;
        m_userInfo[row] = QStringLiteral(" ");
        emit sig_UserInfoEnable(d != 0, row);
        break;
    }
    case 1:
        // Undoes the packing: 196610 is label 2 in the low half and channel index 3 in the high
        // half. An index outside the labels stores an empty name.
        setName(it.szLabelA, labelName(d & 0xFFFF));
        it.iChIdxA = (d >> 16) & 0xFFFF;
        break;
    case 2:
        setName(it.szLabelB, labelName(d & 0xFFFF));
        it.iChIdxB = (d >> 16) & 0xFFFF;
        break;
    case 3: it.iFrom = d; break;
    case 4: it.iTo = d; break;
    default: break;
    }
    emit dataChanged(this->index(row, 0), this->index(row, m_headers.size() - 1));
    // Only the leading definition bytes are compared, the same part that loadSettings takes from
    // the oldest format.
    const bool changed = std::memcmp(&before, &it, kLaMeasItemDefinitionBytes) != 0;
    if (changed) {
        it.fDone = 0;
        m_userInfo[row] = QStringLiteral(" ");
        emit sig_UserInfoBtnChange(QStringLiteral(" "), row);
    }
    if (it.iType != 0 && (changed || wasRunning))
        m_timer.start(1500);
    return true;
}

// ---- calculation ------------------------------------------------------------------

void LaMeasReport::StartCalcThread()
{
    // The timer repeats, so without this stop it would fire again during the run.
    m_timer.stop();
    // Only one run at a time: the current one is told to stop, and this method is tried again
    // after the same interval, until the finished handler has cleared m_thread.
    if (m_calculating || m_thread) {
        emit sigForceStop();
        m_timer.start(m_timer.interval());
        return;
    }
    if (m_rowCount == 0 || !m_store)
        return;
    // An empty capture has no first or last time to read, so the result cells are just repainted.
    if (m_store->count() == 0) {
        emit dataChanged(index(0, 5), index(m_rowCount, 8));
        return;
    }
    m_calculating = true;
    // This array goes to the thread and comes back through Done, when onCalcFinished makes it
    // m_results. Until then the old m_results stays in place for the view.
    auto *recs = new LA_RUNTIME_MEAS_VAR[size_t(m_rowCount)];
    const qint64 firstTime = qint64(m_store->timeAt(0));
    const qint64 lastTime = qint64(m_store->timeAt(m_store->count() - 1));
    for (int i = 0; i < m_rowCount; ++i) {
        const LaMeasItem &it = m_items[size_t(i)];
        LA_RUNTIME_MEAS_VAR &r = recs[i];
        // The new array replaces the old one as a whole, so finished rows have to be carried over.
        // With iType 0 the thread passes over them.
        if (it.fDone && m_results && i < m_resultCount) {
            r = m_results[i];
            r.iType = 0;   // stands as the row's result; not recalculated
            continue;
        }
        r.reset();
        r.iType = it.iType;
        const int la = findLabel(it.szLabelA);
        const int lb = findLabel(it.szLabelB);
        r.iChannelA = labelChannel(la, it.iChIdxA);
        // Without a label B the record uses channel A for both.
        r.iChannelB = lb >= 0 ? labelChannel(lb, it.iChIdxB) : r.iChannelA;
        // Cursor number v is entry v - 1 of the cursor array. 0, a number out of range or missing
        // cursors fall back to the capture's first or last time.
        auto cursorPos = [&](int v, qint64 fallback) -> qint64 {
            if (v >= 1 && v <= kLaCursorCount && m_cursors)
                return qint64(m_cursors->ui64CursorPos[v - 1]);
            return fallback;
        };
        r.i64Begin = cursorPos(it.iFrom, firstTime);
        r.i64End = cursorPos(it.iTo, lastTime);
        // The cursors may be in either order: From at 900 and To at 100 is measured as 100 to 900.
        if (r.i64End < r.i64Begin)
            std::swap(r.i64Begin, r.i64End);
        r.iRow = i;
    }
    auto *t = new LaMeasThread;
    t->setJob(m_store, recs, m_rowCount, m_summary ? m_summary->snapshot() : nullptr);
    // Done is emitted in the worker thread; queuing it makes onCalcFinished run in the GUI thread,
    // where the model may be changed.
    connect(t, &LaMeasThread::Done, this, &LaMeasReport::onCalcFinished, Qt::QueuedConnection);
    // Queued behind Done, so the results are already in place when calculationFinished goes out.
    // m_thread is cleared before deleteLater, so it never points to a deleted thread.
    connect(t, &QThread::finished, this, [this, t]() {
        if (m_thread == t)
            m_thread = nullptr;
        t->deleteLater();
        emit calculationFinished();
    });
    // The slot runs inside the emit and only stores an atomic flag, so the thread can see it at
    // its next check.
    connect(this, &LaMeasReport::sigForceStop, t, &LaMeasThread::onForceStop, Qt::DirectConnection);
    m_thread = t;
    t->start();
}

void LaMeasReport::onCalcFinished(LA_RUNTIME_MEAS_VAR *pRunTimeVar, int iMeasCount)
{
    // The old array is freed last, after the members point to the new one and the view has been
    // told to read again.
    LA_RUNTIME_MEAS_VAR *old = m_results;
    m_results = pRunTimeVar;
    m_resultCount = iMeasCount;
    m_calculating = false;
    for (int i = 0; i < m_rowCount && i < iMeasCount; ++i)
        m_items[size_t(i)].fDone = 1;
    // A stopped run covers no row: keep counting its array as the results so
    // it is freed, but no row shows it (no done flag is set).
    emit dataChanged(index(0, 5), index(m_rowCount, 8));
    delete[] old;
}

// Results arrive as queued events, so this has to process events; a plain blocking wait would
// never see them. A countdown that is still running keeps the loop going, but doesn't turn the
// return value false.
bool LaMeasReport::waitForCalculation(int timeoutMs)
{
    QElapsedTimer el;
    el.start();
    while ((m_thread || m_calculating || m_timer.isActive()) && el.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return !m_thread && !m_calculating;
}

// ---- settings and file ------------------------------------------------------------

bool LaMeasReport::loadSettings(cBinStream &s)
{
    qint32 tag = 0;
    s >> tag;
    m_tag = tag;
    bool ok = true;
    if (tag == TagCurrent || tag == TagPrevious || tag == TagOld) {
        qint32 count = 0;
        s >> count;
        // The old format stores only the definition bytes of each row, so its records are shorter.
        const int each = tag == TagOld ? kLaMeasItemOldBytes : int(sizeof(LaMeasItem));
        // A count beyond the capacity or the data left is refused whole; the
        // rows stay as they were.
        if (count < 0 || count > kCapacity || s.hasError()) {
            ok = false;
        } else {
            // Everything is read into a buffer first, so data that ends early leaves the model
            // untouched. The count was checked before, which bounds the allocation.
            QByteArray raw(count * each, 0);
            if (s.readRawData(raw.data(), raw.size()) != raw.size()) {
                ok = false;
            } else {
                beginResetModel();
                for (int i = 0; i < count; ++i) {
                    LaMeasItem &it = m_items[size_t(i)];
                    if (tag == TagOld)
                        std::memcpy(&it, raw.constData() + i * each, kLaMeasItemDefinitionBytes);
                    else
                        std::memcpy(&it, raw.constData() + i * each, sizeof(LaMeasItem));
                }
                m_rowCount = count;
                endResetModel();
            }
        }
    }
    // The loaded bytes can carry done flags from the time of saving, but no results come with
    // them, so all rows start as pending.
    clearDone();
    return ok && !s.hasError();
}

// Reads the second part written by saveSettings, a count and that many texts, so it follows
// loadSettings on the same stream. Its count also becomes m_rowCount. If a read fails part way,
// the texts stored so far remain and false is returned.
bool LaMeasReport::loadUserInfo(cBinStream &s)
{
    qint32 count = 0;
    s >> count;
    if (count < 0 || count > kCapacity || s.hasError()) {
        clearDone();
        return false;
    }
    beginResetModel();
    m_rowCount = count;
    for (int i = 0; i < count && !s.hasError(); ++i) {
        QString t;
        s >> t;
        m_userInfo[i] = t;
    }
    endResetModel();
    clearDone();
    return !s.hasError();
}

// Rows are written as raw memory, so the layout of LaMeasItem is the file format. Changing it
// calls for a new tag and a matching branch in loadSettings.
void LaMeasReport::saveSettings(cBinStream &s) const
{
    s << qint32(TagCurrent) << qint32(m_rowCount);
    s.writeRawData(reinterpret_cast<const char *>(m_items.data()), int(m_rowCount * sizeof(LaMeasItem)));
    s << qint32(m_rowCount);
    for (int i = 0; i < m_rowCount; ++i)
        s << m_userInfo.value(i);
}

bool LaMeasReport::saveCsv(const QString &fileName, double *progress)
{
    m_saveStatus = SaveOk;
    if (m_rowCount < 1 || m_headers.isEmpty()) {
        m_saveStatus = SaveNothing;
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_saveStatus = SaveOpenFailed;
        return false;
    }
    QByteArray out = m_headers.join(QLatin1Char(',')).toLocal8Bit();
    for (int r = 0; r < m_rowCount; ++r) {
        // Adds up to 1.0 over the whole table on top of the caller's value: with 4 rows each adds
        // 0.25.
        if (progress)
            *progress += 1.0 / m_rowCount;
        QStringList cells;
        // Takes the cells through data(), so the file shows the same names and result texts as the
        // table, without the on-screen prompts.
        for (int c = 0; c < 10; ++c)
            cells << data(index(r, c), ExportRole).toString();
        out += "\r\n";
        out += cells.join(QLatin1Char(',')).toLocal8Bit();
    }
    const bool ok = f.write(out) == out.size();
    f.close();
    // close() writes out what is still buffered, so the error is checked after it. A failed write
    // is reported with the same status as a failed open.
    if (!ok || f.error() != QFile::NoError) {
        m_saveStatus = SaveOpenFailed;
        return false;
    }
    return true;
}

// ---- editor choices ---------------------------------------------------------------

LaMeasChoiceList LaMeasReport::measurementTypes()
{
    // The values are the type codes themselves, which setData stores in iType; choosing 0,
    // "(None)", empties the row.
    LaMeasChoiceList c;
    for (int i = 0; i < LaMeasCodes::kOfferedCount; ++i) {
        c.texts << typeName(i);
        c.values << quint32(i);
        c.channels << 0;
    }
    return c;
}

// Offers one entry per channel for bus and protocol labels: label 1 with channels 8 and 9 gives
// the values 1 and 65537. Both loops end at 0xFFFF because each index has only 16 bits in the
// packed value.
LaMeasChoiceList LaMeasReport::labelChoices(bool analog) const
{
    LaMeasChoiceList c;
    const QIcon digitalIcon(QStringLiteral(":icon/res/RYX_LARpt.png"));
    const QIcon analogIcon(QStringLiteral(":icon/res/MSO_DS_SIG.png"));
    for (int i = 0; m_labels && i < m_labelCount && i <= 0xFFFF; ++i) {
        const CHINFO &l = m_labels[i];
        const QString name = l.name();
        if (!analog && l.iLabelType == kLaRowChannel) {
            c.texts << name;
            c.values << quint32(i);
            c.channels << quint32(l.firstChannel());
            c.icons << digitalIcon;
        } else if (!analog && (l.iLabelType == kLaRowBus || l.iLabelType == kLaRowProtocol)) {
            const std::vector<int> ch = channelList(i);
            for (size_t k = 0; k < ch.size() && k <= 0xFFFF; ++k) {
                c.texts << name + QStringLiteral(" (Ch %1)").arg(ch[k]);
                c.values << (quint32(i) | (quint32(k) << 16));
                c.channels << quint32(ch[k]);
                c.icons << digitalIcon;
            }
        } else if (analog && l.iLabelType == kLaRowMsoAnalog) {
            c.texts << name;
            c.values << quint32(i);
            c.channels << 0;
            c.icons << analogIcon;
        }
    }
    return c;
}

LaMeasChoiceList LaMeasReport::cursorChoices(bool from) const
{
    LaMeasChoiceList c;
    c.texts << (from ? tr("Begin") : tr("End"));
    c.values << 0;
    c.channels << 0;
    // The trigger cursor is offered whether or not it is switched on, and the loop below skips it
    // so that it isn't listed twice.
    c.texts << tr("Cursor") + QStringLiteral(" ") + QChar('A' + kLaTriggerCursor);
    c.values << quint32(kLaTriggerCursor + 1);
    c.channels << 0;
    for (int k = 0; k < kLaCursorCount && m_cursors; ++k) {
        if (k == kLaTriggerCursor || !m_cursors->fCursorOn[k])
            continue;
        c.texts << tr("Cursor") + QStringLiteral(" ") + QChar('A' + k);
        // Stored as k + 1, matching the v - 1 in StartCalcThread.
        c.values << quint32(k + 1);
        c.channels << 0;
    }
    return c;
}

LaMeasChoiceList LaMeasReport::choices(int row, int column) const
{
    if (row < 0 || row >= m_rowCount)
        return {};
    switch (column) {
    case 0: return measurementTypes();
    case 1:
    // The list depends on the row's current type: analog measurements are offered analog labels,
    // the others channels, buses and protocols.
    case 2: return labelChoices(LaMeasCodes::isAnalog(m_items[size_t(row)].iType));
    case 3: return beginChoices();
    case 4: return endChoices();
    default: return {};
    }
}

/*
 * Runs one row's decoder plug-in over a capture and serves its results as times, texts, drawings
 * and a report. m_ctx is the lasting context; each decode works on a copy inside a LaDecodeJob, on
 * a thread or, in decodeForReport, on the caller, and completeJob takes the copy back. The results
 * are two parallel arrays, values and ascending sample indices, where neighbours with equal index
 * form a group that converts to one text. Times are in picoseconds and an index is a time divided
 * by m_period. A library, settings and a capture must be in place before a decode can start.
 */
#include "la/decode/LaDecodeHandler.h"
#include "la/store/LaCaptureSession.h"

#include "core/settings/EnvSetting.h"
#include "core/storage/cBinStream.h"
#include "la/store/WfmList.h"
#include "la/decode/DecodeTextStore.h"
#include "la/decode/LaDecodeJob.h"
#include "la/decode/LaDecodeLive.h"
#include "la/decode/LaDecodeReport.h"
#include "la/decode/PluginChecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {
// Used while no library is held: its entries are all null, so callers test the entry they need and
// not m_lib.
const LaDecoderPluginApi kNoApi;

// Lower bound over sample indices: the first position in [lo, hi) whose index is not below key.
qint64 lowerBound(const uint64_t *idx, qint64 lo, qint64 hi, quint64 key)
{
    return qint64(std::lower_bound(idx + lo, idx + hi, key) - idx);
}
} // namespace

LaDecodeHandler::LaDecodeHandler(QObject *parent) : QObject(parent)
{
    // The plug-in reads this context as raw memory, so it is zeroed as a whole and given its size
    // and callbacks before any entry point is called.
    std::memset(&m_ctx, 0, sizeof m_ctx);
    m_ctx.size = LA_CONTEXT_SIZE;
    m_ctx.sampleAccess = ladecode::sampleAccess;
    m_ctx.noData = ladecode::noData;
    m_ctx.four = 4;
    std::memset(&m_time, 0, sizeof m_time);
    m_time.size = 96;
    std::memset(m_liveTables, 0, sizeof m_liveTables);
}

LaDecodeHandler::~LaDecodeHandler()
{
    // The current job joins the abandoned ones, so a single loop stops and awaits them all, and no
    // queued request can start another.
    m_restart = false;
    if (m_job) {
        m_abandoned.push_back(m_job);
        m_job.reset();
    }
    // Every decode thread works on the page's store: each must end before the page goes.
    for (const std::shared_ptr<LaDecodeJob> &job : m_abandoned) {
        job->stop = 1;
        // This wait has no time limit, unlike the one in abortDecode, because a thread that still
        // runs may be reading the store.
        while (!job->finished.load())
            QThread::msleep(2);
        job->letGo();
    }
    // The decode threads are children of the handler: each has ended its job by
    // now, and one whose deleteLater has not run yet goes with the handler.
    for (LaDecodeThread *thread : findChildren<LaDecodeThread *>(QString(), Qt::FindDirectChildrenOnly))
        thread->wait();
    // clearResults still uses m_report and the plug-in, so it comes before the report is deleted
    // and while m_lib is held.
    clearResults();
    delete m_report;
    m_report = nullptr;
    if (m_lib && m_lib->api().DeleteNotify)
        m_lib->api().DeleteNotify(&m_ctx);
}

const LaDecoderPluginApi &LaDecodeHandler::api() const { return m_lib ? m_lib->api() : kNoApi; }

void LaDecodeHandler::setError(const QString &e)
{
    m_error = e;
    emit sig_Exception(e);
}

// ---- Library -------------------------------------------------------------

bool LaDecodeHandler::loadPlugin(const QString &path)
{
    m_path = path;
    // Asking again for the library already loaded changes nothing: settings and results stay.
    if (m_lib && m_lib->isLoaded() && m_lib->path() == path)
        return true;
    const bool hadLibrary = m_lib && m_lib->isLoaded();
    // The order counts here: the decode is stopped, then the results go, then the plug-in is told,
    // and last the handler gives up the library.
    if (m_job)
        abortDecode();
    clearResults();
    if (hadLibrary && m_lib->api().DeleteNotify)
        m_lib->api().DeleteNotify(&m_ctx);
    m_lib.reset();
    auto lib = std::make_shared<DecoderLibrary>();
    // After a failed load the handler has no library, api() returns the empty table and the row
    // counts as not configured.
    if (!lib->load(path)) {
        m_error = lib->errorString();
        m_configured = false;
        m_liveCapable = m_stream = false;
        return false;
    }
    m_lib = lib;
    m_error.clear();
    const LaDecoderPluginApi &a = m_lib->api();
    if (a.SetMsgInfo)
        sendMsgInfo();
    // Defaults are asked for here when one library replaces another, since the context still
    // carries the settings of the former. After a first load startDecode does it.
    if (a.DefaultSettings && hadLibrary)
        applyDefaultSettings();
    // copySettingsFrom, initForImport and loadSettings raise this flag, so settings put in before
    // the library was loaded still count as configured. One load uses it up; without it the next
    // startDecode opens the dialog.
    if (m_keepConfiguredOnce)
        m_keepConfiguredOnce = false;
    else
        m_configured = false;
    // A live decode needs both entries; one alone is not enough.
    m_liveCapable = a.DecodeProc && a.ReportProc;
    m_stream = false;
    LaDecoderPluginInfo info;
    if (m_lib->pluginInfo(info)) {
        m_stream = (info.flags & LA_PLUGIN_FLAG_STREAM) != 0;
        m_ctx.streamOutput = m_stream ? ladecode::streamOutput : nullptr;
        m_ctx.textSink = ladecode::textSink;
    }
    return true;
}

// Flattens the labels into rows: a channel label takes one row, a bus one row for each channel,
// with the name in its first row. A bus of three gives first, inner and last; a bus of one gives
// just first. Other kinds and labels without channels are skipped, and at least one zeroed row
// stays at the end.
void LaDecodeHandler::buildLabelTable()
{
    m_labelTable.assign(LA_LABEL_ROWS, LaDecoderLabelRow());
    std::memset(m_labelTable.data(), 0, m_labelTable.size() * sizeof(LaDecoderLabelRow));
    int row = 0;
    for (const LaDecodeLabel &l : m_labels) {
        if ((l.kind != 0 && l.kind != 1) || l.channels.isEmpty())
            continue;
        const int n = l.kind == 0 ? 1 : l.channels.size();
        for (int i = 0; i < n && row < LA_LABEL_ROWS - 1; ++i, ++row) {
            LaDecoderLabelRow &r = m_labelTable[size_t(row)];
            r.channel = l.channels[i];
            // The row was zeroed and one byte is left over, so a name that is cut still ends in
            // zero.
            if (i == 0)
                std::strncpy(r.name, l.name.constData(), sizeof r.name - 1);
            if (l.kind == 0)
                r.kind = LA_LABEL_KIND_CHANNEL;
            else if (i == 0)
                r.kind = LA_LABEL_KIND_BUS_FIRST;
            else if (i == n - 1)
                r.kind = LA_LABEL_KIND_BUS_LAST;
            else
                r.kind = LA_LABEL_KIND_BUS_INNER;
        }
    }
    // The plug-in is given the address of this member, so it must be set again after each rebuild,
    // which may move the table.
    m_labelTablePtr = m_labelTable.data();
}

void LaDecodeHandler::sendMsgInfo()
{
    const LaDecoderPluginApi &a = api();
    if (!a.SetMsgInfo)
        return;
    char dir[260] = {};
    // Cut to 259 bytes so that the zeroed buffer keeps its terminator. The buffer is local and
    // holds just for the length of the call, whereas the label table and m_time are members.
    const QByteArray wd = EnvSetting::workingDirectory().toUtf8().left(259);
    std::memcpy(dir, wd.constData(), size_t(wd.size()));
    if (m_decoderId >= 200 && m_decoderId <= 227)
        a.SetMsgInfo(LA_MSG_TYPE_RANGE, nullptr);
    buildLabelTable();
    a.SetMsgInfo(LA_MSG_WORKDIR, dir);
    a.SetMsgInfo(LA_MSG_LABELS, &m_labelTablePtr);
    a.SetMsgInfo(LA_MSG_TIME, &m_time);
    int32_t minusOne = -1;
    a.SetMsgInfo(LA_MSG_FLAG, &minusOne);
}

bool LaDecodeHandler::configure()
{
    const LaDecoderPluginApi &a = api();
    if (!a.ConfigDialog)
        return false;
    sendMsgInfo();
    // Cleared first, so that a 1 left by an earlier dialog cannot pass for an acceptance of this
    // one.
    m_ctx.dialogResult = 0;
    {
        // Keeps m_configuring raised exactly while the plug-in's dialog is open and lowers it on
        // leaving the block, by an exception too.
        struct Open {
            bool &flag;
            explicit Open(bool &f) : flag(f) { flag = true; }
            ~Open() { flag = false; }
        } open(m_configuring);
        a.ConfigDialog(&m_ctx);
    }
    m_settingsCancelled = m_ctx.dialogResult != 1;
    if (m_settingsCancelled)
        return false;
    m_configured = true;
    // The dialog had the context in its hands, so the marks are worked out again from the saved
    // cursors. Passing the member to its own setter assigns each cursor to itself.
    setTimeMarks(m_cursors);
    return startDecode();
}

// Lets the plug-in fill in its defaults. A channel map given through setChannelMap is put back
// after the call, once. The row counts as configured afterwards even when the plug-in has no such
// entry.
void LaDecodeHandler::applyDefaultSettings()
{
    const LaDecoderPluginApi &a = api();
    if (a.DefaultSettings) {
        // Zero makes makeJob and unrecordedInputs use the plug-in's own input count, unless the
        // plug-in sets a number here.
        m_ctx.inputsInUse = 0;
        int32_t map[256];
        const bool keep = m_keepChannelMapOnce;
        if (keep)
            std::memcpy(map, m_ctx.channelMap, sizeof map);
        a.DefaultSettings(&m_ctx, nullptr, 0);
        if (keep)
            std::memcpy(m_ctx.channelMap, map, sizeof map);
        m_keepChannelMapOnce = false;
    }
    m_configured = true;
}

// Takes over the settings of another context but not its results, callbacks or capture bounds.
// They stay configured through one later loadPlugin.
quint32 LaDecodeHandler::copySettingsFrom(const LaDecoderContext &o)
{
    m_ctx.rowWord = o.rowWord;
    m_ctx.sampleRate = o.sampleRate;
    std::memcpy(m_ctx.aux, o.aux, sizeof m_ctx.aux);
    std::memcpy(m_ctx.channelMap, o.channelMap, sizeof m_ctx.channelMap);
    m_ctx.inputsInUse = o.inputsInUse;
    m_ctx.options = o.options;
    m_configured = m_keepConfiguredOnce = true;
    return m_ctx.options;
}

// Reads a packed little-endian block that must hold at least 392 bytes: 32 words from byte 1, the
// row word at 130, the row value at 132, 128 channels from 134 and the input count at 390. The
// plug-in sees the block first, so the fields copied here win over what it set. Map entries from
// 128 on are not touched.
void LaDecodeHandler::applyQuickSet(const quint8 *b, int mode)
{
    if (!b)
        return;
    const LaDecoderPluginApi &a = api();
    if (a.DefaultSettings)
        a.DefaultSettings(&m_ctx, b, mode);
    auto u16 = [b](int at) { return quint16(b[at] | (b[at + 1] << 8)); };
    if (b[0]) {
        // The words start at an odd offset, so they are copied bytewise and not read through a
        // pointer to int.
        for (int i = 0; i < 32; ++i)
            std::memcpy(&m_ctx.aux[i], b + 1 + 4 * i, 4);
    }
    // Mode 1 replaces the row word and mode 2 adds bits to it: 1 with 4 becomes 5. Other modes
    // leave it alone.
    if (b[129] == 1)
        m_ctx.rowWord = qint16(u16(130));
    else if (b[129] == 2)
        m_ctx.rowWord = qint16(m_ctx.rowWord | qint16(u16(130)));
    for (int i = 0; i < 128; ++i)
        m_ctx.channelMap[i] = qint16(u16(134 + 2 * i));
    m_ctx.rowValue = u16(132);
    m_ctx.inputsInUse = u16(390);
    // With this set no report is built and the exchange name stays empty.
    m_fromPaConfig = mode != 0;
    m_configured = true;
}

void LaDecodeHandler::initForImport(qint16 word, qint64 sampleRate, const qint32 *table32, const qint32 *map256,
                                    quint32 inputs, quint32 options)
{
    // The whole context starts over, so the capture bounds and time marks are zero until
    // attachCapture and setTimeMarks fill them again. A null table leaves its entries zero.
    std::memset(&m_ctx, 0, sizeof m_ctx);
    m_ctx.size = LA_CONTEXT_SIZE;
    m_ctx.sampleAccess = ladecode::sampleAccess;
    m_ctx.noData = ladecode::noData;
    m_ctx.four = 4;
    m_ctx.rowWord = word;
    m_ctx.sampleRate = sampleRate;
    if (table32)
        std::memcpy(m_ctx.aux, table32, sizeof m_ctx.aux);
    if (map256)
        std::memcpy(m_ctx.channelMap, map256, sizeof m_ctx.channelMap);
    m_ctx.inputsInUse = inputs;
    m_ctx.options = options;
    m_configured = m_keepConfiguredOnce = true;
}

void LaDecodeHandler::setChannelInfo(const QVector<LaDecodeLabel> &labels, int ownIndex)
{
    m_labels = labels;
    m_ownIndex = ownIndex;
    // An index outside the list leaves both row values as they were; the labels themselves reach
    // the plug-in with the next sendMsgInfo.
    if (ownIndex >= 0 && ownIndex < labels.size()) {
        m_ctx.rowValue2 = labels[ownIndex].value200;
        m_ctx.rowValue = labels[ownIndex].value152;
    }
}

void LaDecodeHandler::setChannelMap(const int *channels, int count)
{
    for (int i = 0; i < qMin(count, 256); ++i)
        m_ctx.channelMap[i] = channels[i];
    // Makes the next applyDefaultSettings keep this map instead of the plug-in's.
    m_keepChannelMapOnce = true;
}

void LaDecodeHandler::selectSlotB(bool second, bool force)
{
    // A change of slot moves the whole map by 32, so channel 5 becomes 37 and back again. With
    // force the slot is recorded and the numbers stay; asking for the current slot moves nothing.
    if (second != m_secondSlot && !force) {
        for (int &c : m_ctx.channelMap)
            c += second ? 32 : -32;
    }
    m_secondSlot = second;
    if (second)
        m_ctx.channelOffset = 32;
}

void LaDecodeHandler::setTimeMarks(const qint64 cursorsPs[6])
{
    for (int i = 0; i < 6; ++i) {
        m_cursors[i] = cursorsPs[i];
        // Cursors at or below zero become 0. With a period of 1000 ps a cursor at 5000 ps becomes
        // sample 5.
        m_ctx.timeMarks[i] = cursorsPs[i] > 0 ? quint64(cursorsPs[i]) / m_period : 0;
    }
}

void LaDecodeHandler::setTriggerTimestamp(qint64 ps)
{
    m_triggerPs = ps;
    m_ctx.triggerPs = ps;
    m_time.triggerPs = ps;
    // Wall-clock time is known just when the capture has a start: start 1000 ms and a trigger
    // 3000000 ps after the first sample give 1000003 microseconds.
    if (m_time.startMs)
        m_time.triggerUs = m_time.startMs * 1000 + (ps - qint64(m_time.firstPs)) / 1000000;
    sendMsgInfo();
}

void LaDecodeHandler::attachCapture(const LaCaptureSession &session, quint64 sampleRate, qint64 triggerPs,
                                    qint64 startMs)
{
    const LaSessionSettings s = session.settings();
    // The session's own rate wins when it is positive; the argument is the fallback.
    attachCapture(session.store(), s.fileMapped ? 1 : 0, s.sampleRate > 0 ? quint64(s.sampleRate) : sampleRate,
                  triggerPs, startMs);
}

void LaDecodeHandler::attachCapture(WFM_LIST *store, quint8 flag, quint64 sampleRate, qint64 triggerPs, qint64 startMs)
{
    // The store is kept as a plain pointer and handed to each job, so it must outlive every decode
    // begun on it.
    m_store = store;
    m_captureFlag = flag;
    m_triggerPs = triggerPs;
    m_startMs = startMs;
    m_ctx.sampleRate = qint64(sampleRate);
    // Whole picoseconds per sample, rounded down: 400 MHz gives 2500 and 3 GHz gives 333. A rate
    // of zero or one above 1e12 would give 0, and the 1 set below keeps the divisions by the
    // period valid.
    m_period = sampleRate ? quint64(1e12 / double(sampleRate)) : 0;
    if (m_period == 0)
        m_period = 1;
    std::memset(&m_time, 0, sizeof m_time);
    m_time.size = 96;
    m_time.sampleRate = sampleRate;
    m_time.periodPs = m_period;
    m_time.triggerPs = triggerPs;
    m_time.startMs = startMs;
    m_ctx.triggerPs = triggerPs;
    const qint64 n = store ? store->count() : 0;
    // Bounds come from the first and last stored times. An empty store zeroes them, so the plug-in
    // sees no range of an earlier capture.
    if (n > 0) {
        const quint64 first = store->timeAt(0), last = store->timeAt(n - 1);
        m_lastStoredPs = last;
        m_ctx.firstSampleIndex = first / m_period;
        m_ctx.lastSampleIndex2 = last / m_period;
        m_ctx.sampleCount = quint64(n);
        m_ctx.lastSampleIndex = last / m_period;
        m_time.firstPs = first;
        m_time.lastPs = last;
        m_time.firstIndex = first / m_period;
        m_time.lastIndex = last / m_period;
        if (startMs) {
            m_time.startUs = startMs * 1000;
            m_time.endUs = m_time.startUs + qint64((last - first) / 1000000);
            m_time.triggerUs = m_time.startUs + (triggerPs - qint64(first)) / 1000000;
        }
    } else {
        m_lastStoredPs = 0;
        m_ctx.firstSampleIndex = m_ctx.lastSampleIndex2 = m_ctx.sampleCount = m_ctx.lastSampleIndex = 0;
    }
    m_ctx.sampleAccess = ladecode::sampleAccess;
    sendMsgInfo();
}

// The order and widths written here are the file format, and loadSettings must read them alike.
// The input count is present from version 102 and the options from version 105.
void LaDecodeHandler::saveSettings(cBinStream &out, int version) const
{
    out << qint16(m_ctx.rowWord) << qint64(m_ctx.sampleRate);
    for (int v : m_ctx.aux)
        out << qint32(v);
    for (int v : m_ctx.channelMap)
        out << qint32(v);
    if (version > 101)
        out << qint64(m_ctx.inputsInUse);
    if (version > 104)
        out << qint32(m_ctx.options);
}

bool LaDecodeHandler::loadSettings(cBinStream &in, int version)
{
    qint16 word = 0;
    qint64 rate = 0;
    in >> word >> rate;
    // Everything is read into locals first, so a stream that breaks off leaves the context
    // untouched. Fields an older version lacks keep their present value.
    qint32 aux[32], map[256];
    for (qint32 &v : aux)
        in >> v;
    for (qint32 &v : map)
        in >> v;
    qint64 inputs = m_ctx.inputsInUse;
    qint32 options = qint32(m_ctx.options);
    if (version > 101)
        in >> inputs;
    if (version > 104)
        in >> options;
    if (in.hasError())
        return false;
    m_ctx.rowWord = word;
    m_ctx.sampleRate = rate;
    std::memcpy(m_ctx.aux, aux, sizeof aux);
    std::memcpy(m_ctx.channelMap, map, sizeof map);
    m_ctx.inputsInUse = quint32(inputs);
    m_ctx.options = quint32(options);
    m_configured = m_keepConfiguredOnce = true;
    return true;
}

QString LaDecodeHandler::channelName(int input)
{
    const LaDecoderPluginApi &a = api();
    if (!a.ChannelName)
        return {};
    decodecheck::TextBuffer buf;
    QByteArray t;
    if (!a.ChannelName(&m_ctx, input, buf.bytes, decodecheck::kTextBuffer) || !buf.take(&t))
        return {};
    return QString::fromLatin1(t);
}

QString LaDecodeHandler::channelShortName(int input)
{
    const QString n = channelName(input);
    const int blank = n.indexOf(' ');
    // Drops the first word: "SPI Data Out" gives "Data Out", and a name without a blank is
    // returned whole.
    return blank < 0 ? n : n.mid(blank + 1);
}

QString LaDecodeHandler::reportColumnNames(const LaDecoderContext &ctx)
{
    const LaDecoderPluginApi &a = api();
    if (!a.GetReportColumnStr)
        return {};
    // The plug-in works on a copy, so the caller's context stays as it is. It is told of 1024
    // bytes, and a text with no zero inside them is refused.
    LaDecoderContext copy = ctx;
    std::vector<char> buf(1024 + 64, 0);
    if (!a.GetReportColumnStr(&copy, buf.data(), 1024))
        return {};
    const void *nul = std::memchr(buf.data(), 0, 1024);
    return nul ? QString::fromLatin1(buf.data(), int(static_cast<const char *>(nul) - buf.data())) : QString();
}

// ---- Decoding ---------------------------------------------------------------

QString LaDecodeHandler::exchangeName() const
{
    if (m_fromPaConfig)
        return {};
    const QString file = QFileInfo(m_path).fileName();
    // The handler's address makes the name differ between rows that use one library. It is cut to
    // 31 characters to fit the context field with its terminator.
    return QString::asprintf("TMP%08X_", quint32(quintptr(this))).append(QString::fromLatin1(file.toLatin1())).left(31);
}

void LaDecodeHandler::resetContextForDecode()
{
    m_ctx.clearedWord = 0;
    std::memset(m_ctx.exchangeName, 0, sizeof m_ctx.exchangeName);
    const QByteArray name = exchangeName().toLatin1();
    std::memcpy(m_ctx.exchangeName, name.constData(), size_t(qMin(name.size(), 31)));
    // Clears a range by byte offset, so this line depends on the layout of LaDecoderContext and
    // must follow any change to it.
    std::memset(reinterpret_cast<char *>(&m_ctx) + 296, 0, 40);
    m_ctx.textColour = 0xFFFFFF;
    m_ctx.textAttribute = 0;
    m_ctx.clearedWord2 = 0;
    m_ctx.owner = nullptr;
    m_ctx.progress = 0;
}

bool LaDecodeHandler::startDecode()
{
    clearResults();
    if (!isLoaded())
        return false;
    m_live = false;
    // applyDefaultSettings has set m_configured, so when configure ends by calling startDecode
    // again, that call passes this point instead of opening a second dialog.
    if (!m_configured) {
        applyDefaultSettings();
        return configure();
    }
    // An empty capture counts as a finished decode without results: progress goes straight to
    // 1000, and the return value says that nothing was started.
    if (!m_store || m_store->count() == 0) {
        m_count = 0;
        m_decoded = true;
        emit sig_DecodeProgress(1000, 6);
        m_running = false;
        return false;
    }
    if (waitsForCapture())
        return false;
    resetContextForDecode();
    emit sig_DecodeProgress(0, 5);
    sendMsgInfo();
    if (m_running) {
        // One decode at a time per row: the newest request runs when the current one ends.
        m_job->stop = 1;
        m_restart = true;
        return true;
    }
    startJob();
    m_keepConfiguredOnce = false;
    return true;
}

bool LaDecodeHandler::decodeForReport(bool report)
{
    clearResults();
    // Refuses while a thread decodes for this row, since both would end in the same result
    // members.
    if (!isLoaded() || m_running)
        return false;
    m_live = false;
    if (!m_store || m_store->count() == 0) {
        m_decoded = true;
        emit sig_DecodeProgress(1000, 6);
        return false;
    }
    if (waitsForCapture())
        return false;
    resetContextForDecode();
    emit sig_DecodeProgress(0, 5);
    auto job = makeJob();
    job->run();   // on the calling thread, under the program-wide decode lock
    job->handoff.exchange(1);
    // A stopped or empty decode hands over its errors and nothing else, so completeJob is not
    // reached.
    if (job->stop.load() || job->count == 0) {
        for (const QString &e : job->errors)
            setError(e);
        job->letGo();
        return false;
    }
    if (report) {
        completeJob(job, int(job->count));
    } else {
        const bool fromPa = m_fromPaConfig;
        // buildReport leaves early while this is raised, then the old value returns. Slots
        // connected directly to the signals of completeJob run in between and see it raised.
        m_fromPaConfig = true;   // no report wanted
        completeJob(job, int(job->count));
        m_fromPaConfig = fromPa;
    }
    return m_count > 0;
}

// Names the channels the decoder would read that the capture does not hold, each once, as "CH-05".
// Without the m_recorded test or without samples the list is empty, and negative channels count as
// not connected.
QStringList LaDecodeHandler::unrecordedInputs() const
{
    QStringList missing;
    if (!m_recorded || !m_store || m_store->count() == 0)
        return missing;
    int inputs = int(m_ctx.inputsInUse);
    LaDecoderPluginInfo info{};
    if (inputs == 0 && m_lib && m_lib->pluginInfo(info))
        inputs = int(info.inputCount);
    // Bounded by the 256 entries of the channel map, whatever number the plug-in gave.
    inputs = qBound(0, inputs, 256);
    for (int i = 0; i < inputs; ++i) {
        const int c = m_ctx.channelMap[i];
        const QString name = QStringLiteral("CH-%1").arg(c, 2, 10, QLatin1Char('0'));
        if (c >= 0 && !m_recorded(c) && !missing.contains(name))
            missing << name;
    }
    return missing;
}

// Samples the capture did not record read as a flat line; a decode of them
// would report packets that never were. The row decodes nothing until a
// capture records its inputs.
bool LaDecodeHandler::waitsForCapture()
{
    const QStringList missing = unrecordedInputs();
    if (missing.isEmpty())
        return false;
    if (m_running && m_job) {
        // The running decode ends without a restart, and completeJob drops its results because the
        // stop flag is set.
        m_job->stop = 1;
        m_restart = false;
    }
    m_count = 0;
    m_decoded = true;
    // Lets clearResults wipe the notice from m_error once a new attempt begins.
    m_waiting = true;
    m_error = QStringLiteral("Waiting for a capture: %1 not recorded").arg(missing.join(QStringLiteral(", ")));
    if (!m_fromPaConfig)
        ensureReportModel();
    if (m_report) {
        m_report->clear();
        m_report->setNotice(m_error);
    }
    emit sig_DecodeProgress(1000, 6);
    return true;
}

std::shared_ptr<LaDecodeJob> LaDecodeHandler::makeJob()
{
    auto job = std::make_shared<LaDecodeJob>();
    // The job owns a copy of the context, so changes to m_ctx during the decode do not reach the
    // thread. completeJob later overwrites m_ctx with this copy.
    job->ctx = m_ctx;
    job->lib = m_lib;
    job->analysis = m_lib->api().Analysis;
    job->dataConv = m_lib->api().DataConv;
    job->store = m_store;
    job->period = m_period;
    job->lastStoredPs = m_lastStoredPs;
    int inputs = int(m_ctx.inputsInUse);
    LaDecoderPluginInfo info{};
    if (inputs == 0 && m_lib && m_lib->pluginInfo(info))
        inputs = int(info.inputCount);
    job->channelMask = ladecode::decoderChannelMask(m_ctx, inputs);
    job->stream = m_stream;
    job->ctx.streamOutput = m_stream ? ladecode::streamOutput : nullptr;
    job->ctx.nextChange = ladecode::nextChange;
    return job;
}

void LaDecodeHandler::startJob()
{
    auto job = makeJob();
    m_job = job;
    m_running = true;
    m_error.clear();
    LaDecodeThread *thread = new LaDecodeThread(job);
    thread->setParent(this);
    // Connected before deleteLater, so the thread object still exists when onThreadFinished asks
    // it for its job.
    connect(thread, &QThread::finished, this, [this, thread] { onThreadFinished(thread, int(thread->job()->count)); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void LaDecodeHandler::onThreadFinished(QObject *pCurrThread, int iAnalysisCount)
{
    LaDecodeThread *thread = qobject_cast<LaDecodeThread *>(pCurrThread);
    std::shared_ptr<LaDecodeJob> job = thread ? thread->job() : nullptr;
    if (!job || job != m_job)
        return;   // a decode this row no longer waits for (aborted, replaced)
    m_job.reset();
    m_running = false;
    // Results of the old request are let go unread, as a newer one is waiting.
    if (m_restart) {
        m_restart = false;
        job->letGo();
        startJob();
        return;
    }
    completeJob(job, iAnalysisCount);
}

void LaDecodeHandler::completeJob(const std::shared_ptr<LaDecodeJob> &job, int iAnalysisCount)
{
    for (const QString &e : job->errors)
        setError(e);
    if (job->stop.load()) {
        job->letGo();
        return;
    }
    // The decode's context comes back with the plug-in's own state.
    uint32_t *const stopFlag = m_ctx.stopFlag;
    m_ctx = job->ctx;
    // All other fields come from the job, but the stop pointer stays the handler's own.
    m_ctx.stopFlag = stopFlag;
    m_ctx.streamOutput = m_stream ? ladecode::streamOutput : nullptr;
    // The two pointers below lead into buffers of the job, so m_done must hold the job for as long
    // as they are used.
    m_done = job;
    m_count = job->ctx.hostIndices ? iAnalysisCount : 0;
    m_values = static_cast<const int32_t *>(job->values.data());
    m_indices = static_cast<const uint64_t *>(job->indices.data());
    m_flags = std::move(job->flags);
    // Forgets the cached window, or textsInRange could answer an equal range with texts of the
    // former decode.
    m_cacheT0 = m_cacheT1 = -1;
    m_keepBit15 = (m_ctx.options & LA_OPTION_KEEP) != 0;
    // The report and m_decoded are ready before the signals go out, so a receiver may read
    // everything at once.
    buildReport(*job);
    m_decoded = true;
    emit sig_DecodeProgress(1000, 6);
    emit sig_resultReady(this, int(m_count));
}

void LaDecodeHandler::buildReport(LaDecodeJob &job)
{
    LaDecoderPluginInfo info;
    const bool haveInfo = m_lib && m_lib->pluginInfo(info);
    if (m_fromPaConfig)
        return;
    ensureReportModel();
    const bool colours = haveInfo && (info.flags & LA_PLUGIN_FLAG_COLOUR_TABLE);
    if (job.stream) {
        // A stream that lost data is not shown in part: the report is filled from null instead.
        const char *data = job.report.lostData() ? nullptr : job.report.map(0);
        m_report->fillFromBuffer(data, colours, m_period, m_triggerPs, 1, job.report.mappedSize());
        return;
    }
    // Without the stream the decoder leaves its report in the temporary folder under the exchange name.
    const QString name = QString::fromLatin1(job.ctx.exchangeName, int(qstrnlen(job.ctx.exchangeName, 32)));
    QFile f(EnvSetting::tempFolder() + name);
    // A name with a slash is refused, which keeps the file inside the temporary folder.
    if (!name.isEmpty() && !name.contains('/') && f.open(QIODevice::ReadOnly)) {
        job.reportBytes = f.readAll();
        // The zero ends the text for the parser and is counted in the size passed. The bytes stay
        // in the job, which m_done keeps alive.
        job.reportBytes.append('\0');
        m_report->fillFromBuffer(job.reportBytes.data(), colours, m_period, m_triggerPs, 0, job.reportBytes.size());
    } else {
        m_report->fillFromBuffer(nullptr, colours, m_period, m_triggerPs, 0, 0);
    }
}

void LaDecodeHandler::onDecodeProgressTimer()
{
    if (!m_running || !m_job)
        return;
    // The decode thread writes this number while it is read here, hence the atomic load. Relaxed
    // order will do, as no other data depends on it.
    const int p = __atomic_load_n(&m_job->ctx.progress, __ATOMIC_RELAXED);
    emit sig_DecodeProgress(p, m_job->grouping.load() ? 14 : 5);
}

void LaDecodeHandler::abortDecode(int waitMs)
{
    m_restart = false;
    if (!m_job) {
        m_running = false;
        return;
    }
    // The loop below handles events, so onThreadFinished can run inside it and reset m_job; this
    // second reference keeps the job alive.
    std::shared_ptr<LaDecodeJob> job = m_job;
    job->stop = 1;
    QElapsedTimer timer;
    timer.start();
    while (!job->finished.load() && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    if (!job->finished.load()) {
        // A decoder that does not answer its stop flag: the row is free again and
        // whatever the decode still gives is dropped when it ends.
        job->abandoned = true;
        // The destructor waits for the jobs in this list, however late they end.
        m_abandoned.push_back(job);
        setError(QStringLiteral("Decoder error: the decoder did not stop; its results are discarded"));
    }
    job->letGo();
    m_job.reset();
    m_running = false;
    if (!m_live)
        clearResults();
}

// Returns the row to having no results and can be called at any time, also twice. The pointers
// into the job's buffers are nulled before m_done lets the job go. The plug-in is notified while
// the context still holds its host pointers, which are nulled afterwards.
bool LaDecodeHandler::clearResults()
{
    m_decoded = false;
    if (m_waiting) {
        m_waiting = false;
        m_error.clear();
    }
    m_cacheT0 = m_cacheT1 = -1;
    m_window.clear();
    m_count = 0;
    if (m_report)
        m_report->clear();
    m_values = nullptr;
    m_indices = nullptr;
    m_flags.clear();
    // clear alone keeps the capacity, and after a large decode that is a lot of memory.
    m_flags.shrink_to_fit();
    m_done.reset();
    m_exportPos = 0;
    if (m_lib && m_lib->api().DeleteNotify)
        m_lib->api().DeleteNotify(&m_ctx);
    m_ctx.hostValues = nullptr;
    m_ctx.hostIndices = nullptr;
    m_liveStores.reset();
    m_liveMarked = 0;
    return true;
}

// Both objects are created on first need and kept for later decodes; clearResults empties the
// report but does not delete it.
void LaDecodeHandler::ensureReportModel()
{
    if (!m_report)
        m_report = new LaDecodeReport();
    if (!m_textStore)
        m_textStore = std::make_unique<DecodeTextStore>();
}

// ---- Results ------------------------------------------------------------------

bool LaDecodeHandler::hasResults() const
{
    // A live decode counts as having results even before the first one arrives.
    return m_live || (m_decoded && m_count > 0 && api().DataConv && m_indices);
}

qint64 LaDecodeHandler::firstResultTime() const
{
    // Without results this answers 0, whereas resultTime answers -1 for a bad position.
    if (m_live)
        return liveResultCount() > 0 ? liveResultTime(0) : 0;
    return hasResults() ? qint64(m_indices[0] * m_period) : 0;
}

qint64 LaDecodeHandler::resultTime(qint64 position) const
{
    if (m_live)
        return liveResultTime(position);
    if (position < 0 || position >= m_count || !m_indices)
        return -1;
    return qint64(m_indices[position] * m_period);
}

// Counts equal indices from position at: 7 7 7 9 gives 3 at position 0. The least answer is 1 and
// the most LA_GROUP_MAX, so a longer run is split into several groups.
int LaDecodeHandler::groupLengthBounded(const uint64_t *idx, qint64 end, qint64 at) const
{
    int n = 1;
    while (at + n < end && idx[at + n] == idx[at] && n < LA_GROUP_MAX)
        ++n;
    return n;
}

int LaDecodeHandler::groupLength(const uint64_t *idx, qint64 count, qint64 at) const
{
    return groupLengthBounded(idx, count, at);
}

bool LaDecodeHandler::convert(LaDecoderContext &ctx, const int32_t *values, int n, QByteArray *text, bool report)
{
    const LaDecoderPluginApi &a = api();
    text->clear();
    if (!a.DataConv || n <= 0)
        return false;
    n = qMin(n, LA_GROUP_MAX);
    decodecheck::TextBuffer buf;
    LaDecoderGroup g;
    uint64_t arg;
    const quint32 savedOptions = ctx.options;
    // A single value travels in the argument itself. Several go as the address of g, which lives
    // on this stack frame and holds just for the call.
    if (n == 1) {
        ctx.options &= ~LA_OPTION_GROUP;
        arg = uint64_t(uint32_t(values[0]));
    } else {
        ctx.options |= LA_OPTION_GROUP;
        g.count = n;
        std::memcpy(g.values, values, size_t(n) * 4);
        arg = uint64_t(reinterpret_cast<uintptr_t>(&g));
    }
    if (report)
        ctx.options |= LA_OPTION_REPORT;
    // Reset before each call, because the callers read the colour and attribute the plug-in leaves
    // in the context.
    ctx.textColour = 0xFFFFFF;
    ctx.textAttribute = 0;
    const bool ok = a.DataConv(&ctx, arg, buf.bytes, decodecheck::kTextBuffer);
    // Other options return to their state before the call and so does the report bit, while the
    // group bit stays as the call left it.
    ctx.options = (savedOptions & ~(LA_OPTION_GROUP | LA_OPTION_REPORT)) | (ctx.options & LA_OPTION_GROUP)
                  | (savedOptions & LA_OPTION_REPORT);
    if (!ok)
        return false;
    if (!buf.take(text)) {
        // Reported when no error stands yet, so drawing many such texts does not send a signal for
        // each.
        if (m_error.isEmpty())
            setError(QStringLiteral("Decoder error: a result text does not end inside its %1-byte buffer")
                         .arg(decodecheck::kTextBuffer));
        text->clear();
        return false;
    }
    return true;
}

const QVector<LA_DECODE_DATA> &LaDecodeHandler::textsInRange(qint64 t0, qint64 t1)
{
    if (m_live)
        return liveTextsInRange(t0, t1);
    const quint64 period = m_period ? m_period : 1;
    if (!m_decoded || !hasResults()) {
        m_window.clear();
        return m_window;
    }
    // The window is kept for the last range asked for. The reference returned is to that one
    // buffer, and the next call with another range overwrites it.
    if (t0 == m_cacheT0 && t1 == m_cacheT1)
        return m_window;
    m_window.clear();
    const quint64 s0 = quint64(qMax<qint64>(0, t0)) / period, s1 = quint64(qMax<qint64>(0, t1)) / period;
    qint64 a = lowerBound(m_indices, 0, m_count, s0);
    qint64 b = lowerBound(m_indices, a, m_count, s1);
    // Steps back a whole group, since the result before t0 may reach into the window. With indices
    // 10 20 20 30 50, period 1 and t0 = 25, a goes from 3 to 1, the start of the pair at 20.
    if (a > 0) {
        --a;
        while (a > 0 && m_indices[a - 1] == m_indices[a])
            --a;
    }
    qint64 e = qMin(b + 1, m_count);
    if (b + 1 < m_count - 1) {
        while (e + 1 < m_count && m_indices[e + 1] == m_indices[e])
            ++e;
    }
    e = qMin(e, m_count);
    for (qint64 i = a; i < e;) {
        const int n = groupLengthBounded(m_indices, e, i);
        QByteArray text;
        LA_DECODE_DATA d;
        const bool ok = convert(m_ctx, m_values + i, n, &text, false);
        d.time = qint64(m_indices[i] * period);
        d.colour = m_ctx.textColour;
        d.attribute = m_ctx.textAttribute;
        d.text = QString::fromLatin1(text);
        // A failed conversion still adds its entry, with an empty text and flag 1, so its time is
        // not lost.
        d.flag = ok ? 0 : 1;
        m_window.append(d);
        i += n;
    }
    m_cacheT0 = t0;
    m_cacheT1 = t1;
    return m_window;
}

bool LaDecodeHandler::resultRange(qint64 t0, qint64 t1, qint64 *first, qint64 *last) const
{
    if (!m_decoded || !hasResults() || m_live)
        return false;
    const quint64 period = m_period ? m_period : 1;
    // Widens like textsInRange, but converts nothing and gives both ends inclusive. Indices 10 20
    // 20 30 50 with t0 = 25, t1 = 30 and period 1 give first 1 and last 4.
    qint64 f = lowerBound(m_indices, 0, m_count, quint64(qMax<qint64>(0, t0)) / period);
    if (f > 0) {
        --f;
        while (f > 0 && m_indices[f - 1] == m_indices[f])
            --f;
    }
    qint64 l = lowerBound(m_indices, f, m_count, quint64(qMax<qint64>(0, t1)) / period);
    if (l < m_count) {
        ++l;
        while (l + 1 < m_count && m_indices[l + 1] == m_indices[l])
            ++l;
    }
    *first = f;
    *last = qMin(l, m_count - 1);
    return true;
}

bool LaDecodeHandler::resultText(qint64 position, LA_DECODE_DATA *out)
{
    *out = LA_DECODE_DATA();
    // A position outside the results still returns true and leaves a default record.
    if (position < 0 || position >= m_count || !m_indices)
        return true;
    // The low five bits hold the group length and 0x20 the mark passed on in flag: 0x23 means
    // three values with the mark. A length of 0 counts as 1, and the group is cut at the end of
    // the results.
    const quint8 f = position < qint64(m_flags.size()) ? m_flags[size_t(position)] : 1;
    const int n = qBound<int>(1, f & 0x1F, int(m_count - position));
    QByteArray text;
    convert(m_ctx, m_values + position, n, &text, false);
    // This is the sample index itself, not picoseconds as in textsInRange.
    out->time = qint64(m_indices[position]);
    out->colour = m_ctx.textColour;
    out->attribute = m_ctx.textAttribute;
    out->text = QString::fromLatin1(text);
    out->flag = (f & 0x20) ? 1 : 0;
    return true;
}

QString LaDecodeHandler::resultString(qint64 position)
{
    if (position < 0 || position >= m_count || !m_indices)
        return {};
    // The group is found from equal indices here, not from the flag byte, and is converted with
    // the report option set.
    const int n = groupLength(m_indices, m_count, position);
    QByteArray text;
    convert(m_ctx, m_values + position, n, &text, true);
    return QString::fromLatin1(text);
}

// Looks for the next group strictly after t, or strictly before it, whose text contains the given
// one. When *valid is true on entry the walk starts from *position, so a hint must not lie beyond
// t in the search direction. Without a match it returns -1, clears *valid and leaves *position.
qint64 LaDecodeHandler::findResultText(qint64 t, bool forward, const QString &text, qint64 *position, bool *valid)
{
    if (!hasResults() || m_live) {
        *valid = false;
        return -1;
    }
    const quint64 period = m_period ? m_period : 1;
    quint64 s = quint64(qMax<qint64>(0, t)) / period;
    qint64 i = *valid ? *position : (forward ? 0 : m_count - 1);
    i = qBound<qint64>(0, i, m_count - 1);
    auto groupText = [&](qint64 p) {
        QByteArray b;
        convert(m_ctx, m_values + p, groupLength(m_indices, m_count, p), &b, false);
        return QString::fromLatin1(b);
    };
    if (forward) {
        while (i < m_count && m_indices[i] <= s)
            ++i;
        for (; i < m_count; ++i) {
            if (m_indices[i] == s)
                continue;
            if (groupText(i).contains(text)) {
                *position = i;
                *valid = true;
                return qint64(m_indices[i] * period);
            }
            // Remembering this index skips the rest of the group: for 10 20 20 30 from t = 10 the
            // pair at 20 is converted once, then 30.
            s = m_indices[i];
        }
    } else {
        while (i > 0 && m_indices[i] >= s)
            --i;
        for (; i >= 0; --i) {
            if (m_indices[i] >= s)
                continue;
            // Walking down meets the last member of a group first, so it goes to the first one to
            // convert the whole group.
            while (i > 0 && m_indices[i - 1] == m_indices[i])
                --i;
            if (groupText(i).contains(text)) {
                *position = i;
                *valid = true;
                return qint64(m_indices[i] * period);
            }
            s = m_indices[i];
        }
    }
    *valid = false;
    return -1;
}

// Steps through the results one group per call; a null record goes back to the start. With indices
// 10 10 25 and a period of 1000 the first record spans 10000 to 25000, and the last one ends at
// the last stored time.
bool LaDecodeHandler::nextExportText(LaDecodeExportRecord *record)
{
    if (!record) {
        m_exportPos = 0;
        return true;
    }
    if (!hasResults() || m_live || m_exportPos >= m_count)
        return false;
    const qint64 p = m_exportPos;
    const int n = groupLength(m_indices, m_count, p);
    QByteArray text;
    convert(m_ctx, m_values + p, n, &text, false);
    record->startPs = qint64(m_indices[p] * m_period);
    record->endPs = p + n < m_count ? qint64(m_indices[p + n] * m_period) : qint64(m_lastStoredPs);
    std::memset(record->text, 0, sizeof record->text);
    // A text longer than 63 bytes is left out, not cut, and its field stays zero.
    if (text.size() <= 63)
        std::memcpy(record->text, text.constData(), size_t(text.size()));
    m_exportPos += n;
    return true;
}

void LaDecodeHandler::paintResults(QPainter *painter, int left, int top, int width, int height, qint64 t0, qint64 t1)
{
    const LaDecoderPluginApi &a = api();
    const quint64 period = m_period ? m_period : 1;
    if (t1 < t0 || !a.DrawItQ)
        return;
    const quint64 n = quint64(t1 - t0) / period;
    const quint64 first = quint64(qMax<qint64>(0, t0)) / period, last = first + n;
    int32_t rect[4] = {left, top, left + width, top + height};
    // A width of zero still gives the plug-in a rectangle one pixel wide.
    if (width == 0)
        rect[2] = left + 1;
    const double span = double(t1 - t0);
    // The plug-in draws whole samples over the full width, so the drawing is scaled and shifted to
    // the true times. With period 1000, t0 = 2500, t1 = 6200 and width 370, three samples cover
    // 3000 of 3700 ps: the scale is about 0.81 and the shift 50 pixels to the left.
    const double scale = span > 0 ? double(n * period) / span : 1.0;
    const double offset = span > 0 ? double(quint64(qMax<qint64>(0, t0)) % period) * width / span
                                   : double(quint64(qMax<qint64>(0, t0)) % period) * width;
    decodecheck::DrawList list;
    if (painter) {
        // The plug-in has no access to the painter, so it gets the font's character widths, each
        // limited to one byte.
        const QFontMetrics fm = painter->fontMetrics();
        for (int c = 0; c < 256; ++c)
            list.list()->charWidths[c] = quint8(qBound(0, fm.horizontalAdvance(QChar(c)), 255));
        list.list()->fontHeight = quint32(fm.height());
    }
    const qint64 count = m_live ? liveResultCount() : m_count;
    a.DrawItQ(&m_ctx, list.list(), rect, first, last, int32_t(qMin<qint64>(count, 0x7FFFFFFF)));
    QString err;
    list.paint(painter, left, scale, -offset, &err);
    // The call with a null context comes after paint has read the list and before the host
    // releases it; this order must stay.
    a.DrawItQ(nullptr, list.list(), nullptr, 0, 0, 0);
    list.release();
    // Raised when it differs from the standing error, so repainting does not send the same message
    // again and again.
    if (!err.isEmpty() && err != m_error)
        setError(err);
}

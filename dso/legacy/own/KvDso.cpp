/*
 * Drives an own-brand oscilloscope through text commands sent to a client library loaded at run
 * time, or through a set of installed functions. The binding, the recognised model, the settings
 * and the sample buffer sit in one process-wide KvShared, so KvDso objects work on the same
 * session and the latest open owns it. A connect (openAny) binds the functions, identifies the
 * model and sets the defaults; arming (setTrigForStack) then sends what differs and starts a
 * single acquisition. Once pollDataReady reports data and adopts the record length, readWaveforms
 * fetches samples, scaling and extents. Most traffic passes through query, which takes the shared
 * mutex.
 */
#include "dso/legacy/own/KvDso.h"
#include "dso/legacy/DedicatedDso.h"
#include "dso/DsoRecords.h"

#include "dso/legacy/own/TavikDsoDevice.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace DsoStackV2 {

namespace {

// The own oscilloscope line. Words 2 .. 7: record-length divisor,
// horizontal extent in hundredths of a percent, buffer size, x offset of
// the last read (ps, written at run time), 0, 1.
const DsoModelRecord kModels[] = {
    {"JX-1102", 100000000, 200000000, 1000000, 2, 2, 10000, 1 << 20, 0, 0, 1},
    {"JX-1104", 100000000, 200000000, 1000000, 4, 2, 10000, 1 << 20, 0, 0, 1},
    {"JX-2102", 200000000, 200000000, 2000000, 2, 2, 10000, 1 << 21, 0, 0, 1},
    {"JX-2104", 200000000, 200000000, 2000000, 4, 2, 10000, 1 << 21, 0, 0, 1},
    {"JX-3104", 300000000, 200000000, 2000000, 4, 2, 10000, 1 << 21, 0, 0, 1},
    {"JX-4104", 350000000, 200000000, 4000000, 4, 2, 10000, 1 << 22, 0, 0, 1},
    {"JX-5108", 350000000, 200000000, 4000000, 8, 2, 10000, 1 << 22, 0, 0, 1},
    {"JX-7104", 500000000, 500000000, 64000000, 4, 16, 10000, 1 << 26, 0, 0, 1},
    {"JX-7106", 500000000, 500000000, 64000000, 6, 16, 10000, 1 << 26, 0, 0, 1},
    {"JX-8104", 500000000, 500000000, 64000000, 4, 16, 1250, 1 << 26, 0, 0, 1},
    {"End", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// More specific patterns first: the first one found in the model text wins.
const KvModelPattern kPatterns[] = {
    {"JX-1102", 0, 0x1102A001u},
    {"JX-1104", 1, 0x1104A001u},
    {"JX-2102", 2, 0x2102A001u},
    {"JX-2104", 3, 0x2104A001u},
    {"JX-3104", 4, 0x3104A001u},
    {"JX-4104", 5, 0x4104A001u},
    {"JX-5108", 6, 0x5108A001u},
    {"JX-7104", 7, 0x7104B001u},
    {"JX-7106", 8, 0x7106B001u},
    {"JX-8104P", 9, kKvPanelCodeA},
    {"JX-8204P", 9, kKvPanelCodeB},
    {"JX-8104", 9, 0x8104C000u},
    {nullptr, 0, 0},
};

// The code of the JX-7106 pattern. openAny compares it to lower the record maximum according to
// the channels that answered.
constexpr quint32 kFixedHardwareId = 0x7106B001u;
// In seconds (45 ns). It is already part of m_triggerOffset, and sampleIndexAt subtracts it as
// well when it turns a time into an index.
constexpr double kTriggerDelay = 4.5e-8;

// Sample-rate lists (descending, ended by 0): 1-2-5 from 200 MS/s for the
// model indexes 0 .. 6, 1-2.5-5 from 500 MS/s for 7 .. 9.
const qint64 kRatesLow[] = {200000000, 100000000, 50000000, 20000000, 10000000, 5000000, 2000000, 1000000, 500000, 200000,
                            100000, 50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 0};
const qint64 kRatesHigh[] = {500000000, 250000000, 100000000, 50000000, 25000000, 10000000, 5000000, 2500000, 1000000, 500000, 250000,
                             100000, 50000, 25000, 10000, 5000, 2500, 1000, 500, 250, 100, 0};
// Microvolts per division, descending. The closing 0 ends the loop in setVoltsPerDiv, so a new
// entry has to keep the order and stay before it.
const int kVoltsPerDiv[] = {10000000, 5000000, 2000000, 1000000, 500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 0};

// One selectable record length; its place in the list is the index that selectMemoryDepth takes.
struct MemoryDepth {
    const char *label;
    int points;
};
// Nine usable entries before the closing one. reallocateBuffers checks the index against a literal
// 9, so that bound has to change together with this list.
const MemoryDepth kMemoryDepths[] = {{"64M", 64000000}, {"25M", 25000000}, {"10M", 10000000}, {"5M", 5000000}, {"1M", 1000000},
                                     {"500K", 500000}, {"100K", 100000}, {"50K", 50000}, {"10K", 10000}, {nullptr, 0}};
// The depth a connect starts with on the models that have the list ("1M").
constexpr int kStartMemoryDepth = 4;

// Horizontal scales (rate, time per division in ps), descending, ended by
// (0, 0): 1000 samples per division for 7 .. 9, 200 for the others.
struct HorizontalScale {
    qint64 rate;
    // Rounded to whole picoseconds, the unit in which Horizontal:Scale is sent.
    qint64 psPerDiv;
};
// Builds the table that setTrigForStack searches for its time per division. The result must stay
// descending, because that search keeps the last entry not below the rate. The entry of rate 0
// closes it and is skipped there.
std::vector<HorizontalScale> makeScales(bool high)
{
    std::vector<HorizontalScale> t;
    const double samplesPerDiv = high ? 1000 : 200;
    auto add = [&](double rate) {
        // Rounded first, so that the stored rate and the time derived from it agree. For 500 MS/s
        // on the high table, 1000 / 5e8 * 1e12 gives 2000000 ps, or 2 us per division; 40 MS/s on
        // the low one gives 200 / 4e7 * 1e12 = 5000000 ps.
        const qint64 r = qint64(std::llround(rate));
        t.push_back({r, qint64(std::llround(samplesPerDiv / double(r) * 1e12))});
    };
    if (high) {
        for (double d = 1e8; d >= 100; d /= 10) {   // 500 MS/s, 250 MS/s, 100 MS/s ... 100 S/s
            add(5 * d);
            add(2.5 * d);
            add(d);
        }
    } else {
        for (double d = 1e7; d >= 10; d /= 10) {    // 100 MS/s, 40 MS/s, 20 MS/s ... 20 S/s
            add(10 * d);
            add(4 * d);
            add(2 * d);
        }
    }
    t.push_back({0, 0});
    return t;
}

using OpenRmFn = int (*)(qint64);
using CloseRmFn = void (*)();
using WriteFn = int (*)(const char *);
using ReadFn = int (*)(char *, qint64);
using ErrCodeFn = int (*)();
using SelectAppFn = int (*)(int);

// One set of entry points with the library they come from. The pointers stay null until openAny
// resolves them or setKvClientFunctions installs them, so code checks them before a call.
struct ClientLibrary {
    QLibrary library;
    OpenRmFn openRm = nullptr;
    CloseRmFn closeRm = nullptr;
    WriteFn write = nullptr;
    ReadFn read = nullptr;
    ErrCodeFn errCode = nullptr;
    SelectAppFn selectApp = nullptr;
    bool injected = false;   // functions installed instead of a loaded file
    // Installed functions count as loaded although no file stands behind them; without this
    // openAny would try to load one.
    bool loaded() const { return injected || library.isLoaded(); }
};

// The process-wide binding and acquisition state.
struct KvShared {
    // Index 0 is tried first, index 1 when that fails and the second library is allowed;
    // kvClientLibraryName gives the file of each.
    ClientLibrary libs[2];
    ClientLibrary injected;
    // Points at one of the sets above, which live as long as the process. Null means that nothing
    // is bound and currentUsable is false.
    ClientLibrary *current = nullptr;   // the set all traffic uses
    // Not recursive: code that holds it must call the functions of the current set directly, since
    // query would lock it a second time and hang.
    QMutex mutex;
    // Set when the application is about to quit; releaseLibrary then leaves out the closing call
    // into the client library.
    bool quitting = false;
    bool connected = false;
    // Ends the start loop of setTrigForStack after the round in progress.
    bool abortWait = false;
    // When set, arming sends the stored settings; when clear, the oscilloscope keeps its own and
    // positionCode hands out the value read from it.
    bool applySettings = false;
    bool quitHooked = false;
    QString folder;
    // The driver object whose connect made the current binding: only its
    // close releases the binding (a driver whose session a later connect
    // ended does not end that later one's).
    const void *owner = nullptr;

    // Channel after channel, `points` samples each: channel c starts at c * points. Empty until
    // sampleBuffer is called.
    std::vector<qint16> samples;
    int points = 0;
    // Index into kModels, -1 while no model is recognised. Indexes from 7 up use the high rate
    // list, the high scale table and the memory depths.
    int modelIndex = -1;
    // A copy of the model's table row, because a connect and the reads change its name, channels,
    // maximum length and word5.
    DsoModelRecord row{};
    qint64 rate = 100000000;
    // Seconds per sample, the inverse of the rate; both are set together.
    double interval = 1e-8;
    double triggerPercent = 50.0;
    // Index into kMemoryDepths, or -1 after an arming that left the oscilloscope's own settings in
    // force.
    int memoryDepth = kStartMemoryDepth;
    int voltsPerDiv[kStackDsoChannels] = {};
    int offset[kStackDsoChannels] = {};
    // The probe factor, or for a current probe a value with the top bit set (see readProbe).
    int probe[kStackDsoChannels] = {};
    int positionCode[kStackDsoChannels] = {};
    // Per channel the peak-to-peak, high and low replies, in the order in which readChannels asks
    // for them.
    double measurements[kStackDsoChannels][3] = {};
    quint32 couplingBits = 0;   // bit c AC, bit 16 + c 20 MHz limit
};

// Created on first use, which C++ makes thread-safe; access to the members afterwards is not
// covered by that.
KvShared &kv()
{
    static KvShared s;
    return s;
}

// Without a set folder the library is looked for beside the application. The name has no suffix,
// as QLibrary adds the platform's own.
QString libraryPath(int which)
{
    const QString folder = kv().folder.isEmpty() ? QCoreApplication::applicationDirPath() : kv().folder;
    return folder + QLatin1Char('/') + kvClientLibraryName(which);
}

// Requires both write and read, so callers can use either without a further null check.
bool currentUsable()
{
    return kv().current && kv().current->loaded() && kv().current->write && kv().current->read;
}

// Ends the session but leaves the library loaded, so a later connect need not load it again. It
// takes no lock itself; the callers hold the mutex.
void releaseLibrary()
{
    KvShared &s = kv();
    if (s.current && s.current->loaded() && s.current->closeRm && !s.quitting)
        s.current->closeRm();
    s.current = nullptr;
}

// The buffer for `length` points of every channel of the model.
// The record's length; its buffer is made when a channel is read or handed
// out (sampleBuffer): a connect or a reported record length costs nothing
// until the samples come.
void makeBuffers(int length)
{
    KvShared &s = kv();
    s.points = length;
    s.samples.clear();
}

// Makes the zeroed buffer on demand, and again whenever points or channels no longer match its
// size. Pointers handed out earlier are invalid after such a change. The size uses the model's
// full channel count, not the one limited to kStackDsoChannels.
qint16 *sampleBuffer()
{
    KvShared &s = kv();
    // Both factors are raised to at least 0 first, since a negative value turned into size_t would
    // become an enormous size.
    const size_t n = size_t(std::max(0, s.points)) * size_t(std::max(0, s.row.channels));
    if (s.samples.size() != n)
        s.samples.assign(n, 0);
    return s.samples.data();
}

// Takes the length from the selected depth on models 7 and up, otherwise the model's maximum. With
// depth 4 a JX-7104 gets 1000000 points; with depth -1 it gets its 64000000.
void reallocateBuffers()
{
    KvShared &s = kv();
    int length = s.row.maxPoints;
    if (s.modelIndex >= 7 && s.memoryDepth >= 0 && s.memoryDepth < 9)
        length = kMemoryDepths[s.memoryDepth].points;
    makeBuffers(length);
}

// A record length the oscilloscope reports: beyond the model's maximum it
// is no length this model can have, and the buffer stays as it is.
void resizeRecord(int length)
{
    // An unchanged length is skipped as well, because makeBuffers would drop the samples already
    // held.
    if (length != kv().points && length > 0 && length <= kv().row.maxPoints)
        makeBuffers(length);
}

// A text reply with its line end and surrounding blanks removed.
QByteArray trimmed(const char *reply)
{
    // The reply must end in a zero byte; queryText provides it with one byte of its buffer beyond
    // the size it asks for.
    return QByteArray(reply).trimmed();
}

} // namespace

const DsoModelRecord *kvModelTable()
{
    return kModels;
}

const KvModelPattern *kvPatternTable()
{
    return kPatterns;
}

quint32 kvFixedHardwareId()
{
    return kFixedHardwareId;
}

QString kvPanelModelNames()
{
    return QStringLiteral("JX-8104P and JX-8204P");
}

QString kvClientLibraryName(int which)
{
    return which == 0 ? QStringLiteral("KvVisa64") : QStringLiteral("KvVisaJ64");
}

// Copies the pointers, so the caller's structure need not outlive the call. Null removes them
// again. Installed functions take precedence over the files at the next connect, and openAny then
// does not fall back to the second library.
void setKvClientFunctions(const KvClientFunctions *f)
{
    QMutexLocker lock(&kv().mutex);
    ClientLibrary &c = kv().injected;
    c.injected = f != nullptr;
    c.openRm = f ? f->openRm : nullptr;
    c.closeRm = f ? f->closeRm : nullptr;
    c.write = f ? f->write : nullptr;
    c.read = f ? f->read : nullptr;
    c.errCode = f ? f->errCode : nullptr;
    c.selectApp = f ? f->selectApp : nullptr;
    // A binding to the removed functions is dropped; otherwise currentUsable would go on looking
    // at a set that has just been emptied.
    if (kv().current == &c && !f)
        kv().current = nullptr;
}

// Takes effect when a library is next loaded; one that is already loaded stays in use.
void setKvClientLibraryFolder(const QString &folder)
{
    QMutexLocker lock(&kv().mutex);
    kv().folder = folder;
}

// No answer and an empty reply both count as off, so readChannels fills such a channel with zeros
// instead of asking for its waveform. Only the first word decides: "OFF" and "0" are off, "ON" and
// "1" are not.
bool kvChannelReplyIsOff(bool answered, const char *reply)
{
    if (!answered)
        return true;
    const QList<QByteArray> words = QByteArray(reply).simplified().split(' ');
    const QByteArray first = words.isEmpty() ? QByteArray() : words.first().toLower();
    return first.isEmpty() || first == "0" || first == "off";
}

KvDso::KvDso() = default;

// close() has to come before the lock, as it takes the same mutex. Afterwards a non-null owner can
// only be another driver.
KvDso::~KvDso()
{
    close();
    QMutexLocker lock(&kv().mutex);
    if (kv().owner)
        return;   // another driver's session holds the samples
    kv().samples.clear();
    kv().samples.shrink_to_fit();
    kv().points = 0;
}

bool KvDso::connected() const
{
    return kv().connected;
}

// The number to loop over: limited to kStackDsoChannels, the size of the per-channel arrays, and 0
// before a model is recognised. channelCount gives the model's number without that limit.
int KvDso::modelChannels() const
{
    return kv().modelIndex < 0 ? 0 : std::min(kv().row.channels, kStackDsoChannels);
}

// Holds the mutex across the write and its read, so that no other query can come between a command
// and its reply. A null reply buffer means a command without an answer.
bool KvDso::query(const char *command, char *reply, int size)
{
    QMutexLocker lock(&kv().mutex);
    if (!command || !*command || !currentUsable())
        return false;
    if (!kv().current->write(command)) {
        // A refused write marks the connection as lost; a failed read is merely reported to the
        // caller.
        kv().connected = false;
        return false;
    }
    if (!reply)
        return true;
    return size > 0 && kv().current->read(reply, size) != 0;
}

QByteArray KvDso::queryText(const char *command, int size)
{
    // The extra zero byte ends the text even when the reply fills the whole size.
    std::vector<char> buf(size_t(size) + 1, '\0');
    if (!query(command, buf.data(), size))
        return QByteArray();
    return trimmed(buf.data());
}

// Reads the leading number and ignores what follows, so "50%" gives 50. No reply or no digits
// gives 0, which is why a caller that must tell this from a real 0 passes ok.
int KvDso::queryInt(const char *command, bool *ok)
{
    const QByteArray r = queryText(command);
    char *end = nullptr;
    const long v = std::strtol(r.constData(), &end, 10);
    if (ok)
        *ok = !r.isEmpty() && end != r.constData();
    return dsoSaturated<int>(double(v));
}

// As queryInt, for a decimal number: "2.5%" gives 2.5. strtod follows the C locale, so the decimal
// separator does too.
double KvDso::queryDouble(const char *command, bool *ok)
{
    const QByteArray r = queryText(command);
    char *end = nullptr;
    const double v = std::strtod(r.constData(), &end);
    if (ok)
        *ok = !r.isEmpty() && end != r.constData();
    return v;
}

// Three patterns share model index 9, so the index alone is not enough and the hardware code has
// to be one of the two panel codes.
bool KvDso::isSupportedPanelModel() const
{
    return hardwareCode != 0 && kv().modelIndex == 9 && (hardwareCode == kKvPanelCodeA || hardwareCode == kKvPanelCodeB);
}

bool KvDso::close()
{
    if (!m_released) {
        QMutexLocker lock(&kv().mutex);
        // A later connect by another driver has taken over the ownership; this one then has
        // nothing left to release.
        if (kv().owner == this) {
            releaseLibrary();
            kv().connected = false;
            kv().owner = nullptr;
        }
        m_released = true;
    }
    return true;
}

bool KvDso::open(const QString &, int)
{
    return openAny();
}

bool KvDso::openAt(quint32, int)
{
    return openAny();
}

// Resets the model first, so a failed attempt leaves modelChannels at 0. Then it ends any earlier
// session, binds the first library or the second, and asks for the channel count and identity
// before it fills in the defaults. The name or address passed to open and openAt plays no part.
bool KvDso::openAny()
{
    KvShared &s = kv();
    s.modelIndex = -1;
    hardwareCode = 0;
    busyTimeout = false;
    // Connected once per process, and only when an application object exists to send the signal;
    // otherwise a later connect tries again.
    if (!s.quitHooked && QCoreApplication::instance()) {
        s.quitHooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, []() { kv().quitting = true; });
    }
    {
        // The lock ends with this block, because the queries further down take it themselves.
        QMutexLocker lock(&s.mutex);
        if (s.current && s.current->closeRm && s.current->loaded())
            s.current->closeRm();
        s.current = nullptr;
        s.connected = false;
        s.owner = this;
    }
    m_released = false;

    // The first library (or the installed functions).
    ClientLibrary &first = s.injected.injected ? s.injected : s.libs[0];
    if (!first.loaded()) {
        first.library.setFileName(libraryPath(0));
        first.library.load();
    }
    int error = StackErrorNoLibrary;
    bool opened = false;
    if (first.loaded() && !first.injected) {
        first.openRm = reinterpret_cast<OpenRmFn>(first.library.resolve("viOpenRM"));
        first.closeRm = reinterpret_cast<CloseRmFn>(first.library.resolve("viCloseRM"));
        first.write = reinterpret_cast<WriteFn>(first.library.resolve("viWrite"));
        first.read = reinterpret_cast<ReadFn>(first.library.resolve("viRead"));
        first.errCode = reinterpret_cast<ErrCodeFn>(first.library.resolve("viErrCode"));
        first.selectApp = reinterpret_cast<SelectAppFn>(first.library.resolve("viSelectAppType"));
    }
    if (first.loaded()) {
        // errCode is optional and tested before each use; the others are required of the first
        // library.
        if (first.openRm && first.closeRm && first.write && first.read && first.selectApp) {
            if (first.errCode && first.errCode() == 9999) {
                // The oscilloscope software is still starting: wait up to 3 s.
                int waited = 0;
                // Stays true only if every wait of the 3 s passed without the code changing. An
                // interrupted wait also leaves it true, and the code is then asked once more
                // below.
                bool stillBusy = true;
                while (waited < 3000) {
                    if (!waitMs(10))
                        break;
                    waited += 10;
                    if (first.errCode() != 9999) {
                        stillBusy = false;
                        break;
                    }
                }
                if (stillBusy && first.errCode() == 9999)
                    busyTimeout = true;
            }
            if (first.selectApp(101) && first.openRm(0)) {
                QMutexLocker lock(&s.mutex);
                s.current = &first;
                opened = true;
            } else {
                error = first.errCode && first.errCode() == 7 ? StackErrorModel : StackErrorNoLibrary;
            }
        }
    }
    if (!opened) {
        // With installed functions there is no second file to try, so the error of the first
        // attempt stands.
        if (!trySecondLibrary || first.injected) {
            m_error = error;
            return false;
        }
        ClientLibrary &second = s.libs[1];
        if (!second.library.isLoaded()) {
            second.library.setFileName(libraryPath(1));
            second.library.load();
        }
        second.openRm = reinterpret_cast<OpenRmFn>(second.library.resolve("viOpenRM"));
        second.closeRm = reinterpret_cast<CloseRmFn>(second.library.resolve("viCloseRM"));
        second.write = reinterpret_cast<WriteFn>(second.library.resolve("viWrite"));
        second.read = reinterpret_cast<ReadFn>(second.library.resolve("viRead"));
        second.errCode = reinterpret_cast<ErrCodeFn>(second.library.resolve("viErrCode"));
        // The second library is opened without selecting an application type, so this is not among
        // the functions required of it.
        second.selectApp = nullptr;
        if (!second.library.isLoaded() || !second.openRm || !second.closeRm || !second.write || !second.read) {
            m_error = StackErrorNoLibrary;
            return false;
        }
        if (!second.openRm(0)) {
            m_error = second.errCode && second.errCode() == 7 ? StackErrorModel : StackErrorNoLibrary;
            return false;
        }
        QMutexLocker lock(&s.mutex);
        s.current = &second;
    }

    // The oscilloscope behind the software.
    const int channels = queryInt("*NUMCHS?");
    // The first real traffic: a library may open with no oscilloscope behind it, and a missing
    // reply reads as 0 here. The lock is taken again because releaseLibrary expects it and
    // queryInt has already given it up.
    if (channels <= 0) {
        QMutexLocker lock(&s.mutex);
        releaseLibrary();
        m_error = StackErrorNoLibrary;
        return false;
    }
    const QString model = modelText().left(31);
    const KvModelPattern *match = nullptr;
    for (const KvModelPattern *p = kPatterns; p->pattern; ++p)
        if (model.contains(QLatin1String(p->pattern))) {
            // The order of the table matters here: "JX-8104P" also contains "JX-8104" and must be
            // met first to get its panel code.
            match = p;
            break;
        }
    if (!match) {
        m_error = StackErrorNoLibrary;
        return false;
    }
    s.modelIndex = match->modelIndex;
    hardwareCode = match->hardwareCode;
    // The table row is copied, then given the name of the matching pattern. A JX-8204P uses the
    // row of the JX-8104 and would otherwise carry that name. Clearing the field and copying one
    // byte less than its size keeps the name terminated.
    s.row = kModels[match->modelIndex];
    std::memset(s.row.name, 0, sizeof s.row.name);
    std::strncpy(s.row.name, match->pattern, sizeof s.row.name - 1);
    // The answer, at most the model's own channels: the record bound of the
    // model table is per channel, and a model reporting more channels than
    // it has would multiply it (and every pass over the record).
    s.row.channels = std::min(channels, kModels[match->modelIndex].channels);
    {
        QMutexLocker lock(&s.mutex);
        s.connected = true;   // the probe reads below go through query
    }
    for (int c = 0; c < modelChannels(); ++c)
        readProbe(c);
    // The maximum per channel shrinks as more channels are present: 16000000 points with six,
    // 32000000 with four. Other counts keep 64000000.
    if (hardwareCode == kFixedHardwareId && s.row.maxPoints == 64000000) {
        if (s.row.channels == 6)
            s.row.maxPoints = 16000000;
        else if (s.row.channels == 4)
            s.row.maxPoints = 32000000;
    }
    // The middle of the horizontal extent: 10000 / 200 = 50 percent, or 1250 / 200 = 6.25 on the
    // JX-8104 row. setTriggerPosition gives the same offset for that middle, the bare delay.
    s.triggerPercent = s.row.word3 / 200.0;
    m_triggerOffset = -kTriggerDelay;
    s.rate = 100000000;
    s.interval = 1e-8;
    for (int c = 0; c < kStackDsoChannels; ++c) {
        // 100 mV per division as the starting value.
        s.voltsPerDiv[c] = 100000;
        s.offset[c] = 0;
    }
    s.couplingBits = 0;
    // One bit for each channel of the model: four channels give 0xF.
    m_channelMask = (1u << s.row.channels) - 1;
    // Comes after the changes to channels and maximum length, as it derives the record length from
    // the row.
    reallocateBuffers();
    m_error = StackErrorNone;
    s.applySettings = false;
    s.connected = true;
    return true;
}

// Takes the text from the seventh character up to the first comma: "ABCDE JX-7104,1" has its comma
// at 13, so 7 characters from 6 give "JX-7104". A reply without a comma gives an empty text, which
// matches no pattern.
QString KvDso::modelText()
{
    const QByteArray idn = queryText("*IDN?");
    const int comma = idn.indexOf(',');
    if (comma < 0 || idn.size() < 6)
        return QString();
    return QString::fromLatin1(idn.mid(6, std::max(0, comma - 6)));
}

void KvDso::readProbe(int c)
{
    char cmd[48];
    std::snprintf(cmd, sizeof cmd, "CH%d:PROBETYPE?", c + 1);
    if (queryText(cmd) == "CURRENT") {
        std::snprintf(cmd, sizeof cmd, "CH%d:PROBECURRENT?", c + 1);
        const double v = std::strtod(queryText(cmd).constData(), nullptr);
        // The top bit marks a current probe and the lower 31 bits hold a thousandth of the reply:
        // 5000 becomes 0x80000005. Users of the probe word must test that bit before they take it
        // as a factor.
        kv().probe[c] = int(0x80000000u | quint32(dsoToIntegerOr<qint64>(v * 0.001, 0) & 0x7fffffff));
    } else {
        std::snprintf(cmd, sizeof cmd, "CH%d:PROBE?", c + 1);
        kv().probe[c] = dsoSaturated<int>(double(std::strtol(queryText(cmd).constData(), nullptr, 10)));
    }
}

// Asks for the status to see whether the link still works. It uses the functions directly because
// it already holds the mutex. A connection marked as lost stays lost even if the oscilloscope
// answers now; a new connect is needed.
bool KvDso::checkIdentity()
{
    QMutexLocker lock(&kv().mutex);
    if (!currentUsable()) {
        kv().connected = false;
        return false;
    }
    char buf[1025] = {};
    const bool ok = kv().current->write("*STB?") && kv().current->read(buf, 1024);
    if (!ok || !kv().connected) {
        kv().connected = false;
        return false;
    }
    return true;
}

// RUNSTOP toggles, so its effect depends on the state the oscilloscope is in.
void KvDso::runStop()
{
    QMutexLocker lock(&kv().mutex);
    if (currentUsable() && !kv().current->write("RUNSTOP"))
        kv().connected = false;
}

// The low four bits of the status byte are the state. A reply of 130 (0x82) gives 2 and so reports
// running; states other than 0, 1 and 2, or no reply, give 0.
int KvDso::pollTrigger()
{
    bool ok = false;
    const int n = queryInt("*STB?", &ok) & 0xf;
    if (!ok)
        return 0;
    if (n == 0)
        return StackStatusArmed;
    if (n == 1 || n == 2)
        return StackStatusOwnRunning;
    return 0;
}

// Bit 0x80 of the status byte says that data is ready. The record length is then adopted before
// anyone reads, so that buffer and waveform agree; without a usable reply the former length stays.
bool KvDso::pollDataReady()
{
    bool ok = false;
    const int stb = queryInt("*STB?", &ok);
    if (!ok || !(stb & 0x80))
        return false;
    bool lengthOk = false;
    const int length = queryInt("HORIZONTAL:RECORDLENGTH?", &lengthOk);
    if (lengthOk)
        resizeRecord(length);
    return true;
}

bool KvDso::isCaptureDone()
{
    return connected() && pollDataReady();
}

int KvDso::pollStatus()
{
    return pollTrigger();
}

// Picks the smallest listed rate not below the request: 30 MS/s on the low list becomes 50 MS/s. A
// request above the list gets its first entry and one below 100 gets 100. The model's maximum is
// applied last, and the rate actually used is returned.
qint64 KvDso::setSampleRate(qint64 rate)
{
    const qint64 *list = kv().modelIndex >= 7 ? kRatesHigh : kRatesLow;
    // Descending: the last entry not below the request is the smallest one.
    qint64 chosen = list[0];
    for (int i = 0; list[i]; ++i)
        if (list[i] >= rate)
            chosen = list[i];
    if (kv().row.maxSampleRate > 0)
        chosen = std::min(chosen, kv().row.maxSampleRate);
    kv().rate = chosen;
    kv().interval = 1.0 / double(chosen);
    return chosen;
}

qint64 KvDso::readSampleRate()
{
    return kv().rate;
}

double KvDso::sampleInterval()
{
    return kv().interval;
}

// Picks the largest step not above the request: 300000 uV becomes 200000. A request below the
// smallest step ends the loop on 2000. The value is only stored here; arming sends it when
// applySettings is set.
int KvDso::setVoltsPerDiv(int channel, int microvolts)
{
    if (channel < 0 || channel >= kStackDsoChannels)
        return 0;
    int chosen = 0;
    for (int i = 0; kVoltsPerDiv[i]; ++i) {
        chosen = kVoltsPerDiv[i];
        if (kVoltsPerDiv[i] <= microvolts)
            break;
    }
    kv().voltsPerDiv[channel] = chosen;
    return chosen;
}

int KvDso::voltsPerDiv(int channel)
{
    return channel < 0 || channel >= kStackDsoChannels ? 0 : kv().voltsPerDiv[channel];
}

bool KvDso::setCoupling(int channel, bool ac)
{
    if (channel < 0 || channel >= kStackDsoChannels)
        return false;
    kv().couplingBits = ac ? kv().couplingBits | (1u << channel) : kv().couplingBits & ~(1u << channel);
    return true;
}

int KvDso::coupling(int channel)
{
    return channel >= 0 && channel < kStackDsoChannels && (kv().couplingBits & (1u << channel)) ? 1 : 0;
}

bool KvDso::setBandwidthLimit(int channel, bool on)
{
    if (channel < 0 || channel >= kStackDsoChannels)
        return false;
    // The limit bits lie 16 above the coupling bits. Channel 2 with AC and the limit has bits 2
    // and 18 set, 0x40004.
    const quint32 bit = 1u << (16 + channel);
    kv().couplingBits = on ? kv().couplingBits | bit : kv().couplingBits & ~bit;
    return true;
}

int KvDso::bandwidthLimit(int channel)
{
    return channel >= 0 && channel < kStackDsoChannels && (kv().couplingBits & (1u << (16 + channel))) ? 1 : 0;
}

// The value is a percentage from 0 to word3 / 100, so 0 to 100 for most rows and 0 to 12.5 for the
// JX-8104 row. Out of range, the caller's value becomes the middle, and the stored position stays
// as it was.
bool KvDso::setTriggerPosition(double &value)
{
    const double range = kv().row.word3 / 100.0;
    const double centre = range / 2;
    // Written as a negated test so that NaN is refused too.
    if (!(value >= 0 && value <= range)) {
        value = centre;
        return false;
    }
    kv().triggerPercent = value;
    // Distance from the middle as time. With 1000000 points at 10 ns, 20 percent gives (20 - 50) *
    // 0.01 / 100 = -0.003 s, less the delay. It uses the present length and interval, so those
    // have to be set first.
    m_triggerOffset = (value - centre) * (double(kv().points) * kv().interval) / 100.0 - kTriggerDelay;
    return true;
}

double KvDso::triggerPosition()
{
    return kv().triggerPercent;
}

bool KvDso::armForStack(StackTriggerRequest *request)
{
    return setTrigForStack(request && request->mode == 1);
}

// With settingsOnly it sends settings and rereads the probes, but leaves the trigger and the
// acquisition alone. Otherwise it also selects a single acquisition on the external rising edge
// and starts it. Most settings are asked for first and sent only when they differ.
bool KvDso::setTrigForStack(bool settingsOnly)
{
    if (!currentUsable())
        return false;
    KvShared &s = kv();
    char cmd[96];
    if (!settingsOnly) {
        if (queryText("TRIGGER:A:METHOD?") != "EDGE RISING")
            query("TRIGGER:A:METHOD EDGE RISING", nullptr, 0);
        if (queryText("TRIGGER:A:MODE?") != "2")
            query("TRIGGER:A:MODE SINGLE", nullptr, 0);
        if (queryText("TRIGGER:A:SOURCE?") != "EXT") {
            query("TRIGGER:A:SOURCE EXT", nullptr, 0);
            if ((queryInt("*STB?") & 0xf) == 4) {
                query("RUNSTOP", nullptr, 0);
                waitMs(200);
            }
        }
    }
    if (s.applySettings) {
        for (int c = 0; c < modelChannels(); ++c) {
            const int n = c + 1;
            std::snprintf(cmd, sizeof cmd, "CH%d:VOLTS?", n);
            // Stored in microvolts, sent in millivolts: 100000 becomes 100.
            const long long mv = s.voltsPerDiv[c] / 1000;
            if (std::strtoll(queryText(cmd).constData(), nullptr, 10) != mv) {
                std::snprintf(cmd, sizeof cmd, "CH%d:VOLTS %lld", n, mv);
                query(cmd, nullptr, 0);
            }
            std::snprintf(cmd, sizeof cmd, "CH%d:Probe?", n);
            if (std::strtol(queryText(cmd).constData(), nullptr, 10) != s.probe[c]) {
                std::snprintf(cmd, sizeof cmd, "CH%d:Probe %d", n, s.probe[c]);
                query(cmd, nullptr, 0);
            }
            std::snprintf(cmd, sizeof cmd, "CH%d:BWLimit?", n);
            const QByteArray bw = queryText(cmd);
            if (bandwidthLimit(c) && bw != "20MHZ") {
                std::snprintf(cmd, sizeof cmd, "CH%d:BWLimit 20MHZ", n);
                query(cmd, nullptr, 0);
            } else if (!bandwidthLimit(c) && bw != "FULL") {
                std::snprintf(cmd, sizeof cmd, "CH%d:BWLimit FULL", n);
                query(cmd, nullptr, 0);
            }
            std::snprintf(cmd, sizeof cmd, "CH%d:Coupling?", n);
            const char *want = coupling(c) ? "AC" : "DC";
            if (queryText(cmd) != want) {
                std::snprintf(cmd, sizeof cmd, "CH%d:Coupling %s", n, want);
                query(cmd, nullptr, 0);
            }
        }
        if (queryInt("Horizontal:RecordLength?") != s.points) {
            std::snprintf(cmd, sizeof cmd, "Horizontal:RecordLength %d", s.points);
            query(cmd, nullptr, 0);
        }
        if (queryDouble("Horizontal:TRIGGER:POSITION?") != s.triggerPercent) {
            std::snprintf(cmd, sizeof cmd, "Horizontal:TRIGGER:POSITION %f%%", s.triggerPercent);
            query(cmd, nullptr, 0);
        }
        // The time per division of the last table entry not below the rate.
        static const std::vector<HorizontalScale> high = makeScales(true), low = makeScales(false);
        const std::vector<HorizontalScale> &table = s.modelIndex >= 7 ? high : low;
        // Starts from the fastest entry, which remains when the rate lies above the whole table:
        // 200 MS/s on the low table gets the 2000000 ps of 100 MS/s. For 50 MS/s the last entry
        // not below is again 100 MS/s, as 40 is too slow.
        qint64 ps = table.front().psPerDiv;
        for (const HorizontalScale &h : table)
            if (h.rate && h.rate >= s.rate)
                ps = h.psPerDiv;
        std::snprintf(cmd, sizeof cmd, "Horizontal:Scale %lld", static_cast<long long>(ps));
        query(cmd, nullptr, 0);
    } else {
        // The oscilloscope's own depth applies now. With -1 stored, the next selectMemoryDepth
        // with a real index is not taken for a repetition.
        s.memoryDepth = -1;
    }
    for (int c = 0; c < modelChannels(); ++c)
        readProbe(c);
    if (settingsOnly)
        return true;
    // State 4 is stopped and needs a start. State 2 gets one RUNSTOP before the loop; in the other
    // states nothing is started.
    const int n = queryInt("*STB?") & 0xf;
    if (n != 4 && n != 2)
        return true;
    if (n == 2)
        query("RUNSTOP", nullptr, 0);
    // Start the single acquisition: RUNSTOP until the oscilloscope leaves
    // the stopped state, a bounded number of rounds.
    for (int round = 0;; ++round) {
        if (round == kRunStopRounds) {
            m_error = StackErrorNoInstrument;
            return false;
        }
        query("RUNSTOP", nullptr, 0);
        // Gives the oscilloscope time to change state before it is asked. Since RUNSTOP toggles, a
        // second one sent too early could undo the first.
        if (!waitMs(400)) {
            m_error = StackErrorNoInstrument;
            return false;
        }
        if ((queryInt("*STB?") & 0xf) != 4 || s.abortWait)
            break;
    }
    return true;
}

// The order counts: the samples and the scaling words have to be in place before computeExtents
// combines them.
bool KvDso::readWaveforms()
{
    if (!connected())
        return false;
    m_reading = true;
    readChannels();
    char cmd[48];
    for (int c = 0; c < modelChannels(); ++c) {
        std::snprintf(cmd, sizeof cmd, "CH%d:PROBE?", c + 1);
        bool ok = false;
        const int v = queryInt(cmd, &ok);
        if (ok)
            m_probeAnswer[c] = v;
    }
    readScaling();
    computeExtents();
    return true;
}

// The scaling words of every channel: microvolts per code, the zero code
// and the level at that code.
void KvDso::readScaling()
{
    char cmd[48];
    for (int c = 0; c < kStackDsoChannels; ++c) {
        // Cleared first, so channels the model does not have keep 0 rather than values of an
        // earlier connect.
        m_scale[c] = m_offset[c] = m_position[c] = 0;
        if (c >= modelChannels())
            continue;
        // The WFMPRE queries name no channel; they refer to the one selected here.
        std::snprintf(cmd, sizeof cmd, "DATA:SOURCE:CH%d", c + 1);
        query(cmd, nullptr, 0);
        m_scale[c] = queryDouble("WFMPRE:YMUL?");
        m_offset[c] = queryDouble("WFMPRE:YOFSA?");
        m_position[c] = queryDouble("WFMPRE:YOFSB?");
    }
}

// Fills the shared buffer and reads back the settings in force, so the stored values afterwards
// describe the record rather than what was requested. Fields guarded by a test for a reply keep
// their former value when none comes.
bool KvDso::readChannels()
{
    KvShared &s = kv();
    char cmd[48];
    for (int c = 0; c < modelChannels(); ++c) {
        const int n = c + 1;
        bool off = false;
        // Only model index 9 is asked whether a channel is on; on the others every channel is
        // read.
        if (s.modelIndex == 9) {
            std::snprintf(cmd, sizeof cmd, "CH%d:ON?", n);
            char reply[65] = {};
            const bool answered = query(cmd, reply, 64);
            off = kvChannelReplyIsOff(answered, reply);
        }
        std::snprintf(cmd, sizeof cmd, "DATA:SOURCE:CH%d", n);
        query(cmd, nullptr, 0);
        // Fetched through sampleBuffer, which makes the buffer if a new length has dropped it. The
        // waveform goes straight into this slot, two bytes per sample, so the size given to query
        // must not exceed 2 * points.
        qint16 *slot = sampleBuffer() + size_t(c) * size_t(s.points);
        if (off || s.points <= 0)
            std::fill(slot, slot + std::max(0, s.points), qint16(0));
        else
            query("WAVEFORM?", reinterpret_cast<char *>(slot), 2 * s.points);
        const QByteArray xofs = queryText("WFMPRE:XOFS?", 64);
        if (!xofs.isEmpty())
            s.row.word5 = dsoSaturated<qint32>(double(std::strtoll(xofs.constData(), nullptr, 10)));
        std::snprintf(cmd, sizeof cmd, "CH%d:VOLTS?", n);
        const long volts = std::strtol(queryText(cmd).constData(), nullptr, 10);
        // The reply is in millivolts, the stored value in microvolts.
        s.voltsPerDiv[c] = dsoSaturated<int>(double(volts) * 1000);
        std::snprintf(cmd, sizeof cmd, "CH%d:OFFSET?", n);
        s.offset[c] = dsoSaturated<int>(double(std::strtol(queryText(cmd).constData(), nullptr, 10)));
        std::snprintf(cmd, sizeof cmd, "CH%d:POSition?", n);
        // A quarter of a division per code, with the sign turned: a position of 1.5 gives -6.
        s.positionCode[c] = dsoRoundedOr<int>(std::strtod(queryText(cmd).constData(), nullptr) * -4.0, 0);
        const char *measures[3] = {"MEASurement:VPP?", "MEASurement:VHIGH?", "MEASurement:VLOW?"};
        for (int k = 0; k < 3; ++k) {
            const QByteArray m = queryText(measures[k], 64);
            if (!m.isEmpty())
                s.measurements[c][k] = std::strtod(m.constData(), nullptr);
        }
    }
    const QByteArray xincr = queryText("WFMPRE:XINCR?", 64);
    // Picoseconds per sample: 10000 gives 1000000000000 / 10000 = 100 MS/s. Zero or no reply
    // leaves the rate alone, which also avoids the division by zero.
    const long long x = std::strtoll(xincr.constData(), nullptr, 10);
    if (x > 0) {
        s.rate = qint64(1000000000000LL / x);
        if (s.rate > 0)
            s.interval = 1.0 / double(s.rate);
    }
    bool ok = false;
    const double pos = queryDouble("Horizontal:TRIGGER:POSITION?", &ok);
    if (ok)
        s.triggerPercent = pos;
    return true;
}

// Returns the shared buffer for all channels, which stays the driver's property. A new length
// drops the samples held so far.
char *KvDso::allocateSamples(int, int points)
{
    if (points != kv().points)
        makeBuffers(points);
    return reinterpret_cast<char *>(sampleBuffer());
}

// The pointer is valid until the record length changes or the samples are released. If no buffer
// exists yet, the caller gets zeros.
const char *KvDso::channelSamples(int channel)
{
    if (channel < 0 || channel >= modelChannels() || kv().points <= 0)
        return nullptr;
    return reinterpret_cast<const char *>(sampleBuffer() + size_t(channel) * size_t(kv().points));
}

int KvDso::channelCount()
{
    return kv().modelIndex < 0 ? 0 : kv().row.channels;
}

int KvDso::pointCount(bool current)
{
    return current ? kv().points : kv().row.maxPoints;
}

// Changes the length without touching the buffer; sampleBuffer notices the different size at its
// next call and makes a new, zeroed one.
bool KvDso::setPointCount(int points)
{
    kv().points = points;
    return true;
}

// Converts a time in seconds to a sample index. With 1000000 points, divisor 2, 10 ns and the
// offset a connect leaves, time 0 gives 0.005 s less twice 45 ns, which is index 499991. word5 is
// in picoseconds, hence the 1e12. The result may lie outside the record, so the caller has to
// check it.
qint64 KvDso::sampleIndexAt(double time)
{
    const KvShared &s = kv();
    const double interval = s.interval;
    if (!(interval > 0))
        return 0;
    const int divisor = s.row.word2 > 0 ? s.row.word2 : 2;
    const double t = double(s.points / divisor) * interval + m_triggerOffset - double(s.row.word5) / 1e12 - kTriggerDelay + time;
    return dsoSaturated<qint64>(t / interval + 0.5);
}

bool KvDso::stop()
{
    runStop();
    return true;
}

bool KvDso::modelName(QString &out)
{
    if (kv().modelIndex < 0)
        return false;
    out = QString::fromLatin1(kv().row.name, int(qstrnlen(kv().row.name, sizeof kv().row.name)));
    return true;
}

bool KvDso::modelCode(int &out)
{
    if (kv().modelIndex < 0)
        return false;
    out = kv().modelIndex;
    return true;
}

bool KvDso::modelRecord(DsoModelRecord &out)
{
    if (kv().modelIndex < 0)
        return false;
    out = kv().row;
    return true;
}

double KvDso::channelPosition(int channel)
{
    return channel < 0 || channel >= kStackDsoChannels ? 0 : m_position[channel];
}

bool KvDso::setChannelScale(int channel, double value)
{
    if (channel < 0 || channel >= kStackDsoChannels)
        return false;
    m_scale[channel] = value / 1000.0;
    return true;
}

bool KvDso::setChannelPosition(int channel, double value)
{
    if (channel < 0 || channel >= kStackDsoChannels)
        return false;
    m_position[channel] = value;
    return true;
}

// Accepts 0 and 2, which bytesPerSample turns into 8 and 2 bytes.
bool KvDso::setSampleType(int code)
{
    if (code != 0 && code != 2)
        return false;
    m_sampleType = code;
    return true;
}

int KvDso::bytesPerSample()
{
    switch (m_sampleType) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 8;
    }
}

// With -1 the whole mask, where an empty mask stands for all channels: 0xF with four. For a single
// channel its own bit or 0.
quint32 KvDso::channelMask(int channel)
{
    const int n = channelCount();
    // A shift by 32 or more is undefined for a 32-bit value, hence the separate case for n.
    if (channel == -1)
        return m_channelMask ? m_channelMask : (n >= 32 ? 0xffffffffu : (1u << n) - 1);
    if (channel < 0 || channel >= n || channel >= 32)
        return 0;
    return m_channelMask & (1u << channel);
}

bool KvDso::setChannelMask(quint32 mask)
{
    m_channelMask = mask;
    return true;
}

void KvDso::selectMemoryDepth(int index)
{
    // Selecting the same depth again keeps the samples; any other choice drops them through
    // reallocateBuffers.
    if (kv().points > 0 && index == kv().memoryDepth)
        return;
    kv().memoryDepth = index;
    reallocateBuffers();
}

int KvDso::probeFactor(int channel, bool)
{
    return channel < 0 || channel >= kStackDsoChannels ? 1 : kv().probe[channel];
}

void KvDso::setProbeFactor(int channel, int word)
{
    if (channel >= 0 && channel < kStackDsoChannels)
        kv().probe[channel] = word;
}

int KvDso::applySettings()
{
    return kv().applySettings ? 1 : 0;
}

void KvDso::setApplySettings(int value)
{
    kv().applySettings = value != 0;
}

// kind is 0 for peak-to-peak, 1 for high and 2 for low, as stored by the last readChannels.
int KvDso::measurement(int channel, int kind)
{
    if (channel < 0 || channel >= kStackDsoChannels || kind < 0 || kind > 2)
        return 0;
    return dsoSaturated<int>(kv().measurements[channel][kind]);
}

int KvDso::positionCode(int channel, int fallback)
{
    // While the program's own settings are applied, the caller's position counts and not the one
    // read back.
    if (kv().applySettings || channel < 0 || channel >= kStackDsoChannels)
        return fallback;
    return kv().positionCode[channel];
}

void KvDso::computeExtents()
{
    const KvShared &s = kv();
    for (int c = 0; c < kStackDsoChannels; ++c) {
        channelMax[c] = channelMin[c] = 0;
        // The buffer may be empty or of another size after a length change, so its size is checked
        // before any sample is touched; such a channel keeps 0 for both extents.
        if (c >= modelChannels() || s.points <= 0 || s.samples.size() < size_t(c + 1) * size_t(s.points))
            continue;
        // The level value is a monotonic function of the sample (rising for a
        // positive scale word, falling for a negative one), and so is its
        // truncation: the extents are the values of the record's smallest
        // and largest samples, one pass over the samples in integers.
        const qint16 *p = s.samples.data() + size_t(c) * size_t(s.points);
        const auto [least, most] = std::minmax_element(p, p + s.points);
        const auto value = [&](qint16 x) { return dsoSaturated<qint32>((double(x) - m_offset[c]) * m_scale[c] / 1000.0 + m_position[c]); };
        const qint32 a = value(*least), b = value(*most);
        // Both orders are needed: with a scale of -40, samples from -500 to 1000 and no offset or
        // position give 20 and -40, so the smallest sample yields the maximum.
        channelMax[c] = std::max(a, b);
        channelMin[c] = std::min(a, b);
    }
}

// A refused write shows in connected(), not in the return value.
bool KvDso::sendCommand(const char *text)
{
    if (text && currentUsable() && !kv().current->write(text))
        kv().connected = false;
    return true;
}

bool KvDso::readReply(void *buffer, int size)
{
    if (buffer && size > 0 && currentUsable())
        kv().current->read(static_cast<char *>(buffer), size);
    return true;
}

} // namespace DsoStackV2

namespace dso::legacy::own {

// Each factory ignores its argument and makes a new object per call; all of them still share the
// one session in KvShared.
void registerModule()
{
    using namespace DsoStackV2;
    registerDedicatedStackDso(BrandTavik, [](qint32) -> StackDso * { return new KvDso; });
    // The brand's device on both routes: the driver inside the device, with
    // its own arming path and read-back.
    const DsoDeviceCreate device = [](qint32) -> IDsoDevice * { return new TavikDsoDevice; };
    registerDsoDevice(BrandTavik, device);
    registerDedicatedDso(BrandTavik, device);
}

} // namespace dso::legacy::own

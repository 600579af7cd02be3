// The shared frame of the dedicated VISA drivers.

#include "dso/legacy/VisaStackDso.h"

#include <QtMath>

#include <cmath>
#include <cstring>

namespace DsoStackV2 {

namespace {

// A session's time-out before the driver sets its own (the VISA default).
constexpr int kOpenTimeoutMs = 2000;

} // namespace

VisaStackDso::VisaStackDso(const VisaStackDsoTraits &traits) : CommonStackDso(traits.models, 1), m_traits(traits)
{
    m_rate = 1000000000;
    // Matches the default rate above: 1 / 1000000000 Hz is 1e-9 s.
    m_interval = 1e-9;
    m_trigger = -0.0;
}

VisaStackDso::~VisaStackDso()
{
    closeSessions();
}

void VisaStackDso::closeSessions()
{
    // The entry point is null until a library has been loaded, and then no session can exist
    // either. The instrument session goes before the resource manager it was opened through, and
    // zeroing both handles makes a repeated call harmless.
    if (m_visa.viClose) {
        if (m_session)
            m_visa.viClose(m_session);
        if (m_rm)
            m_visa.viClose(m_rm);
    }
    m_session = 0;
    m_rm = 0;
    m_opened = false;
}

bool VisaStackDso::loadLibrary()
{
    if (m_visa.isLoaded())
        return true;
    for (const QString &name : m_traits.libraries) {
        if (!m_visa.load(name))
            continue;
        // The frame needs the formatted-I/O entry points present as well,
        // although it calls only the plain ones.
        static const char *const more[] = {"viPrintf", "viScanf", "viQueryf", "viFlush"};
        bool all = true;
        for (const char *f : more)
            all = all && m_visa.library.resolve(f);
        if (all)
            return true;
        // Lets go of a library that lacks one of the extra entry points, so that the next name in
        // the list starts from an unloaded state.
        m_visa.unload();
    }
    return false;
}

bool VisaStackDso::matchModel(const QByteArray &answer)
{
    return matchModelIn(answer, true);
}

// Picks the first row whose name occurs anywhere in the answer and leaves m_model at -1 when none
// does. Because this is a substring test, table order matters: a row "AB10" placed before "AB104"
// would also win for an AB104. With spacedNames, a name longer than three characters also matches
// with a space after the third, so "ABC1234" is found in "ABC 1234".
bool VisaStackDso::matchModelIn(const QByteArray &answer, bool spacedNames)
{
    m_model = -1;
    const DsoModelRecord *t = m_traits.models;
    for (int i = 0; t && t[i].channels != 0; ++i) {
        const QByteArray name(t[i].name, int(qstrnlen(t[i].name, sizeof t[i].name)));
        if (answer.contains(name) || (spacedNames && name.size() > 3 && answer.contains(name.left(3) + ' ' + name.mid(3)))) {
            m_model = i;
            return true;
        }
    }
    return false;
}

bool VisaStackDso::selectModel(const char *name)
{
    const DsoModelRecord *row = findDsoModel(m_traits.models, QString::fromLatin1(name));
    // The model is kept as a row index, so the pointer is turned back into its distance from the
    // table's start.
    m_model = row ? int(row - m_traits.models) : -1;
    return row != nullptr;
}

// Sends the identity query on the given session and matches the answer against the model table.
// Returns 0 on a match, the negative VISA status if the write or read failed, and
// kStatusNotSupportedDevice for an instrument that answered but isn't in the table. Any match or
// mismatch overwrites m_model.
ViStatus VisaStackDso::identify(ViSession session, StackConnectRecord &record)
{
    ViUInt32 done = 0;
    const QByteArray q = m_lineFeed && !m_traits.identityQuery.endsWith('\n') ? m_traits.identityQuery + '\n' : m_traits.identityQuery;
    ViStatus st = m_visa.viWrite(session, reinterpret_cast<const unsigned char *>(q.constData()), ViUInt32(q.size()), &done);
    if (st < 0)
        return st;
    QByteArray answer(4096 + 1, '\0');
    ViUInt32 got = 0;
    st = m_visa.readSliced(session, reinterpret_cast<unsigned char *>(answer.data()), 4096, &got,
                           session == m_session && m_opened ? m_traits.timeoutMs : kOpenTimeoutMs, *m_interrupt);
    if (st < 0)
        return st;
    answer.truncate(int(qstrnlen(answer.constData(), got)));
    record.identity = QString::fromLatin1(answer).trimmed();
    // The match may ask the instrument more (a brand's checks), on this
    // session.
    const ViSession kept = m_session;
    m_session = session;
    const bool matched = matchModel(answer);
    // Put back because the probed session may be one of several USB candidates, and open alone
    // decides which is kept.
    m_session = kept;
    return matched ? 0 : kStatusNotSupportedDevice;
}

// Opens the first listed instrument of any interface, for drivers whose traits allow it. It sends
// no identity query and leaves the model selection alone.
ViStatus VisaStackDso::openListed()
{
    if (!m_traits.opensAnyListed)
        return -1;
    ViSession list = 0;
    ViUInt32 count = 0;
    char resource[256] = {};
    ViStatus st = m_visa.viFindRsrc(m_rm, "?*INSTR", &list, &count, resource);
    if (st < 0)
        return st;
    ViSession s = 0;
    st = m_visa.viOpen(m_rm, resource, 0, 0, &s);
    if (st >= 0)
        m_session = s;
    return st;
}

// Records a search that gave no instrument to try; the entry has a status but no resource name.
// Open takes the returned value as its own status.
ViStatus VisaStackDso::usbSearchFailed(ViStatus status)
{
    StackConnectRecord r;
    r.status = status;
    r.fromSearch = true;
    m_records.append(r);
    return status;
}

// Closes what was open, loads the library, then opens by USB search, network address or first
// listed instrument. Each attempt on the first two routes leaves a record for diagnosis, and the
// records are cleared on success. A failure at any step after loading ends in closeSessions, so no
// half-open session remains.
bool VisaStackDso::open(const QString &address, int connection)
{
    // Set in advance, so each later failure reports this code unless a more specific one replaces
    // it.
    m_error = StackErrorNoInstrument;
    m_records.clear();
    closeSessions();
    if (!loadLibrary()) {
        m_error = StackErrorNoLibrary;
        return false;
    }
    ViStatus status = m_visa.viOpenDefaultRM(&m_rm);
    if (status < 0) {
        m_rm = 0;
        StackConnectRecord r;
        r.status = status;
        r.fromSearch = connection == StackUsb;
        m_records.append(r);
    } else if (connection == StackUsb) {
        ViSession list = 0;
        ViUInt32 count = 0;
        char resource[256] = {};
        status = m_visa.viFindRsrc(m_rm, "USB?*INSTR", &list, &count, resource);
        if (status < 0) {
            status = usbSearchFailed(status);
        } else {
            int matched = 0;
            ViSession first = 0;
            int firstModel = -1;
            // Every instrument found is tried, even after a match. The first match is kept and the
            // others are closed again.
            for (ViUInt32 i = 0; i < count; ++i) {
                StackConnectRecord r;
                r.fromSearch = true;
                r.resource = QString::fromLatin1(resource);
                ViSession s = 0;
                ViStatus st = m_visa.viOpen(m_rm, resource, 0, 0, &s);
                if (st >= 0) {
                    r.session = qint32(s);
                    st = identify(s, r);
                    if (st == 0) {
                        if (!matched) {
                            first = s;
                            // Saved here because identify overwrites m_model for each further
                            // instrument; it is restored after the loop.
                            firstModel = m_model;
                            // Zeroing the local handle keeps the close below from closing the
                            // session just kept.
                            s = 0;
                        }
                        ++matched;
                    }
                    // Sessions of instruments that are not kept are closed
                    // again, so no instrument stays locked by us.
                    if (s)
                        m_visa.viClose(s);
                } else {
                    r.resource.clear();
                }
                r.status = st;
                m_records.append(r);
                // viFindRsrc has already delivered the first name, so count instruments need only
                // count - 1 further calls.
                if (i + 1 < count && shouldFindNext(count))
                    m_visa.viFindNext(list, resource);
            }
            if (matched) {
                status = 0;
                m_session = first;
                m_model = firstModel;
            } else if (count == 0) {
                status = usbSearchFailed(kViErrorRsrcNfound);
            } else {
                // The last attempt's status stands for the whole search. A non-negative one is
                // turned into -1, since no session was kept and the code below would take it for
                // success.
                status = m_records.isEmpty() ? -1 : m_records.last().status;
                if (status >= 0)
                    status = -1;
            }
        }
    } else if (connection == StackTcpip) {
        if (address.isEmpty()) {
            status = -1;
        } else {
            StackConnectRecord r;
            r.resource = m_traits.tcpipPrefix + address + m_traits.tcpipSuffix;
            const QByteArray res = r.resource.toLatin1();
            ViSession s = 0;
            status = m_visa.viOpen(m_rm, res.constData(), 0, 0, &s);
            if (status >= 0) {
                r.session = qint32(s);
                // Stored before the identity check, so that closeSessions releases the session if
                // the check fails.
                m_session = s;
                status = identify(s, r);
            }
            r.status = status;
            m_records.append(r);
        }
    } else {
        status = openListed();
    }
    if (status >= 0) {
        const DsoModelRecord *m = model();
        // Enables every channel of the model: four channels give (1 << 4) - 1 = 0xF.
        if (m)
            m_mask = (1u << m->channels) - 1;
        // Replaces the time-out only once the instrument is accepted. Its status becomes the
        // result, so a refused attribute fails the open.
        status = m_visa.viSetAttribute(m_session, kViAttrTmoValue, ViAttrState(m_traits.timeoutMs));
    }
    m_status = status;
    if (status >= 0) {
        m_error = StackErrorNone;
        m_records.clear();
        m_opened = true;
        return true;
    }
    closeSessions();
    return false;
}

// Tells open whether to advance to the next search result. If an override returns false, the
// resource name stays as it is and the next pass opens the same one again.
bool VisaStackDso::shouldFindNext(ViUInt32) const
{
    return true;
}

bool VisaStackDso::checkIdentity()
{
    if (!m_session)
        return false;
    StackConnectRecord r;
    return identify(m_session, r) == 0;
}

bool VisaStackDso::write(const QByteArray &text)
{
    // Refuses to send once the session is interrupted, so a running sequence of commands stops at
    // its next write.
    if (!m_session || !m_visa.viWrite || interrupted())
        return false;
    ViUInt32 done = 0;
    const QByteArray t = m_lineFeed && !text.endsWith('\n') ? text + '\n' : text;
    m_status = m_visa.viWrite(m_session, reinterpret_cast<const unsigned char *>(t.constData()), ViUInt32(t.size()), &done);
    return m_status >= 0;
}

// Reads one text answer of at most size bytes. The answer is empty on failure, and m_status holds
// the VISA result once a read was attempted.
bool VisaStackDso::read(int size, QByteArray &answer)
{
    answer.clear();
    if (!m_session || !m_visa.viRead)
        return false;
    QByteArray buf(size + 1, '\0');
    m_readCount = 0;
    m_status = m_visa.readSliced(m_session, reinterpret_cast<unsigned char *>(buf.data()), ViUInt32(size), &m_readCount,
                                 m_traits.timeoutMs, *m_interrupt);
    if (m_status < 0)
        return false;
    // Cuts at the first NUL as well as at the byte count, which suits text only. Binary samples
    // have to go through readInto.
    buf.truncate(int(qstrnlen(buf.constData(), qMin<ViUInt32>(m_readCount, ViUInt32(size)))));
    answer = buf;
    return true;
}

bool VisaStackDso::query(const QByteArray &text, int size, QByteArray &answer)
{
    answer.clear();
    return write(text) && read(size, answer);
}

bool VisaStackDso::queryText(const QByteArray &text, QByteArray &answer, int size)
{
    return query(text, size, answer);
}

bool VisaStackDso::queryNumber(const QByteArray &text, double &value, int size)
{
    QByteArray a;
    if (!queryText(text, a, size))
        return false;
    bool ok = false;
    const double v = answerNumber(a, &ok);
    if (!ok)
        return false;
    // Assigned only after a successful parse, so the caller's value survives a failed query and
    // can serve as a default.
    value = v;
    return true;
}

// Reads up to n raw bytes in pieces of at most chunk and returns how many arrived: n = 2500 with
// chunk = 1000 asks for 1000, 1000 and 500. An error or an early end of message gives a short
// count, so callers must compare it with n.
qint64 VisaStackDso::readInto(char *out, qint64 n, int chunk)
{
    qint64 got = 0;
    while (got < n) {
        const ViUInt32 ask = ViUInt32(qMin<qint64>(chunk, n - got));
        ViUInt32 c = 0;
        m_status = m_visa.readSliced(m_session, reinterpret_cast<unsigned char *>(out + got), ask, &c, m_traits.timeoutMs, *m_interrupt);
        if (m_status < 0)
            break;
        got += c;
        // A serial session ends a read at each line feed inside the block:
        // read on. A message's end (or nothing read) ends the block, also
        // when it came with the chunk's last byte.
        if (c == 0 || m_status == kViSuccess || (m_status != kViSuccessMaxCnt && m_status != kViSuccessTermChar && c < ask))
            break;
    }
    return got;
}

// Reads the header of a length-prefixed block and returns the byte count, leaving the data itself
// unread. For "#41000" the 4 says that four digits follow, and they give 1000. A malformed or
// cut-off header returns -1, as does "#0", which carries no length.
qint64 VisaStackDso::readBlockHeader()
{
    char head[2] = {};
    if (readInto(head, 2, 2) != 2 || head[0] != '#' || head[1] < '1' || head[1] > '9')
        return -1;
    const int d = head[1] - '0';
    char digits[10] = {};
    if (readInto(digits, d, d) != d)
        return -1;
    qint64 n = 0;
    for (int i = 0; i < d; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        n = n * 10 + (digits[i] - '0');
    }
    return n;
}

double VisaStackDso::answerNumber(const QByteArray &answer, bool *ok) const
{
    QByteArray t = answer.trimmed();
    // Drops a leading command echo by keeping what follows the last space: "C1:VDIV 0.5" gives
    // 0.5. An answer with a unit after a space, such as "0.5 V", leaves "V" and fails to parse.
    const int sp = t.lastIndexOf(' ');
    if (sp >= 0)
        t = t.mid(sp + 1);
    return t.toDouble(ok);
}

bool VisaStackDso::channelOk(int channel) const
{
    const DsoModelRecord *m = model();
    return m && channel >= 0 && channel < m->channels;
}

qint64 VisaStackDso::setSampleRate(qint64 rate)
{
    m_rate = rate;
    // A rate of zero or less is stored, but the interval keeps its last value, which avoids a
    // division by zero.
    if (rate > 0)
        m_interval = 1.0 / double(rate);
    return m_rate;
}

bool VisaStackDso::setCoupling(int channel, bool ac)
{
    // Channels count from 0 here and from 1 in the command. The base class is called before the
    // write, so what it did stays even if the write fails.
    return channelOk(channel) && CommonStackDso::setCoupling(channel, ac) && write(couplingCommand(channel + 1, ac));
}

bool VisaStackDso::setBandwidthLimit(int channel, bool on)
{
    return channelOk(channel) && CommonStackDso::setBandwidthLimit(channel, on) && write(bandwidthCommand(channel + 1, on));
}

char *VisaStackDso::allocateSamples(int, int points)
{
    const DsoModelRecord *m = model();
    const int channels = m ? m->channels : 0;
    // The buffer only grows; a smaller request reuses it. Growing clears the contents and may move
    // the storage, so pointers handed out earlier must not be used afterwards.
    if (points > m_capacity) {
        m_buffer.assign(size_t(points) * size_t(qMax(channels, 1)), 0);
        m_capacity = points;
    }
    // Also the distance between channels in channelSamples: with 1000 points and one byte per
    // sample, channel 2 starts at byte 2000.
    m_record = points;
    return m_buffer.data();
}

const char *VisaStackDso::channelSamples(int channel)
{
    if (channel < 0 || m_buffer.empty())
        return nullptr;
    const size_t at = size_t(channel) * size_t(m_record) * size_t(bytesPerSample());
    // Returns null for a channel that would start beyond the buffer. Only the start is checked,
    // not the length of the record.
    return at < m_buffer.size() ? m_buffer.data() + at : nullptr;
}

quint32 VisaStackDso::channelMask(int channel)
{
    const int n = channelCount();
    // -1 asks for the whole mask, and an unset mask then reads as all channels on. Other values
    // return just that channel's bit, so channel 2 gives 4 when enabled and 0 when not.
    if (channel == -1)
        return m_mask ? m_mask : (n > 0 ? (1u << n) - 1 : 0u);
    if (channel < 0 || channel >= n)
        return 0;
    return m_mask & (1u << channel);
}

bool VisaStackDso::setChannelMask(quint32 mask)
{
    m_mask = mask;
    return true;
}

int VisaStackDso::extentValue(int channel, int level)
{
    // Scaling is done in double and saturated, so an extreme scale or offset can't overflow the
    // int.
    return dsoSaturated<int>(double(level) * m_scale[channel] + m_offset[channel]);
}

// Scans each channel's samples for the largest and smallest scaled value, which channelExtents
// then hands out. Run it after the samples have been read.
void VisaStackDso::computeExtents()
{
    const int n = pointCount(true);
    // Capped because channelMax and channelMin have a fixed number of entries.
    const int channels = qMin(channelCount(), kStackDsoChannels);
    for (int c = 0; c < channels; ++c) {
        const char *p = channelSamples(c);
        if (!p || n <= 0)
            continue;
        int hi = 0, lo = 0;
        for (int i = 0; i < n; ++i) {
            // The cast makes the byte unsigned first: 0xF0 reaches sampleLevel as 240, not as -16
            // where char is signed.
            const int v = extentValue(c, sampleLevel(quint8(p[i])));
            // The first sample sets both extremes. Starting from 0 instead would report a maximum
            // of 0 for a trace that is entirely negative.
            if (i == 0 || v > hi)
                hi = v;
            if (i == 0 || v < lo)
                lo = v;
        }
        channelMax[c] = hi;
        channelMin[c] = lo;
    }
}

} // namespace DsoStackV2

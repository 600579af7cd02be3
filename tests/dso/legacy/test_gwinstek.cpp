// The dedicated GW Instek driver: through the pseudo terminal and Qt's serial
// port to the simulated instrument of each family (scan, identity, arming on
// the external input, polling, the read of every displayed channel, the
// records in millivolts), and on a link in process for the dialogue's
// details: the arming texts, a missing reply, the record limits, the
// time-base steps, the block forms and the shared answers.

#include "../DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoSettings.h"
#include "dso/DsoStackSession.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/legacy/gwinstek/GwDso.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

using namespace DsoStackV2;

namespace {

// A link in process: each written line goes to the simulated instrument (or
// is answered from a script), the replies queue up as they would on the
// wire and the reads take them as the serial port does.
struct LinkState {
    // May stay null: then only scripted lines are answered, as in the identity test.
    std::shared_ptr<dsosim::SimScope> scope;
    // Keys are whole lines without CR or LF. An entry wins over the simulator, and an entry with
    // an empty reply makes the instrument silent for that line.
    std::map<std::string, std::string> script;   // line -> reply bytes
    int port = 1;                                 // the port that exists
    // Replies are only appended and pos only moves forward. Bytes a read leaves behind stay in
    // front of the next reply, as they would on a wire.
    std::string input;
    size_t pos = 0;
    std::vector<std::string> lines;
    // Keeps the CR LF and the grouping of each write, which lines loses. The arming test compares
    // these.
    std::vector<std::string> writes;              // each write as one text
};

// Works synchronously: write() has queued the reply before it returns, and read() takes it from
// the queue without waiting. The state lives in the shared LinkState, not in the link, so a test
// can script and inspect it while the driver owns the link, and a link made later sees the same
// queue.
class InProcessLink : public GwDsoPort
{
public:
    explicit InProcessLink(std::shared_ptr<LinkState> s) : m_s(std::move(s)) {}
    // Assigns the result of the comparison: any port other than the existing one fails to open,
    // which is what lets a port scan be tested.
    bool open(int port, int) override { return m_open = port == m_s->port; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    // Splits the bytes into lines and answers each one at its LF, so several commands in one write
    // queue their replies in order. The line buffer is local: text without a closing LF is
    // recorded in writes but is never handled.
    bool write(const QByteArray &bytes) override
    {
        m_s->writes.push_back(bytes.toStdString());
        std::string line;
        for (char c : bytes.toStdString()) {
            // CR is dropped so that script keys and the lines list can be written without it.
            if (c == '\r')
                continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            m_s->lines.push_back(line);
            // The script is looked up first. A match ends the handling of the line even when its
            // reply is empty, so the simulator never sees a scripted command.
            const auto it = m_s->script.find(line);
            if (it != m_s->script.end()) {
                m_s->input += it->second;
            } else if (m_s->scope) {
                std::string reply;
                // A false result means that the command has no reply, and nothing is queued. An
                // existing reply without a closing LF gets one, so an empty reply becomes a bare
                // LF, which is different from silence.
                if (m_s->scope->handle(line, reply))
                    m_s->input += reply.empty() || reply.back() != '\n' ? reply + "\n" : reply;
            }
            line.clear();
        }
        return true;
    }
    // got is the number of bytes already in out, and the return value is the new total, not the
    // bytes added. With nothing queued it returns got unchanged at once, so tests of missing
    // replies do not sit through a time-out here.
    int read(char *out, int got, int max, ReadEnd end) override
    {
        // Completeness is tested before each byte is taken, so the reading stops exactly at the
        // end of one reply and the next reply's bytes stay queued. The position is compared with
        // the size before the input is indexed.
        while (got < max && m_s->pos < m_s->input.size() && !gwReplyComplete(out, got, end))
            out[got++] = m_s->input[m_s->pos++];
        return got;
    }
    QString name() const override { return QStringLiteral("COM%1").arg(m_s->port); }

private:
    std::shared_ptr<LinkState> m_s;
    bool m_open = false;
};

// The factory holds its own shared pointer, so the state stays alive for as long as the driver can
// still make links.
std::unique_ptr<GwDso> linkedDriver(const std::shared_ptr<LinkState> &s)
{
    return std::make_unique<GwDso>([s]() -> std::unique_ptr<GwDsoPort> { return std::make_unique<InProcessLink>(s); });
}

dsosim::ScopeOptions gw(const char *model, int channels, int record, double rate)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::GwInstek;
    o.modelLine = model;
    o.channels = channels;
    o.recordLength = record;
    o.sampleRate = rate;
    return o;
}

// A link answered by the simulator, with an empty script. Tests add script entries afterwards to
// replace single answers.
std::shared_ptr<LinkState> simLink(const dsosim::ScopeOptions &o)
{
    auto s = std::make_shared<LinkState>();
    s->scope = std::make_shared<dsosim::SimScope>(o);
    return s;
}

// A command without a reply reaches the simulator some time after the write
// returns: these wait for its effect, up to ten seconds.
template <typename Pred>
bool eventually(Pred done)
{
    // 1000 rounds of 10 ms make the ten seconds. The predicate runs many times, so it must not
    // change anything.
    for (int i = 0; i < 1000 && !done(); ++i)
        QThread::msleep(10);
    // Asked once more after the loop, so an effect that arrives during the last sleep still
    // counts.
    return done();
}

bool journalHas(const dsotest::SimRig &rig, const char *line)
{
    return eventually([&] {
        // The journal is copied once per try, so begin and end belong to the same vector. The
        // comparison takes the whole line, not a part of it.
        const std::vector<std::string> j = rig.scope->journal();
        return std::find(j.begin(), j.end(), line) != j.end();
    });
}

bool reachesAcquisitionState(const dsotest::SimRig &rig, int state)
{
    return eventually([&] { return rig.scope->acquisitionState() == state; });
}

// Does not wait, unlike journalHas: the link in process has recorded the line by the time the
// driver's call returns.
bool wrote(const LinkState &s, const std::string &line)
{
    return std::find(s.lines.begin(), s.lines.end(), line) != s.lines.end();
}

// The word the instrument sent for sample i, as the driver keeps it.
int simWord(dsosim::SimScope &scope, int family, int channel, qint64 i)
{
    // The simulator's code is signed, so the word 0xFFFF appears here as -1. For families 2 and 3
    // it becomes 0, for families 0 and 1 it stays -1.
    const int code = scope.encode(channel, scope.sampleVolts(channel, i));
    // GDS-3000 and GDS-2000E: the blank word 0xFFFF is read as 0.
    return family >= 2 && code == -1 ? 0 : code;
}

// The settings and the command log outlive a single test, so every test starts from fresh ones and
// does not depend on the order of the tests.
class GwDsoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        DsoCommandLog::instance().resetForTest();
    }
};

// ---- over the pseudo terminal -------------------------------------------------------

struct FamilyCase {
    const char *model;
    int family;
    int simChannels;
    // Can be smaller than the instrument's own count: the GDS-2204 has four channels, but the
    // driver sets channel 4 up when it arms and offers the other three.
    int driverChannels;
    int record;
    double rate;
    // The GDS-2000 and GDS-1000A families take a number here, the later two the word EXT.
    const char *source;   // the trigger source line written
};

const FamilyCase kFamilies[] = {
    {"GDS-2204", 0, 4, 3, 2000, 1e8, ":TRIG:SOUR 3"},
    {"GDS-1102A", 1, 2, 2, 4000, 25e6, ":TRIG:SOUR 2"},
    {"GDS-3254", 2, 4, 4, 25000, 1e9, ":TRIG:SOUR EXT"},
    {"GDS-2204E", 3, 4, 4, 10000, 1e8, ":TRIG:SOUR EXT"},
};

IDsoDevice *gwAdapter(int brand)
{
    return new LegacyDsoAdapter(std::make_shared<GwDso>(), brand);
}

// Runs the whole path from session through adapter, driver and serial port for each family. The
// records are checked twice: closely against the words the instrument sent, then loosely against
// the ramp in volts.
TEST_F(GwDsoTest, EveryFamilyCapturesTheSimulatorsWaveformsInMillivolts)
{
    for (const FamilyCase &c : kFamilies) {
        SCOPED_TRACE(c.model);
        dsotest::SimRig rig(gw(c.model, c.simChannels, c.record, c.rate), dsosim::Wire::Serial);
        ASSERT_TRUE(rig.ok);
        // The connect parameters below name no port number, so the driver has to find port 3 by
        // its scan.
        setComPortDevice(3, QString::fromStdString(rig.server->devicePath()));

        DsoStackSession session;
        session.setDeviceFactoryForTest(&gwAdapter);
        DsoConnectParams p;
        p.brandId = BrandGwInstek;
        p.resource.kind = ComPort;
        ASSERT_TRUE(session.connect(p)) << session.errorText().toStdString();
        EXPECT_EQ(session.identity(), QString::fromLatin1(c.model));
        EXPECT_EQ(session.channelCount(), c.driverChannels);

        ASSERT_TRUE(session.setupCapture(DsoCaptureSetup()));
        EXPECT_TRUE(journalHas(rig, c.source));
        // The trigger may only be fired once the instrument is armed, and the arming commands give
        // no reply to wait for.
        ASSERT_TRUE(reachesAcquisitionState(rig, 1)) << "the driver armed the instrument";
        rig.scope->fireTrigger();
        int state = 0;
        // Completion may take several polls. The loop gives up after 50, and the assertion below
        // then reports the last state.
        for (int i = 0; i < 50 && state != StateComplete; ++i) {
            state = session.pollCapture(false);
            QThread::msleep(2);
        }
        ASSERT_EQ(state, StateComplete);

        std::vector<DsoChannelWaveform> records(size_t(c.driverChannels));
        ASSERT_TRUE(session.readWaveform(records.data(), c.driverChannels));
        // In picoseconds: 25e6 samples/s gives 40000, 1e9 gives 1000.
        const double intervalPs = 1e12 / c.rate;
        for (int ch = 1; ch <= c.driverChannels; ++ch) {
            const DsoChannelWaveform &r = records[size_t(ch - 1)];
            // A sample is a 16-bit word, so 2000 samples make 4000 bytes.
            ASSERT_EQ(r.byteCount, 2 * qint64(c.record)) << "channel " << ch;
            EXPECT_EQ(r.brandId, BrandGwInstek);
            EXPECT_NEAR(double(r.sampleIntervalPs), intervalPs, 1.0);
            EXPECT_EQ(r.triggerIndex, rig.scope->triggerIndex());
            // Stops after five wrong samples per channel, so a wrong scale does not print
            // thousands of failures.
            int bad = 0;
            for (qint64 i = 0; i < r.sampleCount() && bad < 5; ++i) {
                // The expected value starts from the word, not from the volts, so quantisation
                // plays no part and the tolerance can be 1e-6 mV. It tests the driver's scale
                // factor alone.
                const double want = simWord(*rig.scope, c.family, ch, i) * rig.scope->voltsPerCode(ch) * 1000.0;
                const double got = (r.rawAt(i) - r.zeroCode) * r.gain + r.offset;
                if (std::fabs(want - got) > 1e-6) {
                    ++bad;
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": " << got << " mV, simulator " << want;
                }
            }
        }
        // The ramp itself (channel 2), within a level.
        const DsoChannelWaveform &ramp = records[1];
        // With 2000 samples the step is 285, which visits eight samples from 0 to 1995.
        for (qint64 i = 0; i < ramp.sampleCount(); i += ramp.sampleCount() / 7)
            EXPECT_NEAR(ramp.rawAt(i) * ramp.gain, rig.scope->sampleVolts(2, i) * 1000.0, rig.scope->voltsPerCode(2) * 1000.0) << i;
    }
}

// Both instruments answer the identity query, so the scan must judge the answer and not merely
// find a port that replies.
TEST_F(GwDsoTest, PortScanKeepsThePortThatNamesAKnownModel)
{
    // Port 2 holds another maker's instrument, port 5 the GW Instek one.
    dsosim::ScopeOptions other;
    other.brand = dsosim::Tektronix;
    dsotest::SimRig tek(other, dsosim::Wire::Serial);
    dsotest::SimRig rig(gw("GDS-2062", 2, 500, 1e8), dsosim::Wire::Serial);
    ASSERT_TRUE(tek.ok && rig.ok);
    setComPortDevice(2, QString::fromStdString(tek.server->devicePath()));
    setComPortDevice(5, QString::fromStdString(rig.server->devicePath()));
    GwDso d;
    // With address 0 the driver is given no port and scans.
    ASSERT_TRUE(d.openAt(0, StackUsb));
    EXPECT_EQ(d.portNumber(), 5);
    QString name;
    d.modelName(name);
    EXPECT_EQ(name, QStringLiteral("GDS-2062"));
    EXPECT_EQ(d.family(), GwGds2000);
    // Without a read, false asks for the model's limit of 25,000 points, not the 500 the
    // instrument holds.
    EXPECT_EQ(d.pointCount(false), 25000);
    // Shows that port 2 was really asked and then passed over.
    EXPECT_TRUE(journalHas(tek, "*IDN?"));
    EXPECT_TRUE(d.checkIdentity());
    EXPECT_TRUE(d.close());

    // Nothing answers with a known model: the open fails with error 0 and
    // leaves no port open.
    setComPortDevice(5, QString());
    // Port 2 still has its instrument, so this open meets an answer with a foreign identity, not
    // just ports that cannot be opened.
    GwDso none;
    EXPECT_FALSE(none.openAny());
    EXPECT_EQ(none.lastError(), 0);
    EXPECT_EQ(none.portNumber(), 0);
    EXPECT_FALSE(none.checkIdentity());
}

// The driver waits in one thread while another requests the interrupt. The call has to come back
// with a failure well before its read time-out.
TEST_F(GwDsoTest, InterruptEndsTheWaitForAMissingReply)
{
    dsosim::ScopeOptions o = gw("GDS-3254", 4, 1000, 1e8);
    // The time-base query is part of every arming text, so silencing it holds the arming in its
    // wait for a reply.
    o.silentQuery = "TIM:SCAL?";
    dsotest::SimRig rig(o, dsosim::Wire::Serial);
    ASSERT_TRUE(rig.ok);
    setComPortDevice(1, QString::fromStdString(rig.server->devicePath()));
    GwDso d;
    ASSERT_TRUE(d.openAny());
    // Taken before the thread starts and captured by value: the stopper then uses only the
    // interrupt object and never touches the driver while it is busy.
    const DsoInterruptPtr session = d.interrupt();
    std::thread stopper([session] {
        QThread::msleep(100);
        session->request();
    });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(d.armForStack(nullptr));
    const qint64 ms = t.elapsed();
    // Joined before the result is judged, because destroying a thread that is still joinable ends
    // the program.
    stopper.join();
    // The interrupt comes after about 100 ms and the time-out after 1 s. The limit of 700 ms tells
    // the two apart and leaves room for a slow machine.
    EXPECT_LT(ms, 700) << "the 1-s read time-out ran out instead";
}

// ---- the dialogue on a link in process ------------------------------------------------

TEST_F(GwDsoTest, ArmingWritesTheFamilysTexts)
{
    struct Case {
        const char *model;
        int channels;
        double rate;
        int record;
        const char *group;   // the first text written after the identity
        // A '|' separates texts that go out as separate writes. It is a mark of the table and is
        // never sent.
        const char *then;    // the texts after it
    };
    const Case cases[] = {
        {"GDS-2062", 2, 1e8, 2000,
         ":TIM:SCAL?\r\n:TRIG:MOD 3\r\n:TRIG:SOUR 4\r\n:TRIG:TYP 0\r\n:RUN\r\n:ACQ:LENG 1\r\n:STOP\r\n:TRIG:SLOP 0\r\n:TRIG:COUP 1\r\n"
         ":TRIG:LEV 1.4\r\n",
         ":RUN\r\n"},
        {"GDS-2104", 4, 1e8, 2000,
         ":TIM:SCAL?\r\n:TRIG:MOD 3\r\n:TRIG:SOUR 3\r\n:TRIG:TYP 0\r\n:RUN\r\n:ACQ:LENG 1\r\n:STOP\r\n:CHAN4:SCAL 1\r\n:CHAN4:OFFS -3\r\n"
         ":CHAN4:INV 0\r\n:CHAN4:PROB 0\r\n:CHAN4:BWL 0\r\n:CHAN4:COUP 1\r\n:CHAN4:DISP 0\r\n:TRIG:SLOP 0\r\n:TRIG:COUP 1\r\n:TRIG:LEV 1.4\r\n",
         ":RUN\r\n"},
        // 1 GS/s is 20 ns/div there, under the 50 ns/div the driver needs.
        {"GDS-1062A", 2, 1e9, 4000,
         "*rst\r\n:CHAN1:DISP 1\r\n:CHAN2:DISP 1\r\n:TIM:SCAL?\r\n:TRIG:MOD 1\r\n:TRIG:SOUR 2\r\n:TRIG:TYP 0\r\n:TRIG:SLOP 0\r\n:TRIG:LEV 1.4\r\n",
         ":TIM:SCAL 5.000E-08\r\n|:SING\r\n"},
        {"GDS-1152A", 2, 25e6, 4000,
         "*rst\r\n:CHAN1:DISP 1\r\n:CHAN2:DISP 1\r\n:TIM:SCAL?\r\n:TRIG:MOD 1\r\n:TRIG:SOUR 2\r\n:TRIG:TYP 0\r\n:TRIG:SLOP 0\r\n:TRIG:LEV 1.4\r\n",
         ":SING\r\n"},
        {"GDS-3152", 2, 1e9, 25000,
         ":TIM:SCAL?\r\n:TRIG:MOD NORM\r\n:TRIG:SOUR EXT\r\n:TRIG:TYP EDGE\r\n:TRIG:EDG:SLOP RIS\r\n:TRIG:COUP DC\r\n:TRIG:LEV 1.4\r\n",
         ":SING\r\n"},
        // A 10,000,000-point record is cut to 1,000,000 before the single sweep.
        {"GDS-2074E", 4, 1e9, 10000000,
         ":TIM:SCAL?\r\n:TRIG:MOD NORM\r\n:TRIG:SOUR EXT\r\n:TRIG:TYP EDGE\r\n:TRIG:EDG:SLOP RIS\r\n:TRIG:COUP DC\r\n:TRIG:LEV 1.4\r\n",
         ":ACQ:RECO?\r\n|:ACQ:RECO 1000000\r\n|:SING\r\n"},
        {"GDS-2202E", 2, 1e9, 100000,
         ":TIM:SCAL?\r\n:TRIG:MOD NORM\r\n:TRIG:SOUR EXT\r\n:TRIG:TYP EDGE\r\n:TRIG:EDG:SLOP RIS\r\n:TRIG:COUP DC\r\n:TRIG:LEV 1.4\r\n",
         ":ACQ:RECO?\r\n|:SING\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        auto s = simLink(gw(c.model, c.channels, c.record, c.rate));
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        // Drops the identity query of the open, so that the list begins with the arming's first
        // write.
        s->writes.clear();
        ASSERT_TRUE(d->armForStack(nullptr)) << d->failure().toStdString();
        std::vector<std::string> want = {c.group};
        const std::string rest = c.then;
        // Splits the text at each '|'. ":TIM:SCAL 5.000E-08\r\n|:SING\r\n" gives two entries, and
        // a text without a bar gives one, after which the position is set to the end to stop the
        // loop.
        for (size_t at = 0; at < rest.size();) {
            const size_t bar = rest.find('|', at);
            want.push_back(rest.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            at = bar == std::string::npos ? rest.size() : bar + 1;
        }
        EXPECT_EQ(s->writes, want);
        EXPECT_EQ(s->scope->acquisitionState(), 1);
        // Character 4 is the first digit after "GDS-", so '1' picks the GDS-1000A family, whose
        // time base may not end up below 50 ns/div. For the others the check only excludes a
        // negative value.
        EXPECT_GE(d->timePerDivision(), c.model[4] == '1' ? 5e-8 : 0.0);
        // Armed: the poll answers 4 only after the time per division and 2 s.
        EXPECT_EQ(d->pollStatus(), 0);
    }
}

// If a missing time base were taken as 0, the waiting time after arming would be over at once and
// the poll would report a capture that never took place. The arming must fail instead, and must
// work again once the instrument answers.
TEST_F(GwDsoTest, MissingReplyFailsTheArmingInsteadOfTimingACapture)
{
    for (const char *model : {"GDS-2062", "GDS-1102A", "GDS-3254", "GDS-2204E"}) {
        SCOPED_TRACE(model);
        auto s = simLink(gw(model, 2, 4000, 25e6));
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        // An empty entry hides the simulator's answer, so the query is written but nothing comes
        // back.
        s->script[":TIM:SCAL?"] = "";
        EXPECT_FALSE(d->armForStack(nullptr));
        EXPECT_EQ(d->lastError(), StackErrorNoInstrument);
        EXPECT_TRUE(d->failure().contains(QStringLiteral("no reply to")));
        // Gives a waiting time of 0 the chance to run out. Without the pause a driver that wrongly
        // counts from 0 could still pass.
        QThread::msleep(5);
        EXPECT_FALSE(d->isCaptureDone()) << "a time per division of 0 would read as done";
        EXPECT_EQ(d->pollStatus(), 0);
        // The instrument answers again: the next arming works.
        s->script.erase(":TIM:SCAL?");
        EXPECT_TRUE(d->armForStack(nullptr));
        // A successful arming also clears the error the failed one left.
        EXPECT_EQ(d->lastError(), 0);
    }
    // The GDS-2000E's record-length answer is needed as well.
    auto s = simLink(gw("GDS-2104E", 4, 1000, 1e8));
    auto d = linkedDriver(s);
    ASSERT_TRUE(d->openAny());
    s->script[":ACQ:RECO?"] = "";
    EXPECT_FALSE(d->armForStack(nullptr));
    // The single sweep must not start while the record length is unknown.
    EXPECT_FALSE(wrote(*s, ":SING"));
}

// Tries both sides of each limit: 0 and 25,001 are refused, 1 and 25,000 are read.
TEST_F(GwDsoTest, Gds2000RecordLengthLimits)
{
    struct Case {
        int record;
        bool reads;
    };
    for (const Case &c : {Case{0, false}, Case{25001, false}, Case{25000, true}, Case{1, true}}) {
        SCOPED_TRACE(c.record);
        auto s = simLink(gw("GDS-2202", 2, c.record, 1e9));
        auto d = linkedDriver(s);
        // The open succeeds even with a bad length, because the refusal belongs to the read.
        ASSERT_TRUE(d->openAny());
        EXPECT_EQ(d->readWaveforms(), c.reads);
        // The length is checked before any block is requested, so a refused record leaves no
        // unread bytes on the link.
        EXPECT_EQ(wrote(*s, ":ACQ1:MEM?"), c.reads) << "no block is asked for a refused length";
        if (c.reads) {
            EXPECT_EQ(d->pointCount(true), c.record);
            EXPECT_TRUE(d->isReading());
            // The position is a time counted from the middle of the record, so 0 means a centred
            // trigger.
            EXPECT_EQ(d->triggerPosition(), 0.0);
            EXPECT_NEAR(d->sampleInterval(), 1e-9, 1e-15);
        }
    }
}

// First the step function alone, then its effect on a read, where a time base outside the steps
// has to stop the read.
TEST_F(GwDsoTest, TimeBaseSteps)
{
    struct Case {
        double secondsPerDiv;
        int step;
    };
    // The steps run 1, 2, 5 per decade from 1 ns/div, three to a decade: 1e-6 is three decades up
    // and gives 9, and 0.5 gives 8 * 3 + 2 = 26, the last one. Anything slower or faster, zero and
    // negative values give -1.
    const Case cases[] = {
        {1e-9, 0}, {2e-9, 1}, {5e-9, 2}, {1e-8, 3}, {2e-8, 4}, {5e-8, 5}, {1e-6, 9}, {1e-5, 12}, {1e-3, 18}, {0.1, 24},
        {0.2, 25}, {0.5, 26}, {1.0, -1}, {2.0, -1}, {5e-10, -1}, {1e-10, -1}, {0.0, -1}, {-1e-6, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gwTimeBaseStep(c.secondsPerDiv), c.step) << c.secondsPerDiv;

    // Through the instrument: its time base gives the rate (kept as ten
    // times the rate, as 10 / interval) and the interval.
    struct ReadCase {
        double rate;             // the simulator's (its time base follows)
        const char *timeBase;    // scripted instead, when set
        bool reads;
        double interval;
    };
    const ReadCase reads[] = {
        {25e9, nullptr, true, 1 / 25e9},
        {10e9, nullptr, true, 1 / 10e9},
        {500, nullptr, true, 1 / 500.0},
        {25e6, "1.000e+00", false, 0},
        {25e6, "5.000e-10", false, 0},
    };
    for (const ReadCase &r : reads) {
        SCOPED_TRACE(r.rate);
        auto s = simLink(gw("GDS-1102A", 2, 4000, r.rate));
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        // A null time base leaves the answer to the simulator, which derives it from its rate.
        if (r.timeBase)
            s->script[":TIM:SCAL?"] = std::string(r.timeBase) + "\n";
        EXPECT_EQ(d->readWaveforms(), r.reads);
        if (r.reads) {
            EXPECT_DOUBLE_EQ(d->sampleInterval(), r.interval);
            // At 25e9 samples/s the kept value is 250,000,000,000, which needs the 64-bit type.
            EXPECT_EQ(d->readSampleRate(), qint64(r.rate * 10));
            EXPECT_EQ(d->pointCount(true), 4000);
        } else {
            // The time base is judged before the memory is requested, so the failed read has not
            // asked for a block.
            EXPECT_FALSE(wrote(*s, ":ACQ1:MEM?"));
        }
    }
}

// Only certain record lengths are accepted in this family: 4000, 1,000,000 and 2,000,000 points
// are read, 5000 is not.
TEST_F(GwDsoTest, Gds1000ABlockLengthTextGivesThePoints)
{
    struct Case {
        int record;
        qint64 points;
    };
    for (const Case &c : {Case{4000, 4000}, Case{1000000, 1000000}, Case{2000000, 2000000}}) {
        SCOPED_TRACE(c.record);
        auto s = simLink(gw("GDS-1062A", 2, c.record, 25e6));
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        ASSERT_TRUE(d->readWaveforms());
        EXPECT_EQ(d->pointCount(true), c.points);
        // The driver keeps samples as 16-bit words in the host's byte order, so they can be read
        // through a qint16 pointer. Index 1 is channel 2, the ramp.
        const auto *ramp = reinterpret_cast<const qint16 *>(d->channelSamples(1));
        ASSERT_NE(ramp, nullptr);
        // First, inner and last sample: a shift by a byte or a cut tail would show in at least one
        // of them.
        for (qint64 i : {qint64(0), c.points / 3, c.points - 1})
            EXPECT_EQ(ramp[i], simWord(*s->scope, 1, 2, i)) << i;
        // The trigger sits where the instrument's delay puts it.
        const double index = d->triggerPosition() / d->sampleInterval() + double(c.points / 2);
        EXPECT_NEAR(index, s->scope->triggerIndex(), 1e-6);
    }
    // Another length text: the channel is drained and left out.
    auto s = simLink(gw("GDS-1062A", 2, 5000, 25e6));
    auto d = linkedDriver(s);
    ASSERT_TRUE(d->openAny());
    // Both channels have the refused length, so none is left and the read as a whole fails.
    EXPECT_FALSE(d->readWaveforms());
    EXPECT_FALSE(d->isReading());
}

// A GDS-3000 block of the given words after the header fields.
std::string gds3000Block(const std::vector<quint16> &words, const std::string &fields)
{
    std::string data;
    // Each word goes out with its high byte first: 0x8001 becomes 0x80, 0x01.
    for (quint16 w : words) {
        data += char(w >> 8);
        data += char(w & 0xff);
    }
    // The block header is '#', the number of digits, then the byte count. Five words are 10 bytes
    // and give "#210", 25,000 words give "#550000".
    const std::string n = std::to_string(data.size());
    return fields + "Waveform Data;\n#" + std::to_string(n.size()) + n + data + "\n";
}

// Uses scripted blocks to fix the words, the period and the trigger address exactly, which the
// simulator's own waveform could not do.
TEST_F(GwDsoTest, Gds3000WordsPeriodAndTriggerAddress)
{
    auto s = simLink(gw("GDS-3154", 4, 1000, 1e9));
    auto d = linkedDriver(s);
    ASSERT_TRUE(d->openAny());
    // Only channel 1 has a scripted block, so the mask keeps the read from asking for the others.
    d->setChannelMask(0x1);
    s->script[":ACQ1:MEM?"] = gds3000Block({0x8001, 0xFFFF, 0x7FFF, 0x0001, 0xFFFE}, "Sampling Period,2.000e-09;");
    ASSERT_TRUE(d->readWaveforms()) << d->failure().toStdString();
    ASSERT_EQ(d->pointCount(true), 5);
    const auto *w = reinterpret_cast<const qint16 *>(d->channelSamples(0));
    // The words are two's complement: 0x8001 is -32767 and 0xFFFE is -2. Only 0xFFFF, which would
    // be -1, is the blank word and reads as 0.
    const qint16 want[] = {-32767, 0, 32767, 1, -2};
    EXPECT_TRUE(std::equal(want, want + 5, w));
    EXPECT_DOUBLE_EQ(d->sampleInterval(), 2e-9);
    // The rate is kept as 10 / interval: 10 / 2e-9 = 5e9.
    EXPECT_EQ(d->readSampleRate(), 5000000000LL);
    EXPECT_EQ(d->channelScale(0), 1.0 * 39000);
    // The extents are computed from the samples of the last read and must be refreshed before they
    // are asked for. 32767 * 39000 is 1,277,913,000 and still fits an int.
    d->computeExtents();
    int hi = 0, lo = 0;
    d->channelExtents(0, hi, lo);
    EXPECT_EQ(hi, 32767 * 39000);
    EXPECT_EQ(lo, -32767 * 39000);

    // The trigger address counts from the record's start: 12499 of 25,000
    // is the centre.
    struct Case {
        int address;
        double position;
    };
    // The position is (address - 12499) * 1 ns: address 12500 gives +1 ns, address 0 gives -12499
    // ns.
    for (const Case &c : {Case{12499, 0.0}, Case{12500, 1e-9}, Case{0, -12499e-9}}) {
        SCOPED_TRACE(c.address);
        const std::vector<quint16> words(25000, 0x0100);
        s->script[":ACQ1:MEM?"] = gds3000Block(words, "Trigger Address," + std::to_string(c.address) + ";Sampling Period,1.000e-09;");
        ASSERT_TRUE(d->readWaveforms());
        EXPECT_EQ(d->pointCount(true), 25000);
        EXPECT_NEAR(d->triggerPosition(), c.position, 1e-15);
    }
}

// One channel with a bad block must not cost the others their data. The read succeeds as long as
// one channel is good, and the failure text still tells what was dropped.
TEST_F(GwDsoTest, BadBlocksLeaveTheirChannelOut)
{
    struct Case {
        const char *name;
        const char *model;
        std::string reply;   // channel 1's; channel 2 is the instrument's own
        bool reads;          // whether the read as a whole succeeds
    };
    const std::string fine = gds3000Block({1, 2, 3, 4}, "Sampling Period,1.0e-09;");
    const Case cases[] = {
        {"GDS-2000 block of another length", "GDS-2102", "#3108" + std::string(108, '\x01') + "\n", true},
        {"GDS-2000 without a block", "GDS-2102", "ERROR\n", true},
        {"GDS-3000 block shorter than declared", "GDS-3152", "Sampling Period,1.0e-09;\n#3100" + std::string(20, '\x01'), true},
        {"GDS-3000 digit count of 0", "GDS-3152", "Sampling Period,1.0e-09;\n#0\n", true},
        {"GDS-3000 without a period", "GDS-3152", gds3000Block({1, 2}, "Trigger Address,1;"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = simLink(gw(c.model, 2, 2, 1e9));
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        // Both channels are requested, channel 1 with the scripted bad answer and channel 2 with
        // the simulator's good one.
        d->setChannelMask(0x3);
        s->script[":ACQ1:MEM?"] = c.reply;
        EXPECT_EQ(d->readWaveforms(), c.reads) << d->failure().toStdString();
        // The text is set although the read returned true, so a caller cannot take a non-empty
        // text for a failed read.
        EXPECT_FALSE(d->failure().isEmpty());
        // The count comes from channel 2, since channel 1 gave no usable record.
        EXPECT_EQ(d->pointCount(true), 2);
        const auto *w2 = reinterpret_cast<const qint16 *>(d->channelSamples(1));
        ASSERT_NE(w2, nullptr);
        EXPECT_EQ(w2[1], simWord(*s->scope, 0, 2, 1)) << "channel 2 still read";
    }
    // A later channel whose block holds another record than the first's is
    // left out instead of written past its place.
    auto s = simLink(gw("GDS-3152", 2, 4, 1e9));
    auto d = linkedDriver(s);
    ASSERT_TRUE(d->openAny());
    d->setChannelMask(0x3);
    s->script[":ACQ1:MEM?"] = fine;
    // 400 words against the 4 of channel 1: each channel's place has the size of the first record,
    // so copying this block would run past the end.
    s->script[":ACQ2:MEM?"] = gds3000Block(std::vector<quint16>(400, 7), "Sampling Period,1.0e-09;");
    ASSERT_TRUE(d->readWaveforms());
    EXPECT_EQ(d->pointCount(true), 4);
    const auto *w2 = reinterpret_cast<const qint16 *>(d->channelSamples(1));
    // The place of the dropped channel holds zeros, not data left from the block.
    EXPECT_TRUE(std::all_of(w2, w2 + 4, [](qint16 v) { return v == 0; }));
    // Nothing at all read: the read fails.
    s->script[":ACQ2:MEM?"] = "\n";
    // Both channels now answer with a bare line end that holds no block.
    s->script[":ACQ1:MEM?"] = "\n";
    EXPECT_FALSE(d->readWaveforms());
}

// Answers that do not fit an integer must not reach an unchecked conversion, which is undefined in
// C++ for a floating value out of range. A bad length fails the read, while a bad trigger place
// only gets limited.
TEST_F(GwDsoTest, OutsizedAnswersFailOrStayInRange)
{
    struct Case {
        const char *name;
        const char *model;
        const char *query;
        std::string reply;
        bool reads;
    };
    const Case cases[] = {
        {"record length beyond any integer", "GDS-2202", ":ACQ:LENG?", "5.55556e+24\n", false},
        {"negative record length", "GDS-2202", ":ACQ:LENG?", "-3\n", false},
        {"record beyond the model", "GDS-2104E", ":ACQ:RECO?", "1e30\n", false},
        {"trigger delay far out", "GDS-1102A", ":TIM:DEL?", "-1e300\n", true},
        {"trigger address far out", "GDS-3152", ":ACQ1:MEM?", gds3000Block({1, 2}, "Trigger Address,1e300;Sampling Period,1e-9;"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = simLink(gw(c.model, 2, 4000, 25e6));
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        d->setChannelMask(0x1);
        s->script[c.query] = c.reply;
        EXPECT_EQ(d->readWaveforms(), c.reads) << d->failure().toStdString();
        if (c.reads) {
            EXPECT_TRUE(std::isfinite(d->triggerPosition()));
            // 2^40 is far beyond any record here, so the index shows that the trigger stayed far
            // out and positive instead of wrapping to a negative number or falling back to the
            // centre.
            EXPECT_GT(d->sampleIndexAt(0.0), qint64(1) << 40) << "held to the 64-bit range";
        }
    }
}

TEST_F(GwDsoTest, DisplayedChannelsAreRead)
{
    // Without a mask of the caller's the displayed channels are read (a
    // GDS-2000E here, CH3 off).
    auto s = simLink(gw("GDS-2104E", 4, 1000, 1e8));
    std::string reply;
    // Sent to the simulator directly, so the command does not appear among the driver's lines.
    s->scope->handle(":CHAN3:DISP 0", reply);
    auto d = linkedDriver(s);
    ASSERT_TRUE(d->openAny());
    ASSERT_TRUE(d->readWaveforms()) << d->failure().toStdString();
    // 0xB is 1 + 2 + 8: channels 1, 2 and 4.
    EXPECT_EQ(d->channelMask(-1), 0xBu);
    EXPECT_TRUE(wrote(*s, ":ACQ4:MEM?"));
    EXPECT_FALSE(wrote(*s, ":ACQ3:MEM?"));
    EXPECT_EQ(d->pointCount(true), 1000);
    // The blank word 0xFFFF reads as 0 in this family.
    const auto *ramp = reinterpret_cast<const qint16 *>(d->channelSamples(1));
    for (qint64 i = 0; i < 1000; i += 37)
        EXPECT_EQ(ramp[i], simWord(*s->scope, 3, 2, i)) << i;
    // GDS-2000: the display answers "ON" as well.
    auto s0 = simLink(gw("GDS-2064", 4, 100, 1e8));
    auto d0 = linkedDriver(s0);
    ASSERT_TRUE(d0->openAny());
    s0->script[":CHAN2:DISP?"] = "OFF\n";
    s0->script[":CHAN3:DISP?"] = "ON\n";
    ASSERT_TRUE(d0->readWaveforms());
    // Bits 0 and 2: channel 1 from the simulator's own answer and channel 3 from "ON". Channel 4
    // is missing because this family gives it to the trigger.
    EXPECT_EQ(d0->channelMask(-1), 0x5u);
}

// The match takes the whole model field and respects case: "gds-2102" and "GDS-21023" find
// nothing, and "GDS-2102E" must not stop at the "GDS-2102" row, which belongs to another family.
TEST_F(GwDsoTest, IdentityNamesTheModel)
{
    struct Case {
        const char *identity;
        const char *model;   // empty: none
        int family;
    };
    const Case cases[] = {
        {"GW,GDS-2102,EF123,V2.03", "GDS-2102", 0},
        // A longer name is not its shorter neighbour.
        {"GW,GDS-2102E,EF123,V1.10", "GDS-2102E", 3},
        {"GW INSTEK,GDS-2204E,GEQ1,V1.27", "GDS-2204E", 3},
        {"GW INSTEK,GDS-1152A,GEQ1,V1.27", "GDS-1152A", 1},
        {"GDS-3354", "GDS-3354", 2},
        {"GW,gds-2102,EF123,V2.03", "", -1},
        {"GW,GDS-1044B,EF123,V2.03", "", -1},
        {"GW,GDS-21023,X", "", -1},
        {"", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identity);
        const int row = gwMatchModel(c.identity);
        if (!*c.model) {
            EXPECT_EQ(row, -1);
            continue;
        }
        // Asserted because the row is used as an index next.
        ASSERT_GE(row, 0);
        EXPECT_STREQ(gwDsoModels()[row].name, c.model);
        EXPECT_EQ(gwDsoModels()[row].word2, c.family);
        // Through the scan as well.
        auto s = std::make_shared<LinkState>();
        s->port = 7;
        // There is no simulator behind this link, so the identity is the one line that gets an
        // answer.
        s->script["*IDN?"] = std::string(c.identity) + "\n";
        auto d = linkedDriver(s);
        ASSERT_TRUE(d->openAny());
        // The open was given no number, so reaching port 7 means that the ports before it failed
        // to open and were passed over.
        EXPECT_EQ(d->portNumber(), 7);
        EXPECT_EQ(d->family(), c.family);
    }
}

TEST_F(GwDsoTest, ModelTable)
{
    const DsoModelRecord *t = gwDsoModels();
    // The row named "End" at index 21 closes the table and is not counted. The count is asserted
    // because the checks below index the rows directly.
    ASSERT_EQ(dsoModelCount(t), 21);
    EXPECT_STREQ(t[21].name, "End");
    EXPECT_EQ(t[21].bandwidth, 0);
    struct Row {
        int index;
        const char *name;
        // The table itself holds hertz: 60 here stands for 60,000,000.
        qint64 mhz;
        qint64 rate;
        int points;
        int channels;
        int family;
    };
    const Row rows[] = {
        {0, "GDS-2062", 60, 1000000000, 25000, 2, 0},     {5, "GDS-2204", 200, 1000000000, 25000, 3, 0},
        {6, "GDS-1062A", 60, 1000000000, 2000000, 2, 1},  {11, "GDS-3352", 350, 5000000000, 25000, 2, 2},
        {9, "GDS-3152", 150, 2500000000, 25000, 2, 2},    {15, "GDS-2072E", 70, 1000000000, 10000000, 2, 3},
        {20, "GDS-2204E", 200, 1000000000, 10000000, 4, 3},
    };
    for (const Row &r : rows) {
        const DsoModelRecord &m = t[r.index];
        EXPECT_STREQ(m.name, r.name);
        EXPECT_EQ(m.bandwidth, r.mhz * 1000000);
        EXPECT_EQ(m.maxSampleRate, r.rate);
        EXPECT_EQ(m.maxPoints, r.points);
        EXPECT_EQ(m.channels, r.channels);
        EXPECT_EQ(m.word2, r.family);
        EXPECT_EQ(m.word3, 10000);
        EXPECT_EQ(m.word4, 2);
        EXPECT_EQ(m.word7, 4);
    }
}

// Covers the calls that answer from the driver's own state, and proves at the end that none of
// them talks to the instrument.
TEST_F(GwDsoTest, SharedAnswers)
{
    auto s = simLink(gw("GDS-3254", 4, 1000, 1e9));
    auto d = linkedDriver(s);
    // Before an open nothing reads or arms.
    EXPECT_FALSE(d->armForStack(nullptr));
    EXPECT_FALSE(d->readWaveforms());
    ASSERT_TRUE(d->openAt(0, StackUsb));
    EXPECT_EQ(d->channelCount(), 4);
    EXPECT_EQ(d->channelMask(-1), 0u) << "mask 0 answers 0 here";
    // 0x15 has bits 0, 2 and 4. The instrument has four channels, so bit 4 is dropped and 0x5
    // remains.
    d->setChannelMask(0x15);
    EXPECT_EQ(d->channelMask(-1), 0x5u);
    // With a channel number the answer is that channel's bit in place: 4 for index 2, and 0 for
    // index 1, which is off.
    EXPECT_EQ(d->channelMask(2), 4u);
    EXPECT_EQ(d->channelMask(1), 0u);
    EXPECT_EQ(d->setSampleRate(10000000000LL), 10000000000LL);
    // Follows from the tenfold rate just set: 10 / 10,000,000,000 = 1 ns.
    EXPECT_DOUBLE_EQ(d->sampleInterval(), 1e-9);
    ASSERT_TRUE(d->allocateSamples(1, 1000));
    EXPECT_EQ(d->pointCount(true), 1000);
    double at = 0.0;
    d->setTriggerPosition(at);
    EXPECT_EQ(d->sampleIndexAt(0.0), 500);
    // With the trigger at the centre, time 0 is sample 1000 / 2 = 500, and 100 ns later at 1 ns a
    // sample is 600.
    EXPECT_EQ(d->sampleIndexAt(100e-9), 600);
    EXPECT_EQ(d->probeFactor(0, false), 1);
    EXPECT_EQ(d->probeFactor(0, true), 10);
    EXPECT_EQ(d->sampleType(), 2);
    EXPECT_TRUE(d->setSampleType(2));
    EXPECT_FALSE(d->setSampleType(1));
    // Answers 1 even with sample type 2, so it is not the width of the 16-bit words the other
    // tests read.
    EXPECT_EQ(d->bytesPerSample(), 1);
    EXPECT_TRUE(d->setCoupling(3, true));
    EXPECT_EQ(d->coupling(3), 1);
    EXPECT_FALSE(d->setCoupling(12, true));
    EXPECT_TRUE(d->setChannelUserValue(1, 4.5));
    // The value is accepted but not kept: the answer stays 0 after 4.5 was set.
    EXPECT_EQ(d->channelUserValue(1), 0.0);
    int code = -1;
    EXPECT_TRUE(d->modelCode(code));
    EXPECT_EQ(code, 0);
    DsoModelRecord row{};
    EXPECT_TRUE(d->modelRecord(row));
    EXPECT_STREQ(row.name, "GDS-3254");
    EXPECT_EQ(d->channelScale(0), 43000.0) << "the factor before the first read";
    EXPECT_FALSE(d->allocateSamples(1, 25001)) << "beyond the model's record";
    // The single write is the open's identity query. The count also covers the arming and the read
    // tried before the open, which therefore wrote nothing.
    EXPECT_TRUE(s->writes.size() == 1 && s->writes[0] == "*IDN?\r\n") << "the shared answers send nothing";
}

} // namespace

// Basic triggers on the demonstration instrument: a capture with a single-level,
// a pulse-width and a timeout trigger puts the trigger on a stored sample where
// the condition holds, and no earlier sample after the pre-trigger part matches.
// The condition is evaluated here again, on the store, independently of the
// instrument's evaluator.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/TimingClock.h"
#include "la/trigger/json/JsonTrigger.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/store/LaBlockSummary.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr quint64 kRate = 200000000;
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;

struct Store {
    std::vector<quint64> t;
    std::vector<quint16> s;
    explicit Store(const WFM_LIST &w)
    {
        for (qint64 i = 0; i < w.count(); ++i) {
            quint16 v = 0;
            w.readSample(i, &v);
            t.push_back(w.timeAt(i));
            s.push_back(v);
        }
    }
};

struct Case {
    const char *name;
    int type;
    std::function<void(quint8 *form, TRIG_RECORD &rec)> build;
    // Whether sample i of the store matches, given the samples before it.
    std::function<bool(const Store &st, size_t i)> matches;
};

bool holds(quint16 s, quint16 value, quint16 enable) { return (s & enable) == (value & enable); }

// The time at which the pattern began to hold continuously up to sample i (i
// included), or ~0 when it does not hold at i or began at the first sample.
quint64 holdStart(const Store &st, size_t i, quint16 value, quint16 enable)
{
    if (!holds(st.s[i], value, enable))
        return ~0ull;
    size_t k = i;
    while (k > 0 && holds(st.s[k - 1], value, enable))
        --k;
    return k == 0 ? ~0ull : st.t[k];
}

class LaDemoTrigger : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_LT(slot, 32u);
        store.resetToRam();
    }
    void TearDown() override
    {
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
    }

    uint32_t slot = 32;
    sim::DriverControl ctl;
    LaCaptureSession session;
    WFM_LIST &store = *session.store();
    LaCaptureHost host;
};

TEST_F(LaDemoTrigger, TriggerLandsOnTheFirstMatchingSampleAfterThePreTriggerPart)
{
    const int scl = sim::channels::I2cScl, sda = sim::channels::I2cSda;
    const quint16 sclBit = quint16(1u << scl), sdaBit = quint16(1u << sda);
    const std::vector<Case> cases = {
        {"single level: SCL rising while SDA is high", LaTrigSingleLevel,
         [&](quint8 *form, TRIG_RECORD &) {
             QList<int> codes;
             for (int c = 0; c < 16; ++c)
                 codes << (c == scl ? LaCondRising : c == sda ? LaCondHigh : LaCondAny);
             quint8 words[256];
             basicFormDefault(words);
             basicFormSetConditions(words, 0, codes);
             buildSingleLevelForm(form, words);
         },
         [&](const Store &st, size_t i) {
             return i > 0 && (st.s[i] & sdaBit) && (st.s[i] & sclBit) && !(st.s[i - 1] & sclBit);
         }},
        {"pulse width: SCL high for 4..6 us", LaTrigPulseWidth,
         [&](quint8 *form, TRIG_RECORD &rec) {
             // As the dialog does: the settings block, from which the limits are
             // recomputed at capture start, and the form.
             WidthTrigSettings settings = {};
             settings.i32Condition = 4;
             settings.i64T1Ns = 4000;
             settings.i64T2Ns = 6000;
             std::memcpy(rec.bytes() + 112, &settings, sizeof settings);
             const WidthLimits lim = widthLimitsOf(4, 4000, 6000);
             ASSERT_TRUE(buildWidthForm(form, basicPatternOf({scl}, 1), quint64(lim.first), quint64(lim.second),
                                        kRate, lim.mode, false));
         },
         [&](const Store &st, size_t i) {
             if (i == 0 || holds(st.s[i], sclBit, sclBit) || !holds(st.s[i - 1], sclBit, sclBit))
                 return false;
             const quint64 start = holdStart(st, i - 1, sclBit, sclBit);
             if (start == ~0ull)
                 return false;
             const quint64 w = st.t[i] - start;
             return w > 4000000 && w <= 6000000;
         }},
        {"timeout: SDA high for more than 20 us", LaTrigTimeoutType,
         [&](quint8 *form, TRIG_RECORD &) {
             ASSERT_TRUE(buildTimeoutForm(form, basicPatternOf({sda}, 1), 20000, 1000000000ull / TimingClockOf(kRate)));
         },
         [&](const Store &st, size_t i) {
             const quint64 start = holdStart(st, i, sdaBit, sdaBit);
             return start != ~0ull && st.t[i] - start > 20000000;
         }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.resetToRam();
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setSampleRate(qint64(kRate));
        cap.setMemorySize(8 << 20);   // 2 MiB buffer
        quint8 built[256];
        cap.setBasicTriggerEditor([&](QObject *, LaBasicTrigSession &s) {
            c.build(built, *s.record);
            std::memcpy(s.form, built, 256);
            return true;
        });
        cap.setInteractive(true);
        ASSERT_TRUE(cap.on_TriggerSetting(c.type));
        ASSERT_EQ(cap.trigBuffer().size(), 256);
        EXPECT_EQ(std::memcmp(cap.trigBuffer().data(), built, 256), 0);
        EXPECT_EQ(std::memcmp(cap.trigRecord().basicForm(), built, 256), 0);

        ctl.clearJournal();
        QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(30000));

        // The instrument received this form and says where the pre-trigger part ended.
        const std::vector<sim::SentCommand> sent = ctl.sentCommands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().bytes, std::vector<uint8_t>(built, built + 256));
        long long kind = -1, fromTick = -1, trigTick = -1;
        for (const std::string &line : ctl.journal())
            std::sscanf(line.c_str(), "simLaTrigger(%lld,%lld,%lld)", &kind, &fromTick, &trigTick);
        ASSERT_GT(fromTick, 0);
        ASSERT_GE(trigTick, fromTick) << "no trigger found";

        ASSERT_EQ(trig.count(), 1);
        ASSERT_TRUE(trig.at(0).at(1).toBool());
        const quint64 t = trig.at(0).at(0).toULongLong();
        EXPECT_EQ(t, quint64(trigTick) * kPeriodPs);
        const Store st(store);
        const auto at = std::lower_bound(st.t.begin(), st.t.end(), t);
        ASSERT_TRUE(at != st.t.end() && *at == t) << "the trigger is on a stored sample";
        const size_t ti = size_t(at - st.t.begin());
        EXPECT_TRUE(c.matches(st, ti));
        const quint64 fromPs = quint64(fromTick) * kPeriodPs;
        size_t checked = 0;
        for (size_t i = 0; i < ti; ++i) {
            if (st.t[i] < fromPs)
                continue;
            EXPECT_FALSE(c.matches(st, i)) << "an earlier sample matches at " << st.t[i];
            ++checked;
        }
        // The trigger lies after the pre-trigger half of the capture.
        EXPECT_GT(t, st.t.back() / 4);
        SUCCEED() << checked << " samples between the pre-trigger part and the trigger";
    }
}

TEST_F(LaDemoTrigger, PassCountSkipsEarlierMatches)
{
    const int scl = sim::channels::I2cScl;
    auto run = [&](int passCount, quint64 *trigTime) {
        store.resetToRam();
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setMemorySize(8 << 20);
        cap.setBasicTriggerEditor([&](QObject *, LaBasicTrigSession &s) {
            QList<int> codes;
            for (int ch = 0; ch < 16; ++ch)
                codes << (ch == scl ? LaCondRising : LaCondAny);
            quint8 words[256];
            basicFormDefault(words);
            basicFormSetConditions(words, 0, codes);
            buildSingleLevelForm(s.form, words);
            s.passCount = passCount;
            return true;
        });
        cap.setInteractive(true);
        ASSERT_TRUE(cap.on_TriggerSetting(LaTrigSingleLevel));
        EXPECT_EQ(cap.trigRecord().i32PassCount, passCount);
        QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(30000));
        ASSERT_EQ(trig.count(), 1);
        *trigTime = trig.at(0).at(0).toULongLong();
    };
    quint64 first = 0, third = 0;
    run(0, &first);
    run(2, &third);
    const Store st(store);
    // Two SCL rising edges lie between the two trigger points.
    int edges = 0;
    for (size_t i = 1; i < st.s.size(); ++i) {
        if (st.t[i] >= first && st.t[i] < third && (st.s[i] & 1) && !(st.s[i - 1] & 1))
            ++edges;
    }
    EXPECT_EQ(edges, 2);
}

TEST_F(LaDemoTrigger, ACancelledEditorKeepsThePreviousTrigger)
{
    LaCapture cap(&host);
    cap.setVMIndex(slot);
    ASSERT_TRUE(cap.on_TriggerSetting(1));
    cap.setBasicTriggerEditor([](QObject *, LaBasicTrigSession &) { return false; });
    cap.setInteractive(true);
    EXPECT_FALSE(cap.on_TriggerSetting(LaTrigTimeoutType));
    EXPECT_EQ(cap.trigRecord().i32TrigType, 1);
    ASSERT_EQ(cap.trigBuffer().size(), 256);
    // The manual form is in force again: all sixteen step words.
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 20 + 2 * 15), 0x8000);
}

TEST_F(LaDemoTrigger, WidthLimitsFollowTheRateAtCaptureStart)
{
    LaCapture cap(&host);
    cap.setVMIndex(slot);
    cap.setMemorySize(8 << 20);
    cap.setBasicTriggerEditor([](QObject *, LaBasicTrigSession &s) {
        WidthTrigSettings settings = {};
        settings.i32Condition = 4;
        settings.i64T1Ns = 10000;
        settings.i64T2Ns = 20000;
        std::memcpy(s.record->bytes() + 112, &settings, sizeof settings);
        return buildWidthForm(s.form, basicPatternOf({0}, 1), 10000, 20000, s.sampleRate, 2, false);
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigPulseWidth));
    EXPECT_EQ(BasicForm::readU64(cap.trigBuffer().data(), 4), 2000u | (quint64(2) << 61));
    // Without opening the dialog again, the next capture at 100 MHz halves the ticks.
    cap.setSampleRate(100000000);
    cap.rebuildTrigger();
    EXPECT_EQ(BasicForm::readU64(cap.trigBuffer().data(), 4), 1000u | (quint64(2) << 61));
    EXPECT_EQ(BasicForm::readU64(cap.trigBuffer().data(), 12), 2000u);
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 160), 0x0001);
    EXPECT_EQ(std::memcmp(cap.trigRecord().basicForm(), cap.trigBuffer().data(), 256), 0);
}

} // namespace

namespace {

TEST_F(LaDemoTrigger, ImportedI3CProgramIsAppliedAgainAndSent)
{
    LaCapture cap(&host);
    cap.setVMIndex(slot);
    QString why;
    cap.trigRecord().i32TrigType = LaTrigI3C;
    const QByteArray json = R"({"importSchema": "Trigger", "protocol": "MIPI I3C",
        "protocol config": {"Channel": {"SCK": 3, "SDA": 5}},
        "clause trigger": [{"Event": {"Address": {"value": "50", "R/W": "w"}}},
                           {"Event": {"Data": [{"value": "A5"}]}, "false branch to": 0}]})";
    cap.setImportedTriggerJson(json);
    ctl.clearJournal();
    ASSERT_TRUE(cap.reapplyI3CTrigger());

    // The same bytes as the program built straight from the document.
    quint8 program[kJsonProgramSize];
    alignas(8) TRIG_RECORD expected = cap.trigRecord();
    ASSERT_TRUE(JsonParser::parseProtocol(json.constData(), 200000000, QStringLiteral("MIPI I3C"), program, &why,
                                          json.size(), &expected));
    std::memcpy(expected.bytes() + kJsonProgramOffset, program, kJsonProgramSize);
    EXPECT_EQ(std::memcmp(cap.trigRecord().bytes(), expected.bytes(), kTrigRecordSize), 0);
    FwTrigBuffer want;
    QList<int> used;
    ASSERT_TRUE(buildI3CFwBuffer(expected, &want, &used));
    EXPECT_EQ(used, (QList<int>{3, 5}));
    const std::vector<sim::SentCommand> sent = ctl.sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 279u);
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), want.data(), 279), 0);
    EXPECT_EQ(sent[0].bytes[0], 0x08);   // SCL on channel 3
    EXPECT_EQ(sent[0].bytes[2], 0x20);   // SDA on channel 5
    EXPECT_EQ(cap.usedChannels(), (QStringList{"3", "5"}));

    // A refused document changes nothing and sends nothing.
    const QByteArray before(reinterpret_cast<const char *>(cap.trigRecord().bytes()), kTrigRecordSize);
    cap.setImportedTriggerJson(R"({"importSchema": "Trigger", "protocol": "MIPI I3C", "Versoin": 2})");
    ctl.clearJournal();
    EXPECT_FALSE(cap.reapplyI3CTrigger());
    EXPECT_EQ(cap.lastTriggerError(), QStringLiteral("unknown key \"Versoin\" in the document"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(cap.trigRecord().bytes()), kTrigRecordSize), before);
    EXPECT_TRUE(ctl.sentCommands().empty());
    EXPECT_EQ(cap.trigBuffer().size(), 279);

    // Another type: nothing to re-apply.
    cap.trigRecord().i32TrigType = LaTrigI2C;
    EXPECT_FALSE(cap.reapplyI3CTrigger());
}

} // namespace

namespace {

TEST(BasicTriggerJsonQuestion, DecliningKeepsTheImportedProgramAndThePreviousTrigger)
{
    LaCapture cap;
    quint8 first[256];
    QList<int> codes;
    for (int c = 0; c < 16; ++c)
        codes << (c == 2 ? LaCondHigh : LaCondAny);
    quint8 words[256];
    basicFormDefault(words);
    basicFormSetConditions(words, 0, codes);
    buildSingleLevelForm(first, words);
    int asked = 0;
    bool answer = false;
    cap.setQuestionHandler([&](const QString &title, const QString &, bool) {
        EXPECT_EQ(title, QStringLiteral("Trigger JSON"));
        ++asked;
        return answer;
    });
    cap.setBasicTriggerEditor([&](QObject *, LaBasicTrigSession &s) {
        std::memcpy(s.form, first, 256);
        return true;
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(LaTrigSingleLevel));
    EXPECT_EQ(asked, 0);   // no imported program yet

    // With an imported program, the accepted dialog asks; No changes nothing.
    const QByteArray json = R"({"importSchema": "Trigger", "protocol": "MIPI I3C"})";
    cap.setImportedTriggerJson(json);
    first[128] = 0x08;   // the dialog now builds another condition
    cap.setInteractive(true);
    EXPECT_FALSE(cap.on_TriggerSetting(LaTrigSingleLevel));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(cap.importedTriggerJson(), json);
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 128), 0x0004);
    // Yes discards the imported program and applies the dialog's form.
    answer = true;
    cap.setInteractive(true);
    EXPECT_TRUE(cap.on_TriggerSetting(LaTrigSingleLevel));
    EXPECT_TRUE(cap.importedTriggerJson().isEmpty());
    EXPECT_EQ(BasicForm::readU16(cap.trigBuffer().data(), 128), 0x0008);
}

} // namespace

// Flow files, stored flows (with the rule that only a flow saved or accepted
// in the program runs), the built-in flows and the model-line switch.

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoDevice.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoFlow.h"
#include "dso/DsoSettings.h"
#include "dso/DsoStackSession.h"
#include "core/settings/EnvSetting.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

using namespace DsoStackV2;

namespace {

class Flows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        setUseV2(true);   // flows are the generic stack's
        QDir(flowFolder()).removeRecursively();
        DsoCommandLog::instance().resetForTest();
        DsoCommandLog::instance().setEnabled(true);
    }
    static bool writeText(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static int notes(const QString &text)
    {
        int n = 0;
        for (const DsoLogEntry &e : DsoCommandLog::instance().entries())
            n += e.text.contains(text) ? 1 : 0;
        return n;
    }
};

TEST_F(Flows, ReadingRefusesWhatItCannotTake)
{
    struct Case {
        const char *name;
        QByteArray text;
        QString error;   // prefix
    };
    const Case cases[] = {
        {"version 2", R"({"version": 2, "channels": 3})", QStringLiteral("Unsupported flow file version: 2")},
        {"no version", R"({"channels": 3})", QStringLiteral("Unsupported flow file version: 0")},
        {"huge version", R"({"version": 4294967297})", QStringLiteral("Unsupported flow file version: 4294967297")},
        {"an array", "[1, 2]", QStringLiteral("Not a valid flow file: ")},
        {"not JSON", "version = 1", QStringLiteral("Not a valid flow file: ")},
    };
    const QString path = QDir(flowFolder()).filePath(QStringLiteral("x.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeText(path, c.text));
        DsoFlow f;
        f.channels = 5;
        f.brandId = 8;
        QString error;
        EXPECT_FALSE(readFlowFile(f, path, &error));
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        EXPECT_EQ(f.channels, 5) << "the flow is unchanged";
        EXPECT_EQ(f.brandId, 8);
    }
    DsoFlow f;
    QString error;
    EXPECT_FALSE(readFlowFile(f, QDir(flowFolder()).filePath(QStringLiteral("none.json")), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot open file: ")));
}

// A flow nested as deep as a flow file may be reads (the extra depth in a
// member nobody reads); one level more is refused with the reason, before
// the parser walks it. Brackets inside strings do not count.
TEST_F(Flows, NestingIsRefusedPastTheStatedDepth)
{
    const auto nested = [](int depth) {
        // The file object is the first level, "extra" holds the rest.
        QByteArray inner;
        for (int i = 1; i < depth; ++i)
            inner += "[";
        for (int i = 1; i < depth; ++i)
            inner += "]";
        return QByteArray(R"({"version": 1, "channels": 3, "label": "[[[[{{{{", "extra": )") + (depth > 1 ? inner : "0") + "}";
    };
    DsoFlow f;
    QString error;
    EXPECT_TRUE(parseFlowBytes(f, nested(kFlowFileMaxDepth), &error)) << error.toStdString();
    EXPECT_EQ(f.channels, 3);
    f.channels = 5;
    EXPECT_FALSE(parseFlowBytes(f, nested(kFlowFileMaxDepth + 1), &error));
    EXPECT_EQ(error, QStringLiteral("Not a valid flow file: arrays and objects nest deeper than %1 levels").arg(kFlowFileMaxDepth));
    EXPECT_EQ(f.channels, 5) << "the flow is unchanged";
    // Far deeper than any stack would take, refused as quickly.
    EXPECT_FALSE(parseFlowBytes(f, QByteArray(1 << 20, '['), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Not a valid flow file: arrays and objects nest deeper")));
}

TEST_F(Flows, FieldsAndStepDefaults)
{
    const struct {
        const char *channels;
        int want;
    } channelCases[] = {{"9", 0}, {"0", 0}, {"-1", 0}, {"8", 8}, {"3.7", 3}, {"\"4\"", 0}};
    for (const auto &c : channelCases) {
        DsoFlow f;
        ASSERT_TRUE(parseFlowBytes(f, QByteArray("{\"version\": 1, \"channels\": ") + c.channels + "}", nullptr));
        EXPECT_EQ(f.channels, c.want) << c.channels;
    }
    const struct {
        const char *text;
        DsoSampleFormat want;
    } formats[] = {{"\" Signed \"", FormatSigned}, {"\"UNSIGNED\"", FormatUnsigned}, {"\"int8\"", FormatAuto}, {"3", FormatAuto}};
    for (const auto &c : formats) {
        DsoFlow f;
        ASSERT_TRUE(parseFlowBytes(f, QByteArray("{\"version\": 1, \"sampleFormat\": ") + c.text + "}", nullptr));
        EXPECT_EQ(f.sampleFormat, c.want) << c.text;
    }
    DsoFlow f;
    f.brandId = 6;
    ASSERT_TRUE(parseFlowBytes(f, R"({"version": 1, "brandId": -3, "phases": {
        "init": [{"command": ":A"}, {"label": "no command"}, {"command": ""}, 7, {"command": "   ", "enabled": false, "delayMs": 5}],
        "readData": [{"command": ":B?", "query": true, "expect": "X|Y", "allowSkip": true}]}})", nullptr));
    EXPECT_EQ(f.brandId, 6) << "a negative brand id keeps the flow's";
    ASSERT_EQ(f.phases[0].size(), 2);
    EXPECT_TRUE(f.phases[0][0].enabled);
    EXPECT_EQ(f.phases[0][0].delayMs, 100);
    EXPECT_EQ(f.phases[0][1].command, QStringLiteral("   "));
    EXPECT_EQ(f.phases[0][1].delayMs, 5);
    EXPECT_TRUE(f.phases[1].isEmpty());
    ASSERT_EQ(f.phases[2].size(), 1);
    EXPECT_TRUE(f.phases[2][0].query && f.phases[2][0].allowSkip);
    EXPECT_EQ(&f.phase(3), &f.phases[0]);
}

TEST_F(Flows, ExpectedReplies)
{
    DsoFlowStep s;
    s.expect = QStringLiteral("NORM|TRIG|SING");
    for (const char *r : {"TRIG", "trig", "NORMAL"})
        EXPECT_TRUE(s.replyMatches(QString::fromLatin1(r))) << r;
    EXPECT_FALSE(s.replyMatches(QStringLiteral("AUTO")));
    s.expect = QStringLiteral(" | |");
    EXPECT_TRUE(s.expectAlternatives().isEmpty());
    EXPECT_TRUE(s.replyMatches(QStringLiteral("anything")));
}

TEST_F(Flows, WriteReadRoundTripAndStoredNames)
{
    DsoFlow f = builtinFlow(BrandGwInstek);
    f.channels = 2;
    f.sampleFormat = FormatSigned;
    f.phases[1][0].enabled = false;
    QString error;
    ASSERT_TRUE(f.saveStored(&error)) << error.toStdString();
    DsoFlow back;
    ASSERT_TRUE(loadStoredFlow(BrandGwInstek, back, &error)) << error.toStdString();
    EXPECT_TRUE(back == f);
    EXPECT_TRUE(back.phases[0][0].command.endsWith(QLatin1String("\r\n")));
    EXPECT_TRUE(flowFilePath(BrandRohdeSchwarz).endsWith(QLatin1String("/DsoFlow/DsoFlow_Rohde__Schwarz.json")));
    EXPECT_TRUE(flowFilePath(42).endsWith(QLatin1String("/DsoFlow_Brand42.json")));
    EXPECT_TRUE(flowExportFileName(42).startsWith(QLatin1String("DsoFlow_Dso_")));
    // A stored file whose phases are empty does not load; its brand id never wins.
    ASSERT_TRUE(writeText(flowFilePath(BrandTektronix), R"({"version": 1, "brandId": 3, "phases": {}})"));
    EXPECT_FALSE(loadStoredFlow(BrandTektronix, back, &error));
    EXPECT_EQ(error, QStringLiteral("Stored flow has no steps."));
    ASSERT_TRUE(writeText(flowFilePath(BrandTektronix), R"({"version": 1, "brandId": 3, "phases": {"init": [{"command": "X"}]}})"));
    ASSERT_TRUE(loadStoredFlow(BrandTektronix, back, &error));
    EXPECT_EQ(back.brandId, BrandTektronix);
}

TEST_F(Flows, StoredOverrides)
{
    QString error;
    EXPECT_FALSE(setStoredChannelCount(BrandKeysight, 9, &error));
    EXPECT_EQ(error, QStringLiteral("Channel count 9 is out of range."));
    EXPECT_FALSE(hasStoredFlow(BrandKeysight));
    ASSERT_TRUE(setStoredChannelCount(BrandKeysight, 0, &error));
    EXPECT_FALSE(hasStoredFlow(BrandKeysight)) << "0 is already the built-in value";
    ASSERT_TRUE(setStoredChannelCount(BrandKeysight, 2, &error));
    EXPECT_EQ(storedChannelCount(BrandKeysight), 2);
    DsoFlow f;
    ASSERT_TRUE(loadStoredFlow(BrandKeysight, f, &error));
    EXPECT_EQ(f.phases[0].size(), 16) << "saved on top of the built-in flow";
    ASSERT_TRUE(setStoredSampleFormat(BrandKeysight, FormatUnsigned, &error));
    EXPECT_EQ(storedSampleFormat(BrandKeysight), FormatUnsigned);
}

TEST_F(Flows, BuiltInFlows)
{
    struct Case {
        int brand;
        int variant;
        int initSteps;
        std::vector<int> disabled;   // 1-based init steps
    };
    const Case cases[] = {
        {BrandKeysight, 0, 16, {16}},
        {BrandKeysight, 1, 16, {5, 10, 12, 16}},
        {BrandKeysight, 2, 16, {4, 9, 11, 16}},
        {BrandAgilent, 0, 16, {16}},
        {BrandTektronix, 4, 10, {10}},
        {BrandGwInstek, 0, 11, {11}},
        {BrandRohdeSchwarz, 0, 11, {11}},
        {BrandLeCroy, 0, 8, {7}},
        {BrandTavik, 0, 0, {}},
        {42, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brand * 10 + c.variant);
        dsotest::freshSettings();
        setVariantSetting(c.brand, c.variant);
        const DsoFlow f = builtinFlow(c.brand);
        EXPECT_EQ(f.brandId, c.brand);
        ASSERT_EQ(f.phases[0].size(), c.initSteps);
        for (int i = 0; i < f.phases[0].size(); ++i) {
            const bool off = std::find(c.disabled.begin(), c.disabled.end(), i + 1) != c.disabled.end();
            EXPECT_EQ(f.phases[0][i].enabled, !off) << "step " << i + 1 << " " << f.phases[0][i].command.toStdString();
            EXPECT_EQ(f.phases[0][i].delayMs, 100);
        }
    }
    dsotest::freshSettings();
    DsoFlow a = builtinFlow(BrandAgilent), k = builtinFlow(BrandKeysight);
    a.brandId = k.brandId;
    EXPECT_TRUE(a == k);
    DsoFlow user = builtinFlow(BrandKeysight);
    user.phases[0][3].enabled = false;
    applyVariant(user, 1);
    EXPECT_TRUE(user.phases[0][3].enabled) << "model line 1 enables the AUX side again";
}

TEST_F(Flows, OnlyAcceptedStoredFlowsRun)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 100;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    DsoConnectParams p;
    p.brandId = BrandTektronix;
    p.resource.kind = TcpipInstr;
    p.resource.ip[0] = 127;
    p.resource.ip[3] = 1;
    const QByteArray text = R"({"version": 1, "channels": 2, "phases": {"init": [{"command": "HORIZONTAL:VIEW MAIN", "delayMs": 0},
        {"command": "ACQUIRE:STOPAFTER SEQUENCE", "delayMs": 0}]}})";
    // Put there by other means: reported once, not run, its channel count not taken.
    ASSERT_TRUE(writeText(flowFilePath(BrandTektronix), text));
    for (int round = 0; round < 2; ++round) {
        DsoStackSession s;
        ASSERT_TRUE(s.connect(p));
        EXPECT_EQ(s.channelCount(), 4);
        rig.scope->clearJournal();
        ASSERT_TRUE(s.setupCapture(DsoCaptureSetup()));
        s.pollCapture(false);   // a query: everything written before it has arrived
        const auto j = rig.scope->journal();
        EXPECT_EQ(std::count(j.begin(), j.end(), std::string("ACQUIRE:STOPAFTER SEQUENCE")), 0);
    }
    EXPECT_EQ(notes(QStringLiteral("was not saved or accepted in this program - not run")), 1);
    // Accepted: it runs, the arming step is noted, the forced count applies.
    ASSERT_TRUE(acceptStoredFlow(BrandTektronix));
    DsoStackSession s;
    ASSERT_TRUE(s.connect(p));
    EXPECT_EQ(s.channelCount(), 2);
    EXPECT_EQ(s.probedChannelCount(), 4);
    rig.scope->clearJournal();
    ASSERT_TRUE(s.setupCapture(DsoCaptureSetup()));
    s.pollCapture(false);
    const auto j = rig.scope->journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), std::string("ACQUIRE:STOPAFTER SEQUENCE")), 1);
    EXPECT_EQ(notes(QStringLiteral("user Init step 2 arms the instrument (ACQUIRE:STOPAFTER SEQUENCE)")), 1);
    EXPECT_EQ(notes(QStringLiteral("channel count forced to 2 by the stored flow (probed 4)")), 1);
    // Changed behind the program's back again: not run.
    ASSERT_TRUE(writeText(flowFilePath(BrandTektronix), text + " "));
    DsoStackSession s2;
    ASSERT_TRUE(s2.connect(p));
    EXPECT_EQ(s2.channelCount(), 4);
    EXPECT_EQ(notes(QStringLiteral("was not saved or accepted in this program - not run")), 2);
}

} // namespace

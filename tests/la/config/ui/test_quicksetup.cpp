// The quick setup of the capture controller on the demonstration instrument:
// thresholds, protocol port and a default protocol trigger in one step, taken
// from the registered protocol trigger editor, or a single-level trigger on
// the port channel when the instrument (or this build) cannot trigger on the
// protocol. And the fresh trigger record of a protocol id.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/config/ui/LaProtocolTrigDefaults.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/VirtualClauseTrig_UI.h"
#include "sim/core/SimDriverControl.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMarkerOffset = 600;   // a byte of the record the test family writes

// A protocol family whose default program is a marker byte (1, or 2 on the
// protocol port) and whose buffer is 40 bytes: the marker, the trigger type
// and the port choice.
class MarkerTrigger : public VirtualClauseTrig_UI
{
public:
    MarkerTrigger(TRIG_RECORD *record, QWidget *parent) : VirtualClauseTrig_UI(record, parent) {}
    int fwBufferLength() override { return 40; }
    quint8 *buildFwBuffer() override
    {
        auto *b = new quint8[40]();
        b[0] = m_record->bytes()[kMarkerOffset];
        b[1] = quint8(m_record->i32TrigType);
        m_usedChannels = {14, 15};
        return b;
    }
    QStringList *portSignalNames(QStringList *out) override
    {
        *out = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
        return out;
    }
    int firstMappedChannel() override { return 14; }
    void conversionDefaultRecord(TRIG_RECORD *rec, const QList<int> &channels, int arg, bool, const void *, int) override
    {
        rec->bytes()[kMarkerOffset] = quint8(0x40 + arg);
        rec->bytes()[kMarkerOffset + 1] = quint8(channels.value(0));
    }

protected:
    void familyDefaults(TRIG_RECORD *rec, bool protocolPort) override { rec->bytes()[kMarkerOffset] = protocolPort ? 2 : 1; }
};

VirtualClauseTrig_UI *makeMarker(TRIG_RECORD *rec, int, bool, QWidget *parent)
{
    return new MarkerTrigger(rec, parent);
}

// The work modes and ports of the two families the cases use, as their folders register them.
void registerTestFamilies()
{
    LaTrigFamily i2c;
    i2c.trigType = 9;
    i2c.name = "I2C";
    i2c.workMode = 100;
    i2c.bufferLength = 40;
    i2c.portMapping = 0;
    i2c.portChannels = {14, 15};
    i2c.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    i2c.firstMappedChannel = 14;
    registerLaTrigFamily(i2c);
    LaTrigFamily i2s;
    i2s.trigType = 10;
    i2s.name = "I2S";
    i2s.workMode = 113;
    registerLaTrigFamily(i2s);
}

class Host : public LaCaptureHost {
public:
    QList<qint32> supportedProtocolIds() override { return ids; }
    QList<qint32> ids;
};

quint16 word(const std::vector<uint8_t> &b, int at)
{
    return quint16(b[size_t(at)] | (b[size_t(at) + 1] << 8));
}

class QuickSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_LT(slot, 32u);
        s = std::to_string(slot);
        registerTestFamilies();
        registerClauseTrigDialog(9, makeMarker);
    }
    void TearDown() override
    {
        unregisterLaTrigFamily(9);
        unregisterLaTrigFamily(10);
        registerClauseTrigDialog(9, nullptr);
        registerClauseTrigDialog(27, nullptr);
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
    }
    bool journalHas(const std::string &line) const
    {
        const std::vector<std::string> j = ctl.journal();
        return std::find(j.begin(), j.end(), line) != j.end();
    }

    uint32_t slot = 32;
    std::string s;
    sim::DriverControl ctl;
};

} // namespace

TEST_F(QuickSetup, ProgramsThresholdsPortAndDefaultTrigger)
{
    struct Case {
        const char *what;
        QList<qint32> deviceIds;
        bool editor;          // the I2C editor is registered
        int type;
        bool mapping;
        unsigned thresholdMv;
        // expected
        int trigType;
        bool mapped;
        QStringList names;
        int first;
        std::vector<std::string> calls;
        int sentSize;         // 0: nothing sent
        int portChannelWord;  // the single-channel form's word at byte 192 (-1: not a basic form)
    };
    const std::vector<Case> cases = {
        {"I2C with its editor, on the protocol port", {100}, true, 9, true, 1800,
         9, true, {"SCL", "SDA"}, 14,
         {"paSetLAThreshold(" + s + ",1800)", "paSetI2CThreshold(" + s + ",1800)", "paEnablePureLAMode(" + s + ",1)",
          "paEnableLAMode(" + s + ",1)", "paEnableExtPin(" + s + ",1)", "paSetSelI2CPort(" + s + ",1)",
          "paSetPassCnt(" + s + ",0)"},
         40, -1},
        {"I2C with its editor, without the port", {100}, true, 9, false, 3300,
         9, false, {"SCL", "SDA"}, 14,
         {"paSetLAThreshold(" + s + ",3300)", "paSetI2CThreshold(" + s + ",3300)", "paEnableExtPin(" + s + ",0)"},
         40, -1},
        {"DP AUX on a device without it: single level on channel 15 through port 3", {100}, true, 34, true, 1600,
         2, true, {"DP Aux"}, 15,
         {"paEnablePureLAMode(" + s + ",0)", "paEnableExtPin(" + s + ",1)", "paSelectExtPin(" + s + ",3)",
          "paSetSelI2CPort(" + s + ",0)"},
         256, 1 << 15},
        {"10BASE-T1S on a device without it: port 4 (the binding sends kind 4 as 3)", {}, true, 48, true, 1600,
         2, true, {"10BASE-T1S"}, 15, {"paSelectExtPin(" + s + ",3)", "paEnableExtPin(" + s + ",1)"}, 256, 1 << 15},
        {"DP AUX without the port: channel 0", {}, true, 34, false, 1600,
         2, false, {}, 0, {"paEnableExtPin(" + s + ",0)"}, 256, 1},
        {"I2C on the device but no editor in the build: single level", {100}, false, 9, true, 1600,
         2, false, {}, 0, {"paEnableExtPin(" + s + ",0)"}, 256, 1},
        {"I2S: mode 113, nothing sent", {113}, true, 10, true, 1600,
         10, false, {}, 0, {"paSelectProtocolOC(" + s + ",113,200000000,0,0)"}, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        registerClauseTrigDialog(9, c.editor ? makeMarker : nullptr);
        Host host;
        host.ids = c.deviceIds;
        LaCapture cap(&host);
        cap.setVMIndex(slot);
        cap.setClauseTriggerDefaults(laClauseTriggerDefault);
        cap.setClockMode(2);
        cap.trigRecord().u64TrigPos = 37;
        QSignalSpy mapping(&cap, &LaCapture::sig_UpdateMappingPort);
        int infoCount = 0;
        QObject::connect(&cap, &LaCapture::sig_UpdateCaptureInfo, [&] { ++infoCount; });
        QSignalSpy memory(&cap, &LaCapture::sig_UpdateMemory);
        ctl.clearJournal();
        ASSERT_TRUE(cap.applyQuickSetup(c.type, c.mapping, c.thresholdMv));

        EXPECT_EQ(cap.trigRecord().i32TrigType, c.trigType);
        EXPECT_TRUE(cap.trigRecord().u32Flags & 1u);
        EXPECT_EQ(cap.trigRecord().u64TrigPos, 37u) << "the trigger position stays";
        if (c.trigType == 2 && c.mapped)
            EXPECT_EQ(cap.portMapping(), c.type == 48 ? 4 : 3);
        EXPECT_EQ(cap.clockMode(), 0);
        LaCaptureInfo ci;
        cap.getCaptureInfo(ci);
        EXPECT_EQ(ci.threshold0, c.thresholdMv);
        EXPECT_EQ(ci.threshold1, c.thresholdMv);
        ASSERT_EQ(mapping.count(), 1);
        EXPECT_EQ(mapping.at(0).at(0).toBool(), c.mapped);
        EXPECT_EQ(mapping.at(0).at(1).toStringList(), c.names);
        EXPECT_EQ(mapping.at(0).at(2).toInt(), c.first);
        EXPECT_EQ(infoCount, 1);
        EXPECT_EQ(memory.count(), 1);
        for (const std::string &call : c.calls)
            EXPECT_TRUE(journalHas(call)) << call << "\n" << ctl.journalText();
        const std::vector<sim::SentCommand> sent = ctl.sentCommands();
        if (c.sentSize == 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_FALSE(sent.empty());
        const std::vector<uint8_t> &b = sent.back().bytes;
        ASSERT_EQ(int(b.size()), c.sentSize);
        EXPECT_EQ(cap.trigBuffer().size(), size_t(c.sentSize));
        if (c.portChannelWord < 0) {
            EXPECT_EQ(b[0], c.mapping ? 2 : 1) << "the editor's default for the port choice";
            EXPECT_EQ(b[1], 9);
            EXPECT_EQ(cap.usedChannels(), (QStringList{"14", "15"}));
        } else {
            EXPECT_EQ(word(b, 192), c.portChannelWord);
            EXPECT_EQ(word(b, 0x7A), 1);
            EXPECT_EQ(word(b, 0x14), 1);
            EXPECT_EQ(word(b, 0x16), 0);
            EXPECT_EQ(word(b, 224), 0);
            EXPECT_EQ(std::memcmp(cap.trigRecord().basicForm(), b.data(), 256), 0) << "the record keeps the form";
        }
    }
}

TEST(ProtocolTrigInfo, FreshRecordOfAProtocol)
{
    registerClauseTrigDialog(27, makeMarker);
    alignas(8) TRIG_RECORD rec;
    std::memset(static_cast<void *>(&rec), 0xAB, sizeof rec);
    initProtocolTrigInfo(rec, 118, 3, 50000000, {6, 7});
    EXPECT_EQ(rec.i32TrigType, 27);
    EXPECT_EQ(rec.u64SampleRate, 50000000u);
    EXPECT_EQ(rec.u32Flags, 1u);
    EXPECT_EQ(rec.bytes()[kMarkerOffset], 0x43) << "the editor's default for the channel argument";
    EXPECT_EQ(rec.bytes()[kMarkerOffset + 1], 6);
    EXPECT_EQ(rec.u64TrigPos, 0u) << "the rest of the record is zero";
    registerClauseTrigDialog(27, nullptr);

    struct Case {
        const char *what;
        qint64 id;
        qint64 rate;
        quint64 storedRate;
    } cases[] = {
        {"an id without a protocol trigger", 999, 100000000, 100000000},
        {"rate 0", 999, 0, 200000000},
        {"SMBus without its editor in the build", 118, 25000000, 25000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(static_cast<void *>(&rec), 0xAB, sizeof rec);
        initProtocolTrigInfo(rec, c.id, 0, c.rate);
        EXPECT_EQ(rec.i32TrigType, 0);
        EXPECT_EQ(rec.u64SampleRate, c.storedRate);
        EXPECT_EQ(rec.u32Flags, 1u);
        alignas(8) TRIG_RECORD zero;
        std::memset(static_cast<void *>(&zero), 0, sizeof zero);
        zero.u64SampleRate = c.storedRate;
        zero.u32Flags = 1;
        EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);
    }
    EXPECT_EQ(laProtocolTriggerType(0x11005AA), 49);
    EXPECT_EQ(laProtocolTriggerType(100), 9);
}

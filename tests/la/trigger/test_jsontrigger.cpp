// JSON trigger import: a table of good documents with the program bytes they
// build, a table of bad documents with their error texts (and nothing written),
// the document check and the import-schema lookup.

#include "la/trigger/json/JsonTrigger.h"
#include "la/trigger/protocols/i3c/I3CClause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Program bytes p[k] are record byte 240 + k.
struct Built {
    quint8 p[kJsonProgramSize];
    alignas(8) TRIG_RECORD layout;
    quint8 at(int recordOffset) const { return p[recordOffset - kJsonProgramOffset]; }
    quint16 u16(int recordOffset) const { return quint16(at(recordOffset) | (at(recordOffset + 1) << 8)); }
    quint32 u32(int recordOffset) const
    {
        return quint32(at(recordOffset)) | quint32(at(recordOffset + 1)) << 8 | quint32(at(recordOffset + 2)) << 16
               | quint32(at(recordOffset + 3)) << 24;
    }
    quint8 slot(int event, int byte) const { return at(363 + 18 * event + byte); }
    quint16 wordA(int state) const { return u16(240 + TrigProg::wordA(state)); }
    quint8 maskA(int state) const { return at(240 + TrigProg::maskA(state)); }
    quint8 elseNibble(int state) const { return at(240 + TrigProg::elseByte(state)) & 0xF; }
};

QByteArray doc(const char* body)
{
    return QByteArray(R"({"importSchema": "Trigger", "protocol": "MIPI I3C")") + body + "}";
}

bool importDoc(const QByteArray& text, Built& out, QString* error, quint64 rate = 200000000)
{
    std::memset(out.p, 0xEE, sizeof out.p);
    std::memset(&out.layout, 0xEE, sizeof out.layout);
    return JsonParser::parseProtocol(text.constData(), rate, QStringLiteral("MIPI I3C"), out.p, error,
                                     text.size(), &out.layout);
}

struct GoodCase {
    const char* name;
    QByteArray text;
    std::function<void(const Built&)> check;
};

TEST(JsonTrigger, GoodDocuments)
{
    const std::vector<GoodCase> cases = {
        {"two keys: the default program", QByteArray(R"({"importSchema":"Trigger","protocol":"MIPI I3C"})"),
         [](const Built& b) {
             EXPECT_EQ(b.at(243) & 0xF, 1);           // start state 0
             EXPECT_EQ(b.maskA(0), 1);                // event 0
             EXPECT_EQ(b.wordA(0), TrigCtl::FireTrigger);
             EXPECT_EQ(b.elseNibble(0), 1);
             EXPECT_EQ(b.u32(329), 0u);               // SCK
             EXPECT_EQ(b.u32(333), 1u);               // SDA
             EXPECT_EQ(b.at(345), 0);                 // timing violation off
             EXPECT_EQ(b.layout.au32Layout[0], 0u);   // layout words cleared
         }},
        {"JX Trigger, byte-order mark and CRLF", QByteArray("\xEF\xBB\xBF") + doc(R"(, "Version": 3)") + "\r\n",
         [](const Built& b) { EXPECT_EQ(b.maskA(0), 1); }},
        {"empty clause trigger gives the default program", doc(R"(, "clause trigger": [])"),
         [](const Built& b) { EXPECT_EQ(b.wordA(0), TrigCtl::FireTrigger); }},
        {"channels and flags",
         doc(R"(, "protocol config": {"Channel": {"SCK": 4, "SDA": 7},
              "Simple Trigger": {"Start of frame": true, "Stop of frame": true},
              "Error Trigger": {"SDR": {"TE0": true, "TE5": true}, "DDR": {"CRC": true, "Read DDR NACK": true}}})"),
         [](const Built& b) {
             EXPECT_EQ(b.u32(329), 4u);
             EXPECT_EQ(b.u32(333), 7u);
             EXPECT_EQ(b.at(344), 0x28);   // start (bit 5), stop (bit 3)
             EXPECT_EQ(b.at(346), 0x84);   // TE0 bit 7, TE5 bit 2
             EXPECT_EQ(b.at(345), 0x19);   // CRC bit 3, read DDR NACK bits 0 and 4
         }},
        {"one timing limit brings the others' defaults",
         doc(R"(, "protocol config": {"Timing Violation": {"tHIGH": 400}})"),
         [](const Built& b) {
             EXPECT_EQ(b.at(345) & 0x20, 0x20);
             const quint16 want[8] = {800, 800, 50, 50, 800, 2500, 800, 400};
             for (int k = 0; k < 8; ++k)
                 EXPECT_EQ(b.u16(347 + 2 * k), want[k]) << k;
         }},
        {"empty timing object sets nothing", doc(R"(, "protocol config": {"Timing Violation": {}})"),
         [](const Built& b) {
             EXPECT_EQ(b.at(345), 0);
             EXPECT_EQ(b.u16(347), 0);
         }},
        {"address with R/W read",
         doc(R"(, "clause trigger": [{"Event": {"Address": {"value": "5Xh", "R/W": "read", "ACK": "nack"}}}])"),
         [](const Built& b) {
             EXPECT_EQ(b.slot(0, 0) & 3, 1);
             EXPECT_EQ(b.slot(0, 1), 0xA1);
             EXPECT_EQ(b.slot(0, 4), 0xE1);
             EXPECT_EQ(b.slot(0, 7), 0x11);   // ACK compared, NACK expected
         }},
        {"address all don't care leaves no compare",
         doc(R"(, "clause trigger": [{"Event": {"Address": {"value": "XX"}}}])"),
         [](const Built& b) {
             EXPECT_EQ(b.slot(0, 0) & 3, 0);
             EXPECT_EQ(b.slot(0, 1), 0);
             EXPECT_EQ(b.slot(0, 4), 0);
         }},
        {"CCC over an address keeps the address bytes",
         doc(R"(, "clause trigger": [{"Event": {"Address": {"value": "12"}, "CCC": {"value": "06", "T-bit": "1"}}}])"),
         [](const Built& b) {
             EXPECT_EQ(b.slot(0, 0) & 3, 2);
             EXPECT_EQ(b.slot(0, 1), 0x24);
             EXPECT_EQ(b.slot(0, 2), 0x06);
             EXPECT_EQ(b.slot(0, 4), 0xFE);
             EXPECT_EQ(b.slot(0, 5), 0xFF);
             EXPECT_EQ(b.slot(0, 7), 0x22);   // T bit compared and 1
         }},
        {"CCC XX does not select the CCC compare",
         doc(R"(, "clause trigger": [{"Event": {"CCC": {"value": "XX"}}}])"),
         [](const Built& b) { EXPECT_EQ(b.slot(0, 0) & 3, 0); }},
        {"ENTHDR CCC sets the HDR flag", doc(R"(, "clause trigger": [{"Event": {"CCC": {"value": "20"}}}])"),
         [](const Built& b) { EXPECT_EQ(b.at(345) & 0x10, 0x10); }},
        {"two data bytes are right-aligned",
         doc(R"(, "clause trigger": [{"Event": {"Fixed offset": true, "Any offset": false,
              "Data": [{"value": "A5", "T-bit": "0"}, {"value": "3X"}]}}])"),
         [](const Built& b) {
             EXPECT_EQ(b.slot(0, 0) & 0x80, 0x80);   // fixed offset
             EXPECT_EQ(b.slot(0, 8), 2);              // two bytes, offset 0
             const quint8 values[4] = {0, 0, 0xA5, 0x30};
             const quint8 masks[4] = {0, 0, 0xFF, 0xF0};
             for (int k = 0; k < 4; ++k) {
                 EXPECT_EQ(b.slot(0, 9 + k), values[k]) << k;
                 EXPECT_EQ(b.slot(0, 13 + k), masks[k]) << k;
             }
             EXPECT_EQ(b.slot(0, 17), 0x80);          // T bit of data byte 0 compared (bit 3), value 0
         }},
        {"three states with nested events and false branches",
         doc(R"(, "clause trigger": [
              {"Event": {"logic condition": "OR", "Address": {"value": "10"},
                         "clause trigger": [{"Event": {"Address": {"value": "11"}}}, {"Event": {"CCC": {"value": "07"}}}]}},
              {"Event": {"Address": {"value": "20"}}, "false branch to": 0},
              {"Event": {"Address": {"value": "30"}}, "false branch to": 2}])"),
         [](const Built& b) {
             EXPECT_EQ(b.at(243) & 0xF, 1);
             EXPECT_EQ(b.maskA(0), 0x07);   // events 0..2
             EXPECT_EQ(b.maskA(1), 0x08);
             EXPECT_EQ(b.maskA(2), 0x10);
             EXPECT_EQ(b.wordA(0) & TrigCtl::And, 0);       // OR
             EXPECT_EQ(b.wordA(1) & TrigCtl::And, TrigCtl::And);
             EXPECT_EQ((b.wordA(0) & TrigCtl::NextMask) >> 4, 2);   // next 1
             EXPECT_EQ((b.wordA(1) & TrigCtl::NextMask) >> 4, 3);   // next 2
             EXPECT_EQ(b.wordA(2) & (TrigCtl::NextMask | TrigCtl::FireTrigger), TrigCtl::FireTrigger);
             EXPECT_EQ(b.wordA(0) & TrigCtl::FireTrigger, 0);
             EXPECT_EQ(b.elseNibble(0), 1);
             EXPECT_EQ(b.elseNibble(1), 1);
             EXPECT_EQ(b.elseNibble(2), 3);
             // State 0 waits in itself and leads to 1, whose else is 0: state 1's branch B
             // takes state 0's condition with next state 1.
             EXPECT_EQ(b.at(240 + TrigProg::maskB(1)), 0x07);
             EXPECT_EQ(b.layout.au32Layout[0], 0x80000007u);
             EXPECT_EQ(b.layout.au32Layout[1], 0x80010008u);
             EXPECT_EQ(b.layout.au32Layout[2], 0x80020010u);
             EXPECT_EQ(b.layout.au32Layout[3], 0u);
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        QString error = QStringLiteral("untouched");
        ASSERT_TRUE(importDoc(c.text, b, &error)) << error.toStdString();
        c.check(b);
        // Only the layout words of the layout record are written.
        EXPECT_EQ(b.layout.bytes()[47], 0xEE);
        EXPECT_EQ(b.layout.bytes()[112], 0xEE);
    }
}

TEST(JsonTrigger, TimingLimitsFollowTheRate)
{
    Built b;
    QString error;
    ASSERT_TRUE(importDoc(doc(R"(, "protocol config": {"Timing Violation": {"tHIGH": 400}})"), b, &error, 100000000));
    EXPECT_EQ(b.u16(347 + 14), 200);   // 400 / (200 MHz / 100 MHz)
    EXPECT_EQ(b.u16(347 + 10), 1250);
}

struct BadCase {
    const char* name;
    QByteArray text;
    const char* error;
};

TEST(JsonTrigger, BadDocumentsWriteNothing)
{
    QByteArray nineStates = "[";
    for (int i = 0; i < 9; ++i)
        nineStates += QByteArray(i ? "," : "") + R"({"Event": {}})";
    nineStates += "]";
    QByteArray nineEvents = R"([{"Event": {"clause trigger": [)";
    for (int i = 0; i < 8; ++i)
        nineEvents += QByteArray(i ? "," : "") + R"({"Event": {}})";
    nineEvents += "]}}]";
    QByteArray nineOwnEvents = R"([{"Event": {"clause trigger": [)";
    for (int i = 0; i < 7; ++i)
        nineOwnEvents += QByteArray(i ? "," : "") + R"({"Event": {}})";
    nineOwnEvents += R"(]}}, {"Event": {}}])";

    const std::vector<BadCase> cases = {
        {"not JSON", "{", "invalid JSON"},
        {"trailing text", doc("") + " x", "invalid JSON"},
        {"two documents", doc("") + doc(""), "invalid JSON"},
        {"root not an object", R"(["importSchema"])", "protocol mismatch (expected MIPI I3C, got )"},
        {"other protocol", R"({"importSchema": "Trigger", "protocol": "SPI"})",
         "protocol mismatch (expected MIPI I3C, got SPI)"},
        {"bad import schema", R"({"importSchema": "Triggers", "protocol": "MIPI I3C"})",
         "missing or invalid importSchema"},
        {"Version 0", doc(R"(, "Version": 0)"), "Version must be >= 1"},
        {"Version 1.5", doc(R"(, "Version": 1.5)"), "Version must be >= 1"},
        {"Version as text", doc(R"(, "Version": "2")"), "Version must be >= 1"},
        {"unknown root key", doc(R"(, "clause triger": [])"), "unknown key \"clause triger\" in the document"},
        {"repeated key", doc(R"(, "Version": 1, "Version": 2)"), "duplicate key \"Version\" in the document"},
        {"config not an object", doc(R"(, "protocol config": [])"),
         "\"protocol config\" in the document must be an object"},
        {"channel out of range", doc(R"(, "protocol config": {"Channel": {"SCK": 16}})"),
         "\"SCK\" must be an LA channel 0..15"},
        {"negative channel", doc(R"(, "protocol config": {"Channel": {"SDA": -1}})"),
         "\"SDA\" must be an LA channel 0..15"},
        {"flag not boolean", doc(R"(, "protocol config": {"Simple Trigger": {"Repeat start": 1}})"),
         "\"Repeat start\" in \"Simple Trigger\" must be true or false"},
        {"unknown error key", doc(R"(, "protocol config": {"Error Trigger": {"SDR": {"TE6": true}}})"),
         "unknown key \"TE6\" in \"SDR\""},
        {"timing limit too large", doc(R"(, "protocol config": {"Timing Violation": {"tHIGH": 70000}})"),
         "\"tHIGH\" must be a whole number 0..65535"},
        {"timing limit real", doc(R"(, "protocol config": {"Timing Violation": {"tBUF/tIDLE": 2.5}})"),
         "\"tBUF/tIDLE\" must be a whole number 0..65535"},
        {"clause trigger not an array", doc(R"(, "clause trigger": {})"), "\"clause trigger\" must be an array"},
        {"nine states", doc(", \"clause trigger\": " + nineStates), "clause trigger array size invalid"},
        {"state not an object", doc(R"(, "clause trigger": [1])"), "invalid clause trigger node"},
        {"state without Event", doc(R"(, "clause trigger": [{"false branch to": 0}])"),
         "clause trigger node missing Event"},
        {"false branch out of range",
         doc(R"(, "clause trigger": [{"Event": {}}, {"Event": {}}, {"Event": {}, "false branch to": 5}])"),
         "\"false branch to\" of state 2 must name a state 0..2"},
        {"logic condition unknown", doc(R"(, "clause trigger": [{"Event": {"logic condition": "xor"}}])"),
         "\"logic condition\" of state 0 must be \"and\" or \"or\""},
        {"ninth event in a nested list", doc(", \"clause trigger\": " + nineEvents), "too many clause events"},
        {"ninth event as a state's own", doc(", \"clause trigger\": " + nineOwnEvents), "too many clause events"},
        {"bad masked hex", doc(R"(, "clause trigger": [{"Event": {"Address": {"value": "5G"}}}])"),
         "Address of event 1: \"5G\" is not a valid masked hexadecimal byte text"},
        {"address above 7 bits", doc(R"(, "clause trigger": [{"Event": {"Address": {"value": "80"}}}])"),
         "Address of event 1: \"80\" is not a 7-bit address (00h..7Fh)"},
        {"bad R/W", doc(R"(, "clause trigger": [{"Event": {"Address": {"R/W": "rw"}}}])"),
         "Address of event 1: \"rw\" is not a valid read/write text"},
        {"bad ACK", doc(R"(, "clause trigger": [{"Event": {"Address": {"ACK": "maybe"}}}])"),
         "Address of event 1: \"maybe\" is not a valid acknowledge text"},
        {"five data bytes",
         doc(R"(, "clause trigger": [{"Event": {"Data": [{"value":"00"},{"value":"00"},{"value":"00"},{"value":"00"},{"value":"00"}]}}])"),
         "\"Data\" of event 1 holds more than four bytes"},
        {"data value not text", doc(R"(, "clause trigger": [{"Event": {"Data": [{"value": 5}]}}])"),
         "\"value\" in data byte 1 of event 1 must be a text"},
        {"unknown event key", doc(R"(, "clause trigger": [{"Event": {"Adress": {}}}])"),
         "unknown key \"Adress\" in event 1"},
        {"nested event with its own list",
         doc(R"(, "clause trigger": [{"Event": {"clause trigger": [{"Event": {"clause trigger": []}}]}}])"),
         "unknown key \"clause trigger\" in event 2"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        QString error;
        EXPECT_FALSE(importDoc(c.text, b, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        for (quint8 byte : b.p)
            ASSERT_EQ(byte, 0xEE);
        for (int i = 0; i < kTrigRecordSize; ++i)
            ASSERT_EQ(b.layout.bytes()[i], 0xEE);
    }
}

TEST(JsonTrigger, EntryPointArguments)
{
    quint8 out[kJsonProgramSize];
    QString error;
    EXPECT_FALSE(JsonParser::parseProtocol(nullptr, 0, QStringLiteral("MIPI I3C"), out, &error));
    EXPECT_EQ(error, QStringLiteral("invalid arguments"));
    const QByteArray spi = R"({"importSchema": "Trigger", "protocol": "SPI"})";
    EXPECT_FALSE(JsonParser::parseProtocol(spi.constData(), 0, QStringLiteral("SPI"), out, &error));
    EXPECT_EQ(error, QStringLiteral("protocol parser not implemented: SPI"));
    JsonI3CTrigger importer;
    EXPECT_FALSE(importer.parse(nullptr, 0, out, nullptr));
    EXPECT_EQ(importer.status(), JsonParser::StatusDocument);
    EXPECT_EQ(importer.errorText(), QStringLiteral("null payload or output"));
    const QByteArray v0 = doc(R"(, "Version": 0)");
    EXPECT_FALSE(importer.parse(v0.constData(), 0, out, nullptr));
    EXPECT_EQ(importer.status(), JsonParser::StatusVersion);
    // A rate of 0 builds as 200 MHz.
    const QByteArray ok = doc("");
    EXPECT_TRUE(importer.parse(ok.constData(), 0, out, nullptr));
    EXPECT_EQ(importer.status(), JsonParser::StatusOk);
}

TEST(JsonTrigger, CheckTriggerJson)
{
    struct Case {
        QByteArray text;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {doc(""), true, ""},
        {R"({"importSchema": "JX Trigger", "protocol": "SPI"})", true, ""},
        {doc("") + " trailing", false, "invalid JSON"},
        {"[]", false, "importSchema must be Trigger"},
        {R"({"importSchema": 3, "protocol": "SPI"})", false, "importSchema must be Trigger"},
        {R"({"importSchema": "Trigger"})", false, "missing protocol"},
        {doc(R"(, "Version": 0)"), false, "Version must be >= 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString error;
        EXPECT_EQ(JsonParser::checkTriggerJson(c.text.constData(), &error), c.ok);
        if (!c.ok)
            EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
    QString error;
    EXPECT_FALSE(JsonParser::checkTriggerJson(nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("null payload"));
}

TEST(JsonTrigger, ImportSchemaAndNames)
{
    char name[260];
    const QByteArray jx = R"({"importSchema": "JX Trigger"})";
    EXPECT_EQ(JsonParser::findImportSchema(jx.constData(), jx.size(), name), 3);
    EXPECT_STREQ(name, "JX Trigger");
    const QByteArray power = "\xEF\xBB\xBF{\"importSchema\": \"Power Sequence\"}\n";
    EXPECT_EQ(JsonParser::findImportSchema(power.constData(), power.size(), name), 2);
    const QByteArray other = R"({"importSchema": "Other"})";
    EXPECT_EQ(JsonParser::findImportSchema(other.constData(), other.size(), nullptr), 0);
    EXPECT_EQ(JsonParser::findImportSchema(jx.constData(), 0, name), 0);
    const QByteArray longName = "{\"importSchema\": \"" + QByteArray(300, 'a') + "\"}";
    EXPECT_EQ(JsonParser::findImportSchema(longName.constData(), longName.size(), name), 0);
    EXPECT_EQ(qstrlen(name), 259u);
    EXPECT_EQ(jsonConfigurationTypeCode(QStringLiteral("Analog Measurement")), 4);
}

TEST(JsonTrigger, DeepNestingIsRefusedWithoutCrashing)
{
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QString error;
    EXPECT_FALSE(JsonParser::checkTriggerJson(deep.constData(), &error));
    EXPECT_EQ(error, QStringLiteral("values nested deeper than 32 levels (at byte 33)"));
}

// A document nests at most kTriggerJsonMaxDepth levels (the root object is
// the first): at the bound it is read, one past it every entry point refuses
// it with the place of the first bracket too deep; brackets in strings do not count.
TEST(JsonTrigger, NestingBoundAtTheLimitAndOnePast)
{
    // The root object, a member nested `levels - 1` deeper.
    auto nested = [](const char* protocol, int levels) {
        const int inner = levels - 1;
        return QByteArray(R"({"importSchema": "Trigger", "protocol": ")") + protocol + R"(", "x": )" +
               QByteArray(inner, '[') + QByteArray(inner, ']') + R"(, "s": "[[[[{{{{"})";
    };
    const int limit = kTriggerJsonMaxDepth;
    ASSERT_EQ(limit, 32);
    const QString past = QStringLiteral("values nested deeper than 32 levels (at byte %1)");
    const int firstBracket = nested("SPI", 2).indexOf('[') + 1;   // 1-based
    const struct {
        int levels;
        bool ok;
    } cases[] = {{limit, true}, {limit + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        const QByteArray spi = nested("SPI", c.levels);
        QString error;
        EXPECT_EQ(JsonParser::checkTriggerJson(spi.constData(), &error, spi.size()), c.ok);
        EXPECT_EQ(error, c.ok ? QString() : past.arg(firstBracket + limit - 1));
        EXPECT_EQ(JsonParser::findImportSchema(spi.constData(), spi.size()), c.ok ? 3 : 0);
        // The I3C importer reads the same bound before its keys: at the bound
        // the unknown key is what it refuses.
        const QByteArray i3c = nested("MIPI I3C", c.levels);
        Built b;
        error.clear();
        EXPECT_FALSE(importDoc(i3c, b, &error));
        EXPECT_EQ(error.startsWith(QStringLiteral("values nested deeper")), !c.ok) << error.toStdString();
        JsonI3CTrigger importer;
        EXPECT_FALSE(importer.parse(i3c.constData(), 200000000, b.p, nullptr));
        EXPECT_EQ(importer.errorText().startsWith(QStringLiteral("values nested deeper")), !c.ok);
        if (!c.ok)
            EXPECT_EQ(importer.status(), JsonParser::StatusDocument);
    }
}

} // namespace

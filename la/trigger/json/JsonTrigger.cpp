#include "la/trigger/json/JsonTrigger.h"

#include "core/base/JsonNesting.h"
#include "la/trigger/protocols/i3c/I3CClause.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using rapidjson::Value;

namespace {

struct ConfigurationType {
    qint32 code;
    const char* name;
};
const ConfigurationType kConfigurationTypes[] = {
    {1, "Electrical Validation"},
    {2, "Power Sequence"},
    {3, "Trigger"},
    {3, "JX Trigger"},
    {4, "Analog Measurement"},
};

const char* const kI3CProtocol = "MIPI I3C";

// Iterative parsing keeps deep nesting off the stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// The text to read: up to the first 0 byte when length is 0, a UTF-8 byte-order
// mark skipped, trailing blanks and line ends cut when asked.
QByteArray prepareText(const char* text, int length, bool trimTrailing)
{
    if (length <= 0)
        length = int(qstrlen(text));
    const char* p = text;
    if (length > 2 && quint8(p[0]) == 0xEF && quint8(p[1]) == 0xBB && quint8(p[2]) == 0xBF) {
        p += 3;
        length -= 3;
    }
    if (trimTrailing) {
        while (length > 0) {
            const char c = p[length - 1];
            if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ')
                --length;
            else
                break;
        }
    }
    return QByteArray(p, length);
}

// Empty when the text is one JSON document within the nesting bound (read
// into doc), else why not.
QString readDocument(rapidjson::Document& doc, const QByteArray& text)
{
    const QString deep = jsonNestingProblem(text, kTriggerJsonMaxDepth);
    if (!deep.isEmpty())
        return deep;
    doc.Parse<kParseFlags>(text.constData(), size_t(text.size()));
    return doc.HasParseError() ? QStringLiteral("invalid JSON") : QString();
}

QString nameOf(const Value& key)
{
    return QString::fromUtf8(key.GetString(), int(key.GetStringLength()));
}

bool isKey(const Value& key, const char* name)
{
    const size_t n = std::strlen(name);
    return key.GetStringLength() == n && std::memcmp(key.GetString(), name, n) == 0;
}

const Value* member(const Value& obj, const char* key)
{
    for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
        if (isKey(it->name, key))
            return &it->value;
    }
    return nullptr;
}

// Every key of obj must be one of `allowed`, and none may repeat.
bool checkKeys(const Value& obj, std::initializer_list<const char*> allowed, const QString& where, QString* error)
{
    for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
        bool known = false;
        for (const char* a : allowed)
            known = known || isKey(it->name, a);
        if (!known) {
            *error = QStringLiteral("unknown key \"%1\" in %2").arg(nameOf(it->name), where);
            return false;
        }
        for (auto jt = obj.MemberBegin(); jt != it; ++jt) {
            if (jt->name == it->name) {
                *error = QStringLiteral("duplicate key \"%1\" in %2").arg(nameOf(it->name), where);
                return false;
            }
        }
    }
    return true;
}

bool readBool(const Value& obj, const char* key, bool fallback, bool* out, const QString& where, QString* error)
{
    const Value* v = member(obj, key);
    if (!v) {
        *out = fallback;
        return true;
    }
    if (!v->IsBool()) {
        *error = QStringLiteral("\"%1\" in %2 must be true or false").arg(QLatin1String(key), where);
        return false;
    }
    *out = v->GetBool();
    return true;
}

bool readString(const Value& obj, const char* key, QString* out, const QString& where, QString* error)
{
    const Value* v = member(obj, key);
    if (!v) {
        out->clear();
        return true;
    }
    if (!v->IsString()) {
        *error = QStringLiteral("\"%1\" in %2 must be a text").arg(QLatin1String(key), where);
        return false;
    }
    *out = QString::fromUtf8(v->GetString(), int(v->GetStringLength()));
    return true;
}

// An object member that must be an object when present.
bool readObject(const Value& obj, const char* key, const Value** out, const QString& where, QString* error)
{
    const Value* v = member(obj, key);
    if (v && !v->IsObject()) {
        *error = QStringLiteral("\"%1\" in %2 must be an object").arg(QLatin1String(key), where);
        return false;
    }
    *out = v;
    return true;
}

// Two hexadecimal digits or X (don't care), an optional trailing h.
bool parseMaskedByte(QString text, quint8* value, quint8* mask)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
        text.chop(1);
    if (text.size() != 2)
        return false;
    quint8 v = 0, m = 0;
    for (int i = 0; i < 2; ++i) {
        const QChar c = text[i];
        const int shift = 4 * (1 - i);
        if (c == QLatin1Char('x') || c == QLatin1Char('X'))
            continue;
        bool ok = false;
        const int d = QString(c).toInt(&ok, 16);
        if (!ok)
            return false;
        v |= quint8(d << shift);
        m |= quint8(0xF << shift);
    }
    *value = v;
    *mask = m;
    return true;
}

// Acknowledge texts: ack/a/0 acknowledged (bit 0), nack/n/1 not (bit 1), ""/x/xx don't care.
bool parseAck(const QString& text, bool* care, bool* bit)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("ack") || t == QLatin1String("a") || t == QLatin1String("0")) {
        *care = true;
        *bit = false;
    } else if (t == QLatin1String("nack") || t == QLatin1String("n") || t == QLatin1String("1")) {
        *care = true;
        *bit = true;
    } else if (t.isEmpty() || t == QLatin1String("x") || t == QLatin1String("xx")) {
        *care = false;
        *bit = false;
    } else {
        return false;
    }
    return true;
}

bool parseReadWrite(const QString& text, bool* care, bool* read)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("r") || t == QLatin1String("read") || t == QLatin1String("1")) {
        *care = true;
        *read = true;
    } else if (t == QLatin1String("w") || t == QLatin1String("write") || t == QLatin1String("0")) {
        *care = true;
        *read = false;
    } else if (t.isEmpty() || t == QLatin1String("x") || t == QLatin1String("xx")) {
        *care = false;
        *read = false;
    } else {
        return false;
    }
    return true;
}

struct TimingLimit {
    const char* key;
    quint16 fallback;
};
const TimingLimit i3cTimingLimitTable[kI3CTimingLimits] = {
    {"t_SUSTA/tCBSr", 800}, {"tHDSTA/tCAS/tCASr", 800}, {"tSUDAT/tSU_OD/tSU_PP", 50}, {"tHDDAT/tHD_PP", 50},
    {"tSUSTO/tCBP", 800},   {"tBUF/tIDLE", 2500},       {"tLOW/tLOW_OD", 800},        {"tHIGH", 300},
};

} // namespace

// ---------------------------------------------------------------------------
qint32 jsonConfigurationTypeCode(const QString& name)
{
    for (const ConfigurationType& t : kConfigurationTypes) {
        if (name == QLatin1String(t.name))
            return t.code;
    }
    return 0;
}

// ---------------------------------------------------------------------------
bool JsonParser::parseProtocol(const char* text, quint64 sampleRate, const QString& expectedProtocol,
                               quint8* programOut, QString* error, int length, TRIG_RECORD* layoutOut)
{
    auto report = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!text || !programOut || expectedProtocol.isEmpty())
        return report(QStringLiteral("invalid arguments"));
    const QByteArray prepared = prepareText(text, length, true);
    QString protocol;
    {
        rapidjson::Document doc;
        const QString unread = readDocument(doc, prepared);
        if (!unread.isEmpty())
            return report(unread);
        if (doc.IsObject()) {
            const Value* p = member(doc, "protocol");
            if (p && p->IsString())
                protocol = QString::fromUtf8(p->GetString(), int(p->GetStringLength()));
        }
    }
    if (protocol != expectedProtocol)
        return report(QStringLiteral("protocol mismatch (expected %1, got %2)").arg(expectedProtocol, protocol));
    if (expectedProtocol != QLatin1String(kI3CProtocol))
        return report(QStringLiteral("protocol parser not implemented: %1").arg(expectedProtocol));
    JsonI3CTrigger importer;
    // The importer reads up to the first 0 byte: hand it the prepared text.
    if (!importer.parse(prepared.constData(), sampleRate, programOut, layoutOut))
        return report(importer.errorText());
    return true;
}

bool JsonParser::checkTriggerJson(const char* text, QString* error, int length)
{
    auto report = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!text)
        return report(QStringLiteral("null payload"));
    const QByteArray prepared = prepareText(text, length, true);
    rapidjson::Document doc;
    const QString unread = readDocument(doc, prepared);
    if (!unread.isEmpty())
        return report(unread);
    const Value* schema = doc.IsObject() ? member(doc, "importSchema") : nullptr;
    if (!schema || !schema->IsString() || !(isKey(*schema, "Trigger") || isKey(*schema, "JX Trigger")))
        return report(QStringLiteral("importSchema must be Trigger"));
    const Value* protocol = member(doc, "protocol");
    if (!protocol || !protocol->IsString())
        return report(QStringLiteral("missing protocol"));
    // A document for a protocol with an importer is checked whole now, so a
    // document that could never be applied is refused before it is stored.
    if (isKey(*protocol, kI3CProtocol)) {
        JsonI3CTrigger importer;
        quint8 scratch[kJsonProgramSize];
        if (!importer.parse(prepared.constData(), kTrigDefaultSampleRate, scratch, nullptr))
            return report(importer.errorText());
    }
    return true;
}

qint32 JsonParser::findImportSchema(const char* text, int length, char* nameOut, int nameSize)
{
    if (!text || length <= 0)
        return 0;
    const QByteArray prepared = prepareText(text, length, true);
    rapidjson::Document doc;
    if (!readDocument(doc, prepared).isEmpty() || !doc.IsObject())
        return 0;
    const Value* schema = member(doc, "importSchema");
    if (!schema || !schema->IsString())
        return 0;
    if (nameOut && nameSize > 0) {
        int n = qMin(int(schema->GetStringLength()), nameSize - 1);
        // Never cut inside a UTF-8 character.
        while (n > 0 && n < int(schema->GetStringLength()) && (quint8(schema->GetString()[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(nameOut, schema->GetString(), size_t(n));
        nameOut[n] = 0;
    }
    return jsonConfigurationTypeCode(nameOf(*schema));
}

// ---------------------------------------------------------------------------
bool JsonI3CTrigger::parse(const char* text, quint64 sampleRate, quint8* programOut, TRIG_RECORD* layoutOut)
{
    m_status = StatusOk;
    m_error.clear();
    if (!text || !programOut)
        return fail(StatusDocument, QStringLiteral("null payload or output"));
    const QByteArray prepared = prepareText(text, 0, false);
    rapidjson::Document doc;
    const QString unread = readDocument(doc, prepared);
    if (!unread.isEmpty())
        return fail(StatusDocument, unread);
    return parseDocument(doc, sampleRate, programOut, layoutOut);
}

bool JsonI3CTrigger::parseDocument(const Value& root, quint64 sampleRate, quint8* programOut,
                                   TRIG_RECORD* layoutOut)
{
    if (!root.IsObject())
        return fail(StatusDocument, QStringLiteral("root must be object"));
    const Value* schema = member(root, "importSchema");
    if (!schema || !schema->IsString() || !(isKey(*schema, "Trigger") || isKey(*schema, "JX Trigger")))
        return fail(StatusDocument, QStringLiteral("missing or invalid importSchema"));
    const Value* protocol = member(root, "protocol");
    if (!protocol || !protocol->IsString() || !isKey(*protocol, kI3CProtocol))
        return fail(StatusProtocol, QStringLiteral("protocol must be MIPI I3C"));
    const Value* version = member(root, "Version");
    if (version && !(version->IsInt64() && version->GetInt64() >= 1))
        return fail(StatusVersion, QStringLiteral("Version must be >= 1"));
    QString error;
    if (!checkKeys(root, {"importSchema", "protocol", "Version", "protocol config", "clause trigger"},
                   QStringLiteral("the document"), &error))
        return fail(StatusDocument, error);

    auto record = std::make_unique<TRIG_RECORD>();
    std::memset(record.get(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(*record, 0, 0x006404F0u);
    record->u64SampleRate = sampleRate < 1 ? kTrigDefaultSampleRate : sampleRate;
    I3C_ClauseStruct clause(record.get());
    clause.setFormatWord(kTrigFormatClause);
    clause.clearLayout();
    clause.clearAssignments();
    clause.setSignalChannel(0, 0);
    clause.setSignalChannel(1, 1);

    const Value* config = nullptr;
    if (!readObject(root, "protocol config", &config, QStringLiteral("the document"), &error))
        return fail(StatusDocument, error);
    if (config && !parseProtocolConfig(*config, clause))
        return false;

    const Value* states = member(root, "clause trigger");
    if (states && !states->IsArray())
        return fail(StatusProgram, QStringLiteral("\"clause trigger\" must be an array"));
    if (states && !states->Empty()) {
        if (!parseClauseTrigger(*states, clause))
            return false;
    } else {
        // One state that fires on event 0 and otherwise waits in itself.
        quint8* p = clause.program();
        std::memset(p, 0, kTrigProgramSize);
        p[TrigProg::StartByte] = 1;
        p[TrigProg::maskA(0)] = 1;
        qToLittleEndian<quint16>(TrigCtl::FireTrigger, p + TrigProg::wordA(0));
        p[TrigProg::elseByte(0)] = 1;
        clause.setStartAndTriggerState(0, 0);
        clause.markTriggerState(0);
    }

    for (int i = 0; i < 8; ++i) {
        if (clause.object(i)->isConfigured())
            clause.object(i)->refreshEditor();
    }
    clause.transferProtocol(true);
    std::memcpy(programOut, clause.record().bytes() + kJsonProgramOffset, kJsonProgramSize);
    if (layoutOut)
        std::memcpy(layoutOut->bytes() + 48, clause.record().bytes() + 48, 64);
    return true;
}

bool JsonI3CTrigger::parseProtocolConfig(const Value& config, I3C_ClauseStruct& clause)
{
    QString error;
    const QString where = QStringLiteral("\"protocol config\"");
    if (!checkKeys(config, {"Channel", "Simple Trigger", "Error Trigger", "Timing Violation"}, where, &error))
        return fail(StatusDocument, error);

    const Value* channel = nullptr;
    if (!readObject(config, "Channel", &channel, where, &error))
        return fail(StatusDocument, error);
    if (channel) {
        if (!checkKeys(*channel, {"SCK", "SDA"}, QStringLiteral("\"Channel\""), &error))
            return fail(StatusDocument, error);
        const char* keys[2] = {"SCK", "SDA"};
        for (int k = 0; k < 2; ++k) {
            const Value* v = member(*channel, keys[k]);
            if (!v)
                continue;
            if (!v->IsInt64() || v->GetInt64() < 0 || v->GetInt64() > 15)
                return fail(StatusDocument,
                            QStringLiteral("\"%1\" must be an LA channel 0..15").arg(QLatin1String(keys[k])));
            clause.setSignalChannel(k, int(v->GetInt64()));
        }
    }

    const Value* simple = nullptr;
    if (!readObject(config, "Simple Trigger", &simple, where, &error))
        return fail(StatusDocument, error);
    if (simple) {
        const QString w = QStringLiteral("\"Simple Trigger\"");
        bool start = false, repeat = false, stop = false;
        if (!checkKeys(*simple, {"Start of frame", "Repeat start", "Stop of frame"}, w, &error)
            || !readBool(*simple, "Start of frame", false, &start, w, &error)
            || !readBool(*simple, "Repeat start", false, &repeat, w, &error)
            || !readBool(*simple, "Stop of frame", false, &stop, w, &error))
            return fail(StatusDocument, error);
        clause.fStartOfFrame = start;
        clause.fRepeatStart = repeat;
        clause.fStopOfFrame = stop;
    }

    const Value* errors = nullptr;
    if (!readObject(config, "Error Trigger", &errors, where, &error))
        return fail(StatusDocument, error);
    if (errors) {
        const QString w = QStringLiteral("\"Error Trigger\"");
        const Value* sdr = nullptr;
        const Value* ddr = nullptr;
        if (!checkKeys(*errors, {"SDR", "DDR"}, w, &error) || !readObject(*errors, "SDR", &sdr, w, &error)
            || !readObject(*errors, "DDR", &ddr, w, &error))
            return fail(StatusDocument, error);
        if (sdr) {
            const QString ws = QStringLiteral("\"SDR\"");
            if (!checkKeys(*sdr, {"TE0", "TE1", "TE2", "TE3", "TE4", "TE5"}, ws, &error))
                return fail(StatusDocument, error);
            const char* te[6] = {"TE0", "TE1", "TE2", "TE3", "TE4", "TE5"};
            for (int k = 0; k < 6; ++k) {
                bool on = false;
                if (!readBool(*sdr, te[k], false, &on, ws, &error))
                    return fail(StatusDocument, error);
                clause.afTeError[k] = on;
            }
        }
        if (ddr) {
            const QString wd = QStringLiteral("\"DDR\"");
            bool crc = false, parity = false, preamble = false, nack = false;
            if (!checkKeys(*ddr, {"CRC", "Parity", "Preamble", "Read DDR NACK"}, wd, &error)
                || !readBool(*ddr, "CRC", false, &crc, wd, &error)
                || !readBool(*ddr, "Parity", false, &parity, wd, &error)
                || !readBool(*ddr, "Preamble", false, &preamble, wd, &error)
                || !readBool(*ddr, "Read DDR NACK", false, &nack, wd, &error))
                return fail(StatusDocument, error);
            clause.fCrcError = crc;
            clause.fParityError = parity;
            clause.fPreambleError = preamble;
            clause.fReadDdrNackError = nack;
        }
    }

    const Value* timing = nullptr;
    if (!readObject(config, "Timing Violation", &timing, where, &error))
        return fail(StatusDocument, error);
    if (timing) {
        std::initializer_list<const char*> keys = {
            i3cTimingLimitTable[0].key, i3cTimingLimitTable[1].key, i3cTimingLimitTable[2].key,
            i3cTimingLimitTable[3].key, i3cTimingLimitTable[4].key, i3cTimingLimitTable[5].key,
            i3cTimingLimitTable[6].key, i3cTimingLimitTable[7].key};
        if (!checkKeys(*timing, keys, QStringLiteral("\"Timing Violation\""), &error))
            return fail(StatusDocument, error);
        bool any = false;
        quint16 limits[kI3CTimingLimits] = {};
        bool given[kI3CTimingLimits] = {};
        for (int k = 0; k < kI3CTimingLimits; ++k) {
            const Value* v = member(*timing, i3cTimingLimitTable[k].key);
            if (!v)
                continue;
            if (!v->IsInt64() || v->GetInt64() < 0 || v->GetInt64() > 65535)
                return fail(StatusDocument, QStringLiteral("\"%1\" must be a whole number 0..65535")
                                                .arg(QLatin1String(i3cTimingLimitTable[k].key)));
            limits[k] = quint16(v->GetInt64());
            given[k] = true;
            any = true;
        }
        if (any) {
            for (int k = 0; k < kI3CTimingLimits; ++k)
                clause.usTimingLimit[k] = given[k] ? limits[k] : i3cTimingLimitTable[k].fallback;
            clause.fTimingViolation = 1;
        }
    }
    return true;
}

bool JsonI3CTrigger::parseClauseTrigger(const Value& states, I3C_ClauseStruct& clause)
{
    const int n = int(states.Size());
    if (n < 1 || n > 8)
        return fail(StatusProgram, QStringLiteral("clause trigger array size invalid"));
    clause.clearTriggerFlags();
    int e = 0;
    for (int i = 0; i < n; ++i) {
        const Value& node = states[rapidjson::SizeType(i)];
        if (!node.IsObject())
            return fail(StatusProgram, QStringLiteral("invalid clause trigger node"));
        QString error;
        const QString where = QStringLiteral("clause trigger state %1").arg(i);
        if (!checkKeys(node, {"Event", "false branch to"}, where, &error))
            return fail(StatusProgram, error);
        int f = 0;
        if (const Value* fb = member(node, "false branch to")) {
            if (!fb->IsInt64() || fb->GetInt64() < 0 || fb->GetInt64() >= n)
                return fail(StatusProgram,
                            QStringLiteral("\"false branch to\" of state %1 must name a state 0..%2").arg(i).arg(n - 1));
            f = int(fb->GetInt64());
        }
        const Value* event = member(node, "Event");
        if (!event || !event->IsObject())
            return fail(StatusProgram, QStringLiteral("clause trigger node missing Event"));
        bool andLogic = true;
        if (const Value* logic = member(*event, "logic condition")) {
            const QString t = logic->IsString() ? QString::fromUtf8(logic->GetString()).toLower() : QString();
            if (t == QLatin1String("or"))
                andLogic = false;
            else if (t != QLatin1String("and"))
                return fail(StatusProgram,
                            QStringLiteral("\"logic condition\" of state %1 must be \"and\" or \"or\"").arg(i));
        }
        if (e > 7)
            return fail(StatusProgram, QStringLiteral("too many clause events"));
        if (!parseEvent(*event, clause, i, e, false))
            return false;
        quint32 mask = 1u << e;
        ++e;
        if (const Value* more = member(*event, "clause trigger")) {
            if (!more->IsArray())
                return fail(StatusProgram, QStringLiteral("\"clause trigger\" of the Event of state %1 must be an array").arg(i));
            for (const Value& element : more->GetArray()) {
                const Value* nested = element.IsObject() ? member(element, "Event") : nullptr;
                if (!nested || !nested->IsObject())
                    return fail(StatusProgram, QStringLiteral("further event of state %1 missing Event").arg(i));
                if (!checkKeys(element, {"Event"}, QStringLiteral("a further event of state %1").arg(i), &error))
                    return fail(StatusProgram, error);
                if (e > 7)
                    return fail(StatusProgram, QStringLiteral("too many clause events"));
                if (!parseEvent(*nested, clause, i, e, true))
                    return false;
                mask |= 1u << e;
                ++e;
            }
        }
        cTrigState* st = clause.state(i);
        st->iAnd = andLogic ? 1 : 0;
        st->iElse = f;
        st->iNext = i + 1 < n ? i + 1 : -1;
        if (i == n - 1)
            clause.markTriggerState(i);
        clause.writeLayoutWord(i, mask != 0, i, mask);
    }
    clause.setStartAndTriggerState(0, n - 1);
    return true;
}

bool JsonI3CTrigger::parseEvent(const Value& event, I3C_ClauseStruct& clause, int state, int eventIndex, bool nested)
{
    if (!event.IsObject())
        return fail(StatusProgram, QStringLiteral("invalid Event object"));
    if (eventIndex < 0 || eventIndex > 7)
        return fail(StatusProgram, QStringLiteral("event index out of range"));
    I3C_TrigObj* obj = clause.event(eventIndex);
    if (!obj)
        return false;
    QString error;
    const QString where = QStringLiteral("event %1").arg(eventIndex + 1);
    const bool keysOk = nested ? checkKeys(event, {"Any offset", "Fixed offset", "Address", "CCC", "Data"}, where, &error)
                               : checkKeys(event, {"logic condition", "Any offset", "Fixed offset", "Address", "CCC",
                                                   "Data", "clause trigger"}, where, &error);
    if (!keysOk)
        return fail(StatusProgram, error);
    bool anyOffset = true, fixedOffset = false;
    if (!readBool(event, "Any offset", true, &anyOffset, where, &error)
        || !readBool(event, "Fixed offset", false, &fixedOffset, where, &error))
        return fail(StatusProgram, error);

    obj->setConfigured(true);
    obj->setState(state);
    obj->clearCompare();
    obj->fFixedOffset = fixedOffset;
    if (anyOffset) {
        obj->fFixedOffset = 0;
        obj->ucOffset = 0;
    } else if (fixedOffset) {
        obj->ucOffset = 0;
    }

    auto badText = [&](const char* part, const char* key, const QString& text) {
        return fail(StatusProgram, QStringLiteral("%1 of %2: \"%3\" is not a valid %4 text")
                                       .arg(QLatin1String(part), where, text, QLatin1String(key)));
    };

    const Value* address = nullptr;
    if (!readObject(event, "Address", &address, where, &error))
        return fail(StatusProgram, error);
    if (address) {
        const QString wa = QStringLiteral("\"Address\" of %1").arg(where);
        QString valueText, rwText, ackText;
        if (!checkKeys(*address, {"value", "R/W", "ACK"}, wa, &error) || !readString(*address, "value", &valueText, wa, &error)
            || !readString(*address, "R/W", &rwText, wa, &error) || !readString(*address, "ACK", &ackText, wa, &error))
            return fail(StatusProgram, error);
        quint8 v = 0, m = 0;
        if (member(*address, "value")) {
            if (!parseMaskedByte(valueText, &v, &m))
                return badText("Address", "masked hexadecimal byte", valueText);
            if (v & 0x80)
                return fail(StatusProgram, QStringLiteral("Address of %1: \"%2\" is not a 7-bit address (00h..7Fh)")
                                               .arg(where, valueText));
            v &= 0x7F;
            m &= 0x7F;
        }
        bool rwCare = false, read = false;
        if (!parseReadWrite(rwText, &rwCare, &read))
            return badText("Address", "read/write", rwText);
        if (m || rwCare) {
            obj->ucFrameKind = 1;
            obj->ucAddrValue = quint8(v * 2 + (rwCare && read ? 1 : 0));
            obj->ucAddrMask = quint8(m * 2 + (rwCare ? 1 : 0));
        }
        bool ackCare = false, nack = false;
        if (!parseAck(ackText, &ackCare, &nack))
            return badText("Address", "acknowledge", ackText);
        if (ackCare) {
            obj->ucAckCareBits |= 1;
            if (nack)
                obj->ucAckBits |= 1;
        }
    }

    const Value* ccc = nullptr;
    if (!readObject(event, "CCC", &ccc, where, &error))
        return fail(StatusProgram, error);
    if (ccc) {
        const QString wc = QStringLiteral("\"CCC\" of %1").arg(where);
        QString valueText, tText;
        if (!checkKeys(*ccc, {"value", "T-bit"}, wc, &error) || !readString(*ccc, "value", &valueText, wc, &error)
            || !readString(*ccc, "T-bit", &tText, wc, &error))
            return fail(StatusProgram, error);
        quint8 v = 0, m = 0;
        if (member(*ccc, "value") && !parseMaskedByte(valueText, &v, &m))
            return badText("CCC", "masked hexadecimal byte", valueText);
        if (m) {
            obj->ucFrameKind = 2;
            obj->ucCccValue = v;
            obj->ucCccMask = m;
            obj->usCccIndex = v;
        }
        bool care = false, bit = false;
        if (!parseAck(tText, &care, &bit))
            return badText("CCC", "T-bit", tText);
        if (care) {
            obj->ucAckCareBits |= 2;
            if (bit)
                obj->ucAckBits |= 2;
        }
    }

    if (const Value* data = member(event, "Data")) {
        if (!data->IsArray())
            return fail(StatusProgram, QStringLiteral("\"Data\" of %1 must be an array").arg(where));
        if (data->Size() > 4)
            return fail(StatusProgram, QStringLiteral("\"Data\" of %1 holds more than four bytes").arg(where));
        for (rapidjson::SizeType k = 0; k < data->Size(); ++k) {
            const Value& d = (*data)[k];
            const QString wd = QStringLiteral("data byte %1 of %2").arg(k + 1).arg(where);
            if (!d.IsObject())
                return fail(StatusProgram, QStringLiteral("%1 must be an object").arg(wd));
            QString valueText, tText;
            if (!checkKeys(d, {"value", "T-bit"}, wd, &error) || !readString(d, "value", &valueText, wd, &error)
                || !readString(d, "T-bit", &tText, wd, &error))
                return fail(StatusProgram, error);
            quint8 v = 0, m = 0;
            if (member(d, "value") && !parseMaskedByte(valueText, &v, &m))
                return badText("Data", "masked hexadecimal byte", valueText);
            obj->aucDataValue[k] = v;
            obj->aucDataMask[k] = m;
            bool care = false, bit = false;
            if (!parseAck(tText, &care, &bit))
                return badText("Data", "T-bit", tText);
            if (care) {
                obj->ucDataTCareBits |= quint8(1u << (3 - k));
                if (bit)
                    obj->ucDataTBits |= quint8(1u << (3 - k));
            }
        }
    }
    // SDR data: the slot's T nibbles are those of the data bytes.
    obj->ucTBits = obj->ucDataTBits;
    obj->ucTCareBits = obj->ucDataTCareBits;
    obj->clearUnusedCompare();
    return true;
}

#include "dso/DsoFlow.h"

#include "dso/DsoCommandLog.h"
#include "dso/DsoNumbers.h"
#include "dso/DsoRecords.h"
#include "core/settings/EnvSetting.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QSettings>

#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace DsoStackV2 {

namespace {

QString cleanBrandName(int brandId, const QString &unknown)
{
    const QString name = dsoBrandName(brandId);
    if (name.isEmpty())
        return unknown;
    QString s = name;
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    s.remove(QLatin1Char('&'));
    return s;
}

QString hashKey(int brandId)
{
    return QStringLiteral("DsoStack/FlowHash/%1").arg(brandId);
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return QByteArray();
    return h.result().toHex();
}

QString jsonString(const rapidjson::Value &o, const char *key, const QString &def)
{
    auto it = o.FindMember(key);
    if (it == o.MemberEnd() || !it->value.IsString())
        return def;
    return QString::fromUtf8(it->value.GetString(), int(it->value.GetStringLength()));
}

bool jsonBool(const rapidjson::Value &o, const char *key, bool def)
{
    auto it = o.FindMember(key);
    return (it != o.MemberEnd() && it->value.IsBool()) ? it->value.GetBool() : def;
}

// A JSON number as an int: a fraction is cut, a value beyond the int range
// clamped (so a huge "version" never passes as 1).
bool jsonInt(const rapidjson::Value &o, const char *key, qint64 *out)
{
    auto it = o.FindMember(key);
    if (it == o.MemberEnd() || !it->value.IsNumber())
        return false;
    const rapidjson::Value &v = it->value;
    if (v.IsInt64())
        *out = v.GetInt64();
    else if (v.IsUint64())
        *out = std::numeric_limits<qint64>::max();
    else
        *out = dsoSaturated<qint64>(v.GetDouble());
    return true;
}

// How deep arrays and objects nest in a JSON text (brackets inside strings
// do not count); stops counting once past `limit`.
int jsonNesting(const QByteArray &text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = qMax(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

QStringList DsoFlowStep::expectAlternatives() const
{
    QStringList out;
    for (const QString &p : expect.split(QLatin1Char('|'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool DsoFlowStep::replyMatches(const QString &reply) const
{
    const QStringList alts = expectAlternatives();
    if (alts.isEmpty())
        return true;
    for (const QString &a : alts) {
        if (reply.contains(a, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool DsoFlowStep::operator==(const DsoFlowStep &o) const
{
    return enabled == o.enabled && label == o.label && command == o.command && query == o.query && delayMs == o.delayMs
           && expect == o.expect && allowSkip == o.allowSkip;
}

QList<DsoFlowStep> &DsoFlow::phase(int index)
{
    return phases[(index >= 0 && index <= 2) ? index : 0];
}

const QList<DsoFlowStep> &DsoFlow::phase(int index) const
{
    return phases[(index >= 0 && index <= 2) ? index : 0];
}

bool DsoFlow::isEmpty() const
{
    return phases[0].isEmpty() && phases[1].isEmpty() && phases[2].isEmpty();
}

void DsoFlow::clearPhases()
{
    for (auto &p : phases)
        p.clear();
}

bool DsoFlow::operator==(const DsoFlow &o) const
{
    return brandId == o.brandId && channels == o.channels && sampleFormat == o.sampleFormat && phases[0] == o.phases[0]
           && phases[1] == o.phases[1] && phases[2] == o.phases[2];
}

QString phaseName(int phase)
{
    switch (phase) {
    case PhaseInit: return QStringLiteral("init");
    case PhaseWaitCapture: return QStringLiteral("waitCapture");
    case PhaseReadData: return QStringLiteral("readData");
    default: return QStringLiteral("unknown");
    }
}

DsoSampleFormat parseSampleFormat(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("unsigned"), Qt::CaseInsensitive) == 0)
        return FormatUnsigned;
    if (t.compare(QLatin1String("signed"), Qt::CaseInsensitive) == 0)
        return FormatSigned;
    return FormatAuto;
}

QString sampleFormatName(DsoSampleFormat format)
{
    switch (format) {
    case FormatUnsigned: return QStringLiteral("unsigned");
    case FormatSigned: return QStringLiteral("signed");
    default: return QStringLiteral("auto");
    }
}

bool parseFlowBytes(DsoFlow &flow, const QByteArray &bytes, QString *error)
{
    // A flow nests four deep (the file, its phases, a phase's steps, a step).
    if (jsonNesting(bytes, kFlowFileMaxDepth) > kFlowFileMaxDepth) {
        if (error)
            *error = QStringLiteral("Not a valid flow file: arrays and objects nest deeper than %1 levels").arg(kFlowFileMaxDepth);
        return false;
    }
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(bytes.constData(), size_t(bytes.size()));
    if (doc.HasParseError() || !doc.IsObject()) {
        const QString why = doc.HasParseError() ? QString::fromLatin1(rapidjson::GetParseError_En(doc.GetParseError()))
                                                : QStringLiteral("the top level is not an object");
        if (error)
            *error = QStringLiteral("Not a valid flow file: %1").arg(why);
        return false;
    }
    qint64 version = 0;
    jsonInt(doc, "version", &version);
    if (version != 1) {
        if (error)
            *error = QStringLiteral("Unsupported flow file version: %1").arg(version);
        return false;
    }
    qint64 channels = 0;
    flow.channels = (jsonInt(doc, "channels", &channels) && channels >= 1 && channels <= 8) ? int(channels) : 0;
    flow.sampleFormat = parseSampleFormat(jsonString(doc, "sampleFormat", QString()));
    qint64 brand = -1;
    if (jsonInt(doc, "brandId", &brand) && brand >= 0 && brand <= std::numeric_limits<int>::max())
        flow.brandId = int(brand);
    flow.clearPhases();
    auto phasesIt = doc.FindMember("phases");
    if (phasesIt != doc.MemberEnd() && phasesIt->value.IsObject()) {
        for (int p = 0; p < 3; ++p) {
            const QByteArray name = phaseName(p).toLatin1();
            auto arr = phasesIt->value.FindMember(name.constData());
            if (arr == phasesIt->value.MemberEnd() || !arr->value.IsArray())
                continue;
            for (const rapidjson::Value &el : arr->value.GetArray()) {
                if (!el.IsObject())
                    continue;
                DsoFlowStep s;
                s.enabled = jsonBool(el, "enabled", true);
                s.label = jsonString(el, "label", QString());
                s.command = jsonString(el, "command", QString());
                s.query = jsonBool(el, "query", false);
                qint64 delay = 100;
                if (jsonInt(el, "delayMs", &delay))
                    s.delayMs = int(qBound<qint64>(std::numeric_limits<int>::min(), delay, std::numeric_limits<int>::max()));
                s.expect = jsonString(el, "expect", QString());
                s.allowSkip = jsonBool(el, "allowSkip", false);
                if (!s.command.isEmpty())
                    flow.phases[p].append(s);
            }
        }
    }
    if (error)
        error->clear();
    return true;
}

bool readFlowFile(DsoFlow &flow, const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file: %1").arg(path);
        return false;
    }
    DsoFlow parsed = flow;
    if (!parseFlowBytes(parsed, f.readAll(), error))
        return false;
    flow = parsed;
    return true;
}

bool writeFlowFile(const DsoFlow &flow, const QString &path, QString *error)
{
    using namespace rapidjson;
    StringBuffer buf;
    PrettyWriter<StringBuffer> w(buf);
    auto str = [&](const QString &s) {
        const QByteArray u = s.toUtf8();
        w.String(u.constData(), SizeType(u.size()));
    };
    w.StartObject();
    w.Key("version");
    w.Int(1);
    w.Key("brandId");
    w.Int(flow.brandId);
    w.Key("brand");
    str(dsoBrandName(flow.brandId));
    w.Key("channels");
    w.Int(flow.channels);
    w.Key("sampleFormat");
    str(sampleFormatName(flow.sampleFormat));
    w.Key("saved");
    str(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    w.Key("phases");
    w.StartObject();
    for (int p = 0; p < 3; ++p) {
        str(phaseName(p));
        w.StartArray();
        for (const DsoFlowStep &s : flow.phases[p]) {
            w.StartObject();
            w.Key("enabled");
            w.Bool(s.enabled);
            w.Key("label");
            str(s.label);
            w.Key("command");
            str(s.command);
            w.Key("query");
            w.Bool(s.query);
            w.Key("delayMs");
            w.Int(s.delayMs);
            w.Key("expect");
            str(s.expect);
            w.Key("allowSkip");
            w.Bool(s.allowSkip);
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
    w.EndObject();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write to file: %1").arg(path);
        return false;
    }
    f.write(buf.GetString(), qint64(buf.GetSize()));
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("Error while writing file: %1").arg(path);
        return false;
    }
    if (error)
        error->clear();
    return true;
}

bool DsoFlow::saveStored(QString *error) const
{
    const QString folder = flowFolder();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create folder: %1").arg(folder);
        return false;
    }
    if (!writeFlowFile(*this, flowFilePath(brandId), error))
        return false;
    acceptStoredFlow(brandId);
    return true;
}

bool acceptStoredFlow(int brandId)
{
    const QByteArray h = fileHash(flowFilePath(brandId));
    if (h.isEmpty())
        return false;
    QSettings s;
    s.setValue(hashKey(brandId), QString::fromLatin1(h));
    return true;
}

bool loadStoredFlow(int brandId, DsoFlow &flow, QString *error)
{
    const QString path = flowFilePath(brandId);
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("No stored flow for this brand.");
        return false;
    }
    DsoFlow read;
    if (!readFlowFile(read, path, error))
        return false;
    if (read.isEmpty()) {
        if (error)
            *error = QStringLiteral("Stored flow has no steps.");
        return false;
    }
    read.brandId = brandId;
    flow = read;
    return true;
}

bool loadTrustedStoredFlow(int brandId, DsoFlow &flow, QString *error, const QString &context)
{
    const QString path = flowFilePath(brandId);
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("No stored flow for this brand.");
        return false;
    }
    const QByteArray h = fileHash(path);
    QSettings s;
    const QByteArray recorded = s.value(hashKey(brandId)).toString().toLatin1();
    if (h.isEmpty() || h != recorded) {
        static QMutex mutex;
        static QSet<QByteArray> reported;
        bool first = false;
        {
            QMutexLocker lock(&mutex);
            first = !reported.contains(path.toUtf8() + '\n' + h);
            if (first)
                reported.insert(path.toUtf8() + '\n' + h);
        }
        if (first)
            DsoCommandLog::instance().logNote(context, QStringLiteral("stored flow %1 was not saved or accepted in this program - not run").arg(path));
        if (error)
            *error = QStringLiteral("Stored flow not accepted: %1").arg(path);
        return false;
    }
    return loadStoredFlow(brandId, flow, error);
}

bool hasStoredFlow(int brandId)
{
    return QFile::exists(flowFilePath(brandId));
}

QString flowFolder()
{
    return QDir(EnvSetting::workingDirectory()).filePath(QStringLiteral("DsoFlow"));
}

QString flowFilePath(int brandId)
{
    return QDir(flowFolder()).filePath(QStringLiteral("DsoFlow_%1.json").arg(cleanBrandName(brandId, QStringLiteral("Brand%1").arg(brandId))));
}

QString flowExportFileName(int brandId)
{
    return QStringLiteral("DsoFlow_%1_%2.json")
        .arg(cleanBrandName(brandId, QStringLiteral("Dso")), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

int storedChannelCount(int brandId)
{
    DsoFlow f;
    return loadStoredFlow(brandId, f, nullptr) ? f.channels : 0;
}

DsoSampleFormat storedSampleFormat(int brandId)
{
    DsoFlow f;
    return loadStoredFlow(brandId, f, nullptr) ? f.sampleFormat : FormatAuto;
}

bool setStoredChannelCount(int brandId, int count, QString *error)
{
    if (count > 8 || count < 0) {
        if (error)
            *error = QStringLiteral("Channel count %1 is out of range.").arg(count);
        return false;
    }
    DsoFlow f;
    if (!loadStoredFlow(brandId, f, nullptr))
        f = builtinFlow(brandId);
    f.brandId = brandId;
    if (f.channels == count) {
        if (error)
            error->clear();
        return true;
    }
    f.channels = count;
    return f.saveStored(error);
}

bool setStoredSampleFormat(int brandId, DsoSampleFormat format, QString *error)
{
    DsoFlow f;
    if (!loadStoredFlow(brandId, f, nullptr))
        f = builtinFlow(brandId);
    f.brandId = brandId;
    if (f.sampleFormat == format) {
        if (error)
            error->clear();
        return true;
    }
    f.sampleFormat = format;
    return f.saveStored(error);
}

bool isArmingCommand(const QString &command)
{
    const QString t = command.trimmed();
    return t.startsWith(QLatin1String("ACQUIRE:STOPAFTER"), Qt::CaseInsensitive)
           || t.compare(QLatin1String(":SINGle"), Qt::CaseInsensitive) == 0
           || t.compare(QLatin1String(":SING"), Qt::CaseInsensitive) == 0
           || t.compare(QLatin1String("TRIG_MODE SINGLE"), Qt::CaseInsensitive) == 0;
}

void disableArmingSteps(QList<DsoFlowStep> &steps)
{
    for (DsoFlowStep &s : steps) {
        if (isArmingCommand(s.command))
            s.enabled = false;
    }
}

} // namespace DsoStackV2

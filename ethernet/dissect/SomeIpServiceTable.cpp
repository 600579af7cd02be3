#include "ethernet/dissect/SomeIpServiceTable.h"

#include "core/logging/cSystemLog.h"
#include "ethernet/dissect/EthDataFiles.h"
#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/RcpEndpointTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <rapidjson/document.h>

#include <atomic>
#include <cmath>
#include <limits>

static void initSomeIpResource()
{
    Q_INIT_RESOURCE(SomeIpServices);
}

namespace {

const QString kFileName = QStringLiteral("SomeIpServices.json");
const QString kResource = QStringLiteral(":/Text/res/SomeIp/SomeIpServices.json");

struct ServiceTable {
    QMutex mutex;
    QMap<quint16, SomeIpServiceInfo> services;
    QString loadedPath;
    QDateTime loadedTime;
    qint64 lastCheckMs = 0;
    bool probed = false;
    QString dataFolder;
    std::atomic<quint64> generation{1};
    std::atomic<qint64> nextCheckMs{0};
};

ServiceTable &table()
{
    static ServiceTable t;
    return t;
}

bool idFrom(const rapidjson::Value &v, quint16 &out)
{
    if (v.IsBool() || v.IsNull())
        return false;
    if (v.IsNumber()) {
        const double d = v.GetDouble();
        if (!std::isfinite(d) || d < 0 || d >= 65536)
            return false;
        out = quint16(std::trunc(d));
        return true;
    }
    if (!v.IsString())
        return false;
    bool ok = false;
    const qulonglong n = QString::fromUtf8(v.GetString(), int(v.GetStringLength())).trimmed().toULongLong(&ok, 0);
    if (!ok || n > 65535)
        return false;
    out = quint16(n);
    return true;
}

QString textMember(const rapidjson::Value &o, const char *key)
{
    const auto it = o.FindMember(key);
    if (it == o.MemberEnd() || !it->value.IsString())
        return QString();
    return QString::fromUtf8(it->value.GetString(), int(it->value.GetStringLength()));
}

QMap<quint16, SomeIpServiceInfo> parseServices(const QByteArray &bytes, QString *problem)
{
    QMap<quint16, SomeIpServiceInfo> services;
    const QString deep = ethJsonDepthProblem(bytes);
    if (!deep.isEmpty()) {
        if (problem)
            *problem = deep;
        return services;
    }
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(bytes.constData(), size_t(bytes.size()));
    if (doc.HasParseError() || !doc.IsObject())
        return services;
    const auto list = doc.FindMember("services");
    if (list == doc.MemberEnd() || !list->value.IsArray())
        return services;
    for (const rapidjson::Value &s : list->value.GetArray()) {
        if (!s.IsObject())
            continue;
        const auto id = s.FindMember("id");
        quint16 serviceId = 0;
        if (id == s.MemberEnd() || !idFrom(id->value, serviceId))
            continue;
        SomeIpServiceInfo info;
        info.name = textMember(s, "name");
        info.category = textMember(s, "category");
        const auto methods = s.FindMember("methods");
        if (methods != s.MemberEnd() && methods->value.IsArray()) {
            for (const rapidjson::Value &m : methods->value.GetArray()) {
                if (!m.IsObject())
                    continue;
                const auto mid = m.FindMember("id");
                quint16 methodId = 0;
                if (mid == m.MemberEnd() || !idFrom(mid->value, methodId))
                    continue;
                info.methods.insert(methodId, textMember(m, "name"));
            }
        }
        services.insert(serviceId, info);
    }
    return services;
}

// Under the mutex: a probe of the file when one is due.
void checkLocked(ServiceTable &t)
{
    const qint64 now = ethernetTablesNowMs();
    if (t.probed && now - t.lastCheckMs <= 2000)
        return;
    t.probed = true;
    t.lastCheckMs = now;
    t.nextCheckMs.store(now + 2000);
    QString path;
    if (!t.dataFolder.isEmpty()) {
        const QString candidate = QDir(t.dataFolder).filePath(kFileName);
        if (QFileInfo(candidate).isFile())
            path = candidate;
    }
    if (path.isEmpty()) {
        initSomeIpResource();
        path = kResource;
    }
    const QDateTime time = QFileInfo(path).lastModified();
    if (path == t.loadedPath && time == t.loadedTime)
        return;
    t.loadedPath = path;
    t.loadedTime = time;
    t.services = SomeIpServiceTable::load(path);
    t.generation.fetch_add(1);
}

struct ThreadCopy {
    quint64 generation = 0;
    QMap<quint16, SomeIpServiceInfo> services;
};

const QMap<quint16, SomeIpServiceInfo> &currentServices()
{
    thread_local ThreadCopy copy;
    ServiceTable &t = table();
    if (copy.generation == t.generation.load(std::memory_order_acquire)
        && ethernetTablesNowMs() <= t.nextCheckMs.load())
        return copy.services;
    QMutexLocker lock(&t.mutex);
    checkLocked(t);
    copy.services = t.services;
    copy.generation = t.generation.load();
    return copy.services;
}

QString hexDigits(quint32 v, int digits)
{
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString row(const QString &field, const QString &value)
{
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(field, value);
}

} // namespace

QMap<quint16, SomeIpServiceInfo> SomeIpServiceTable::load(const QString &path)
{
    QByteArray bytes;
    QString problem;
    QMap<quint16, SomeIpServiceInfo> services;
    if (ethReadDataFile(path, bytes, problem))
        services = parseServices(bytes, &problem);
    // A file that cannot be opened is no file (the table stays empty, silently).
    if (!problem.isEmpty() && QFileInfo::exists(path))
        writeSystemLog(1, QStringLiteral("SomeIpServices.json: %1 refused: %2").arg(path, problem));
    return services;
}

QMap<quint16, SomeIpServiceInfo> SomeIpServiceTable::parse(const QByteArray &json, QString *problem)
{
    if (problem)
        problem->clear();
    return parseServices(json, problem);
}

bool SomeIpServiceTable::parseSomeIpId(const QByteArray &json, quint16 &id)
{
    rapidjson::Document doc;
    doc.Parse(json.constData(), size_t(json.size()));
    return !doc.HasParseError() && idFrom(doc, id);
}

void setEthernetDataFolder(const QString &folder)
{
    setRcpEndpointsFolder(folder);
    ServiceTable &t = table();
    QMutexLocker lock(&t.mutex);
    t.dataFolder = folder;
    t.probed = false;
    t.nextCheckMs.store(std::numeric_limits<qint64>::min());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString path = QDir(folder).filePath(kFileName);
    if (QFileInfo::exists(path))
        return;
    initSomeIpResource();
    if (QFile::copy(kResource, path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool lookupSomeIpService(quint16 serviceId, quint16 methodId, QString &name, QString &category, QString &methodName)
{
    const QMap<quint16, SomeIpServiceInfo> &services = currentServices();
    const auto it = services.constFind(serviceId);
    if (it == services.constEnd())
        return false;
    name = it->name;
    category = it->category;
    methodName = it->methods.value(methodId);
    return true;
}

bool findSomeIpService(quint16 serviceId, quint16 methodId, QString &name, QString &category, QString &methodName)
{
    return lookupSomeIpService(serviceId, methodId, name, category, methodName);
}

QString someIpServiceTablePath()
{
    currentServices();
    ServiceTable &t = table();
    QMutexLocker lock(&t.mutex);
    return t.loadedPath;
}

void someIpHtmlRows(QString &html, const SomeIpMessage &m, const QString &suffix)
{
    html += QStringLiteral("<tr><td colspan='2' style='background:#FDEBD0;'><b>%1%2</b></td></tr>")
                .arg(m.isSd ? QStringLiteral("SOME/IP-SD") : QStringLiteral("SOME/IP"), suffix);
    QString service, category, method;
    lookupSomeIpService(m.serviceId, m.methodId, service, category, method);
    html += row(QStringLiteral("Service ID"),
                QStringLiteral("0x%1%2").arg(hexDigits(m.serviceId, 4),
                                             service.isEmpty() ? QString()
                                                               : QStringLiteral(" (%1)").arg(ethHtmlEscaped(service))));
    if (!category.isEmpty())
        html += row(QStringLiteral("Service Category"), ethHtmlEscaped(category));
    html += row(QStringLiteral("%1 ID").arg(m.isEvent ? QStringLiteral("Event") : QStringLiteral("Method")),
                QStringLiteral("0x%1%2").arg(hexDigits(m.methodId, 4),
                                             method.isEmpty() ? QString()
                                                              : QStringLiteral(" (%1)").arg(ethHtmlEscaped(method))));
    html += row(QStringLiteral("Length"), QString::number(m.length));
    html += row(QStringLiteral("Client ID / Session ID"),
                QStringLiteral("0x%1 / 0x%2").arg(hexDigits(m.clientId, 4), hexDigits(m.sessionId, 4)));
    html += row(QStringLiteral("Protocol / Interface Ver."),
                QStringLiteral("%1 / %2").arg(m.protocolVersion).arg(m.interfaceVersion));
    const QString typeName = someIpMessageTypeName(m.messageType);
    html += row(QStringLiteral("Message Type"),
                QStringLiteral("0x%1%2").arg(hexDigits(m.messageType, 2),
                                             typeName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(typeName)));
    const QString codeName = someIpReturnCodeName(m.returnCode);
    html += row(QStringLiteral("Return Code"),
                QStringLiteral("0x%1%2").arg(hexDigits(m.returnCode, 2),
                                             codeName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(codeName)));
    if (m.hasTp) {
        html += QStringLiteral("<tr><td colspan='2' style='background:#FAE5D3;'><b>SOME/IP-TP</b></td></tr>");
        html += row(QStringLiteral("Segment Offset"), QStringLiteral("%1 bytes").arg(m.tpOffset));
        html += row(QStringLiteral("More Segments"),
                    m.tpMoreSegments ? QStringLiteral("Yes") : QStringLiteral("No (last segment)"));
    }
    if (m.isSd) {
        QStringList flags;
        if (m.sdFlags & 0x80)
            flags << QStringLiteral("Reboot");
        if (m.sdFlags & 0x40)
            flags << QStringLiteral("Unicast");
        html += row(QStringLiteral("SD Flags"),
                    QStringLiteral("0x%1%2").arg(hexDigits(m.sdFlags, 2),
                                                 flags.isEmpty() ? QString()
                                                                 : QStringLiteral(" (%1)").arg(flags.join(QStringLiteral(", ")))));
        html += row(QStringLiteral("Entries / Options Length"),
                    QStringLiteral("%1 / %2 bytes").arg(m.sdEntriesLength).arg(m.sdOptionsLength));
        for (int i = 0; i < m.sdEntries.size(); ++i) {
            const SomeIpSdEntry &e = m.sdEntries[i];
            const QString extra =
                (e.type == 6 || e.type == 7)
                    ? QStringLiteral(", Eventgroup 0x%1, Counter %2")
                          .arg(hexDigits(e.minorVersionOrEventgroup & 0xFFFF, 4))
                          .arg((e.minorVersionOrEventgroup >> 16) & 15)
                    : QStringLiteral(", Minor Version %1").arg(e.minorVersionOrEventgroup);
            html += row(QStringLiteral("Entry[%1]").arg(i),
                        QStringLiteral("%1 (0x%2), Service 0x%3, Instance 0x%4, Major Version %5, TTL %6%7")
                            .arg(someIpSdEntryTypeName(e.type, e.ttl != 0), hexDigits(e.type, 2),
                                 hexDigits(e.serviceId, 4), hexDigits(e.instanceId, 4))
                            .arg(e.majorVersion)
                            .arg(e.ttl)
                            .arg(extra));
            QStringList runs;
            for (int r = 0; r < 2; ++r) {
                const int s = r == 0 ? e.firstOptionIndex : e.secondOptionIndex;
                const int c = r == 0 ? e.firstOptionCount : e.secondOptionCount;
                for (int j = s; j < s + c; ++j)
                    if (j < m.sdOptions.size())
                        runs << ethHtmlEscaped(QStringLiteral("[%1] %2: %3")
                                                   .arg(j)
                                                   .arg(m.sdOptions[j].name, m.sdOptions[j].detail));
            }
            if (!runs.isEmpty())
                html += row(QStringLiteral("Entry[%1] Options").arg(i), runs.join(QStringLiteral("<br>")));
        }
        for (int j = 0; j < m.sdOptions.size(); ++j) {
            const SomeIpSdOption &o = m.sdOptions[j];
            html += row(QStringLiteral("Option[%1]").arg(j),
                        ethHtmlEscaped(o.name) + (o.detail.isEmpty() ? QString() : QStringLiteral(": ") + ethHtmlEscaped(o.detail)));
        }
    }
    for (const QString &f : m.findings)
        html += QStringLiteral("<tr><td>Warning</td><td style='color:#C0392B;'>%1</td></tr>").arg(ethHtmlEscaped(f));
}

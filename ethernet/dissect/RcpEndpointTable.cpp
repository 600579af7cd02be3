#include "ethernet/dissect/RcpEndpointTable.h"

#include "core/logging/cSystemLog.h"
#include "ethernet/dissect/EthDataFiles.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

const QString kFileName = QStringLiteral("RcpEndpoints.json");

std::atomic<qint64 (*)()> g_clock{nullptr};

struct Table {
    QMutex mutex;
    QList<RcpEndpointEntry> entries;
    QString folder;
    QString cachedPath;
    QDateTime cachedTime;
    qint64 lastCheckMs = 0;
    bool valid = false;
    // Raised whenever `entries` changes; lets a lookup use its thread's copy
    // without the lock while neither the entries changed nor a check is due.
    std::atomic<quint64> generation{1};
    std::atomic<qint64> nextCheckMs{0};
};

Table &table()
{
    static Table t;
    return t;
}

// A bus id text or number by the file's rule; false when it is no number.
bool busIdFrom(const rapidjson::Value &v, qint64 &out)
{
    if (v.IsNumber()) {
        const double d = v.GetDouble();
        if (v.IsInt64())
            out = v.GetInt64();
        else if (v.IsUint64())
            out = qint64(qMin<quint64>(v.GetUint64(), quint64(1) << 62));
        else
            out = (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) ? qint64(d) : 0;
        return true;
    }
    const QString text = v.IsString() ? QString::fromUtf8(v.GetString(), int(v.GetStringLength())).trimmed() : QString();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 0);
    if (!ok)
        return false;
    out = n;
    return true;
}

QString stringMember(const rapidjson::Value &object, const char *key)
{
    if (!object.IsObject())
        return QString();
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString())
        return QString();
    return QString::fromUtf8(it->value.GetString(), int(it->value.GetStringLength()));
}

// Parses a file's bytes into `doc`: false, with the reason, when they are
// past the bounds or no JSON object.
bool parseDocument(const QByteArray &bytes, rapidjson::Document &doc, QString *problem)
{
    QString why = ethJsonDepthProblem(bytes);
    if (why.isEmpty()) {
        doc.Parse<rapidjson::kParseIterativeFlag>(bytes.constData(), size_t(bytes.size()));
        if (doc.HasParseError())
            why = QStringLiteral("no JSON text (at byte %1)").arg(doc.GetErrorOffset() + 1);
        else if (!doc.IsObject())
            why = QStringLiteral("no JSON object");
    }
    if (problem)
        *problem = why;
    return why.isEmpty();
}

void logRefusal(const QString &path, const QString &why)
{
    writeSystemLog(1, QStringLiteral("RcpEndpoints.json: %1 refused: %2").arg(path, why));
}

void loadRcpEndpointTable(Table &t, const QString &path)
{
    t.entries.clear();
    QByteArray bytes;
    QString why;
    if (!ethReadDataFile(path, bytes, why) || !rcpParseEndpoints(bytes, t.entries, &why))
        logRefusal(path, why);
    t.generation.fetch_add(1);
}

// Under the mutex: a check of the file when one is due.
void checkLocked(Table &t)
{
    const qint64 now = ethernetTablesNowMs();
    if (t.valid && now - t.lastCheckMs <= 2000)
        return;
    t.valid = true;
    t.lastCheckMs = now;
    t.nextCheckMs.store(now + 2000);
    const QString path = t.folder.isEmpty() ? QString() : QDir(t.folder).filePath(kFileName);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        if (!t.entries.isEmpty() || !t.cachedPath.isEmpty())
            t.generation.fetch_add(1);
        t.entries.clear();
        t.cachedPath.clear();
        t.cachedTime = QDateTime();
        return;
    }
    const QDateTime time = info.lastModified();
    if (path != t.cachedPath || time != t.cachedTime) {
        t.cachedPath = path;
        t.cachedTime = time;
        loadRcpEndpointTable(t, path);
    }
}

struct ThreadCopy {
    quint64 generation = 0;
    QList<RcpEndpointEntry> entries;
};

const QList<RcpEndpointEntry> &currentEntries()
{
    thread_local ThreadCopy copy;
    Table &t = table();
    const qint64 now = ethernetTablesNowMs();
    if (copy.generation == t.generation.load(std::memory_order_acquire) && now <= t.nextCheckMs.load())
        return copy.entries;
    QMutexLocker lock(&t.mutex);
    checkLocked(t);
    copy.entries = t.entries;
    copy.generation = t.generation.load();
    return copy.entries;
}

} // namespace

bool rcpParseEndpoints(const QByteArray &bytes, QList<RcpEndpointEntry> &entries, QString *problem)
{
    entries.clear();
    rapidjson::Document doc;
    if (!parseDocument(bytes, doc, problem))
        return false;
    const auto list = doc.FindMember("endpoints");
    if (list == doc.MemberEnd() || !list->value.IsArray())
        return true;
    static const rapidjson::Value kEmpty(rapidjson::kObjectType);
    for (const rapidjson::Value &element : list->value.GetArray()) {
        const rapidjson::Value &e = element.IsObject() ? element : kEmpty;
        const auto bus = e.FindMember("bus_id");
        qint64 id = 0;
        if (!busIdFrom(bus == e.MemberEnd() ? kEmpty : bus->value, id) || id < 0 || id > 2047)
            continue;
        RcpEndpointEntry entry;
        entry.busId = qint32(id);
        entry.node = normalizedMacText(stringMember(e, "node"));
        entry.type = stringMember(e, "type").trimmed().toUpper();
        entry.name = stringMember(e, "name");
        entries.append(entry);
    }
    return true;
}

qint64 ethernetTablesNowMs()
{
    if (qint64 (*clock)() = g_clock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setEthernetTablesClock(qint64 (*nowMs)())
{
    g_clock.store(nowMs);
}

void setRcpEndpointsFolder(const QString &folder)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    t.folder = folder;
    t.valid = false;
    // The file of another folder is no longer the one a merge writes to.
    t.cachedPath.clear();
    t.cachedTime = QDateTime();
    t.nextCheckMs.store(std::numeric_limits<qint64>::min());
}

bool lookupRcpEndpointType(const QString &node, quint16 busId, QString &type, QString &name)
{
    const QList<RcpEndpointEntry> &entries = currentEntries();
    if (entries.isEmpty())
        return false;
    const QString key = normalizedMacText(node);
    const RcpEndpointEntry *candidate = nullptr;
    for (const RcpEndpointEntry &e : entries) {
        if (e.busId != busId || (!e.node.isEmpty() && e.node != key))
            continue;
        if (!candidate || (!e.node.isEmpty() && candidate->node.isEmpty()))
            candidate = &e;
    }
    if (!candidate)
        return false;
    type = candidate->type;
    name = candidate->name;
    return true;
}

QList<RcpEndpointEntry> rcpEndpointEntries()
{
    return currentEntries();
}

QString normalizedMacText(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' '))
            t += c.toUpper();
    return t;
}

QString dashedMacText(const QString &text)
{
    QStringList pairs;
    for (int i = 0; i + 2 <= text.size(); i += 2)
        pairs << text.mid(i, 2);
    return pairs.join(QLatin1Char('-'));
}

QString rcpEndpointTypeName(int code)
{
    static const char *const names[] = {"",      "WAKEUP", "GPIO",   "SPI", "I2C", "UART", "LIN",
                                        "PWM_OUT", "PWM_IN", "ADC", "DAC", "CAN", "ISELED", "MDIO"};
    return code >= 1 && code <= 13 ? QString::fromLatin1(names[code]) : QString();
}

void rcpCollectEp0Read(RcpEndpointLearner &learner, const QString &destination, const QString &source,
                       const RcpMessage &m, int row)
{
    if (!m.isRcp || m.byteBusId != 0 || m.op)
        return;
    if (!m.rsp) {
        if (m.payload.size() < 2)
            return;
        const qint32 start = ethRead16(reinterpret_cast<const uchar *>(m.payload.constData()));
        learner.pendingReads.insert(QStringLiteral("%1|%2|%3")
                                        .arg(normalizedMacText(destination), normalizedMacText(source))
                                        .arg(m.transaction),
                                    start);
        return;
    }
    if (m.err || m.evt == 15)
        return;
    const QString server = normalizedMacText(source);
    const QString key = QStringLiteral("%1|%2|%3").arg(server, normalizedMacText(destination)).arg(m.transaction);
    const auto it = learner.pendingReads.find(key);
    if (it == learner.pendingReads.end())
        return;
    const qint32 start = it.value();
    learner.pendingReads.erase(it);
    QMap<qint32, quint8> &image = learner.registerImages[server];
    for (int k = 0; k < m.payload.size(); ++k)
        image.insert(start + k, quint8(m.payload[k]));
    if (!learner.firstRow.contains(server))
        learner.firstRow.insert(server, row);
    learner.lastRow.insert(server, row);
}

QList<RcpLearnedEndpoint> rcpDecodeEp0Endpoints(const RcpEndpointLearner &learner)
{
    QList<RcpLearnedEndpoint> out;
    for (auto it = learner.registerImages.constBegin(); it != learner.registerImages.constEnd(); ++it) {
        const QMap<qint32, quint8> &reg = it.value();
        bool complete = true;
        for (int r = 36; r <= 42; ++r)
            complete = complete && reg.contains(r);
        if (!complete)
            continue;
        auto word = [&reg](int r) { return (int(reg.value(r)) << 8) | reg.value(r + 1); };
        const int T = word(36), L = word(38), D = word(40), N = reg.value(42);
        QString vendor;
        if (reg.contains(8) && reg.contains(9) && reg.contains(10) && reg.contains(11))
            vendor = QStringLiteral("vendor %1 device %2").arg(hexValueText(quint32(word(8)), 4),
                                                               hexValueText(quint32(word(10)), 4));
        for (int m = 0; m < N; ++m) {
            const int base = D + 4 * m;
            if (!reg.contains(base) || !reg.contains(base + 1) || !reg.contains(base + 2) || !reg.contains(base + 3)
                || reg.value(base) == 0)
                break;
            const int endpoint = reg.value(base + 1);
            const int bus = reg.value(base + 2) * 8 + (reg.value(base + 3) >> 5);
            if (endpoint == 0 || bus == 0 || (L != 0 && (endpoint + 1) * 12 > L))
                continue;
            const int typeRegister = T + 12 * endpoint;
            if (!reg.contains(typeRegister))
                continue;
            const int code = reg.value(typeRegister);
            const QString typeName = rcpEndpointTypeName(code);
            if (typeName.isEmpty())
                continue;
            RcpLearnedEndpoint e;
            e.node = it.key();
            e.busId = bus;
            e.endpointIndex = endpoint;
            e.typeCode = code;
            e.typeName = typeName;
            e.vendorText = vendor;
            e.row = learner.lastRow.value(it.key(), 0);
            out.append(e);
        }
    }
    return out;
}

int rcpMergeLearnedEndpoints(const QByteArray *file, const QList<RcpLearnedEndpoint> &learned, QByteArray &out,
                             QList<bool> *added, QString *problem)
{
    out.clear();
    if (added)
        added->clear();
    if (problem)
        problem->clear();
    rapidjson::Document doc;
    doc.SetObject();
    if (file && !parseDocument(*file, doc, problem))
        return -1;   // unreadable or not a JSON object: never overwritten
    auto &alloc = doc.GetAllocator();
    auto list = doc.FindMember("endpoints");
    if (list == doc.MemberEnd()) {
        doc.AddMember("endpoints", rapidjson::Value(rapidjson::kArrayType), alloc);
        list = doc.FindMember("endpoints");
    } else if (!list->value.IsArray()) {
        if (problem)
            *problem = QStringLiteral("no \"endpoints\" array");
        return -1;   // not the format of this file: left as it is
    }
    rapidjson::Value &array = list->value;

    int count = 0;
    for (const RcpLearnedEndpoint &e : learned) {
        bool listed = false;
        for (const rapidjson::Value &element : array.GetArray()) {
            if (!element.IsObject())
                continue;
            // An element without a usable bus id lists no bus (not bus 0).
            const auto bus = element.FindMember("bus_id");
            qint64 id = 0;
            if (bus == element.MemberEnd() || !busIdFrom(bus->value, id))
                continue;
            const QString node = normalizedMacText(stringMember(element, "node"));
            if (id == e.busId && (node.isEmpty() || node == e.node)) {
                listed = true;
                break;
            }
        }
        if (added)
            added->append(!listed);
        if (listed)
            continue;
        rapidjson::Value object(rapidjson::kObjectType);
        const QByteArray node = dashedMacText(e.node).toUtf8();
        const QByteArray type = e.typeName.toUtf8();
        const QByteArray name = QStringLiteral("EP%1 (from EP0 registers)").arg(e.endpointIndex).toUtf8();
        object.AddMember("node", rapidjson::Value(node.constData(), rapidjson::SizeType(node.size()), alloc), alloc);
        object.AddMember("bus_id", rapidjson::Value(e.busId), alloc);
        object.AddMember("type", rapidjson::Value(type.constData(), rapidjson::SizeType(type.size()), alloc), alloc);
        object.AddMember("name", rapidjson::Value(name.constData(), rapidjson::SizeType(name.size()), alloc), alloc);
        array.PushBack(object, alloc);
        ++count;
    }
    if (count == 0)
        return 0;
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // A value the writer cannot write back (a number read as infinite) would
    // cut the file short: the file is left as it is then.
    if (!doc.Accept(writer)) {
        if (problem)
            *problem = QStringLiteral("a value that cannot be written back (a number out of range)");
        if (added)
            added->clear();
        return -1;
    }
    out = QByteArray(buffer.GetString(), int(buffer.GetSize()));
    return count;
}

int rcpSaveLearnedEndpoints(const QList<RcpLearnedEndpoint> &learned, QString *pathOut, QList<bool> *added)
{
    if (added)
        added->clear();
    if (learned.isEmpty())
        return 0;
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    QString path = t.cachedPath;
    if (path.isEmpty() && !t.folder.isEmpty())
        path = QDir(t.folder).filePath(kFileName);
    if (pathOut)
        *pathOut = path;
    if (path.isEmpty())
        return -1;

    QByteArray bytes;
    QString why;
    const bool exists = QFileInfo::exists(path);
    if (exists && !ethReadDataFile(path, bytes, why)) {
        logRefusal(path, why);
        return -1;
    }
    QByteArray merged;
    const int count = rcpMergeLearnedEndpoints(exists ? &bytes : nullptr, learned, merged, added, &why);
    if (count < 0)
        logRefusal(path, why);
    if (count <= 0)
        return count;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    if (out.write(merged) != merged.size() || !out.commit())
        return -1;
    t.valid = false;
    t.cachedPath.clear();
    t.nextCheckMs.store(std::numeric_limits<qint64>::min());
    return count;
}

bool rcpWriteEndpointFile(const QString &path, const QByteArray &bytes)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    t.valid = false;
    t.cachedPath.clear();
    t.nextCheckMs.store(std::numeric_limits<qint64>::min());
    return true;
}

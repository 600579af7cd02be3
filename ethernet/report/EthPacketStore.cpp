/*
 * Stores captured frames as JSON part files plus an index, and reads them back for a matching key.
 * prepareFolder yields the store path; write then lets writeTo serialise the frames through
 * appendPacket into a staging folder, which takes the store's place by a rename. In the other
 * direction, read wraps the folder in a FolderSource, and readFrom checks the index with
 * parseHeader before parsePart runs each listed part through the streaming PartHandler. The index
 * is put last and carries the frame count and part names, so a read can tell a complete store from
 * an incomplete one.
 */
#include "ethernet/report/EthPacketStore.h"

#include "core/logging/cSystemLog.h"
#include "ethernet/dissect/EthDataFiles.h"
#include "ethernet/report/BackgroundJobRunner.h"
#include "platform/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <rapidjson/reader.h>

#include <cstring>

namespace {

const QString kFolderName = QStringLiteral("EthernetReport_tmp");
const QString kStoreName = QStringLiteral("packets");
const QString kIndexName = QStringLiteral("index.json");
// writeTo spells this text out again in the head of each part, and parsePart compares against this
// constant, so the two must change together or freshly written parts are refused.
const QString kFormat = QStringLiteral("EthernetReportPackets");
// The smallest element a part's packet array can hold ("{}" and a comma).
constexpr qint64 kMinPacketBytes = 3;
// Room reserved at most before the frames are there.
constexpr int kMaxReserve = 1 << 24;

// With a null `cancel` just the runner's shutdown flag can stop the work.
bool stopped(const std::atomic<int> *cancel)
{
    return (cancel && cancel->load() != 0) || BackgroundJobRunner::shuttingDown();
}

// Pads with zeros to five digits: 12 gives packets_00012.json. Larger numbers simply grow longer,
// which isPartName allows up to nine digits.
QString partName(int n)
{
    return QStringLiteral("packets_%1.json").arg(n, 5, 10, QLatin1Char('0'));
}

// Part names come out of the index file, so they are matched whole before use. With nothing but
// digits between the fixed texts, a name cannot hold a path separator and point outside the store
// folder.
bool isPartName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^packets_[0-9]{5,9}\\.json$"));
    return re.match(name).hasMatch();
}

// QFile buffers what it is given, so a full disk may show only at the flush or the close. That is
// why success needs the byte count, the flush and the final error state together.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    if (!f.flush())
        return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}

// The bytes of a regular file of at most `limit` bytes; false otherwise.
bool readBounded(const QString &path, qint64 limit, QByteArray &out)
{
    // isFile follows a link to its target, so links need their own test to be refused.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > limit)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than allowed: a file that grew after the size test then yields limit
    // + 1 bytes and is refused, while the memory used stays bounded.
    out = f.read(limit + 1);
    return out.size() <= limit;
}

// Grows the buffer once and fills it through a raw pointer. The pointer is taken after the resize,
// which may move the data. Bytes are read as unsigned so that the shift gives an index of 0 to 15:
// 0xDD becomes "dd".
void appendHex(QByteArray &out, const QByteArray &bytes)
{
    static const char digits[] = "0123456789abcdef";
    const int start = out.size();
    out.resize(start + 2 * bytes.size());
    char *d = out.data() + start;
    const uchar *s = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < bytes.size(); ++i) {
        *d++ = digits[s[i] >> 4];
        *d++ = digits[s[i] & 15];
    }
}

// Builds the JSON by hand, in the member names that PartHandler::Key looks for. The two addresses
// are free text and go through jsonEscape; the other values consist of digits and need no
// escaping.
void appendPacket(QByteArray &out, const EthernetReportPacket &p)
{
    char number[32];
    out += "{\"row\":";
    out += QByteArray::number(p.row);
    out += ",\"time_ps\":\"";
    // Written as unsigned text so that all 64 bits survive, where a JSON number would pass through
    // a double on reading. A time of -1 is stored as 18446744073709551615, and the cast back to
    // qint64 in PartHandler::value restores -1.
    out += QByteArray::number(quint64(p.time));
    out += "\",\"dst\":";
    out += jsonEscape(p.destination);
    out += ",\"src\":";
    out += jsonEscape(p.source);
    out += ",\"ethertype\":\"0x";
    std::snprintf(number, sizeof number, "%04x", unsigned(p.etherType));
    out += number;
    out += "\",\"data\":\"";
    appendHex(out, p.payload);
    out += "\"}";
}

// ---- reading a part --------------------------------------------------------------

// SAX handler of one part: the header members and the packet array, built
// the way a JSON object model would read them (a member of the wrong type
// counts as missing; an element that is not an object is an empty packet).
class PartHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PartHandler>
{
public:
    enum Field { None, Row, Time, Dst, Src, Type, Data };

    // Results for parsePart, which uses them only after the whole text has parsed. `hasPackets` is
    // true when the last "packets" member was an array, even an empty one.
    QVector<EthernetReportPacket> packets;
    QString format;
    bool versionOne = false;
    bool hasPackets = false;

    bool Default()
    {
        return value(nullptr, 0, Value::Other, 0.0);
    }
    bool Bool(bool) { return Default(); }
    bool Int(int v) { return value(nullptr, 0, Value::Number, double(v)); }
    bool Uint(unsigned v) { return value(nullptr, 0, Value::Number, double(v)); }
    bool Int64(int64_t v) { return value(nullptr, 0, Value::Number, double(v)); }
    bool Uint64(uint64_t v) { return value(nullptr, 0, Value::Number, double(v)); }
    bool Double(double v) { return value(nullptr, 0, Value::Number, v); }
    bool String(const char *s, rapidjson::SizeType n, bool) { return value(s, int(n), Value::Text, 0.0); }

    // Remembers which member the next value belongs to. Depth 1 is the top-level object and depth
    // 3 inside the packet array is a packet's own object; keys at other places are ignored, so
    // unknown nested data does no harm to the fields.
    bool Key(const char *s, rapidjson::SizeType n, bool)
    {
        const QByteArray k = QByteArray::fromRawData(s, int(n));
        if (m_depth == 1) {
            m_topKey = k == "format" ? TopFormat : k == "version" ? TopVersion : k == "packets" ? TopPackets : TopOther;
        } else if (m_depth == 3 && m_inPackets) {
            m_field = k == "row" ? Row
                      : k == "time_ps" ? Time
                      : k == "dst" ? Dst
                      : k == "src" ? Src
                      : k == "ethertype" ? Type
                      : k == "data" ? Data
                                    : None;
        }
        return true;
    }

    // The bound is tested before the level is counted, so kEthJsonMaxDepth containers may be open
    // and the next one ends the parse.
    bool StartObject()
    {
        if (m_depth >= kEthJsonMaxDepth)
            return tooDeep();
        if (m_depth == 1 && m_topKey == TopPackets) {
            hasPackets = false;   // an object, not an array
            packets.clear();
        } else if (m_depth == 2 && m_inPackets) {
            m_current = EthernetReportPacket();
            m_field = None;
        } else if (m_depth == 3 && m_inPackets) {
            fieldNotSimple();
        }
        ++m_depth;
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        --m_depth;
        // Back at depth 2 inside the array means that a packet object has just closed. Fields it
        // did not name keep the defaults set in StartObject.
        if (m_depth == 2 && m_inPackets)
            packets.append(m_current);
        return true;
    }
    bool StartArray()
    {
        if (m_depth >= kEthJsonMaxDepth)
            return tooDeep();
        if (m_depth == 1 && m_topKey == TopPackets) {
            m_inPackets = true;
            hasPackets = true;
            // A repeated "packets" member starts afresh, so the last one counts.
            packets.clear();
        } else if (m_depth == 2 && m_inPackets) {
            packets.append(EthernetReportPacket());
        } else if (m_depth == 3 && m_inPackets) {
            fieldNotSimple();
        }
        ++m_depth;
        return true;
    }
    bool EndArray(rapidjson::SizeType)
    {
        --m_depth;
        if (m_depth == 1)
            m_inPackets = false;
        return true;
    }

    bool deep = false;   // refused: nested deeper than kEthJsonMaxDepth

private:
    enum class Value { Number, Text, Other };

    bool tooDeep()
    {
        deep = true;
        return false;
    }
    enum TopKey { TopOther, TopFormat, TopVersion, TopPackets };

    void fieldNotSimple()
    {
        // An object or array as a field value reads as missing.
        m_field = None;
    }

    // The range test must come first, because casting a double outside int's range is undefined.
    // It is written negated so that NaN fails as well. The cast and back then finds fractions: 1.5
    // becomes 1, differs, and yields 0.
    static int intOf(double v)
    {
        // Like QJsonValue::toInt: a whole number within int, else 0.
        if (!(v >= -2147483648.0 && v <= 2147483647.0) || double(int(v)) != v)
            return 0;
        return int(v);
    }

    // Frames repeat the same few addresses, so equal texts share one QString. The lookup uses the
    // parser's bytes without copying; the inserted key is a deep copy, because those bytes do not
    // outlive the callback. Past 4096 entries new texts are still converted but no longer
    // remembered, which bounds the table.
    QString textOf(const char *s, int n)
    {
        const QByteArray raw = QByteArray::fromRawData(s, n);
        auto it = m_texts.constFind(raw);
        if (it != m_texts.constEnd())
            return it.value();
        const QString t = QString::fromUtf8(s, n);
        if (m_texts.size() < 4096)
            m_texts.insert(QByteArray(s, n), t);
        return t;
    }

    // All scalar values end up here, and depth decides their meaning: 1 is a header member, 2 an
    // array element, 3 a packet field. `s` and `n` count only for Text, `number` only for Number.
    // Returning true keeps the parse going even for a value of the wrong type.
    bool value(const char *s, int n, Value kind, double number)
    {
        if (m_depth == 1) {
            if (m_topKey == TopFormat)
                format = kind == Value::Text ? QString::fromUtf8(s, n) : QString();
            else if (m_topKey == TopVersion)
                versionOne = kind == Value::Number && intOf(number) == 1;
            else if (m_topKey == TopPackets) {
                hasPackets = false;   // not an array
                packets.clear();
            }
            return true;
        }
        if (m_depth == 2 && m_inPackets) {
            packets.append(EthernetReportPacket());   // not an object: an empty packet
            return true;
        }
        if (m_depth != 3 || !m_inPackets)
            return true;
        EthernetReportPacket &p = m_current;
        switch (m_field) {
        case Row:
            p.row = kind == Value::Number ? intOf(number) : 0;
            break;
        case Time:
            p.time = kind == Value::Text ? qint64(QByteArray::fromRawData(s, n).toULongLong()) : 0;
            break;
        case Dst:
            p.destination = kind == Value::Text ? textOf(s, n) : QString();
            break;
        case Src:
            p.source = kind == Value::Text ? textOf(s, n) : QString();
            break;
        case Type: {
            bool ok = false;
            // Base 16 accepts the "0x" the writer puts in front: "0x0800" gives 2048. Text that is
            // no number, or one above 0xffff, clears `ok` and the type becomes 0.
            const quint16 v = kind == Value::Text ? QString::fromLatin1(s, n).toUShort(&ok, 16) : 0;
            p.etherType = ok ? v : 0;
            break;
        }
        case Data:
            p.payload = kind == Value::Text ? QByteArray::fromHex(QByteArray::fromRawData(s, n)) : QByteArray();
            break;
        case None:
            break;
        }
        m_field = None;
        return true;
    }

    // Containers open around the current token: 1 in the top-level object, 2 in the packet array,
    // 3 in a packet. `m_inPackets` tells the packet array from other members that nest as deep.
    int m_depth = 0;
    TopKey m_topKey = TopOther;
    bool m_inPackets = false;
    Field m_field = None;
    EthernetReportPacket m_current;
    QHash<QByteArray, QString> m_texts;
};

void logRefusal(const QString &path, const QString &why)
{
    writeSystemLog(1, QStringLiteral("Ethernet report packet store: %1 refused: %2").arg(path, why));
}

// The file reads of a store folder.
class FolderSource final : public EthPacketStore::Source
{
public:
    explicit FolderSource(const QString &storePath) : m_dir(storePath) {}
    qint64 size(const QString &name) const override
    {
        const QFileInfo info(m_dir.filePath(name));
        return info.isSymLink() || !info.isFile() ? -1 : info.size();
    }
    bool read(const QString &name, qint64 limit, QByteArray &bytes) const override
    {
        return readBounded(m_dir.filePath(name), limit, bytes);
    }
    QString describe(const QString &name) const override { return m_dir.filePath(name); }

private:
    QDir m_dir;
};

} // namespace

namespace EthPacketStore {

// The link test comes first because exists() follows links: a link with a missing target would
// otherwise count as nothing there and stay behind.
bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    return QDir(path).removeRecursively();
}

// Returns the path without creating the store itself, so the result may name a folder that does
// not exist yet. An existing link or plain file in place of the working folder gives an empty
// string.
QString prepareFolder(const QString &baseFolder, const QDateTime &now)
{
    const QString base = baseFolder.isEmpty() ? platform::privateTempFolder() : baseFolder;
    if (base.isEmpty())
        return QString();
    const QString folder = QDir(base).filePath(kFolderName);
    const QFileInfo folderInfo(folder);
    if (folderInfo.isSymLink() || (folderInfo.exists() && !folderInfo.isDir()))
        return QString();
    if (!folderInfo.exists()) {
        if (!QDir().mkpath(folder))
            return QString();
        // Restricts the folder to its owner when it is made here; a folder that already existed
        // keeps its permissions.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The pattern must fit the staging names made in write. QDir lists links with a missing target
    // only when System is set, and the loop has to see those too.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("packets.*.part")},
                                                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                                 | QDir::System);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink()) {
            // Never made by a writer: removed as a link, whatever it points to.
            QFile::remove(e.absoluteFilePath());
            continue;
        }
        if (!e.isDir())
            continue;
        // Younger folders may belong to a write still in progress: at 3600 seconds one stays, at
        // 3601 it goes.
        if (e.lastModified().toUTC().secsTo(now) > kStaleSeconds)
            removeEntry(e.absoluteFilePath());
    }
    return QDir(folder).filePath(kStoreName);
}

// Fills one buffer per part and hands it to `put` when the part closes, so memory holds about one
// part's text at a time. The index goes last, after all its parts were accepted. No frames means
// no part at all, just an index with count 0, which readFrom accepts.
bool writeTo(const std::function<bool(const QString &name, const QByteArray &bytes)> &put, const QString &key,
             const QVector<EthernetReportPacket> &frames, const std::atomic<int> *cancel)
{
    QStringList parts;
    QByteArray buffer;
    int inPart = 0;
    // The number of parts closed so far is the new part's number, so the name is made before the
    // append. A stop request counts as failure even though the part itself was put.
    auto closePart = [&]() {
        buffer += "\n]}\n";
        const QString name = partName(parts.size());
        const bool ok = put(name, buffer);
        parts.append(name);
        buffer.clear();
        inPart = 0;
        return ok && !stopped(cancel);
    };
    for (const EthernetReportPacket &p : frames) {
        if (inPart == 0) {
            // Estimates 256 bytes a frame, so 10 frames reserve 6656 bytes. The cap lies 0x20000
            // above the part limit because a part closes only after the packet that crosses it.
            buffer.reserve(int(qMin<qint64>(kPartLimit + 0x20000, qint64(frames.size()) * 256 + 4096)));
            buffer = "{\"format\":\"EthernetReportPackets\",\"version\":1,\"part\":";
            buffer += QByteArray::number(parts.size());
            buffer += ",\"packets\":[\n";
        } else {
            buffer += ",\n";
        }
        appendPacket(buffer, p);
        ++inPart;
        if (buffer.size() >= kPartLimit && !closePart())
            return false;
    }
    // Skipped when the last frame has just closed a part; parsePart would refuse a part without
    // packets.
    if (inPart > 0 && !closePart())
        return false;
    QJsonObject index;
    index.insert(QStringLiteral("format"), kFormat);
    index.insert(QStringLiteral("version"), 1);
    index.insert(QStringLiteral("key"), key);
    index.insert(QStringLiteral("count"), frames.size());
    index.insert(QStringLiteral("parts"), QJsonArray::fromStringList(parts));
    return put(kIndexName, QJsonDocument(index).toJson(QJsonDocument::Indented));
}

bool write(const QString &storePath, const QString &key, const QVector<EthernetReportPacket> &frames,
           const std::atomic<int> *cancel)
{
    // The address of the frame data tells concurrent writes of different buffers apart. The folder
    // lies beside the store, so the final rename stays within one parent folder.
    const QString staging =
        QStringLiteral("%1.%2.part").arg(storePath, QString::number(quintptr(frames.constData()), 16));
    if (!removeEntry(staging) || !QDir().mkpath(staging))
        return false;
    const QDir dir(staging);
    const bool written = writeTo([&dir](const QString &name, const QByteArray &bytes) {
        return writeWhole(dir.filePath(name), bytes);
    }, key, frames, cancel);
    // The order matters: the old store is removed only once the new one is fully written, so a
    // failed or cancelled writeTo leaves it untouched. It must be gone before the rename, which
    // does not replace a filled folder.
    if (!written || !removeEntry(storePath) || !QDir().rename(staging, storePath)) {
        removeEntry(staging);
        return false;
    }
    return true;
}

// Checks everything the index claims before loading any part, then appends the parts in index
// order. After a false result `frames` may hold the parts read so far, so callers must go by the
// result.
bool readFrom(const Source &source, const QString &key, QVector<EthernetReportPacket> &frames,
              const EthProgressFunction &progress, const std::atomic<int> *cancel)
{
    frames.clear();
    QByteArray indexBytes;
    if (!source.read(kIndexName, kMaxIndexFileBytes, indexBytes))
        return false;
    const QJsonObject header = parseHeader(indexBytes, source.describe(kIndexName));
    if (header.isEmpty() || header.value(QStringLiteral("key")).toString() != key)
        return false;
    const int count = header.value(QStringLiteral("count")).toInt();
    const QJsonArray parts = header.value(QStringLiteral("parts")).toArray();
    if (count < 0)
        return false;
    if (parts.isEmpty())
        return count == 0;
    // Every part must be one of the writer's files of the store, and the
    // count possible for what the files really hold.
    qint64 bytes = 0;
    QStringList names;
    for (const QJsonValue &v : parts) {
        const QString name = v.toString();
        if (!isPartName(name))
            return false;
        const qint64 size = source.size(name);
        if (size < 0 || size > kMaxPartFileBytes)
            return false;
        bytes += size;
        names.append(name);
    }
    // Keeps a made-up count from driving the reservation below: parts of 3000 bytes in total can
    // hold at most 1000 packets.
    if (qint64(count) > bytes / kMinPacketBytes)
        return false;
    frames.reserve(qMin(count, kMaxReserve));
    for (const QString &name : names) {
        if (stopped(cancel))
            return false;
        QByteArray part;
        if (!source.read(name, kMaxPartFileBytes, part) || !parsePart(part, frames, source.describe(name)))
            return false;
        // Gives up at the first part that exceeds the count instead of loading the rest; too few
        // frames show only in the final comparison.
        if (frames.size() > count)
            return false;
        if (progress)
            progress(frames.size(), count);
    }
    return frames.size() == count;
}

bool read(const QString &storePath, const QString &key, QVector<EthernetReportPacket> &frames,
          const EthProgressFunction &progress, const std::atomic<int> *cancel)
{
    return readFrom(FolderSource(storePath), key, frames, progress, cancel);
}

// `frames` is extended only after the whole part has been accepted, so a refused part adds
// nothing.
bool parsePart(const QByteArray &bytes, QVector<EthernetReportPacket> &frames, const QString &name)
{
    PartHandler handler;
    rapidjson::Reader reader;
    // This stream knows no length and ends at the first zero byte, relying on the terminator that
    // QByteArray keeps behind its data.
    rapidjson::StringStream stream(bytes.constData());
    // Iterative: the nesting stays off the stack, and the handler stops it at its bound.
    if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError()) {
        if (handler.deep)
            logRefusal(name, ethJsonDepthProblem(bytes));
        return false;
    }
    if (size_t(stream.Tell()) != size_t(bytes.size()))
        return false;   // a zero byte inside the file
    if (handler.format != kFormat || !handler.versionOne || !handler.hasPackets || handler.packets.isEmpty())
        return false;
    frames.append(handler.packets);
    return true;
}

// An unreadable or refused index gives an empty object and so an empty key.
QString storedKey(const QString &storePath)
{
    return readHeader(QDir(storePath).filePath(kIndexName)).value(QStringLiteral("key")).toString();
}

QJsonObject readHeader(const QString &path)
{
    QByteArray bytes;
    if (!readBounded(path, path.endsWith(kIndexName) ? kMaxIndexFileBytes : kMaxPartFileBytes, bytes))
        return QJsonObject();
    return parseHeader(bytes, path);
}

// Measures the nesting before QJsonDocument builds its tree. Broken JSON or a top level that is no
// object comes out as an empty object and fails the format test, so callers need to test only for
// emptiness.
QJsonObject parseHeader(const QByteArray &bytes, const QString &name)
{
    const QString deep = ethJsonDepthProblem(bytes);
    if (!deep.isEmpty()) {
        logRefusal(name, deep);
        return QJsonObject();
    }
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    if (o.value(QStringLiteral("format")).toString() != kFormat || o.value(QStringLiteral("version")).toInt() != 1)
        return QJsonObject();
    return o;
}

} // namespace EthPacketStore

QByteArray jsonEscape(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    static const char digits[] = "0123456789abcdef";
    for (const char ch : utf8) {
        // Where char is signed, a byte such as 0xC3 would be negative, pass for a control
        // character and index outside `digits`.
        const uchar c = uchar(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

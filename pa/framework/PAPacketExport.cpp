#include "pa/framework/PAPacketExport.h"

#include "core/settings/EnvSetting.h"
#include "pa/framework/PADataModel.h"

#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace {

constexpr int SnapLength = 65535;
constexpr int HeaderBytes = 14;   // destination, source, type

// Per character below 128: its hexadecimal value, Skip for the separators
// '-', ':' and ' ', Bad for anything else.
enum : qint8 { Skip = -2, Bad = -1 };
struct NibbleTable {
    constexpr NibbleTable() : v()
    {
        for (int c = 0; c < 128; ++c)
            v[c] = Bad;
        for (int c = '0'; c <= '9'; ++c)
            v[c] = qint8(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            v[c] = qint8(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            v[c] = qint8(c - 'A' + 10);
        v[int('-')] = v[int(':')] = v[int(' ')] = Skip;
    }
    qint8 v[128];
};
constexpr NibbleTable kNibbles;

// The text up to its first blank or '(' after trimming (an entry "0800 (IPv4)"
// gives its value).
QStringRef leadingToken(const QString &text)
{
    int begin = 0, end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    for (int i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('(')) {
            end = i;
            break;
        }
    }
    return text.midRef(begin, end - begin);
}

bool hexBytes(const QChar *s, int length, quint8 *out, int n)
{
    const ushort *c = reinterpret_cast<const ushort *>(s);
    int digits = 0;
    unsigned high = 0;
    for (int i = 0; i < length; ++i) {
        const int v = c[i] < 128 ? int(kNibbles.v[c[i]]) : int(Bad);
        if (v == Skip)
            continue;
        if (v == Bad || digits == 2 * n)
            return false;
        if (digits & 1)
            out[digits / 2] = quint8(high | unsigned(v));
        else
            high = unsigned(v) << 4;
        ++digits;
    }
    return digits == 2 * n;
}

// The text of a cell without copying it when it holds one.
struct CellText {
    explicit CellText(QVariant &&cell) : m_cell(std::move(cell))
    {
        if (m_cell.userType() == QMetaType::QString)
            m_text = static_cast<const QString *>(m_cell.constData());
        else {
            m_copy = m_cell.toString();
            m_text = &m_copy;
        }
    }
    const QString &text() const { return *m_text; }

private:
    QVariant m_cell;
    QString m_copy;
    const QString *m_text;
};

// The payload of a data cell, by its first byte (the data-cell layouts).
bool payloadOf(const QByteArray &cell, const char *&data, int &n)
{
    if (cell.isEmpty())
        return false;
    const char *p = cell.constData();
    const int size = cell.size();
    switch (quint8(p[0])) {
    case 1:
    case 4:
    case 5:
        data = p + 1;
        n = size - 1;
        break;
    case 2:
        data = p + 1;
        n = (size - 1) / 2;
        break;
    case 3:
        if (size < 7)
            return false;
        data = p + 6;
        n = size - 6;
        if (quint8(p[5]) == 2)
            n /= 2;
        break;
    default:
        return false;
    }
    return n > 0;
}

// The pieces of a row's frame; the payload points into `cell`.
struct FrameParts {
    quint8 header[HeaderBytes];
    QByteArray cell;
    const char *payload = nullptr;
    int payloadBytes = 0;
    qint64 wirePayloadBytes = 0;   // after the type on the wire: at least payloadBytes

    // The bytes written, and the frame's length on the wire.
    int length() const { return qMin(HeaderBytes + payloadBytes, SnapLength); }
    quint32 wireLength() const
    {
        return quint32(qBound<qint64>(length(), HeaderBytes + qMax<qint64>(wirePayloadBytes, payloadBytes), 0xFFFFFFFF));
    }
    void copyTo(char *out) const
    {
        std::memcpy(out, header, HeaderBytes);
        std::memcpy(out + HeaderBytes, payload, size_t(length() - HeaderBytes));
    }
};

bool frameOf(const PAReportRecord &row, int valueColumns, FrameParts &f)
{
    static const int layouts[2][4] = {{1, 2, 3, 4}, {0, 1, 2, 7}};
    // A compact row that knows its frame gives it without making cells.
    const PACompactLayout *compact = row.cells.Layout();
    if (compact && compact->frame && valueColumns > 7) {
        const quint8 *payload = nullptr;
        int n = 0;
        qint64 wire = 0;
        if (compact->frame(row.cells, f.header, payload, n, wire) != 1 || n <= 0)
            return false;
        f.cell.clear();
        f.payload = reinterpret_cast<const char *>(payload);
        f.payloadBytes = n;
        f.wirePayloadBytes = wire;
        return true;
    }
    for (const int *l : layouts) {
        if (l[3] >= valueColumns)
            continue;
        const CellText dst(row.cells.At(l[0]));
        if (!hexBytes(dst.text().constData(), dst.text().size(), f.header, 6))
            continue;
        const CellText src(row.cells.At(l[1]));
        if (!hexBytes(src.text().constData(), src.text().size(), f.header + 6, 6))
            continue;
        const CellText type(row.cells.At(l[2]));
        const QStringRef token = leadingToken(type.text());
        if (!hexBytes(token.constData(), token.size(), f.header + 12, 2))
            continue;
        QVariant data = row.cells.At(l[3]);
        f.cell = data.userType() == QMetaType::QByteArray ? *static_cast<const QByteArray *>(data.constData())
                                                          : data.toByteArray();
        if (payloadOf(f.cell, f.payload, f.payloadBytes)) {
            f.wirePayloadBytes = f.payloadBytes;
            return true;
        }
    }
    return false;
}

void putLE16(char *p, quint16 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
}

void putLE32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}

// The bytes of a run of records, grown without clearing.
class Bytes {
public:
    char *grow(int n)
    {
        if (m_used + size_t(n) > m_capacity) {
            const size_t capacity = std::max(m_capacity * 2, m_used + size_t(n) + 65536);
            std::unique_ptr<char[]> bigger(new char[capacity]);
            if (m_used)
                std::memcpy(bigger.get(), m_data.get(), m_used);
            m_data = std::move(bigger);
            m_capacity = capacity;
        }
        char *p = m_data.get() + m_used;
        m_used += size_t(n);
        return p;
    }
    const char *data() const { return m_data.get(); }
    qint64 size() const { return qint64(m_used); }
    void clear() { m_used = 0; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_used = 0;
    size_t m_capacity = 0;
};

void writePcapHeader(Bytes &out)
{
    char *p = out.grow(24);
    putLE32(p, 0xA1B2C3D4u);
    putLE16(p + 4, 2);
    putLE16(p + 6, 4);
    putLE32(p + 8, 0);
    putLE32(p + 12, 0);
    putLE32(p + 16, SnapLength);
    putLE32(p + 20, 1);
}

void writePcapRecord(Bytes &out, const FrameParts &f, quint64 micros)
{
    const int n = f.length();
    char *p = out.grow(16 + n);
    putLE32(p, quint32(micros / 1000000u));
    putLE32(p + 4, quint32(micros % 1000000u));
    putLE32(p + 8, quint32(n));
    putLE32(p + 12, f.wireLength());
    f.copyTo(p + 16);
}

void writePcapngHeaders(Bytes &out)
{
    char *p = out.grow(28 + 20);
    putLE32(p, 0x0A0D0D0Au);
    putLE32(p + 4, 28);
    putLE32(p + 8, 0x1A2B3C4Du);
    putLE16(p + 12, 1);
    putLE16(p + 14, 0);
    putLE32(p + 16, 0xFFFFFFFFu);   // section length -1: not given
    putLE32(p + 20, 0xFFFFFFFFu);
    putLE32(p + 24, 28);
    p += 28;
    putLE32(p, 1);
    putLE32(p + 4, 20);
    putLE16(p + 8, 1);
    putLE16(p + 10, 0);
    putLE32(p + 12, SnapLength);
    putLE32(p + 16, 20);
}

void writePcapngBlock(Bytes &out, const FrameParts &f, quint64 micros)
{
    const int n = f.length();
    const int pad = (4 - n % 4) % 4;
    const quint32 total = quint32(32 + n + pad);
    char *p = out.grow(int(total));
    putLE32(p, 6);
    putLE32(p + 4, total);
    putLE32(p + 8, 0);
    putLE32(p + 12, quint32(micros >> 32));
    putLE32(p + 16, quint32(micros));
    putLE32(p + 20, quint32(n));
    putLE32(p + 24, f.wireLength());
    f.copyTo(p + 28);
    std::memset(p + 28 + n, 0, size_t(pad));
    putLE32(p + 28 + n + pad, total);
}

// The records of rows [from, to) that hold frames, appended to `out`.
qint64 buildRecords(const PAPacketRows &rows, qint64 from, qint64 to, int valueColumns, const PAPacketTime &time,
                    bool ng, Bytes &out)
{
    qint64 packets = 0;
    FrameParts f;
    for (qint64 i = from; i < to; ++i) {
        const PAReportRecord &row = rows.Row(i);
        if (!frameOf(row, valueColumns, f))
            continue;
        const quint64 micros = RowTimeMicros(row.time, time);
        if (ng)
            writePcapngBlock(out, f, micros);
        else
            writePcapRecord(out, f, micros);
        ++packets;
    }
    return packets;
}

} // namespace

PAPacketTime PAPacketTimeOf(const PADataModel &model)
{
    PAPacketTime t;
    t.setting = EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt();
    {
        QMutexLocker lock(model.Mutex());
        const PARowStore *store = model.Store();
        if (store && store->Count() > 1)
            t.originPs = store->At(1)->time;
    }
    const QDateTime start = model.StartTime();
    t.captureStartMs = start.isValid() ? start.toMSecsSinceEpoch() : 0;
    return t;
}

quint64 RowTimeMicros(qint64 timePs, const PAPacketTime &time)
{
    if (timePs == PANoTime)
        return 0;
    if (time.setting == 3 && time.originPs != PANoTime) {
        if (timePs <= time.originPs)
            return 0;
        timePs -= time.originPs;
    }
    quint64 micros = timePs > 0 ? quint64(timePs) / 1000000u : 0;
    if (time.setting == 1 && time.captureStartMs > 0)
        micros += quint64(time.captureStartMs) * 1000u;
    return micros;
}

PAStorePacketRows::PAStorePacketRows(const PARowSource &store) : m_store(store), m_count(store.Count()) {}

const PAReportRecord &PAStorePacketRows::Row(qint64 i) const { return *m_store.At(quint64(i)); }

bool PAHexFieldBytes(const QString &text, quint8 *out, int n) { return hexBytes(text.constData(), text.size(), out, n); }

bool RowFrameBytes(const PAReportRecord &row, int valueColumns, QByteArray &frame)
{
    FrameParts f;
    if (!frameOf(row, valueColumns, f)) {
        frame.clear();
        return false;
    }
    frame.resize(f.length());
    f.copyTo(frame.data());
    return true;
}

PAPacketWriteResult PAWritePacketFile(const QString &fileName, PAPacketFormat format, const PAPacketRows &rows,
                                      int valueColumns, const PAPacketTime &time)
{
    PAPacketWriteResult r;
    // The file is made only once a row holds a frame, so a table without one
    // leaves an existing file of that name alone.
    const qint64 count = rows.Count();
    FrameParts f;
    qint64 first = 0;
    while (first < count && !frameOf(rows.Row(first), valueColumns, f))
        ++first;
    if (first == count) {
        r.error = QStringLiteral("no row holds an Ethernet frame");
        return r;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = file.errorString();
        return r;
    }
    const bool ng = format == PAPacketFormat::Pcapng;
    Bytes head;
    if (ng)
        writePcapngHeaders(head);
    else
        writePcapHeader(head);
    bool ok = file.write(head.data(), head.size()) == head.size();

    // The records are made in runs of rows by a few workers while the file
    // takes the runs before them, in row order; at most a few runs wait.
    constexpr qint64 RunRows = 1024;
    const int workers = qBound(1, QThread::idealThreadCount() - 1, 4);
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    struct Run {
        Bytes bytes;
        qint64 packets = 0;
    };
    std::deque<std::future<std::unique_ptr<Run>>> waiting;
    std::vector<std::unique_ptr<Run>> spare;
    qint64 next = first;
    QString failure;
    while (ok && (next < count || !waiting.empty())) {
        while (next < count && waiting.size() < size_t(2 * workers)) {
            const qint64 from = next, to = std::min(count, next + RunRows);
            next = to;
            std::unique_ptr<Run> run;
            if (!spare.empty()) {
                run = std::move(spare.back());
                spare.pop_back();
            } else {
                run = std::make_unique<Run>();
            }
            auto promise = std::make_shared<std::promise<std::unique_ptr<Run>>>();
            waiting.push_back(promise->get_future());
            Run *r0 = run.release();
            pool.start([promise, r0, &rows, from, to, valueColumns, time, ng] {
                std::unique_ptr<Run> run(r0);
                try {
                    run->bytes.clear();
                    run->packets = buildRecords(rows, from, to, valueColumns, time, ng, run->bytes);
                    promise->set_value(std::move(run));
                } catch (...) {
                    promise->set_exception(std::current_exception());
                }
            });
        }
        std::unique_ptr<Run> run;
        try {
            run = waiting.front().get();
        } catch (const std::exception &e) {
            waiting.pop_front();
            failure = QString::fromLocal8Bit(e.what());   // out of memory
            ok = false;
            break;
        }
        waiting.pop_front();
        ok = file.write(run->bytes.data(), run->bytes.size()) == run->bytes.size();
        r.packets += run->packets;
        spare.push_back(std::move(run));
    }
    // Runs still under way end before their rows and buffers go.
    for (auto &w : waiting)
        w.wait();
    pool.waitForDone();
    if (!ok) {
        r.error = failure.isEmpty() ? file.errorString() : failure;
        r.packets = 0;
        file.cancelWriting();
        return r;
    }
    if (!file.commit()) {
        r.error = file.errorString();
        r.packets = 0;
        return r;
    }
    r.ok = true;
    return r;
}

// PCAP and PCAPNG export of a table of 10^6 frame rows (addresses, EtherType
// and data cells as a frame-carrying module stores them; frames of 60 to 250
// bytes), beside the reference of the same run: a plain write of the very
// bytes the PCAP export produced, from memory to a file in 1 MiB writes.
// Both write into a temporary folder (the system's page cache, as an export
// to a local disk does); bytes_per_second counts the file's bytes.

#include "pa/framework/PAPacketExport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kRows = 1000000;
constexpr int kValueColumns = 9;

QString macText(quint64 v)
{
    QString s;
    for (int i = 5; i >= 0; --i) {
        s += QStringLiteral("%1").arg((v >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        if (i)
            s += QLatin1Char('-');
    }
    return s;
}

struct Table {
    Table()
    {
        store.Reserve(quint64(kRows));
        const QString types[] = {QStringLiteral("0800 (IPv4)"), QStringLiteral("0806 (ARP)"),
                                 QStringLiteral("86DD (IPv6)"), QStringLiteral("22F0 (AVTP)")};
        for (qint64 i = 0; i < kRows; ++i) {
            PAReportRecord r;
            r.time = i * 57600000;   // 72 bytes at 10 Mbit/s
            r.cells[0] = QString::number(i + 1);
            r.cells[1] = macText(0x020000000000ull + quint64(i % 97));
            r.cells[2] = macText(0x020000001000ull + quint64(i % 89));
            r.cells[3] = types[i % 4];
            const int payload = 46 + int((i * 37) % 191);
            QByteArray data(1 + payload, Qt::Uninitialized);
            data[0] = 1;
            for (int k = 1; k <= payload; ++k)
                data[k] = char(i + k);
            r.cells[4] = data;
            r.cells[5] = QStringLiteral("ESD OK");
            store.AppendTaking(r);
        }
    }
    PARowStore store;
};

Table &table()
{
    static Table t;
    return t;
}

QTemporaryDir &folder()
{
    static QTemporaryDir d;
    return d;
}

void export_(benchmark::State &state, PAPacketFormat format)
{
    Table &t = table();
    const PAStorePacketRows rows(t.store);
    const QString file = folder().filePath(QStringLiteral("bench.pcap"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const PAPacketWriteResult r = PAWritePacketFile(file, format, rows, kValueColumns, PAPacketTime{0, PANoTime, 0});
        if (!r.ok || r.packets != kRows) {
            state.SkipWithError("export failed");
            break;
        }
        bytes = QFileInfo(file).size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rows"] = double(kRows);
    QFile::remove(file);
}

void PcapExport(benchmark::State &state) { export_(state, PAPacketFormat::Pcap); }
void PcapngExport(benchmark::State &state) { export_(state, PAPacketFormat::Pcapng); }

void PlainWrite(benchmark::State &state)
{
    // The bytes of the PCAP export, written again as they are.
    Table &t = table();
    const QString source = folder().filePath(QStringLiteral("source.pcap"));
    if (!PAWritePacketFile(source, PAPacketFormat::Pcap, PAStorePacketRows(t.store), kValueColumns,
                           PAPacketTime{0, PANoTime, 0})
             .ok) {
        state.SkipWithError("no source bytes");
        return;
    }
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(source);
    const QString file = folder().filePath(QStringLiteral("plain.bin"));
    constexpr qint64 chunk = 1 << 20;
    for (auto _ : state) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write");
            break;
        }
        for (qint64 at = 0; at < bytes.size(); at += chunk)
            out.write(bytes.constData() + at, qMin(chunk, bytes.size() - at));
        out.close();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    QFile::remove(file);
}

} // namespace

BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PcapExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PcapngExport)->Unit(benchmark::kMillisecond)->UseRealTime();

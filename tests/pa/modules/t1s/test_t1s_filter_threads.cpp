// The 10BASE-T1S row filter judged by several threads at once (the page's
// filter pass beside a batch of the table's view): a display-filter
// expression that reads the payload, on compact rows and rows of plain
// cells, gives every thread the verdicts one thread gives alone
// (ThreadSanitizer build: label tsan).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <cstring>
#include <thread>
#include <vector>

using namespace pa::modules::t1s;
namespace FF = T1SFilterField;

namespace {

// An IPv4/UDP frame row as the decoder stores it (four FCS bytes after the
// data), every other one to port 30490; every third row as plain cells.
PAReportRecord udpRow(int i)
{
    QByteArray ip(28 + (i % 7) * 9, '\0');
    ip[0] = 0x45;
    ip[2] = char(ip.size() >> 8);
    ip[3] = char(ip.size());
    ip[8] = 64;
    ip[9] = 17;
    const quint16 port = i % 2 ? 30490 : quint16(5000 + i);
    ip[20] = ip[22] = char(port >> 8);
    ip[21] = ip[23] = char(port);
    ip[24] = char((ip.size() - 20) >> 8);
    ip[25] = char(ip.size() - 20);
    PAReportRecord r;
    r.time = 1000 * qint64(i + 1);
    const int count = ip.size() + 4;
    const quint64 fields = quint64(0x0800) | T1SFieldOk | T1SFieldEnded | (quint64(quint32(count)) << T1SFieldCountShift);
    quint8 *bytes = r.cells.SetCompact(T1SCompactRow(), fields, quint32(12 + count));
    for (int k = 0; k < 12; ++k)
        bytes[k] = quint8(k < 6 ? 0x02 : 0x04 + i);
    std::memcpy(bytes + 12, ip.constData(), size_t(ip.size()));
    std::memset(bytes + 12 + ip.size(), 0xA5, 4);
    if (i % 3 != 0)
        return r;
    PAReportRecord plain;
    plain.time = r.time;
    for (int k = 0; k <= T1SCell::Information; ++k)
        plain.cells[k] = r.cells[k];
    return plain;
}

} // namespace

TEST(T1SFilterThreads, ThreadsJudgingAtOnceGetTheVerdictsOfOne)
{
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, XBaseT1SProtocolId), 1);
    QMutex lock;
    PARowStore store;
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    const int rows = 600;
    for (int i = 0; i < rows; ++i) {
        PAReportRecord r = udpRow(i);
        store.AppendTaking(r);
    }
    auto *filter = static_cast<cXBaseT1SFilter *>(ctx.filter);
    QString error;
    ASSERT_TRUE(filter->displayFilter().setExpression(QStringLiteral("udp.port == 30490 and udp.length > 20"),
                                                       filter->ExpressionBuffer(), FF::ExpressionSize, error))
        << error.toStdString();
    PASetLE<qint32>(filter->Blob(), FF::Enabled, 1);
    std::vector<quint8> alone(rows);
    PARowPredicates(&ctx, 0, rows, 0, alone.data());
    int kept = 0;
    for (int i = 0; i < rows; ++i)
        kept += alone[size_t(i)];
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, rows);

    std::vector<int> wrong(4, 0);
    std::vector<std::thread> judges;
    for (int t = 0; t < 4; ++t)
        judges.emplace_back([&, t] {
            std::vector<quint8> out(rows);
            for (int pass = 0; pass < 20; ++pass) {
                if (t % 2) {
                    PARowPredicates(&ctx, 0, rows, 0, out.data());
                } else {
                    for (int i = 0; i < rows; ++i)
                        out[size_t(i)] = PARowPredicate(&ctx, i, 0);
                }
                wrong[size_t(t)] += out != alone;
            }
        });
    for (std::thread &j : judges)
        j.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    CloseModule(&ctx);
}

// The HDR-DDR parity and CRC-5 verdicts of the decoder (Error cell) and of
// the detail view ([PARITY ERR], [CRC MISMATCH]) against an outside
// reference (ddr_reference.py: python3-crccheck's generic CRC and a parity
// function of its own), over a table of frames and over the demonstration
// bus's HDR-DDR rows with its injected faults.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/i3c/I3cTestBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::i3c;
using i3ctest::Bus;
using i3ctest::Page;
namespace C = I3CCell;

namespace {

struct Word {
    char kind;   // 'C', 'D', 'K'
    quint16 value;
    int parity;
};

QStringList reference(const QByteArray &input)
{
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")), QStringLiteral(__FILE__));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {source.absolutePath() + QStringLiteral("/ddr_reference.py")});
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray line(const std::vector<Word> &words)
{
    QStringList parts;
    for (const Word &w : words)
        parts << QString::asprintf("%c:%04X:%d%d", w.kind, w.value, (w.parity >> 1) & 1, w.parity & 1);
    return parts.join(QLatin1Char(' ')).toLatin1() + '\n';
}

// The decoder's verdict in the reference's form, from the Error cell.
QString decoderVerdict(const QString &error)
{
    QString parity = QStringLiteral("-"), crc = QStringLiteral("-");
    const QRegularExpressionMatch p = QRegularExpression(QStringLiteral("DDR Parity \\(word ([^)]*)\\)")).match(error);
    if (p.hasMatch())
        parity = p.captured(1).remove(QLatin1Char('#')).remove(QLatin1Char(' '));
    const QRegularExpressionMatch c =
        QRegularExpression(QStringLiteral("DDR-CRC \\(GOT ([0-9A-F]{2})H, EXP ([0-9A-F]{2})H\\)")).match(error);
    if (c.hasMatch())
        crc = c.captured(1) + QLatin1Char('/') + c.captured(2);
    return QStringLiteral("parity=%1 crc=%2").arg(parity, crc);
}

// The detail view's verdict: which command/data words it flags, whether a CRC mismatches.
QString detailVerdict(const QString &html, bool *mismatch)
{
    QString plain = html;
    plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QStringList bad;
    for (const QString &l : plain.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("WORD #(\\d+)")).match(l);
        if (m.hasMatch() && l.contains(QLatin1String("[PARITY ERR]")))
            bad << m.captured(1);
    }
    *mismatch = plain.contains(QLatin1String("[CRC MISMATCH]"));
    return bad.isEmpty() ? QStringLiteral("-") : bad.join(QLatin1Char(','));
}

// A frame on the bus: ENTHDR0, the words, HDR exit.
Bus frameBus(const std::vector<Word> &words)
{
    Bus b;
    b.start().b(0xFC, 0).w({0x20});
    bool first = true;
    for (const Word &w : words) {
        if (w.kind == 'K') {
            const int crc = (w.value >> 7) & 0x1F;
            b.b(0xC0 | (crc >> 1), 0).b((crc & 1) << 1, 1).b(w.parity >> 1, w.parity & 1);
        } else {
            const bool cmd = first && w.kind == 'C';
            b.word(w.value, cmd ? 0 : 1, cmd ? 1 : 0, w.parity);
        }
        first = false;
    }
    b.stop();
    return b;
}

quint16 crcWord(std::initializer_list<quint16> words, int flip = 0)
{
    const int crc = simpa::I3cScriptCrc5(std::vector<quint16>(words)) ^ flip;
    return quint16(0xC000 | (crc << 7));
}

int par(quint16 w) { return pa::modules::common::i3c::I3cDdrParity(w); }

TEST(I3cOutside, HdrDdrVerdictsAgreeWithTheReference)
{
    std::vector<std::vector<Word>> frames = {
        {{'C', 0x8A74, par(0x8A74)}, {'D', 0x1234, par(0x1234)}, {'K', crcWord({0x8A74, 0x1234}), 0}},
        {{'C', 0x8A74, 1}, {'D', 0x1234, par(0x1234)}, {'K', crcWord({0x8A74, 0x1234}), 0}},
        {{'C', 0x0574, par(0x0574)}, {'D', 0xBEEF, par(0xBEEF) ^ 3}, {'D', 0x0001, par(0x0001)},
         {'K', crcWord({0x0574, 0xBEEF, 0x0001}, 0x0A), 0}},
        {{'C', 0x0574, par(0x0574)}, {'D', 0xFFFF, par(0xFFFF)}, {'D', 0x0000, par(0x0000) ^ 2},
         {'D', 0x8001, par(0x8001)}, {'K', crcWord({0x0574, 0xFFFF, 0x0000, 0x8001}, 0x1F), 0}},
        {{'C', 0x9E00, par(0x9E00)}, {'K', crcWord({0x9E00}), 0}},
        {{'C', 0x7F7F, par(0x7F7F) ^ 1}, {'D', 0xA5A5, par(0xA5A5) ^ 1}, {'K', crcWord({0x7F7F, 0xA5A5}, 1), 0}},
    };
    for (quint16 v = 0x0101; v < 0xFF00; v = quint16(v * 5 + 0x3131)) {
        const bool flip = (v & 3) == 0;
        const quint16 cmd = quint16(0x8000 | (v & 0x7FFE));
        frames.push_back({{'C', cmd, par(cmd)},
                          {'D', v, flip ? par(v) ^ 2 : par(v)},
                          {'K', crcWord({cmd, v}, (v >> 4) & 1 ? 0x04 : 0), 0}});
    }
    QByteArray input;
    for (const auto &f : frames)
        input += line(f);
    const QStringList ref = reference(input);
    ASSERT_EQ(ref.size(), int(frames.size()));
    int faulty = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(ref[int(i)].toStdString());
        Page page;
        page.capture(frameBus(frames[i]));
        ASSERT_EQ(page.rows(), 2);
        EXPECT_EQ(decoderVerdict(page.text(0, C::Error)), ref[int(i)]);
        bool mismatch = false;
        const QString bad = detailVerdict(page.detail(0), &mismatch);
        EXPECT_EQ(QStringLiteral("parity=") + bad, ref[int(i)].section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(mismatch, !ref[int(i)].endsWith(QLatin1String("crc=-")));
        faulty += ref[int(i)] != QLatin1String("parity=- crc=-");
    }
    EXPECT_GT(faulty, 5);
}

// The demonstration bus's HDR-DDR rows (its injected faults among them),
// the words read back from their raw-data cells.
TEST(I3cOutside, DemonstrationHdrRowsAgreeWithTheReference)
{
    sim::PaStreamConfig config;
    config.key = 125;
    config.seed = 3;
    config.i3cFaults = true;
    auto source = sim::GeneratorRegistry::instance().createPaWordSource(config);
    ASSERT_TRUE(source);
    std::vector<uint32_t> words;
    source->produce(4000000000ull, words);
    Page page;
    PAFeed(&page.ctx, reinterpret_cast<const quint32 *>(words.data()), qint32(words.size() * 4), 3);
    PAFeed(&page.ctx, nullptr, 0, 0);
    QByteArray input;
    std::vector<qint64> rows;
    for (qint64 r = 0; r < page.rows(); ++r) {
        I3cRawCell c;
        if (!c.Read(page.value(r, C::Raw).toByteArray()) || c.kind != I3cHdrDdr)
            continue;
        std::vector<Word> f;
        for (int i = 0, pair = 0; i + 1 < c.n; ++i) {
            const int s = c.Symbol(i);
            if (s != I3cSymHdrCmd && s != I3cSymHdrData && s != I3cSymHdrCrc)
                continue;
            const int pa = ((c.Triple(2 * pair) >> 1 & 1) << 1) | (c.Triple(2 * pair + 1) >> 1 & 1);
            f.push_back({s == I3cSymHdrCrc ? 'K' : s == I3cSymHdrCmd ? 'C' : 'D', quint16((c.Value(i) << 8) | c.Value(i + 1)), pa});
            ++pair;
            ++i;
        }
        input += line(f);
        rows.push_back(r);
    }
    ASSERT_GT(rows.size(), 8u);
    const QStringList ref = reference(input);
    ASSERT_EQ(ref.size(), int(rows.size()));
    int faulty = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        EXPECT_EQ(decoderVerdict(page.text(rows[i], C::Error)), ref[int(i)]);
        bool mismatch = false;
        EXPECT_EQ(QStringLiteral("parity=") + detailVerdict(page.detail(rows[i]), &mismatch),
                  ref[int(i)].section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(mismatch, !ref[int(i)].endsWith(QLatin1String("crc=-")));
        faulty += ref[int(i)] != QLatin1String("parity=- crc=-");
    }
    EXPECT_GT(faulty, 2);
}

} // namespace

// A search text judged on a marked dump's bytes answers as the dump's text
// would: the needles of every place of the dump's grammar (a byte's first
// digit, its second, a mark, a blank) and needles that cannot stand in a dump.

#include "pa/framework/PAReportRecord.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

QString dumpText(const std::vector<quint8> &bytes, const std::vector<quint8> &marks)
{
    QString text;
    for (size_t j = 0; j < bytes.size(); ++j) {
        text += QString::asprintf("%02X", bytes[j]);
        if ((marks[j >> 3] >> (j & 7)) & 1)
            text += QLatin1Char('*');
        text += QLatin1Char(' ');
    }
    return text;
}

TEST(Needle, MarkedDumpJudgedOnItsBytesAsItsText)
{
    const std::vector<quint8> bytes = {0x7E, 0x0B, 0xA5, 0x00, 0xFF};
    const std::vector<quint8> marks = {0x02};   // 0B is marked
    const QString text = dumpText(bytes, marks);   // "7E 0B* A5 00 FF "
    const char *const needles[] = {"7E 0B", "7e 0b", "E 0", "0B*", "B* A", "* A5", " A5 ", "FF ", "5 00 F",
                                   "7E 0B ", "0B A5", "00*", "FF 00", "7", " ", "*", "**", "7E  0B", "A5 00 FF 00",
                                   "[0B]", "Hello"};
    for (const char *n : needles) {
        const PANeedle needle{QString::fromLatin1(n)};
        EXPECT_EQ(needle.FoundInMarkedDump(bytes.data(), marks.data(), int(bytes.size())),
                  text.contains(QString::fromLatin1(n), Qt::CaseInsensitive))
            << n;
    }
}

TEST(Needle, MarkedDumpsOfRandomBytesAgreeWithTheirTexts)
{
    std::mt19937 rng(11);
    const char alphabet[] = "0123456789ABCDEF *";
    // Dumps shorter and longer than a word of eight bytes, and bytes next
    // to a needle's first byte (0x0A, 0x0C, 0x01 after a match).
    const quint8 near[] = {0x0B, 0x0B, 0x0A, 0x0C, 0x01, 0x7E};
    for (int round = 0; round < 6000; ++round) {
        const int n = round % 3 ? int(rng() % 7) : int(rng() % 26);
        auto bytes = std::vector<quint8>(size_t(n));
        auto marks = std::vector<quint8>(size_t(n / 8 + 1));
        for (quint8 &b : bytes)
            b = quint8(rng() % 3 == 0 ? near[rng() % sizeof(near)] : rng());
        for (quint8 &m : marks)
            m = quint8(rng());
        const QString text = dumpText(bytes, marks);
        // Pieces of the text itself and random strings of the dump's characters.
        QString needle;
        if (!text.isEmpty() && rng() % 2) {
            const int from = int(rng() % quint32(text.size()));
            needle = text.mid(from, 1 + int(rng() % 6));
        } else {
            for (int k = 1 + int(rng() % 5); k > 0; --k)
                needle += QLatin1Char(alphabet[rng() % (sizeof(alphabet) - 1)]);
        }
        const PANeedle p(needle);
        ASSERT_EQ(p.FoundInMarkedDump(bytes.data(), marks.data(), n), text.contains(needle, Qt::CaseInsensitive))
            << needle.toStdString() << " in '" << text.toStdString() << "'";
    }
}

} // namespace

TEST(Needle, TextsAndMappedBytesAgreeWithAPlainSearchIgnoringCase)
{
    // Short texts of a few letters in both cases, digits and signs; needles
    // cut from them (in either case) or made up; the mapped bytes upper-case
    // and show bytes outside the printable range as '.'.
    char upper[256];
    for (int b = 0; b < 256; ++b)
        upper[b] = (b >= 'a' && b <= 'z') ? char(b - 32) : (b >= 32 && b <= 126) ? char(b) : '.';
    std::mt19937 rng(7);
    const char alphabet[] = "aAbB01.* ";
    for (int round = 0; round < 3000; ++round) {
        const int n = int(rng() % 12);
        std::vector<quint8> bytes(static_cast<size_t>(n));
        QByteArray text;
        for (quint8 &b : bytes) {
            b = rng() % 8 == 0 ? quint8(rng() % 256) : quint8(alphabet[rng() % (sizeof alphabet - 1)]);
            text += b >= 32 && b <= 126 ? char(b) : '.';
        }
        QString needle;
        if (n > 0 && rng() % 2) {
            needle = QString::fromLatin1(text.mid(int(rng() % quint32(n)), 1 + int(rng() % 4)));
            if (rng() % 2)
                needle = needle.toLower();
        } else {
            for (int k = 1 + int(rng() % 3); k > 0; --k)
                needle += QLatin1Char(alphabet[rng() % (sizeof alphabet - 1)]);
        }
        const PANeedle p(needle);
        const bool want = QString::fromLatin1(text).contains(needle, Qt::CaseInsensitive);
        ASSERT_EQ(p.FoundIn(text.constData(), n), want) << text.constData() << " / " << needle.toStdString();
        ASSERT_EQ(p.FoundInMappedBytes(bytes.data(), n, upper), want)
            << text.constData() << " / " << needle.toStdString();
    }
}

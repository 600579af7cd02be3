#include "la/files/CaptureFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>

namespace {

quint32 be32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint64 le64(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A string field read by hand: BE byte count, then UTF-16BE code units.
QString stringAt(const QByteArray &b, int &at)
{
    const quint32 n = be32(b, at);
    at += 4;
    QString s;
    for (quint32 i = 0; i < n; i += 2)
        s += QChar(ushort((uchar(b[at + int(i)]) << 8) | uchar(b[at + int(i) + 1])));
    at += int(n);
    return s;
}

CaptureFileHeader sampleHeader(int devices = 1)
{
    CaptureFileHeader h;
    h.pageKind = 2;
    h.protocolId = 0x1234567;
    h.usbSpeedCode = 3;
    h.modelCode = 0x55;
    h.deviceCount = devices;
    for (int i = 0; i < devices; ++i)
        h.deviceTexts << QStringLiteral("SN-%1").arg(i + 1);
    return h;
}

bool writeSample(const QString &path, const CaptureFileHeader &h, bool blocks, const std::function<void(cBinStream &)> &body)
{
    CaptureFileWriter w(path);
    if (!w.open())
        return false;
    writeCaptureFileHeader(*w.stream(), h, blocks);
    body(*w.stream());
    return w.commit();
}

// Builds files of any version by hand, with the plain data stream, for the reader tests.
struct HandBuilt {
    int version = 12;
    bool noBlocks = true;
    quint32 magic = capfile::Magic;
    qint64 lengthField = 0; // stored as given (already little-endian order)
    QString signature;
    qint32 format = 18;
    qint32 kind = 2;
    qint32 modeId = 77;
    qint32 count = 1;
    QByteArray body = QByteArray("BODY");

    QByteArray bytes() const
    {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << qint32(version | (noBlocks ? 0x8000 : 0));
        if (version > 6)
            s << magic;
        if (version > 10)
            s << lengthField;
        QByteArray rest;
        QDataStream r(&rest, QIODevice::WriteOnly);
        r << (signature.isNull() ? QString(version < 6 ? "Pellucast files01" : "Tavik PA files") : signature);
        if (version >= 8)
            r << format;
        r << kind << QString("SN-1") << modeId;
        if (version >= 4)
            r << qint32(2);
        if (version >= 9) {
            r << qint32(0x55);
            if (!(version == 9 && modeId == 2000))
                r << qint32(0x020207);
        }
        if (version >= 10) {
            r << count;
            for (int i = 1; i < count && i < 20; ++i)
                r << QString("SN-%1").arg(i + 1);
        }
        if (version == 3 || version == 4)
            r << qCompress(body);
        else
            r.writeRawData(body.constData(), body.size());
        if (!noBlocks && version > 4)
            s << qCompress(rest);
        else
            s.writeRawData(rest.constData(), rest.size());
        return out;
    }
};

} // namespace

TEST(CaptureFile, UncompressedHeaderBytesFollowTheLayout)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("plain.PLW");
    ASSERT_TRUE(writeSample(path, sampleHeader(2), false, [](cBinStream &s) { s << qint32(0x0BADF00D); }));
    const QByteArray b = testenv::readFile(path);
    ASSERT_GE(b.size(), 16);
    EXPECT_EQ(b.left(8), QByteArray("\x00\x00\x80\x0C\x16\x11\x8B\x03", 8));
    EXPECT_EQ(le64(b, 8), quint64(b.size()));
    int at = 16;
    EXPECT_EQ(stringAt(b, at), QStringLiteral("Tavik PA files"));
    EXPECT_EQ(be32(b, at), 18u);           // format code
    EXPECT_EQ(be32(b, at + 4), 2u);        // page kind
    at += 8;
    EXPECT_EQ(stringAt(b, at), QStringLiteral("SN-1"));
    EXPECT_EQ(be32(b, at), 0x1234567u);    // protocol id
    EXPECT_EQ(be32(b, at + 4), 3u);        // USB speed code
    EXPECT_EQ(be32(b, at + 8), 0x55u);     // model code
    EXPECT_EQ(be32(b, at + 12), 0x020207u); // program version
    EXPECT_EQ(be32(b, at + 16), 2u);       // device count
    at += 20;
    EXPECT_EQ(stringAt(b, at), QStringLiteral("SN-2"));
    EXPECT_EQ(be32(b, at), 0x0BADF00Du);   // the body follows directly
    EXPECT_EQ(at + 4, b.size());
}

TEST(CaptureFile, CompressedHeaderPutsTheSignatureInTheFirstBlock)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("packed.PLW");
    ASSERT_TRUE(writeSample(path, sampleHeader(), true, [](cBinStream &s) { s << qint32(7); }));
    const QByteArray b = testenv::readFile(path);
    EXPECT_EQ(b.left(8), QByteArray("\x00\x00\x00\x0C\x16\x11\x8B\x03", 8));
    EXPECT_EQ(le64(b, 8), quint64(b.size()));
    const quint32 blockLen = be32(b, 16);
    ASSERT_EQ(20 + int(blockLen), b.size());
    const QByteArray block = qUncompress(b.mid(20));
    int at = 0;
    EXPECT_EQ(stringAt(block, at), QStringLiteral("Tavik PA files"));
    EXPECT_EQ(be32(block, at), 18u);
}

TEST(CaptureFile, WrittenFileReadsBackWithItsBody)
{
    testenv::ScopedTestFolder folder;
    for (bool blocks : {true, false}) {
        const QString path = folder.file(blocks ? "a.PLW" : "b.PLW");
        ASSERT_TRUE(writeSample(path, sampleHeader(3), blocks, [](cBinStream &s) {
            s << QString("page body") << qint64(-9);
        }));
        EXPECT_EQ(probeCaptureFileKind(path), 2);
        CaptureFileReader r;
        ASSERT_EQ(r.open(path), CaptureFileStatus::Ok) << r.errorString().toStdString();
        const CaptureFileHeader &h = r.header();
        EXPECT_EQ(h.version(), 12);
        EXPECT_EQ(h.usesBlocks(), blocks);
        EXPECT_EQ(h.pageKind, 2);
        EXPECT_EQ(h.protocolId, 0x1234567);
        EXPECT_EQ(h.usbSpeedCode, 3);
        EXPECT_EQ(h.modelCode, 0x55);
        EXPECT_EQ(h.softwareVersion, 0x020207);
        EXPECT_EQ(h.deviceCount, 3);
        EXPECT_EQ(h.deviceTexts, QStringList({"SN-1", "SN-2", "SN-3"}));
        EXPECT_FALSE(h.foreign);
        QString text;
        qint64 v = 0;
        *r.bodyStream() >> text >> v;
        EXPECT_EQ(text, QStringLiteral("page body"));
        EXPECT_EQ(v, -9);
        EXPECT_TRUE(r.bodyStream()->atEnd());
    }
}

TEST(CaptureFile, VersionRules)
{
    testenv::ScopedTestFolder folder;
    struct Case {
        const char *name;
        HandBuilt file;
        const char *fileName;
        CaptureFileStatus status;
        int probe;
        qint32 softwareVersion;
    };
    auto built = [](std::function<void(HandBuilt &)> f) {
        HandBuilt h;
        f(h);
        return h;
    };
    const Case cases[] = {
        {"v12 plain", built([](HandBuilt &) {}), "x.PLW", CaptureFileStatus::Ok, 2, 0x020207},
        {"v12 blocks", built([](HandBuilt &h) { h.noBlocks = false; }), "x.PLW", CaptureFileStatus::Ok, 2, 0x020207},
        {"v13", built([](HandBuilt &h) { h.version = 13; h.noBlocks = false; }), "x.PLW", CaptureFileStatus::BadVersion, 0, 0},
        {"0x800D", built([](HandBuilt &h) { h.version = 13; h.noBlocks = true; }), "x.PLW", CaptureFileStatus::BadVersion, 0, 0},
        {"v9 id 2000", built([](HandBuilt &h) { h.version = 9; h.modeId = 2000; }), "x.PLW", CaptureFileStatus::Ok, 2, 0},
        {"v9 other id", built([](HandBuilt &h) { h.version = 9; }), "x.PLW", CaptureFileStatus::Ok, 2, 0x020207},
        {"v7 lower-case name", built([](HandBuilt &h) { h.version = 7; }), "x.plw", CaptureFileStatus::Ok, 2, 0},
        {"v7 other name", built([](HandBuilt &h) { h.version = 7; }), "x.dat", CaptureFileStatus::Foreign, 2, 0},
        {"v8 other format", built([](HandBuilt &h) { h.version = 8; h.format = 17; }), "x.PLW", CaptureFileStatus::Foreign, 2, 0},
        {"v5 blocks", built([](HandBuilt &h) { h.version = 5; h.noBlocks = false; }), "x.PLW", CaptureFileStatus::Ok, 2, 0},
        {"v4 packed body", built([](HandBuilt &h) { h.version = 4; }), "x.PLW", CaptureFileStatus::Ok, 2, 0},
        {"v3 packed body", built([](HandBuilt &h) { h.version = 3; }), "x.PLW", CaptureFileStatus::Ok, 2, 0},
        {"v0", built([](HandBuilt &h) { h.version = 0; }), "x.PLW", CaptureFileStatus::Ok, 2, 0},
        {"v5 new signature", built([](HandBuilt &h) { h.version = 5; h.signature = "Tavik PA files"; }), "x.PLW", CaptureFileStatus::BadSignature, 0, 0},
        {"wrong magic", built([](HandBuilt &h) { h.magic = 0x16118B04; }), "x.PLW", CaptureFileStatus::BadMagic, 0, 0},
        {"kind 4", built([](HandBuilt &h) { h.kind = 4; }), "x.PLW", CaptureFileStatus::BadKind, 0, 0},
        {"9 devices", built([](HandBuilt &h) { h.count = 9; }), "x.PLW", CaptureFileStatus::BadDeviceCount, 2, 0},
        {"huge device count", built([](HandBuilt &h) { h.count = 0x7FFFFFFF; }), "x.PLW", CaptureFileStatus::BadDeviceCount, 2, 0},
        {"0 devices", built([](HandBuilt &h) { h.count = 0; }), "x.PLW", CaptureFileStatus::BadDeviceCount, 2, 0},
        {"8 devices", built([](HandBuilt &h) { h.count = 8; }), "x.PLW", CaptureFileStatus::Ok, 2, 0x020207},
    };
    for (const Case &c : cases) {
        const QString path = folder.file(QStringLiteral("%1/%2").arg(c.name, c.fileName));
        QDir().mkpath(folder.file(c.name));
        ASSERT_TRUE(testenv::writeFile(path, c.file.bytes()));
        CaptureFileReader r;
        EXPECT_EQ(r.open(path), c.status) << c.name << ": " << r.errorString().toStdString();
        EXPECT_EQ(probeCaptureFileKind(path), c.probe) << c.name;
        if (c.status != CaptureFileStatus::Ok)
            continue;
        EXPECT_EQ(r.header().softwareVersion, c.softwareVersion) << c.name;
        EXPECT_EQ(r.header().protocolId, c.file.modeId) << c.name;
        // The body starts right after the header (unpacked for versions 3 and 4).
        char body[4] = {};
        EXPECT_EQ(r.bodyStream()->readRawData(body, 4), 4) << c.name;
        EXPECT_EQ(QByteArray(body, 4), QByteArray("BODY")) << c.name;
    }
}

TEST(CaptureFile, ForeignLogicAnalyzerFileOnlyWhenAllowed)
{
    testenv::ScopedTestFolder folder;
    HandBuilt f;
    f.kind = 1;
    f.format = 16;
    const QString path = folder.file("foreign.PLW");
    ASSERT_TRUE(testenv::writeFile(path, f.bytes()));
    CaptureFileReader r;
    EXPECT_EQ(r.open(path), CaptureFileStatus::Foreign);
    CaptureHeaderReadOptions allow;
    allow.allowForeign = true;
    ASSERT_EQ(r.open(path, allow), CaptureFileStatus::Ok);
    EXPECT_TRUE(r.header().foreign);
    EXPECT_EQ(r.header().formatCode, 16);
    f.kind = 2; // foreign protocol-analyzer files are never taken
    ASSERT_TRUE(testenv::writeFile(path, f.bytes()));
    EXPECT_EQ(r.open(path, allow), CaptureFileStatus::Foreign);
}

TEST(CaptureFile, LengthFieldChecks)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("len.PLW");
    ASSERT_TRUE(writeSample(path, sampleHeader(), true, [](cBinStream &s) { s << qint32(1); }));
    const QByteArray good = testenv::readFile(path);
    CaptureHeaderReadOptions exact;
    exact.exactLength = true;
    CaptureFileReader r;

    // Bytes appended after the body: the page loader takes it, the foreign reader does not.
    ASSERT_TRUE(testenv::writeFile(path, good + QByteArray("tail")));
    EXPECT_EQ(r.open(path), CaptureFileStatus::Ok);
    EXPECT_EQ(r.open(path, exact), CaptureFileStatus::LengthMismatch);

    // The length of a longer file: refused.
    QByteArray longer = good;
    const quint64 bigger = quint64(good.size()) + 1;
    for (int i = 0; i < 8; ++i)
        longer[8 + i] = char((bigger >> (8 * i)) & 0xFF);
    ASSERT_TRUE(testenv::writeFile(path, longer));
    EXPECT_EQ(r.open(path), CaptureFileStatus::LengthMismatch);
    EXPECT_EQ(probeCaptureFileKind(path), 0);

    // A length of 0 (unfinished writer) is accepted at any length.
    QByteArray zero = good;
    std::memset(zero.data() + 8, 0, 8);
    ASSERT_TRUE(testenv::writeFile(path, zero + QByteArray(100, 'x')));
    EXPECT_EQ(r.open(path), CaptureFileStatus::Ok);
}

TEST(CaptureFile, DamagedFilesAreRefusedCleanly)
{
    testenv::ScopedTestFolder folder;
    HandBuilt plain;          // without blocks, length field 0: only the field reads can notice a cut
    plain.count = 3;
    plain.body.clear();
    const QByteArray full = plain.bytes();
    const QString path = folder.file("cut.PLW");
    // Cut inside or right after every header field.
    for (int cut = 0; cut < full.size(); ++cut) {
        ASSERT_TRUE(testenv::writeFile(path, full.left(cut)));
        CaptureFileReader r;
        EXPECT_NE(r.open(path), CaptureFileStatus::Ok) << "cut at " << cut;
    }

    // Compressed files: a cut anywhere, or a damaged block, is refused.
    HandBuilt packed;
    packed.noBlocks = false;
    const QByteArray whole = packed.bytes();
    for (int cut = 0; cut < whole.size(); ++cut) {
        ASSERT_TRUE(testenv::writeFile(path, whole.left(cut)));
        CaptureFileReader r;
        EXPECT_NE(r.open(path), CaptureFileStatus::Ok) << "packed cut at " << cut;
    }
    for (int pos = 20; pos < whole.size(); ++pos) {
        QByteArray bad = whole;
        bad[pos] = char(bad[pos] ^ 0x5A);
        ASSERT_TRUE(testenv::writeFile(path, bad));
        CaptureFileReader r;
        EXPECT_NE(r.open(path), CaptureFileStatus::Ok) << "damaged block byte " << pos;
    }

    // Huge lengths inside the header are refused before anything is allocated.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"huge signature length", QByteArray("\x00\x00\x80\x0C\x16\x11\x8B\x03", 8) + QByteArray(8, '\0') +
                                      QByteArray("\x7F\xFF\xFF\xF0", 4) + QByteArray(40, 'a')},
        {"huge block length", QByteArray("\x00\x00\x00\x0C\x16\x11\x8B\x03", 8) + QByteArray(8, '\0') +
                                  QByteArray("\x7F\xFF\xFF\xF0", 4) + QByteArray(40, 'a')},
        {"block claiming 2 GiB", QByteArray("\x00\x00\x00\x0C\x16\x11\x8B\x03", 8) + QByteArray(8, '\0') +
                                     QByteArray("\x00\x00\x00\x0C\x7F\xFF\xFF\xFF", 8) + qCompress(QByteArray("x")).mid(4)},
        {"negative length field", QByteArray("\x00\x00\x80\x0C\x16\x11\x8B\x03", 8) + QByteArray(7, '\0') + QByteArray("\x80", 1)},
        {"empty file", QByteArray()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(testenv::writeFile(path, c.bytes));
        CaptureFileReader r;
        EXPECT_NE(r.open(path), CaptureFileStatus::Ok) << c.name;
        EXPECT_FALSE(r.errorString().isEmpty()) << c.name;
        EXPECT_EQ(probeCaptureFileKind(path), 0) << c.name;
    }

    // A version-4 file whose packed body is damaged or claims a huge size.
    HandBuilt old;
    old.version = 4;
    QByteArray oldBytes = old.bytes();
    oldBytes[oldBytes.size() - 3] = char(oldBytes[oldBytes.size() - 3] ^ 0x77);
    ASSERT_TRUE(testenv::writeFile(path, oldBytes));
    CaptureFileReader r;
    EXPECT_EQ(r.open(path), CaptureFileStatus::Corrupt);
    EXPECT_EQ(r.open(folder.file("missing.PLW")), CaptureFileStatus::OpenFailed);
}

TEST(CaptureFile, SaveReplacesTheTargetOnlyWhenComplete)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("keep.PLW");
    ASSERT_TRUE(testenv::writeFile(path, QByteArray("old good file")));
    auto folderEntries = [&] { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList before = folderEntries();

    {   // Cancelled after writing part of the body.
        CaptureFileWriter w(path);
        ASSERT_TRUE(w.open());
        writeCaptureFileHeader(*w.stream(), sampleHeader(), true);
        w.stream()->writeRawData(QByteArray(1000, 'n').constData(), 1000);
        w.cancel();
    }
    EXPECT_EQ(testenv::readFile(path), QByteArray("old good file"));
    {   // Abandoned without commit (a failure inside the page's writer).
        CaptureFileWriter w(path);
        ASSERT_TRUE(w.open());
        writeCaptureFileHeader(*w.stream(), sampleHeader(), true);
    }
    EXPECT_EQ(testenv::readFile(path), QByteArray("old good file"));
    EXPECT_EQ(folderEntries(), before); // no temporary file left behind

    // A target in a missing folder cannot be saved and reports it.
    CaptureFileWriter bad(folder.file("no/such/dir/x.PLW"));
    EXPECT_FALSE(bad.open());
    EXPECT_FALSE(bad.errorString().isEmpty());

    // A complete save replaces the file.
    ASSERT_TRUE(writeSample(path, sampleHeader(), true, [](cBinStream &s) { s << qint32(5); }));
    EXPECT_EQ(probeCaptureFileKind(path), 2);
    EXPECT_EQ(folderEntries(), before);
}

TEST(CaptureFile, PatchFileLengthWritesTheSizeLittleEndian)
{
    testenv::ScopedTestFolder folder;
    const QString path = folder.file("p.PLW");
    QByteArray bytes(300, '\0');
    ASSERT_TRUE(testenv::writeFile(path, bytes));
    ASSERT_TRUE(patchFileLength(path));
    const QByteArray b = testenv::readFile(path);
    EXPECT_EQ(b.size(), 300);
    EXPECT_EQ(le64(b, 8), 300u);
    EXPECT_EQ(uchar(b[8]), 0x2C);
    EXPECT_EQ(uchar(b[9]), 0x01);
    EXPECT_FALSE(patchFileLength(folder.file("missing.PLW")));
    ASSERT_TRUE(testenv::writeFile(path, QByteArray(10, '\0')));
    EXPECT_FALSE(patchFileLength(path));
    EXPECT_EQ(testenv::readFile(path).size(), 10);
}

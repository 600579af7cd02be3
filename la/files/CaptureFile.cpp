#include "la/files/CaptureFile.h"

#include <QFile>
#include <QFileInfo>

namespace capfile {
const char *const Signature = "Tavik PA files";
const char *const LegacySignature = "Pellucast files01";
const char *const NotValidatedMessage = "The file is not validated.";
} // namespace capfile

namespace {

// The length field is stored least significant byte first inside a big-endian stream.
qint64 reverseBytes(qint64 v)
{
    quint64 u = quint64(v), r = 0;
    for (int i = 0; i < 8; ++i) {
        r = (r << 8) | (u & 0xFF);
        u >>= 8;
    }
    return qint64(r);
}

CaptureFileStatus refuse(CaptureFileStatus status, QString *detail, const QString &text)
{
    if (detail)
        *detail = text;
    return status;
}

// A read that ran into damaged or missing data.
bool damaged(const cBinStream &s)
{
    return s.hasError();
}

} // namespace

QString captureFileStatusText(CaptureFileStatus status)
{
    switch (status) {
    case CaptureFileStatus::Ok:
        return QStringLiteral("No error");
    case CaptureFileStatus::OpenFailed:
        return QStringLiteral("The file cannot be opened");
    case CaptureFileStatus::BadVersion:
        return QStringLiteral("The file version is not supported");
    case CaptureFileStatus::BadMagic:
        return QStringLiteral("The file is not a capture file");
    case CaptureFileStatus::LengthMismatch:
        return QStringLiteral("The file is shorter than its recorded length (truncated)");
    case CaptureFileStatus::BadSignature:
        return QStringLiteral("The file signature is wrong");
    case CaptureFileStatus::Foreign:
        return QStringLiteral("The file was written by another analyzer");
    case CaptureFileStatus::BadKind:
        return QStringLiteral("The file holds an unknown page kind");
    case CaptureFileStatus::BadDeviceCount:
        return QStringLiteral("The file lists an invalid number of devices");
    case CaptureFileStatus::Corrupt:
        return QStringLiteral("The file is damaged or cut short");
    case CaptureFileStatus::WriteFailed:
        return QStringLiteral("The file could not be written");
    }
    return QString();
}

void writeCaptureFileHeader(cBinStream &s, const CaptureFileHeader &h, bool blockMode)
{
    s << qint32(blockMode ? capfile::CurrentVersion : (capfile::CurrentVersion | capfile::NoBlocksFlag));
    s << qint32(capfile::Magic);
    s << qint64(0);
    if (blockMode)
        s.setBlockMode(true);
    s << QString::fromLatin1(capfile::Signature);
    s << qint32(capfile::FormatCode);
    s << h.pageKind;
    s << h.deviceTexts.value(0);
    s << h.protocolId;
    s << h.usbSpeedCode;
    s << h.modelCode;
    s << h.softwareVersion;
    s << h.deviceCount;
    for (int i = 1; i < h.deviceCount; ++i)
        s << h.deviceTexts.value(i);
}

CaptureFileStatus readCaptureFileHeader(cBinStream &s, const QString &path, qint64 fileSize, CaptureFileHeader &h,
                                        const CaptureHeaderReadOptions &opt, QString *detail)
{
    h = CaptureFileHeader();
    h.deviceTexts.clear();
    const QString cut = captureFileStatusText(CaptureFileStatus::Corrupt);

    s >> h.versionWord;
    if (damaged(s))
        return refuse(CaptureFileStatus::Corrupt, detail, cut);
    const int v = h.version();
    if (v < 0 || v > capfile::CurrentVersion)
        return refuse(CaptureFileStatus::BadVersion, detail, QStringLiteral("Unsupported file version %1").arg(v));

    if (v > 6) {
        qint32 magic = 0;
        s >> magic;
        if (damaged(s))
            return refuse(CaptureFileStatus::Corrupt, detail, cut);
        if (quint32(magic) != capfile::Magic)
            return refuse(CaptureFileStatus::BadMagic, detail, captureFileStatusText(CaptureFileStatus::BadMagic));
    }

    if (v > 10) {
        qint64 raw = 0;
        s >> raw;
        if (damaged(s))
            return refuse(CaptureFileStatus::Corrupt, detail, cut);
        h.recordedLength = reverseBytes(raw);
        if (h.recordedLength < 0)
            return refuse(CaptureFileStatus::LengthMismatch, detail,
                          QStringLiteral("The recorded file length is invalid"));
        if (h.recordedLength != 0) {
            if (fileSize < h.recordedLength)
                return refuse(CaptureFileStatus::LengthMismatch, detail,
                              QStringLiteral("The file holds %1 bytes but records %2 (truncated)")
                                  .arg(fileSize)
                                  .arg(h.recordedLength));
            if (opt.exactLength && fileSize != h.recordedLength)
                return refuse(CaptureFileStatus::LengthMismatch, detail,
                              QStringLiteral("The file holds %1 bytes but records %2").arg(fileSize).arg(h.recordedLength));
        }
    }

    if (h.usesBlocks())
        s.setBlockMode(true);

    QString signature;
    s >> signature;
    if (damaged(s))
        return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());
    const char *expected = v < 6 ? capfile::LegacySignature : capfile::Signature;
    if (signature != QLatin1String(expected))
        return refuse(CaptureFileStatus::BadSignature, detail, captureFileStatusText(CaptureFileStatus::BadSignature));

    if (v >= 8) {
        s >> h.formatCode;
        if (damaged(s))
            return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());
        h.foreign = h.formatCode != capfile::FormatCode;
    } else {
        h.formatCode = 0;
        h.foreign = !path.contains(QLatin1String(".PLW"), Qt::CaseInsensitive);
    }
    if (opt.ignoreFormat)
        h.foreign = false;

    s >> h.pageKind;
    if (damaged(s))
        return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());
    if (h.pageKind < 1 || h.pageKind > 3)
        return refuse(CaptureFileStatus::BadKind, detail, QStringLiteral("Unknown page kind %1").arg(h.pageKind));
    if (h.foreign && !(h.pageKind == 1 && opt.allowForeign))
        return refuse(CaptureFileStatus::Foreign, detail, captureFileStatusText(CaptureFileStatus::Foreign));
    if (opt.stopAfterKind)
        return CaptureFileStatus::Ok;

    QString first;
    s >> first >> h.protocolId;
    h.deviceTexts << first;
    if (v >= 4)
        s >> h.usbSpeedCode;
    if (v >= 9) {
        s >> h.modelCode;
        h.hasSoftwareVersion = !(v == 9 && h.protocolId == 2000);
        if (h.hasSoftwareVersion)
            s >> h.softwareVersion;
    }
    if (!h.hasSoftwareVersion)
        h.softwareVersion = 0;
    if (damaged(s))
        return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());

    h.deviceCount = 1;
    if (v >= 10) {
        s >> h.deviceCount;
        if (damaged(s))
            return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());
        if (h.deviceCount < 1 || h.deviceCount > capfile::MaxDevices)
            return refuse(CaptureFileStatus::BadDeviceCount, detail,
                          QStringLiteral("The file lists %1 devices").arg(quint32(h.deviceCount)));
        for (int i = 1; i < h.deviceCount; ++i) {
            QString text;
            s >> text;
            h.deviceTexts << text;
        }
        if (damaged(s))
            return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());
    }
    return CaptureFileStatus::Ok;
}

CaptureFileStatus readLegacyCompressedBody(cBinStream &s, QByteArray &body, QString *detail)
{
    body.clear();
    QByteArray packed;
    s >> packed;
    if (s.hasError())
        return refuse(CaptureFileStatus::Corrupt, detail, s.errorString());
    if (!cBinStream::uncompress(packed, body))
        return refuse(CaptureFileStatus::Corrupt, detail, QStringLiteral("The compressed page data is damaged"));
    return CaptureFileStatus::Ok;
}

int probeCaptureFileKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    cBinStream s(&file);
    CaptureFileHeader h;
    CaptureHeaderReadOptions opt;
    opt.stopAfterKind = true;
    opt.ignoreFormat = true;
    const CaptureFileStatus st = readCaptureFileHeader(s, path, file.size(), h, opt);
    s.finish();
    return st == CaptureFileStatus::Ok ? h.pageKind : 0;
}

bool patchFileLength(const QString &path)
{
    QFile file(path);
    // ReadWrite: opening write-only would empty the file.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    if (size < capfile::LengthFieldOffset + 8 || !file.seek(capfile::LengthFieldOffset))
        return false;
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((quint64(size) >> (8 * i)) & 0xFF);
    const bool ok = file.write(bytes, 8) == 8;
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

CaptureFileReader::~CaptureFileReader()
{
    close();
}

void CaptureFileReader::close()
{
    if (m_bodyStream)
        m_bodyStream->finish();
    m_bodyStream.reset();
    if (m_stream)
        m_stream->finish();
    m_stream.reset();
    m_body.clear();
    if (m_file)
        m_file->close();
    m_file.reset();
}

CaptureFileStatus CaptureFileReader::open(const QString &path, const CaptureHeaderReadOptions &options)
{
    close();
    m_error.clear();
    m_file.reset(new QFile(path));
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_error = captureFileStatusText(CaptureFileStatus::OpenFailed);
        close();
        return CaptureFileStatus::OpenFailed;
    }
    m_stream.reset(new cBinStream(m_file.get()));
    CaptureFileStatus st = readCaptureFileHeader(*m_stream, path, m_file->size(), m_header, options, &m_error);
    if (st == CaptureFileStatus::Ok && (m_header.version() == 3 || m_header.version() == 4)) {
        st = readLegacyCompressedBody(*m_stream, m_body, &m_error);
        if (st == CaptureFileStatus::Ok)
            m_bodyStream.reset(new cBinStream(&m_body, QIODevice::ReadOnly));
    }
    if (st != CaptureFileStatus::Ok)
        close();
    return st;
}

CaptureFileWriter::CaptureFileWriter(const QString &targetPath) : m_target(targetPath) {}

CaptureFileWriter::~CaptureFileWriter()
{
    cancel();
}

bool CaptureFileWriter::open()
{
    cancel();
    m_error.clear();
    m_file.reset(new QSaveFile(m_target));
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    m_stream.reset(new cBinStream(m_file.get()));
    return true;
}

bool CaptureFileWriter::commit()
{
    if (!m_file || !m_stream)
        return false;
    m_stream->finish();
    const bool streamOk = !m_stream->hasError();
    if (!streamOk)
        m_error = m_stream->errorString();
    m_stream.reset();
    bool ok = streamOk && m_file->error() == QFileDevice::NoError;
    if (ok) {
        // The length field: the complete size, least significant byte first.
        const qint64 size = m_file->size();
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = char((quint64(size) >> (8 * i)) & 0xFF);
        ok = size >= capfile::LengthFieldOffset + 8 && m_file->seek(capfile::LengthFieldOffset) &&
             m_file->write(bytes, 8) == 8;
        if (!ok && m_error.isEmpty())
            m_error = captureFileStatusText(CaptureFileStatus::WriteFailed);
    }
    if (ok) {
        ok = m_file->commit();
        if (!ok)
            m_error = m_file->errorString();
    }
    m_file.reset(); // without a commit the temporary file is removed and the target stays
    return ok;
}

void CaptureFileWriter::cancel()
{
    if (m_stream)
        m_stream->finish();
    m_stream.reset();
    m_file.reset(); // without a commit the temporary file is removed and the target stays
}

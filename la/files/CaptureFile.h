#pragma once
// The capture-file container (".PLW"): the header that identifies the format,
// the file version, the page kind and the devices of the page, followed by the
// page body that the page writes and reads itself.
//
// Header, in file order (all numbers big-endian except the length field):
//   int32  version word   12, or 0x800C when written without compressed blocks
//                         (bit 15 = no blocks; the rest is the file version)
//   int32  magic          0x16118B03                      (version > 6)
//   int64  file length    little-endian; written 0, patched at the end (version > 10)
//   -- compressed blocks from here when bit 15 is clear and version > 4 --
//   string signature      "Tavik PA files" ("Pellucast files01" below version 6)
//   int32  format code    18                               (version >= 8)
//   int32  page kind      1 logic analyzer, 2 protocol analyzer, 3 exerciser
//   string first device identification text
//   int32  protocol id    (mode id of the page)
//   int32  USB speed code (device variant)                 (version >= 4)
//   int32  model code                                      (version >= 9)
//   int32  program version 0x020207                        (version >= 9, not v9 with id 2000)
//   int32  device count n, 1 to 8                          (version >= 10)
//   n - 1 strings: identification texts of devices 2 .. n  (version >= 10)
// Versions 3 and 4 keep the body as one compressed byte array after the header.
//
// Readers check every field and every length against what the file can hold;
// a damaged or truncated file is refused with a reason, never half-read.
// Writers go through CaptureFileWriter: the file is written under a temporary
// name in the target's folder and replaces the target only when complete.

#include "core/storage/cBinStream.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace capfile {
constexpr qint32 CurrentVersion = 12;
constexpr qint32 NoBlocksFlag = 0x8000;
constexpr quint32 Magic = 0x16118B03u;
constexpr qint32 FormatCode = 18;
constexpr qint32 ProgramVersion = 0x020207; // "2.2.7"
constexpr int MaxDevices = 8;
constexpr qint64 LengthFieldOffset = 8;
// The logic-analyzer default mode id, used for unknown ids of old files.
constexpr qint32 DefaultModeId = 0x110041A;
extern const char *const Signature;       // "Tavik PA files"
extern const char *const LegacySignature; // "Pellucast files01"
// The open command's message for every refused header.
extern const char *const NotValidatedMessage; // "The file is not validated."
} // namespace capfile

// The header fields of one capture file.
struct CaptureFileHeader {
    qint32 versionWord = capfile::CurrentVersion;
    qint64 recordedLength = 0;       // as read (0: writer did not finish)
    qint32 formatCode = capfile::FormatCode;
    bool foreign = false;            // written by another member of the analyzer family
    qint32 pageKind = 0;             // 1, 2 or 3
    qint32 protocolId = 0;           // raw from the file (legacy ids not mapped)
    qint32 usbSpeedCode = 0;         // device variant, version 4 and above
    qint32 modelCode = 0;            // version 9 and above
    qint32 softwareVersion = capfile::ProgramVersion;
    bool hasSoftwareVersion = false; // set by the reader
    qint32 deviceCount = 1;
    QStringList deviceTexts;         // identification texts of devices 1 .. deviceCount

    int version() const { return versionWord & ~capfile::NoBlocksFlag; }
    bool usesBlocks() const { return !(versionWord & capfile::NoBlocksFlag) && version() > 4; }
};

enum class CaptureFileStatus {
    Ok,
    OpenFailed,     // the file cannot be opened
    BadVersion,     // a version above 12 (or a negative word)
    BadMagic,
    LengthMismatch, // shorter than its recorded length (or, exact check, of another length)
    BadSignature,
    Foreign,        // written by another family member, and the caller does not take those
    BadKind,
    BadDeviceCount,
    Corrupt,        // cut short or damaged data inside the header or a compressed block
    WriteFailed,
};

struct CaptureHeaderReadOptions {
    bool allowForeign = false;  // accept foreign logic-analyzer files (marked foreign)
    bool stopAfterKind = false; // the probe: read up to the page kind only
    bool ignoreFormat = false;  // the probe: neither the format code nor the file name decides
    bool exactLength = false;   // the foreign reader: refuse any length other than the recorded one
};

// A short English reason for a status (for the log and the failure report).
QString captureFileStatusText(CaptureFileStatus status);

// Writes the header; block mode is switched on right after the length field
// when `blockMode` is true (version word 12, else 0x800C). The first device text
// is always written, texts 2 .. deviceCount only when deviceCount is above 1.
void writeCaptureFileHeader(cBinStream &stream, const CaptureFileHeader &header, bool blockMode = true);

// Reads and checks the header from the start of `stream` (block mode is turned on
// as the version asks). `path` decides the native check below version 8,
// `fileSize` the length check. On refusal the stream is left where it stopped.
CaptureFileStatus readCaptureFileHeader(cBinStream &stream, const QString &path, qint64 fileSize,
                                        CaptureFileHeader &header, const CaptureHeaderReadOptions &options = {},
                                        QString *detail = nullptr);

// Versions 3 and 4: reads the compressed body array that follows the header and unpacks it.
CaptureFileStatus readLegacyCompressedBody(cBinStream &stream, QByteArray &body, QString *detail = nullptr);

// The page kind of a capture file (1, 2 or 3), 0 when it is not a valid capture file.
int probeCaptureFileKind(const QString &path);

// Writes the file's length into its length field (least significant byte first at
// byte 8). True when the file could be opened and patched.
bool patchFileLength(const QString &path);

// Opens a capture file for reading: checks the header and gives the stream from
// which the page reads its body (the file, or the unpacked body of versions 3 and 4).
class CaptureFileReader
{
public:
    CaptureFileReader() = default;
    ~CaptureFileReader();
    CaptureFileReader(const CaptureFileReader &) = delete;
    CaptureFileReader &operator=(const CaptureFileReader &) = delete;

    CaptureFileStatus open(const QString &path, const CaptureHeaderReadOptions &options = {});
    const CaptureFileHeader &header() const { return m_header; }
    // The stream of the page body (valid after a successful open).
    cBinStream *bodyStream() { return m_bodyStream ? m_bodyStream.get() : m_stream.get(); }
    QString errorString() const { return m_error; }
    void close();

private:
    CaptureFileHeader m_header;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<cBinStream> m_stream;
    QByteArray m_body;
    std::unique_ptr<cBinStream> m_bodyStream;
    QString m_error;
};

// Writes a capture file safely: everything goes to a temporary file in the
// target's folder, which replaces the target only in commit(). A cancelled or
// failed save (or a writer destroyed without commit) leaves the old file as it was.
//   CaptureFileWriter w(path);
//   if (w.open()) { writeCaptureFileHeader(*w.stream(), header); page writes body; w.commit(); }
// A save-as that the user stopped and chose to keep unfinished is committed
// (length patched) and still reported as failed by the caller; one not kept is cancelled.
class CaptureFileWriter
{
public:
    explicit CaptureFileWriter(const QString &targetPath);
    ~CaptureFileWriter();
    CaptureFileWriter(const CaptureFileWriter &) = delete;
    CaptureFileWriter &operator=(const CaptureFileWriter &) = delete;

    bool open();
    cBinStream *stream() { return m_stream.get(); }
    // Finishes the stream, patches the length and replaces the target. False when
    // anything failed (the target is then untouched).
    bool commit();
    // Drops everything written; the target stays as it was.
    void cancel();
    QString errorString() const { return m_error; }
    QString targetPath() const { return m_target; }

private:
    QString m_target;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<cBinStream> m_stream;
    QString m_error;
};

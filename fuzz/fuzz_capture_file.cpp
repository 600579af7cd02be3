// The capture-file container: a byte of reader options and a byte that picks
// the file's name, then the file. A header the reader takes is followed by
// reads of the body (the file itself, or the unpacked body of versions 3 and 4).

#include "fuzz/FuzzSupport.h"
#include "la/files/CaptureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t opts = in.u8();
    const uint8_t name = in.u8();
    const QString path = fuzzScratchPath(name & 1 ? QStringLiteral("capture.PLW") : QStringLiteral("capture.dat"));
    fuzzWriteFile(path, in.rest());

    CaptureHeaderReadOptions options;
    options.allowForeign = opts & 1;
    options.stopAfterKind = opts & 2;
    options.ignoreFormat = opts & 4;
    options.exactLength = opts & 8;
    const int kind = probeCaptureFileKind(path);
    FUZZ_CHECK(kind >= 0 && kind <= 3);

    CaptureFileReader reader;
    const CaptureFileStatus status = reader.open(path, options);
    FUZZ_CHECK(!captureFileStatusText(status).isEmpty());
    if (status != CaptureFileStatus::Ok)
        return 0;
    const CaptureFileHeader &h = reader.header();
    FUZZ_CHECK(h.deviceCount >= 1 && h.deviceCount <= capfile::MaxDevices);
    cBinStream *body = reader.bodyStream();
    FUZZ_CHECK(body);
    for (int n = 0; n < 64 && !body->hasError() && !body->atEnd(); ++n) {
        qint32 count = 0;
        *body >> count;
        QByteArray bytes;
        *body >> bytes;
        QString text;
        *body >> text;
    }
    return 0;
}

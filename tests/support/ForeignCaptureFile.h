#pragma once
// Foreign logic-analyzer capture files (another family member's settings
// layout), built field by field: a header of any version and mode code, the
// page body with a small waveform block (two rows, one with a UART decoder
// record, cursor 0 at 4242), the settings block of the mode code's layout
// and the blocks after it as the body date has them.

#include <QByteArray>

#include <functional>

class cBinStream;

namespace testenv {

struct ForeignFileSpec {
    int version = 12;       // file version
    qint32 modeCode = 19;
    qint32 pageKind = 1;
    bool blocks = true;
    qint64 date = 20181225;
    int layoutVersion = 110;
    bool settingsOnly = false;
    qint32 measHeader = 0x160419;
    qint32 pairCount = 2;
    int layout1Values = 20;
    qint32 trigType = 51;
    std::function<void(cBinStream &)> settings;   // replaces the layout's settings block
};

// The body after the header.
QByteArray foreignBodyBytes(const ForeignFileSpec &spec);
// A whole file: the header of `spec.version`, then the body; the length field
// holds the file's length (version above 10).
QByteArray foreignFileBytes(const ForeignFileSpec &spec);

} // namespace testenv

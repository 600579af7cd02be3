#pragma once
// The LTPI texts and tables every part of the module shares: the coded cells
// of both tables and their names, the frame classification, the CRC-8 of a
// frame, the link-speed table, the frame summary of the Information cell and
// the field layouts of the 16-byte frames with their walker. None keeps
// state; all are safe from any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace pa::modules::ltpi {

// ---- coded cells ------------------------------------------------------------
enum LtpiCode : int {
    CodeTx = 0, CodeRx = 1, CodeOk = 2, CodeError = 3, CodeNa = 4, CodeComma = 5, CodeIncomplete = 6,
    CodeSubtype = 7, CodeSubtypeUnavailable = 8, CodeTimeout = 9, CodeCtoT = 10, CodeTtoC = 11, CodeBus = 12,
    CodeChannelFirst = 16, CodeEventFirst = 32,
};
constexpr int LtpiSubtypeTimeoutBit = 1 << 24;

// Tunnel channels.
enum LtpiChannel : int {
    ChannelGpio = 6, ChannelUart0 = 7, ChannelUart1 = 8, ChannelLink = 9, ChannelData = 10, ChannelNlGpio = 11,
    ChannelCount = 12,
};
// Tunnel events (the event code is 32 + the event).
enum LtpiEvent : int {
    EvRead = 0, EvWrite = 1, EvAddress = 2, EvData = 3, EvStop = 4, EvRepeatedStart = 5, EvCaptureEnd = 6,
    EvLlInitial = 7, EvLlChange = 8, EvNlInitial = 9, EvNlChange = 10, EvGpioChange = 11, EvGpioState = 12,
    EvDataBurst = 13, EvDataByte = 14, EvFlowControl = 15, EvDecodeStatus = 16, EvLinkUp = 17, EvLinkFail = 18,
    EvMemoryRead = 19, EvMemoryWrite = 20, EvOrphanCompletion = 21, EvCrcError = 22, EvDataBurstLimit = 23,
    EvNlVectorInitial = 24, EvNlVectorChange = 25, EvNlFrameCounterGap = 26, EvNlVectorIncomplete = 27,
    EvLinkLost = 28, EvLinkLost2 = 29,
};

QString ltpiCodeText(qint64 code);
QString ltpiCommaSymbolName(quint8 comma);
QString ltpiFrameSubtypeName(quint8 comma, quint8 subtype);
// The comma name; the subtype text and the frame type (0..7) through the outputs.
QString ltpiClassifyFrame(quint8 comma, quint8 subtype, QString *subtypeText = nullptr, int *type = nullptr);
int ltpiFrameType(quint8 comma, quint8 subtype);
QString ltpiFrameTypeName(int type);
QString ltpiChannelName(int channel);
QString ltpiEventName(int event, int argument = 0);
int ltpiChannelColour(int channel);
QString ltpiGpioChangeText(quint16 now, quint16 before);
QString ltpiStatusText(bool error, const QString &detail);
QString ltpiUartSetupText(int baud, int dataBits, int parity, int stopBits);
QString ltpiAsciiText(const quint8 *bytes, int n);
inline QString ltpiAsciiText(const QByteArray &b)
{
    return ltpiAsciiText(reinterpret_cast<const quint8 *>(b.constData()), b.size());
}
QString ltpiHexText(const QByteArray &bytes);
// Two digits a byte, blanks between, a line break before every 16th byte.
QString ltpiHexDump(const quint8 *bytes, int n);
QString ltpiRawFrameHex(const quint8 *frame16);

// ---- CRC-8 (polynomial 07h over bytes 1..14, initial 0, no final XOR) --------
quint8 ltpiCrc8(const quint8 *bytes, int n, bool reflected);
// ltpiCrc8 of a frame's bytes 1..14.
quint8 ltpiFrameCrc(const quint8 *frame16, bool reflected);

// ---- link speed --------------------------------------------------------------
struct LtpiSpeedEntry {
    int rateMhz;
    const char *name;
};
extern const LtpiSpeedEntry kLtpiSpeeds[9];
// The index (0..8) of the nearest speed by ratio; -1 for a rate that is not positive.
int ltpiNearestSpeedIndex(double rateMhz);
QString ltpiSpeedCapabilityText(quint8 value, bool secondByte);
// The Information summary of a frame's bytes by its type (upper-cased).
QString ltpiCapabilitySummary(const quint8 *frame16, int type);
// The name of a Default Data command (Memory Read ...), "" for other values.
const char *ltpiDataCommandName(int command);
// The UART baud rate of a capability code (0 for none).
int ltpiBaudOfCode(int code);

// ---- frame layouts -------------------------------------------------------------
struct LtpiValueName {
    quint8 value;
    quint8 mask;
    const char *name;
};
struct LtpiFieldRow {
    int kind;
    int byte;
    int lowBit;    // -1: a header row showing the whole byte
    int highBit;
    int minValue, maxValue;
    const char *name;
    int layout;
    const LtpiValueName *values;   // ended by {0, 0, nullptr}; null for none
};
// The 318 rows of the 23 layouts, in table order.
const LtpiFieldRow *ltpiFieldTable(int *count);
// The name of a value in a value-name table ("" for none).
QString ltpiValueName(const LtpiValueName *values, int value);

struct LtpiFrameField {
    QString name;
    int byte = 0, lowBit = 0, highBit = 0;
    int raw = 0, value = 0;
    const LtpiValueName *values = nullptr;
    int kind = 0, layout = 0;
};
void ltpiWalkFrameFields(const quint8 *frame16, bool crcOk, std::vector<LtpiFrameField> &out);

} // namespace pa::modules::ltpi

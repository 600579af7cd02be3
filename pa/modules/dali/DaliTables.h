#pragma once
// The DALI command texts and the answer decoding, kept once for the
// protocol-analyzer module and the logic-analyzer trigger editor:
//
//   DaliCommandName          the 256 standard commands (IEC 62386-102 opcodes)
//   DaliSpecialCommand       the 48 special-command rows, (address >> 1) & 63;
//                            rows 16..47 hold the codes 256..287
//   DaliInstanceCommandName  the 147 instance commands of IEC 62386-103
//   DaliDeviceCommandName    the 73 device commands (instance byte FEh)
//   DaliC1CommandName        the 256 names of the data byte after C1h
//   DaliAnswerDecode         the answer decoding of the commands 0..299
//
// The texts are made once, on first use, and never change: safe from any thread.

#include <QString>

namespace pa::modules::dali {

constexpr int DaliCommandCount = 256;
constexpr int DaliSpecialRowCount = 48;
constexpr int DaliFirstSpecialRow = 16;
constexpr int DaliFirstSpecialCode = 256;
constexpr int DaliSpecialCodeCount = 32;      // 256 .. 287
constexpr int DaliInstanceCommandCount = 147;
constexpr int DaliDeviceCommandCount = 73;
constexpr int DaliC1CommandCount = 256;
constexpr int DaliAnswerCommandCount = 300;

struct DaliCodeName {
    int code = 0;
    QString name;
};

// The name of standard command `code` (0..255; empty outside). Command 157
// ends with a line feed, as the protocol analyzer shows it.
const QString &DaliCommandName(int code);
// Special-command row r (0..47): rows below 16 are empty (code 0).
const DaliCodeName &DaliSpecialCommand(int row);
// The special command of an address byte: row (address >> 1) & 63, 0..47
// (addresses at or above E0h are no special commands).
const DaliCodeName &DaliSpecialCommandOfAddress(int address);
// Empty texts outside their tables.
const QString &DaliInstanceCommandName(int opcode);
const QString &DaliDeviceCommandName(int opcode);
const QString &DaliC1CommandName(int data);
// The names of the second and third byte of the 24-bit commands C5h, C7h
// and C9h; false for any other address byte.
bool DaliRegisterPairNames(int address, QString *first, QString *second);

// The decoding of a backward frame by the command it answers.
struct DaliFieldEntry {
    int lowBit = -1, highBit = -1, minimum = 0, maximum = 0;
};
struct DaliAnswerEntry {
    int type = 0;          // 0 none, 1 yes/no, 2 enumerated text, 3 fields in range, 4 one field in or out of range
    int textCount = 0;
    const char *const *texts = nullptr;   // UTF-8
    DaliFieldEntry fields[8];             // the list ends at the first negative low bit
};
// The entry of command c (0..299); type 0 outside.
const DaliAnswerEntry &DaliAnswerDecode(int command);

// The frame error texts by code 0..3: "", "Frame Size", "Forward Frame", "Backward Frame".
const QString &DaliFrameErrorText(int code);

} // namespace pa::modules::dali

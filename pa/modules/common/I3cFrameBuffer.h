#pragma once
// The frame accumulator of the I3C event words (the I3C module and the MCTP
// modules over I3C share it): the symbols of one bus frame from a START or
// repeated START to the next START, repeated START or STOP, with their
// times, values, T bits, HDR preamble and parity bits and the errors found
// while they were collected; the HDR-DDR words assembled from them, their
// parity pairs and the CRC-5 over them.
//
// A frame holds at most MaxValues values: what comes after that is not
// taken and the frame is marked cut (Cut()), so no count of a frame ever
// exceeds a byte.

#include <QtGlobal>

#include <cstring>

namespace pa::modules::common::i3c {

// Frame kinds (the frame machine's states and the Type cell).
enum I3cFrameKind : int {
    I3cIdle = 0, I3cWaitAddr = 1, I3cI2cStatic = 2, I3cWaitCcc = 3, I3cWaitDefiningByte = 4, I3cBroadcast = 5,
    I3cDirect = 6, I3cPrivate = 7, I3cEntdaa = 8, I3cHdr = 9, I3cHdrDdr = 10, I3cHdrTsp = 11, I3cHdrTsl = 12,
    I3cHdrBt = 13, I3cHdrMl = 14, I3cHotJoin = 15, I3cHdrRestartRow = 16, I3cHdrExitRow = 17, I3cIbi = 18,
};
// The frame kind a CCC code opens: ENTDAA, an HDR mode (ENTHDR0..3), or a
// broadcast (up to 7Fh) or direct CCC.
inline int I3cCccFrameKind(quint8 code)
{
    if (code == 0x07)
        return I3cEntdaa;
    if (code >= 0x20 && code <= 0x23)
        return I3cHdrDdr + (code - 0x20);
    return code <= 0x7F ? I3cBroadcast : I3cDirect;
}
// Symbol modes of the frame accumulator.
enum I3cHdrMode : int { I3cModeSdr = 32, I3cModeDdr = 33, I3cModeTsl = 34, I3cModeTsp = 35, I3cModeBt = 36, I3cModeMl = 37 };
// Frame symbols (also the codes of the S/Sr, RW and ACK cells).
enum I3cSymbol : char {
    I3cSymStart = '0', I3cSymRestart = '1', I3cSymAddress = '2', I3cSymWrite = '3', I3cSymRead = '4',
    I3cSymCcc = '5', I3cSymData = '7', I3cSymAck = '8', I3cSymNack = '9', I3cSymStop = '<',
    I3cSymHdrRestart = '=', I3cSymHdrCmd = '>', I3cSymHdrData = '?', I3cSymHdrCrc = 0x40, I3cSymHdrExit = 'A',
};
// Error codes (0 none).
enum I3cErrorCode : int {
    I3cErrNone = 0, I3cErrPec = 1, I3cErrDdrCrc = 2, I3cErrDdrPreamble = 3, I3cErrDdrParity = 4, I3cErrTe0 = 5,
    I3cErrTe1 = 6, I3cErrTe2 = 7, I3cErrTe3 = 8, I3cErrTe4 = 9, I3cErrTe5 = 10, I3cErrDdrNack = 11,
    I3cErrPosition = 12, I3cErrStretching = 13, I3cErrTimeout = 14,
};

// One HDR word: its symbol (command, data or CRC), value and parity pair
// (left unset: AssembleDdrWords sets every field of the words it answers).
struct I3cDdrWord {
    int kind;
    quint16 value;
    quint8 parity;   // (PA1 << 1) | PA0 as received
};

// The parity of a byte: 1 when it has an odd number of ones (without a call
// to the compiler's popcount helper, which the baseline instruction set lacks).
inline int I3cOddOnes(quint32 byte)
{
    byte &= 0xFF;
    byte ^= byte >> 4;
    byte ^= byte >> 2;
    byte ^= byte >> 1;
    return int(byte & 1);
}

// The parity pair an HDR-DDR word must carry: PA1 = XOR of bits 15, 13 .. 1,
// PA0 = 1 XOR bits 14, 12 .. 0.
inline quint8 I3cDdrParity(quint16 w)
{
    const int odd = I3cOddOnes(quint32(((w & 0xAAAAu) >> 8) ^ (w & 0xAAu)));
    const int even = 1 ^ I3cOddOnes(quint32(((w & 0x5555u) >> 8) ^ (w & 0x55u)));
    return quint8((odd << 1) | even);
}

// The CRC-5 (x^5 + x^2 + 1) register after the 8 bits of a byte, most
// significant first, from a register of 0: the register after a byte b from
// register c is the entry of ((c << 3) ^ b).
struct I3cCrc5Table {
    quint8 next[256];
    constexpr I3cCrc5Table() : next()
    {
        for (int i = 0; i < 256; ++i) {
            int crc = 0;
            for (int b = 7; b >= 0; --b) {
                const int fb = ((crc >> 4) ^ (i >> b)) & 1;
                crc = (((crc << 1) & 0x1E) ^ (fb << 2)) | fb;
            }
            next[i] = quint8(crc);
        }
    }
};
inline constexpr I3cCrc5Table kI3cCrc5Table{};

// The CRC-5 register after the 16 bits of a word, most significant first.
inline quint8 I3cCrc5Word(quint8 crc, quint16 w)
{
    crc = kI3cCrc5Table.next[((crc & 0x1F) << 3 ^ (w >> 8)) & 0xFF];
    return kI3cCrc5Table.next[((crc << 3) ^ w) & 0xFF];
}

class I3cFrameBuffer {
public:
    static constexpr int MaxValues = 240;
    static constexpr int MaxSymbols = MaxValues + MaxValues / 2 + 8;
    static constexpr int ErrorCodes = 16;

    // Restart count 0, kind IDLE, symbol mode SDR, no CCC code, empty lists.
    void Init()
    {
        restartCount = 0;
        kind = I3cIdle;
        symbolMode = I3cModeSdr;
        cccCode = -1;
        Clear();
    }
    // Empties the lists and the HDR event count; restart count, kind, mode and CCC stay.
    void Clear()
    {
        symbolCount = valueCount = tCount = preambleCount = parityCount = 0;
        hdrEventCount = 0;
        distinctErrors = 0;
        errorTotal = 0;
        std::memset(errorCounts, 0, sizeof(errorCounts));
        cut = false;
    }

    // An event word of a data byte alone without the firmware's error (bits
    // 9 .. 16 of it: byte done and nothing else).
    static bool PlainDataByte(quint32 w) { return (w & 0x1FE00u) == 0x1000u; }
    // A PlainDataByte word added at `time` as AddSymbol adds its data symbol,
    // while the frame has room for it (TakeDataByteAlone).
    void AddSdrDataByte(quint32 w, qint64 time)
    {
        symbolMode = I3cModeSdr;
        const int data = int((w >> 1) & 0xFF), tbit = int(w & 1);
        times[symbolCount] = time;
        valueSym[valueCount] = quint16(symbolCount);
        symbols[symbolCount++] = quint8(I3cSymData);
        values[valueCount++] = quint16(data);
        tbits[tCount++] = quint8(tbit);
        if (kind != I3cI2cStatic && valueCount >= 2 && !(values[0] & 1) && !((I3cOddOnes(quint32(data)) + tbit) & 1))
            AddError(I3cErrTe2);
    }

    // An event word of a byte alone (the byte-done bit 12 set, no START
    // (11), repeated START (10) or STOP (9)) while the frame is past its
    // address in a kind whose bytes are data (an IBI's with `ibiData`): the
    // byte (bits 1 .. 8), its T bit (0) and the firmware's error (13 .. 16)
    // added as the kind's data symbol at `time`, as the frame machine adds
    // it. Answers -1 (nothing added) for any other word or kind, else how
    // many plain data bytes (PlainDataByte) the frame takes after it as SDR
    // data symbols before it is cut (0 when its kind takes none).
    int TakeDataByteAlone(quint32 w, qint64 time, bool ibiData)
    {
        if ((w & 0x1E00u) != 0x1000u)
            return -1;
        int code = I3cSymData;
        switch (kind) {
        case I3cIbi:
            if (!ibiData)
                return -1;
            [[fallthrough]];
        case I3cI2cStatic: case I3cBroadcast: case I3cDirect: case I3cPrivate: case I3cEntdaa:
            if (PlainDataByte(w)) {
                const int room = qMin(MaxValues - valueCount, MaxSymbols - 4 - symbolCount);
                if (room > 0) {
                    AddSdrDataByte(w, time);
                    return room - 1;
                }
            }
            break;
        case I3cHdrDdr: case I3cHdrTsp: case I3cHdrTsl: case I3cHdrBt:
            code = I3cSymHdrData;
            break;
        default:
            return -1;
        }
        AddSymbol(code, kind, time, int((w >> 1) & 0xFF), int(w & 1), int((w >> 13) & 0xF));
        return 0;
    }

    // AddSymbol for a value symbol (address, CCC, data) that the frame
    // takes in SDR mode: a new kind, or the kind it has when that is no HDR
    // kind (AddSymbol's mode is then SDR).
    void AddSdrValue(int code, int newKind, qint64 time, int data, int tbit, int fwError)
    {
        symbolMode = I3cModeSdr;
        kind = newKind;
        if (valueCount >= MaxValues || symbolCount >= MaxSymbols - 4) {
            cut = true;
            return;
        }
        const int s = symbolCount, v = valueCount;
        times[s] = time;
        symbols[s] = quint8(code);
        valueSym[v] = quint16(s);
        values[v] = quint16(data & 0xFF);
        tbits[tCount] = quint8(tbit & 1);
        symbolCount = s + 1;
        valueCount = v + 1;
        ++tCount;
        if (!fwError && newKind != I3cI2cStatic) {
            const int ones = I3cOddOnes(quint32(data)) + (tbit & 1);
            if (code == I3cSymCcc && !(ones & 1))
                AddError(I3cErrTe1);
            else if (code == I3cSymData && v + 1 >= 2 && !(values[0] & 1) && !(ones & 1))
                AddError(I3cErrTe2);
        }
        if (fwError)
            AddError(fwError);
    }

    // One symbol of the frame (the frame machine's step B): `data`, `tbit`
    // and `fwError` are the event's fields.
    void AddSymbol(int code, int newKind, qint64 time, int data, int tbit, int fwError)
    {
        int mode = I3cModeSdr;
        if (kind == newKind) {
            switch (newKind) {
            case I3cHdrDdr: mode = I3cModeDdr; break;
            case I3cHdrTsl: mode = I3cModeTsl; break;
            case I3cHdrTsp: mode = I3cModeTsp; break;
            case I3cHdrBt: mode = I3cModeBt; break;
            case I3cHdrMl: mode = I3cModeMl; break;
            default: break;
            }
        }
        symbolMode = mode;
        kind = newKind;
        const bool control = IsControl(code);
        if (!control && (valueCount >= MaxValues || symbolCount >= MaxSymbols - 4)) {
            cut = true;
            return;
        }
        if (symbolCount >= MaxSymbols) {
            cut = true;
            return;
        }
        times[symbolCount] = time;
        symbols[symbolCount++] = quint8(code);
        if (control) {
            hdrEventCount = 0;
            return;
        }
        switch (mode) {
        case I3cModeSdr:
            valueSym[valueCount] = quint16(symbolCount - 1);
            values[valueCount++] = quint16(data & 0xFF);
            tbits[tCount++] = quint8(tbit & 1);
            if (!fwError && newKind != I3cI2cStatic) {
                const int ones = I3cOddOnes(quint32(data)) + (tbit & 1);
                if (code == I3cSymCcc && !(ones & 1))
                    AddError(I3cErrTe1);
                else if (code == I3cSymData && valueCount >= 2 && !(values[0] & 1) && !(ones & 1))
                    AddError(I3cErrTe2);
            }
            break;
        case I3cModeDdr: {
            const int c = hdrEventCount % 3;
            if (c == 2) {
                parity[parityCount++] = quint8(data & 1);
                parity[parityCount++] = quint8(tbit & 1);
            } else {
                preamble[preambleCount++] = quint8(tbit & 1);
                quint16 v = quint16(data & 0xFF);
                if (c == 1 && preambleCount >= 2 && preamble[preambleCount - 2] == 0 && preamble[preambleCount - 1] == 1 &&
                    symbolCount >= 2) {
                    if (hdrEventCount <= 1) {
                        symbols[symbolCount - 1] = symbols[symbolCount - 2] = quint8(I3cSymHdrCmd);
                    } else {
                        symbols[symbolCount - 1] = symbols[symbolCount - 2] = quint8(I3cSymHdrCrc);
                        v = quint16((data << 6) & 0xFF);
                    }
                }
                valueSym[valueCount] = quint16(symbolCount - 1);
                values[valueCount++] = v;
            }
            ++hdrEventCount;
            break;
        }
        case I3cModeTsl:
        case I3cModeTsp: {
            const int c = hdrEventCount % 3;
            if (c == 2) {
                parity[parityCount++] = quint8(data & 1);
                parity[parityCount++] = quint8(tbit & 1);
            } else {
                if (c == 1 && hdrEventCount <= 1 && symbolCount >= 2)
                    symbols[symbolCount - 1] = symbols[symbolCount - 2] = quint8(I3cSymHdrCmd);
                valueSym[valueCount] = quint16(symbolCount - 1);
                values[valueCount++] = quint16(data & 0xFF);
            }
            ++hdrEventCount;
            break;
        }
        default:   // BT, ML
            preamble[preambleCount++] = 0;
            valueSym[valueCount] = quint16(symbolCount - 1);
            values[valueCount++] = 0;
            tbits[tCount++] = 0;
            parity[parityCount++] = 0;
            break;
        }
        if (fwError)
            AddError(fwError);
    }

    void AddError(int code)
    {
        code &= ErrorCodes - 1;
        if (!errorCounts[code]++)
            errorOrder[distinctErrors++] = quint8(code);
        ++errorTotal;
    }
    bool HasError(int code) const { return code >= 0 && code < ErrorCodes && errorCounts[code] != 0; }

    // The frame's HDR words; false when the frame is malformed (a broken
    // word, values or parity bits missing or left over).
    bool AssembleDdrWords(I3cDdrWord *out, int capacity, int &count) const
    {
        count = 0;
        int vi = 0, pi = 0;
        for (int s = 0; s < symbolCount;) {
            const int c = symbols[s];
            if (c == I3cSymAddress || c == I3cSymCcc || c == I3cSymData) {
                if (vi >= valueCount)
                    return false;
                ++vi;
                ++s;
            } else if (c == I3cSymHdrCmd || c == I3cSymHdrData || c == I3cSymHdrCrc) {
                if (s + 2 >= symbolCount || symbols[s + 1] != c || symbols[s + 2] != I3cSymHdrData ||
                    vi + 2 > valueCount || pi + 2 > parityCount || count >= capacity)
                    return false;
                I3cDdrWord &w = out[count++];
                w.kind = c;
                w.value = quint16((values[vi] << 8) | (values[vi + 1] & 0xFF));
                w.parity = quint8((parity[pi] << 1) | parity[pi + 1]);
                vi += 2;
                pi += 2;
                s += 3;
            } else if (IsControl(c)) {
                ++s;
            } else {
                return false;
            }
        }
        return vi == valueCount && pi == parityCount;
    }

    static bool IsControl(int s)
    {
        return s == I3cSymStart || s == I3cSymRestart || s == I3cSymStop || s == I3cSymHdrRestart ||
               s == I3cSymHdrExit;
    }
    bool Cut() const { return cut; }

    int restartCount = 0;
    int kind = I3cIdle;
    int symbolMode = I3cModeSdr;
    int cccCode = -1;
    int hdrEventCount = 0;
    int symbolCount = 0, valueCount = 0, tCount = 0, preambleCount = 0, parityCount = 0;
    qint64 times[MaxSymbols];
    quint8 symbols[MaxSymbols];
    quint16 values[MaxValues];
    quint16 valueSym[MaxValues];   // the symbol each value belongs to
    quint8 tbits[MaxValues];
    quint8 preamble[MaxValues];
    quint8 parity[MaxValues];
    // The errors: how often each code was found, and the codes in the order first found.
    quint16 errorCounts[ErrorCodes];
    quint8 errorOrder[ErrorCodes];
    int distinctErrors = 0;
    int errorTotal = 0;

private:
    bool cut = false;
};

} // namespace pa::modules::common::i3c

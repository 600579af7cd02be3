#pragma once
// PMBus command names (Rev. 1.3.1) and the detail texts of a row's data:
// status and configuration bits, LINEAR11 readings with their units, the
// output voltage in the format VOUT_MODE set, and block layouts. Plain
// functions of the bytes, safe from any thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace pa::modules::pmbus {

// The name of a command code (0..255).
const char *PMBusCommandName(int code);
// 2^N for a 5-bit two's-complement N (width 5), the 11-bit two's-complement
// value (width 11); any other width: the bits as they are.
double PMBusPow2(quint32 bits, int width);
// The LINEAR11 value of a word: Y (bits 10-0) x 2^N (bits 15-11), both two's complement.
double PMBusLinear11(quint16 w);
// The IEEE 754 half-precision value of a word.
double PMBusHalf(quint16 w);

// What a detail text is made of: the command blob's header word and the data
// bytes (the payload's first n bytes), the row's Status (1 opened by a
// repeated START) and RW (2 read), and the data bytes of the row before it.
struct PMBusDetailInput {
    quint32 header = 0;
    QByteArray data;
    int status = 0;
    int rw = 0;
    QByteArray previous;
};
// The text the formatter of the command writes, without the hex dump (empty
// when it writes none).
QString PMBusDetailLines(const PMBusDetailInput &in);
// The whole detail HTML: the lines, the hex dump, the Courier block.
QString PMBusDetailHtml(const PMBusDetailInput &in);

} // namespace pa::modules::pmbus

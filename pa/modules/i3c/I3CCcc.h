#pragma once
// The CCC payload decoders of the I3C detail view: each explains one data
// byte of a CCC transaction from its position (payload index p), the frame
// kind and the restart count r, appending HTML lines to the text.

#include <QString>
#include <QtGlobal>

namespace pa::modules::i3c::I3cCcc {

using Decoder = void (*)(int kind, int r, int p, quint8 b, int context, QString &text);

// What the dispatch table says of a CCC code: its decoder (null: none) and
// which context it takes (0 none, 1 the last address byte, 2 the carried defining byte).
struct Entry {
    Decoder decode = nullptr;
    int context = 0;
};
Entry Lookup(int ccc);

void assembleDaaRecord(const quint8 *values, const quint8 *tbits, quint8 *record);
void decodeProvisionedId(const quint8 *pid, QString &text);
void decodeBcr(quint8 b, QString &text);
void decodeDcr(quint8 b, QString &text);
void decodeDaaAddress(quint8 b8, QString &text);
// The DCR's device type name, empty outside the named ranges.
QString dcrName(quint8 b);

} // namespace pa::modules::i3c::I3cCcc

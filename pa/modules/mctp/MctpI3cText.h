#pragma once
// The I3C text writers of the MCTP detail view: the data bytes of CCCs, the
// heading of a transfer page, the target lines of an address the ENTDAA
// rounds assigned, the device lines of an ENTDAA round and the lines of
// private data. They append plain text lines (parts in bold or colour spans)
// to the page text; all of it is built from bytes, never copied text.

#include <QColor>
#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

class cPAMctpI3cCore_FWData;

// One data byte of a CCC frame (state 5 broadcast, 6 direct; r repeated
// STARTs; p its position after the CCC code or the target address). The
// defining byte carries, for GETSTATUS, GETMXDS and GETCAPS reads, the
// defining byte of the write before (-1: none) and receives the one those
// writes show; the context receives the defining or sub-command byte of
// ENDXFER, RSTACT and SETXTIME. False (nothing appended) for a CCC without a
// data decoder; true otherwise, whether or not the byte gave text.
bool DecodeCccByte(int state, int ccc, int r, int p, quint8 byte, quint8 segmentAddress, int &definingByte,
                   int &context, QString &text);
// The description line of a CCC code ("  Enter Activity State 0 ...\n"); empty for none.
QString CccDescriptionLine(int ccc);
// Replaces the text with the state name (and " - " and the CCC name when the
// code is not FFh) coloured by the state, and the rule line; returns the colour.
QColor I3cHeadingText(int state, int ccc, QString &text);
// The lines of an address the ENTDAA rounds assigned (read from the core's
// device table under its lock); nothing for a Private frame, an address
// outside 1..125 or one without a device entry.
void EntdaaTargetText(const cPAMctpI3cCore_FWData &core, quint8 addressByte, int state, QString &text);
// The device lines of one ENTDAA round of eight bytes and their T bits; the
// nine-byte record (PID, BCR, DCR, assigned address) goes to `record`.
void EntdaaRoundText(const quint8 values[8], const quint8 tbits[8], quint8 record[9], QString &text);
// One private data byte with its T bit; a written byte whose T bit makes
// even parity is shown in red with " (TE2 Error)".
void PrivateDataText(quint8 byte, int ack, bool write, bool ackKnown, QString &text);

} // namespace pa::modules::mctp

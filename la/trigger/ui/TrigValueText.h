#pragma once
// Value texts of protocol trigger event words (up to 32 bits): a typed text
// into a value and a care mask, and a word back into its text (hex digits
// with "h", binary where a nibble is partly don't care).

#include <QString>
#include <QtGlobal>

namespace TrigValueText {

// The word of `width` bits (1..32) a text gives: 'X' bits are don't care
// (mask and value 0), bits above the text's own digits are care bits of
// value 0. An empty text or one that does not convert leaves the whole word
// don't care and answers false (an empty text answers true).
bool toWord(const QString& text, int width, quint32* value, quint32* mask);
// The text of a word of `width` bits.
QString fromWord(quint32 value, quint32 mask, int width);
// "X" repeated for each nibble and "h" (8 bits: "XXh").
QString dontCare(int width);

} // namespace TrigValueText

#pragma once
// The value texts of the I2C-family event editors: a text such as "50h",
// "1X1b" or "XXh" as a bit string of the field's width, and back as the
// hexadecimal text (binary where a nibble is only partly don't care).

#include <QString>

namespace I2CTrigText {

// The text as `width` characters '0', '1', 'X' (most significant first) and a
// terminator in bits (at least width + 1 characters). An empty text or one
// that is not a value text is all don't care.
void ToBits(const QString& text, int width, char* bits);
// The text of a bit string of `width` characters.
QString FromBits(const char* bits, int width);

} // namespace I2CTrigText

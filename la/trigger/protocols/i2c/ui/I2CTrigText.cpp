#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"

#include "widgets/ValueText.h"

#include <cstring>

namespace I2CTrigText {

void ToBits(const QString& text, int width, char* bits)
{
    width = qBound(1, width, VALUE_BITS_MAX);
    VALUE_BITS v;
    std::memset(v.bits, 'X', sizeof v.bits);
    v.bits[VALUE_BITS_MAX] = 0;
    v.len = width;
    const QByteArray latin = text.trimmed().toLatin1();
    if (!latin.isEmpty() && !ValueTextToBitString(&v, latin.constData()))
        std::memset(v.bits, 'X', size_t(width));
    std::memcpy(bits, v.bits, size_t(width));
    bits[width] = 0;
}

QString FromBits(const char* bits, int width)
{
    width = qBound(1, width, VALUE_BITS_MAX);
    VALUE_BITS v;
    std::memset(v.bits, 0, sizeof v.bits);
    std::memcpy(v.bits, bits, size_t(width));
    v.len = width;
    char out[VALUE_BITS_MAX + 4] = {};
    ValueTextHexToBinary(&v, out, 16);
    return QString::fromLatin1(out);
}

} // namespace I2CTrigText

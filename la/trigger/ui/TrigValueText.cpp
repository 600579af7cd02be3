#include "la/trigger/ui/TrigValueText.h"

#include "widgets/ValueText.h"

#include <cstring>

namespace TrigValueText {

bool toWord(const QString& text, int width, quint32* value, quint32* mask)
{
    width = qBound(1, width, 32);
    VALUE_BITS v;
    std::memset(v.bits, 'X', sizeof v.bits);
    v.bits[VALUE_BITS_MAX] = 0;
    v.len = width;
    const QByteArray latin = text.trimmed().toLatin1();
    bool ok = true;
    if (!latin.isEmpty() && !ValueTextToBitString(&v, latin.constData())) {
        std::memset(v.bits, 'X', size_t(width));
        ok = false;
    }
    quint32 val = 0, m = 0;
    for (int i = 0; i < width; ++i) {
        const char c = v.bits[i];
        val <<= 1;
        m <<= 1;
        if (c == '0' || c == '1') {
            m |= 1;
            if (c == '1')
                val |= 1;
        }
    }
    if (value)
        *value = val;
    if (mask)
        *mask = m;
    return ok;
}

QString fromWord(quint32 value, quint32 mask, int width)
{
    width = qBound(1, width, 32);
    VALUE_BITS v;
    std::memset(v.bits, 0, sizeof v.bits);
    for (int i = 0; i < width; ++i) {
        const int b = width - 1 - i;
        v.bits[i] = !((mask >> b) & 1) ? 'X' : ((value >> b) & 1) ? '1' : '0';
    }
    v.len = width;
    char out[VALUE_BITS_MAX + 4] = {};
    ValueTextHexToBinary(&v, out, 16);
    return QString::fromLatin1(out);
}

QString dontCare(int width)
{
    return QString((qMax(1, width) + 3) / 4, QLatin1Char('X')) + QLatin1Char('h');
}

} // namespace TrigValueText

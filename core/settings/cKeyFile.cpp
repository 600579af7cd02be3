#include "core/settings/cKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

namespace {

QByteArray keyPattern(const QString &key)
{
    return QByteArray("[") + key.toUtf8() + QByteArray("]");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The C library's decimal conversion: leading white space, an optional sign,
// digits up to the first other character; no digits give 0. Saturates at the
// range of qint64 instead of overflowing.
qint64 parseDecimal(const QByteArray &text)
{
    int p = 0;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    quint64 magnitude = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        const quint64 digit = quint64(text[p] - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                           : -qint64(magnitude);
    return qint64(magnitude);
}

int parseDecimal32(const QByteArray &text)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), parseDecimal(text), std::numeric_limits<int>::max()));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One byte group of a list: up to three characters, leading blanks allowed,
// hex digits up to the first other character.
quint8 parseHexGroup(const char *s, int n)
{
    int p = 0;
    while (p < n && isBlank(s[p]))
        ++p;
    unsigned v = 0;
    for (int d; p < n && (d = hexDigit(s[p])) >= 0; ++p)
        v = v * 16 + unsigned(d);
    return quint8(v & 0xFF);
}

QByteArray entryText(const QString &key, const QByteArray &value)
{
    return keyPattern(key) + "\r\n" + value + ";\r\n";
}

} // namespace

int cKeyFile::open(const QString &path)
{
    m_path = path;
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return 0;
        // An existing file that cannot be read is unusable, but never emptied.
        if (f.exists())
            return 1;
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString folder = path.left(slash);
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return 1;
    return 0;
}

// Opens the file for a read. A missing file is created empty when its folder
// exists (the store's readers do that); an existing file is only read, so a
// read-only settings file still reads.
bool cKeyFile::readAll(QByteArray &bytes) const
{
    if (m_path.isEmpty())
        return false;
    QFile f(m_path);
    const bool exists = f.exists();
    if (!f.open(exists ? QIODevice::ReadOnly : QIODevice::ReadWrite))
        return false;
    bytes = f.readAll();
    return true;
}

// The value of the first entry of `key`: behind its "]", after any carriage
// returns and line feeds, up to the next ";" (or the end of the text).
bool cKeyFile::findValue(const QByteArray &text, const QString &key, QByteArray &value) const
{
    const int h = text.indexOf(keyPattern(key));
    if (h < 0)
        return false;
    int p = text.indexOf(']', h) + 1;
    while (p < text.size() && (text[p] == '\r' || text[p] == '\n'))
        ++p;
    int end = text.indexOf(';', p);
    if (end < 0)
        end = text.size();
    value = text.mid(p, end - p);
    return true;
}

// The typed reads: 1 with the output untouched when the file cannot be
// opened, 1 and the default when the key is absent, else 0 and the parse.
template <typename T, typename Parse>
int cKeyFile::readNumber(const QString &key, T &value, T defaultValue, Parse parse)
{
    QByteArray text, v;
    if (!readAll(text))
        return 1;
    if (!findValue(text, key, v)) {
        value = defaultValue;
        return 1;
    }
    value = T(parse(v));
    return 0;
}

int cKeyFile::readInt(const QString &key, int &value, int defaultValue)
{
    return readNumber(key, value, defaultValue, parseDecimal32);
}

int cKeyFile::readUInt(const QString &key, quint32 &value, quint32 defaultValue)
{
    return readNumber(key, value, defaultValue, parseDecimal32);
}

int cKeyFile::readInt64(const QString &key, qint64 &value, qint64 defaultValue)
{
    return readNumber(key, value, defaultValue, parseDecimal);
}

int cKeyFile::readString(const QString &key, QString &value, const QString &defaultValue)
{
    QByteArray text, v;
    if (!readAll(text))
        return 1;
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    if (!findValue(text, key, v)) {
        value = defaultValue;
        return 1;
    }
    value = QString::fromUtf8(v);
    return 0;
}

int cKeyFile::readBytes(const QString &key, void *buffer, int length)
{
    QByteArray text, v;
    if (!readAll(text) || !findValue(text, key, v))
        return 1;
    QByteArray out(qMax(length, 0), '\0');
    int p = 0;
    for (int i = 0; p < v.size() && i < length; ++i) {
        while (p < v.size() && (v[p] == '\r' || v[p] == '\n'))
            ++p;
        if (p >= v.size())
            break;
        out[i] = char(parseHexGroup(v.constData() + p, qMin(3, v.size() - p)));
        p += 3;
    }
    if (length > 0)
        memcpy(buffer, out.constData(), size_t(length));
    return 0;
}

// Splices `entry` in place of the first entry of `key` (and of anything up to
// the next "["), or appends it. The new text replaces the file through a
// temporary file and a rename, so the old content survives a failed write.
bool cKeyFile::replaceEntry(const QString &key, const QByteArray &entry)
{
    if (m_path.isEmpty())
        return false;
    QByteArray text;
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        text = f.readAll();
    }
    const int h = text.indexOf(keyPattern(key));
    if (h < 0) {
        text += entry;
    } else {
        const int next = text.indexOf('[', h + 1);
        const QByteArray tail = next < 0 ? QByteArray() : text.mid(next);
        text = text.left(h) + entry + tail;
    }
    QSaveFile out(m_path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool cKeyFile::writeString(const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('[')))
        return false;
    return replaceEntry(key, entryText(key, value.toUtf8()));
}

bool cKeyFile::writeInt(const QString &key, int value)
{
    return replaceEntry(key, entryText(key, QByteArray::number(value)));
}

bool cKeyFile::writeUInt(const QString &key, quint32 value)
{
    return replaceEntry(key, entryText(key, QByteArray::number(value)));
}

bool cKeyFile::writeInt64(const QString &key, qint64 value)
{
    return replaceEntry(key, entryText(key, QByteArray::number(value)));
}

int cKeyFile::writeList(const QString &key, const void *bytes, int count)
{
    QByteArray entry = keyPattern(key) + "\r\n";
    const auto *b = static_cast<const quint8 *>(bytes);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        entry += b[i] < 0x10 ? ' ' : digits[b[i] >> 4];
        entry += digits[b[i] & 0x0F];
        entry += ' ';
        if ((i + 1) % 16 == 0)
            entry += "\r\n";
    }
    if (entry.endsWith('\n'))
        entry.chop(2);
    entry += ";\r\n";
    if (!replaceEntry(key, entry))
        return 1;
    return count;
}

void cKeyFile::remove()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

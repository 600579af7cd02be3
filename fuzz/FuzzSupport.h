#pragma once
// Shared by the libFuzzer harnesses: reading typed pieces from the input and a
// scratch file of the process for parsers that read files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// A property every input must keep; a failure is a finding like a sanitizer report.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Takes little-endian values and byte runs from the front of the input; past
// its end every value is 0 and every run empty.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    size_t left() const { return m_size - m_pos; }
    uint8_t u8() { return left() ? m_data[m_pos++] : 0; }
    // (Each value's bytes are taken in separate statements: the order in which
    // the operands of one expression run is not fixed.)
    uint16_t u16()
    {
        const uint16_t low = u8();
        return uint16_t(low | (uint16_t(u8()) << 8));
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | (uint32_t(u16()) << 16);
    }
    uint64_t u64()
    {
        const uint64_t low = u32();
        return low | (uint64_t(u32()) << 32);
    }
    const uint8_t *here() const { return m_data + m_pos; }
    // Up to n bytes.
    QByteArray take(size_t n)
    {
        n = n < left() ? n : left();
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), int(n));
        m_pos += n;
        return out;
    }
    QByteArray rest() { return take(left()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A file of the given name in a folder of this process below the temporary
// folder (TMPDIR), created on first use.
inline QString fuzzScratchPath(const QString &name)
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/pellucast-fuzz-%1").arg(qint64(::getpid()));
        QDir().mkpath(f);
        return f;
    }();
    return folder + QLatin1Char('/') + name;
}

inline void fuzzWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

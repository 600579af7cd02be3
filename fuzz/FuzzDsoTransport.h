#pragma once
// An oscilloscope transport that answers from a byte stream: a reply is the
// stream's next line (up to a line feed, cut to the reply buffer), binary
// reads take the next bytes. What the fuzz harnesses put between a SCPI
// device and its parsers, and what the seeds are recorded through.

#include "dso/DsoTransport.h"

#include <QByteArray>

#include <cstring>

class FuzzDsoTransport : public DsoStackV2::IDsoTransport
{
public:
    explicit FuzzDsoTransport(const QByteArray &stream) : m_stream(stream) {}

    bool connect(const DsoStackV2::DsoResource &, const DsoStackV2::IIdnMatcher *matcher) override
    {
        char buf[512];
        const int n = readReply(buf, sizeof buf);
        m_identity = QString::fromLatin1(buf, qMax(n, 0)).trimmed();
        // Every identity is taken: the parsers behind it are what is fuzzed.
        Q_UNUSED(matcher);
        m_open = true;
        return m_open;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool write(const char *command) override { return m_open && command; }
    int readReply(char *buffer, int size) override
    {
        m_filled = false;
        if (!buffer || size < 2 || m_pos >= m_stream.size())
            return -1;
        int n = 0;
        bool ended = false;
        while (m_pos < m_stream.size() && n < size - 1) {
            const char c = m_stream.at(m_pos++);
            if (c == '\n') {
                ended = true;
                break;
            }
            buffer[n++] = c;
        }
        buffer[n] = 0;
        m_filled = !ended && n == size - 1;
        return n;
    }
    int query(const char *command, char *buffer, int size) override
    {
        if (!write(command))
            return -1;
        return readReply(buffer, size);
    }
    int readBytes(char *buffer, int count) override
    {
        if (!buffer || count < 1 || m_pos >= m_stream.size())
            return -1;
        const int n = qMin(count, int(m_stream.size() - m_pos));
        std::memcpy(buffer, m_stream.constData() + m_pos, size_t(n));
        m_pos += n;
        m_filled = n == count;
        return n;
    }
    bool lastReadFilledBuffer() const override { return m_filled; }
    void resync() override {}
    int setTimeout(int ms) override { return ms > 0 ? 5000 : 0; }
    QString resourceName() const override { return QStringLiteral("FUZZ::INSTR"); }
    QString identity() const override { return m_identity; }
    int state() const override { return 0; }
    QString errorText() const override { return QString(); }

private:
    QByteArray m_stream;
    int m_pos = 0;
    bool m_filled = false;
    bool m_open = false;
    QString m_identity;
};

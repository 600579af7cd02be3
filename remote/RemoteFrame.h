#pragma once
// The framed messages of the remote-control sockets. Every frame begins with
// a big-endian signed 64-bit magic and a signed 64-bit type; the body depends
// on the type:
//   text    a serialised QString: 32-bit UTF-16 byte count (0xFFFFFFFF for a
//           null string), then the UTF-16 code units, big-endian
//   JSON    signed 64-bit count N, then N bytes (nothing when N <= 0)
//   raw     signed 64-bit count N, then N bytes (nothing when N <= 0)
//   status  signed 32-bit result kind, signed 32-bit status (24 bytes in all)
// Frames carry no total length, so RemoteFrameReader reassembles them from
// the stream and resynchronises on the magic after a frame it cannot use.

#include <QByteArray>
#include <QString>
#include <QVector>

constexpr qint64 RemoteFrameMagic = 0x05C74829;
constexpr qint64 RemoteFrameText = 0x3E27;
constexpr qint64 RemoteFrameJson = 0x05C7482A;
constexpr qint64 RemoteFrameRaw = 0x9497;
constexpr qint64 RemoteFrameStatus = 0x03B4C96E;

constexpr int RemoteFrameHeaderSize = 16;
// Answers up to this many bytes go as text on the local socket, longer ones raw.
constexpr int RemoteTextAnswerLimit = 2048;
// Largest bodies taken: a command's UTF-16 bytes, a JSON payload, a raw answer.
constexpr qint64 RemoteMaxCommandBytes = qint64(1) << 20;
constexpr qint64 RemoteMaxJsonBytes = qint64(64) << 20;
constexpr qint64 RemoteMaxRawBytes = qint64(64) << 20;

struct RemoteFrame {
    qint64 type = 0;
    QString text;         // text frames
    QByteArray bytes;     // JSON and raw frames
    qint32 cmdResult = 0; // status frames
    qint32 status = 0;
};

QByteArray encodeRemoteText(const QString &text);
QByteArray encodeRemoteJson(const QByteArray &json);
QByteArray encodeRemoteRaw(const QByteArray &bytes);
QByteArray encodeRemoteStatus(qint32 cmdResult, qint32 status);
// The frames that answer one command: for result 1 an answer frame (text, or
// raw above 2048 bytes when rawAllowed) then the status; for 129 a raw frame
// then the status; for every other result the status alone.
QByteArray encodeRemoteAnswer(quint32 cmdResult, quint32 status, const QByteArray &response, bool rawAllowed);

class RemoteFrameReader
{
public:
    enum class Error {
        None,
        BadMagic,   // bytes that do not begin a frame, skipped up to the next magic
        BadType,    // a type this side does not take; its header is skipped
        TooLarge,   // a body count over the bound; its header is skipped
        BadText,    // a text body of an odd byte count
    };
    struct Item {
        Error error = Error::None;
        RemoteFrame frame;   // when error is None
    };

    // The frame types this side takes, e.g. text and JSON on the server.
    explicit RemoteFrameReader(QVector<qint64> accepted);

    void append(const QByteArray &bytes);
    // The next frame or fault in stream order; false when the bytes held do
    // not yet make one (more are needed).
    bool next(Item *item);
    // Bytes of an incomplete frame are held.
    bool hasPartial() const { return !m_buf.isEmpty(); }
    // Whether the held bytes begin with a frame header (a frame cut short,
    // rather than a few stray bytes that might begin a magic).
    bool partialHasHeader() const;
    void clear() { m_buf.clear(); }

private:
    void skipToMagic(int from);

    QVector<qint64> m_accepted;
    QByteArray m_buf;
};

#pragma once
// The notes of a logic-analyzer page (at most 10): each marks a time range and
// a band of rows and carries a text (title and description) or a picture.
//
// Stream form in the capture file (cBinStream): int32 note count, then per note
// its 136-byte record followed by its data block (`iDataSize` bytes: a text
// note's 1024-byte description, a picture note's PNG bytes). The record's data
// reference is written as zero. Reading checks the count, every record's size
// field and data size against the stream before anything is taken, and takes
// all notes or none.

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QPair>
#include <QVector>

#include <memory>

class cBinStream;

#pragma pack(push, 4)
struct COMMENT_INFO {
    qint32 iSize;            // 136
    qint32 iPinned;          // 1: the window follows its anchor time
    quint64 i64StartTime;    // marked range, ps
    quint64 i64EndTime;
    qint32 iMarkTop;         // band top: area y + vertical scroll offset at marking
    qint32 iMarkHeight;
    quint64 i64AnchorTime;   // time under the window's left edge
    qint32 iWndX, iWndY, iWndWidth, iWndHeight;
    qint32 iType;            // 0 text, 1 picture
    qint32 iColorIdx;        // 0..15 into the label palette
    qint32 iVisible;         // 100 shown, 0 hidden
    quint32 reserved1;
    char szTitle[32];        // local 8-bit, NUL-terminated, at most 31 bytes
    quint64 reserved2;
    quint64 reserved3;
    qint32 iDataSize;        // 1024 for a text note; the PNG size for a picture (0: none yet)
    quint32 reserved4;
    quint64 pData;           // the data block's reference in memory: always 0 here (the note holds its data)
};
#pragma pack(pop)
typedef COMMENT_INFO *LPCOMMENT_INFO;
static_assert(sizeof(COMMENT_INFO) == 136, "a note record is 136 bytes");

constexpr int kLaMaxNotes = 10;
constexpr int kLaNoteTextSize = 1024;
constexpr qint32 kLaNotePictureMax = 64 * 1024 * 1024;

struct LaNote {
    COMMENT_INFO info;
    QByteArray data;   // iDataSize bytes
    LaNote();
    QString title() const;
    QString description() const;   // text notes
};

// The notes of a page. A note keeps its address while it exists (windows
// edit it in place), also when another note is removed.
class LaNoteList {
public:
    int count() const { return m_notes.size(); }
    bool isFull() const { return m_notes.size() >= kLaMaxNotes; }
    LaNote &at(int i) { return *m_notes[i]; }
    const LaNote &at(int i) const { return *m_notes[i]; }

    // A new note from a rubber band (area x/y, corners in any order): its
    // times from timeAt(x), its window 375 pixels left of and 100 below the
    // band; colour = its index mod 16; "Note n" / "Picture n". -1 when 10 exist.
    int add(int type, int x1, int y1, int x2, int y2, int scrollOffset, quint64 (*timeAt)(int x, void *ctx),
            void *ctx);
    // Removes note i; the last note takes its slot.
    bool remove(int i);
    void clear() { m_notes.clear(); }

    static void setTitle(LaNote &n, const QString &text);        // first 31 characters, at most 31 bytes
    static void setDescription(LaNote &n, const QString &text);  // first 1023 characters, at most 1023 bytes
    static void setPicture(LaNote &n, const QByteArray &png);

    void write(cBinStream &out) const;
    // False with a reason when the notes are cut or damaged; the list is then unchanged.
    bool read(cBinStream &in, QString *error = nullptr);

    // Each note as its 136-byte record (data reference zero, size fields set)
    // and its data block, the form the waveform block of a page file keeps.
    QVector<QPair<QByteArray, QByteArray>> records() const;
    // Notes from that form, checked as read() checks a stream: all or none.
    bool setRecords(const QVector<QPair<QByteArray, QByteArray>> &records, QString *error = nullptr);

private:
    QVector<std::shared_ptr<LaNote>> m_notes;
};

// Where a note's mark is drawn in a waveform rectangle (left L, width W,
// height H) showing the times a..b with the rows scrolled by `offset`
// (negated scroll offset): the range's x clamped to 20 % of W beyond either
// side, the anchor point (middle of the range, middle of the band) and whether
// the rectangle is drawn.
struct LaNoteMark {
    double xs = 0, xe = 0;
    QPointF anchor;
    QRectF rect;
    bool drawRect = false;
};
LaNoteMark laNoteMark(const COMMENT_INFO &n, quint64 a, quint64 b, int offset, int left, int right, int height);

#pragma once
// Checks on everything a decoder plug-in hands back, before the host uses it.

#include "la/decode/LaDecoderPlugin.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace decodecheck {

// The result arrays of one decode: the count must fit the declared array
// length, both arrays must exist, sample indices must not go backwards and
// must lie within the capture (at most `lastIndex`). Answers an empty text
// when the results can be used, else the error for the decode row.
QString checkResults(qint64 count, const int32_t *values, const uint64_t *indices, quint64 capacity,
                     quint64 lastIndex);

// Text buffers handed to a plug-in: `kTextBuffer` bytes announced, followed by
// a guard zone the plug-in must leave alone.
constexpr int kTextBuffer = 128;
constexpr int kGuard = 64;
struct TextBuffer {
    char bytes[kTextBuffer + kGuard];
    TextBuffer();
    // The text written, when it ends inside the buffer and the guard is intact.
    bool take(QByteArray *text) const;
    bool guardIntact() const;
};

// A zeroed drawing list with its item table, released with its items.
class DrawList
{
public:
    DrawList();
    ~DrawList();
    DrawList(const DrawList &) = delete;
    DrawList &operator=(const DrawList &) = delete;
    LaDrawItemList *list() { return &m_list; }
    // Items that may be read: the count held to the table; an error text
    // when the plug-in claimed more items than the table holds.
    int usableCount(QString *error) const;
    // Plays the items on a painter (polyline x: (x - left) * scale + offset + left).
    // Broken items are skipped and named in `error`.
    void paint(QPainter *painter, int left, double scale, double offset, QString *error);
    // Calls every item's destroy entry and empties the list.
    void release();

private:
    LaDrawItemList m_list;
    LaDrawItem **m_items;
};

} // namespace decodecheck

/*
 * Reads and writes the frame of a page body: the date and page flags at its head, and the tagged
 * blocks at its end. The date decides whether flags are present and how wide they are, so writer
 * and reader must branch on it alike or every later read starts at the wrong byte. Window state
 * travels through the block functions as raw bytes, which LaWindowState packs and unpacks at fixed
 * offsets. The readers return false through one helper that records the reason.
 */
#include "la/files/LaPageBody.h"

#include <algorithm>
#include <cstring>

namespace la::files {

namespace {

void putLe32(char *p, qint32 v)
{
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        p[i] = char((u >> (8 * i)) & 0xFF);
}

qint32 getLe32(const char *p)
{
    quint32 v = 0;
    // The cast to quint8 matters where char is signed: a byte 0x80 would otherwise widen to
    // 0xFFFFFF80 and set all the higher bits.
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(p[i])) << (8 * i);
    return qint32(v);
}

bool fail(QString *error, const QString &text)
{
    // An earlier reason is kept, so a caller that reuses a string must clear it first.
    if (error && error->isEmpty())
        *error = text;
    return false;
}

} // namespace

QByteArray LaWindowState::encode() const
{
    QByteArray out(kWindowStateBytes, '\0');
    char *p = out.data();
    putLe32(p + 0, geometry.left());
    putLe32(p + 4, geometry.top());
    // QRect::right() is left + width - 1: a window at 0 that is 100 wide stores 99. decode()
    // passes the same inclusive corners back to QRect.
    putLe32(p + 8, geometry.right());
    putLe32(p + 12, geometry.bottom());
    putLe32(p + 16, (toolbarShown ? 1 : 0) | (maximized ? 2 : 0));
    // Ten sizes fill bytes 24 to 63; an eleventh would run into the format date at 64.
    const int n = std::min<int>(int(splitterSizes.size()), kMaxSplitterSizes);
    putLe32(p + 20, n);
    for (int i = 0; i < n; ++i)
        putLe32(p + 24 + 4 * i, splitterSizes[size_t(i)]);
    putLe32(p + 64, formatDate);
    return out;
}

LaWindowState LaWindowState::decode(const QByteArray &payload)
{
    QByteArray bytes = payload.left(kWindowStateBytes);
    // Fields missing from a short payload read as zero, not as the member defaults: an empty one
    // gives toolbarShown false.
    bytes.append(QByteArray(kWindowStateBytes - bytes.size(), '\0'));
    const char *p = bytes.constData();
    LaWindowState s;
    s.geometry = QRect(QPoint(getLe32(p), getLe32(p + 4)), QPoint(getLe32(p + 8), getLe32(p + 12)));
    const qint32 flags = getLe32(p + 16);
    s.toolbarShown = flags & 1;
    s.maximized = flags & 2;
    // The count comes from the payload, so 500 becomes 10 and -1 becomes 0, which keeps the reads
    // inside the buffer.
    const int n = std::clamp(getLe32(p + 20), 0, kMaxSplitterSizes);
    for (int i = 0; i < n; ++i)
        s.splitterSizes.push_back(getLe32(p + 24 + 4 * i));
    s.formatDate = getLe32(p + 64);
    return s;
}

void writePageBodyHead(cBinStream &stream, qint64 pageFlags, qint64 date)
{
    stream << date;
    if (date == kInt32FlagsBodyDate)
        stream << qint32(pageFlags);
    else if (bodyHasPageFlags(date))
        stream << pageFlags;
}

bool readPageBodyHead(cBinStream &stream, qint64 &date, qint64 &pageFlags, QString *error)
{
    date = 0;
    pageFlags = 0;
    stream >> date;
    if (stream.hasError())
        return fail(error, stream.errorString());
    if (date < kOldestPageBodyDate)
        return fail(error, QStringLiteral("The page data are of an unknown date (%1)").arg(date));
    if (date == kInt32FlagsBodyDate) {
        qint32 flags = 0;
        stream >> flags;
        // Widening keeps the sign, so flags of -1 stay -1.
        pageFlags = flags;
    } else if (bodyHasPageFlags(date)) {
        stream >> pageFlags;
    }
    if (stream.hasError())
        return fail(error, stream.errorString());
    return true;
}

void writeTaggedBlocks(cBinStream &stream, const QByteArray &windowState, const QByteArray &triggerProgram)
{
    QByteArray state = windowState.left(kWindowStateBytes);
    state.append(QByteArray(kWindowStateBytes - state.size(), '\0'));
    stream << kWindowStateTag << qint32(state.size()) << state;
    if (!triggerProgram.isEmpty())
        stream << kTriggerProgramTag << qint32(triggerProgram.size()) << triggerProgram;
    stream << kBodyEndTag;
}

bool readTaggedBlocks(cBinStream &stream, TaggedBlocks &out, QString *error)
{
    out = TaggedBlocks();
    while (!stream.atEnd()) {
        qint32 tag = 0;
        stream >> tag;
        if (stream.hasError())
            return fail(error, stream.errorString());
        if (tag == kBodyEndTag)
            return true;
        qint32 length = 0;
        QByteArray payload;
        stream >> length >> payload;
        if (stream.hasError())
            return fail(error, stream.errorString());
        // The length is stored twice, as its own int32 and within the byte array, and both must
        // agree.
        if (length < 0 || length != payload.size())
            return fail(error, QStringLiteral("A page block of tag %1 announces %2 bytes and holds %3")
                                   .arg(tag)
                                   .arg(length)
                                   .arg(payload.size()));
        if (tag == kWindowStateTag) {
            out.hasWindowState = true;
            out.windowState = payload.left(kWindowStateBytes);
        } else if (tag == kTriggerProgramTag) {
            out.hasTriggerProgram = true;
            out.triggerProgram = payload;
        } else {
            // The payload has already been consumed, so the stream stands at the next tag.
            ++out.skipped;
        }
    }
    // A stream that ends between blocks without the end tag still counts as success.
    return true;
}

} // namespace la::files

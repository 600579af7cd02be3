#include "la/waveform/LaAreaLayout.h"

#include <algorithm>

bool LaAreaLayout::layout(const QRect &P, int H, int V, bool force, bool *changed)
{
    if (changed)
        *changed = false;
    if (P == parent && !force)
        return false;
    parent = P;
    const QRect before[] = {cursorBar, ruler, label, side[0], side[1], side[2], side[3], wave};

    const QRect G = P.adjusted(1, 1, -1, -1);
    cursorBar = QRect(QPoint(G.left(), G.top()), QPoint(G.right() - 1, G.top() + H - 2));
    ruler = QRect(QPoint(G.left(), G.top() + H - 1), QPoint(G.right() - 1, G.top() + 2 * H));
    const int lw = label.right() - label.left();
    label = QRect(QPoint(G.left() + 1, G.top() + 2 * H), QPoint(G.left() + 1 + lw, G.bottom() - 1 - H));
    labelSplitter = QRect(QPoint(label.right() + 1, label.top()), QPoint(label.right() + 8, label.bottom()));
    int x = labelSplitter.right();
    for (int c = 0; c < kLaSideColumns; ++c) {
        if (!sideOn[c])
            continue;
        const int w = side[c].right() - side[c].left();
        side[c] = QRect(QPoint(x, label.top()), QPoint(x + w, label.bottom()));
        sideSplitter[c] = QRect(QPoint(side[c].right(), label.top()), QPoint(side[c].right() + 7, label.bottom()));
        x = sideSplitter[c].right();
    }
    int right = G.right() - 2 - V;
    if (right - x <= 0)
        right = x;
    wave = QRect(QPoint(x, label.top()), QPoint(right, label.bottom()));
    hScrollBar = QRect(wave.left(), wave.bottom(), wave.width(), H);
    vScrollBar = QRect(wave.right(), wave.top(), V, wave.height());
    noteButton = QRect(wave.right() - 34, wave.bottom() - 68, 26, 26);
    decodeStopButton = QRect(wave.right() - 34, wave.bottom() - 102, 26, 26);
    decodeButton = QRect(wave.right() - 34, wave.bottom() - 136, 26, 26);

    const QRect after[] = {cursorBar, ruler, label, side[0], side[1], side[2], side[3], wave};
    if (changed)
        *changed = !std::equal(std::begin(before), std::end(before), std::begin(after));
    return true;
}

QRect LaAreaLayout::zoomOutButton() const
{
    const int b = label.bottom(), r = wave.right();
    return QRect(QPoint(r - 68, b - 34), QPoint(r - 43, b - 9));
}

QRect LaAreaLayout::zoomInButton() const
{
    const int b = label.bottom(), r = wave.right();
    return QRect(QPoint(r - 34, b - 34), QPoint(r - 9, b - 9));
}

QRect LaAreaLayout::addLabelButton() const
{
    const int b = label.bottom(), g = label.right();
    return QRect(QPoint(g - 68, b - 34), QPoint(g - 43, b - 9));
}

QRect LaAreaLayout::deleteLabelButton() const
{
    const int b = label.bottom(), g = label.right();
    return QRect(QPoint(g - 34, b - 34), QPoint(g - 9, b - 9));
}

QRect LaAreaLayout::livePlayButton() const
{
    const int b = label.bottom(), l = wave.left();
    return QRect(QPoint(l + 34, b - 40), QPoint(l + 129, b - 9));
}

QRect LaAreaLayout::headerStrip(int h) const
{
    int right = labelSplitter.right();
    if (sideOn[kLaColChannel])
        right = sideSplitter[kLaColChannel].right();
    return QRect(QPoint(label.left(), label.bottom()), QPoint(right, label.bottom() + h - 1));
}

QVector<QRect> laStackRows(const QVector<int> &heights, int labelWidth, int offset)
{
    QVector<QRect> out;
    out.reserve(heights.size());
    int prevBottom = 0;
    for (int i = 0; i < heights.size(); ++i) {
        QRect r;
        if (i == 0)
            r = QRect(QPoint(0, -offset), QPoint(labelWidth, -offset + heights[i] - 1));
        else
            r = QRect(QPoint(0, prevBottom + 2), QPoint(labelWidth, prevBottom + heights[i] + 1));
        prevBottom = r.bottom();
        out.push_back(r);
    }
    return out;
}

int laVScrollMaximum(const QVector<int> &heights, const QRect &labelColumn)
{
    long long content = 0;
    for (int h : heights)
        content += h;
    content += heights.size() + 49 - (labelColumn.bottom() - labelColumn.top());
    return content > 0 ? int(std::min<long long>(content, 0x7fffffff)) : 0;
}

int laRowAtY(const QVector<QRect> &rows, int y)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].bottom() > y)
            return i;
    }
    return -1;
}

LaExpandedRow laExpandedRow(int h, int n)
{
    LaExpandedRow r;
    if (n <= 0)
        return r;
    r.subHeight = (h - 2) / (n + 1);
    r.topHeight = h - n * r.subHeight - 2;
    return r;
}

int LaExpandedRow::subRowAt(int o, int n) const
{
    if (o <= topHeight || n <= 0)
        return -1;
    const int k = subHeight + 2 > 0 ? (o - topHeight) / (subHeight + 2) : 0;
    return std::min(k, n - 1);
}

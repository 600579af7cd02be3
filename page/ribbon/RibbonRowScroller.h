#pragma once
// The row of one ribbon page in a horizontal scroller: the buttons keep their
// full size (no caption cut short, the search box at its width) and a window
// narrower than the row scrolls it, by the arrows at its ends or by the
// mouse wheel, instead of drawing the groups over one another.

#include <QScrollArea>

class QToolButton;

class RibbonRowScroller : public QScrollArea {
    Q_OBJECT
public:
    // Moves the items of `page`'s layout into the scroller, which then is the
    // layout's only item; the layout keeps no margins of its own (the row
    // keeps them). Widgets keep their names and stay descendants of `page`.
    static RibbonRowScroller *wrap(QWidget *page);

    QWidget *row() const { return widget(); }
    // Whether the row is wider than the room it has.
    bool overflows() const;
    // The whole row's wish (a scroll area's own hint stops at 36 lines of
    // text; the window sizes itself for pages by this one).
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    explicit RibbonRowScroller(QWidget *page);
    void fitRow();
    void placeArrows();
    void scrollBy(int dx);

    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
};

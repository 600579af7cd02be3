#pragma once
// The navigator's tree: a tree widget that can keep a strip free at the right
// of its rows, between them and the vertical scroll bar, for a button placed
// over the tree's lower right corner (the button then covers no row).

#include <QTreeWidget>

class PANavigatorTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit PANavigatorTree(QWidget *parent = nullptr);

    // Keeps `width` pixels free at the right of the rows and the header.
    void reserveRightStrip(int width);
    int rightStrip() const { return m_strip; }

signals:
    // The rows' area was laid out anew (what sits in the strip moves with it).
    void rowsLaidOut();

protected:
    void updateGeometries() override;

private:
    int m_strip = 0;
};

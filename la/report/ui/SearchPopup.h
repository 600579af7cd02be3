#pragma once
// The behaviour both option popups of the search bar share: a frameless
// panel below the bar that closes itself when Escape is pressed or when the
// focus has left it for good (checked every 300 ms), painted in its own colour.

#include <QTimer>
#include <QWidget>

class SearchPopup : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPopup(QWidget *bar);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

protected slots:
    void on_ExitCheckTimer();

protected:
    QTimer m_exitCheck;
};

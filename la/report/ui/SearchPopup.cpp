#include "la/report/ui/SearchPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

SearchPopup::SearchPopup(QWidget *bar)
    : QWidget(bar, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_exitCheck.setInterval(300);
    m_exitCheck.setSingleShot(true);
    connect(&m_exitCheck, &QTimer::timeout, this, &SearchPopup::on_ExitCheckTimer);
}

void SearchPopup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void SearchPopup::on_ExitCheckTimer()
{
    QWidget *f = QApplication::focusWidget();
    if (f && (f == this || isAncestorOf(f))) {
        m_exitCheck.start();
        return;
    }
    m_exitCheck.stop();
    close();
}

void SearchPopup::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    on_ExitCheckTimer();
}

void SearchPopup::enterEvent(QEvent *e)
{
    QWidget::enterEvent(e);
    m_exitCheck.stop();
}

void SearchPopup::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    on_ExitCheckTimer();
}

void SearchPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(186, 253, 197));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

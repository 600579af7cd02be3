#include "pa/framework/ui/PAInitDlg.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>

#include <atomic>

namespace {
std::atomic<int> g_holdMs{300};
}

void PAInitDlg::setTextHoldMs(int ms)
{
    g_holdMs = ms;
}

int PAInitDlg::textHoldMs()
{
    return g_holdMs;
}

PAInitDlg::PAInitDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PAInitDlg"));
    resize(638, 419);
    setFont(QFont(QStringLiteral("Arial")));
    setWindowOpacity(1);
    setWindowTitle(tr("WYN Startup "));
    m_image = new QGraphicsView(this);
    m_image->setObjectName(QStringLiteral("m_StartupImg"));
    m_image->setGeometry(0, 0, 621, 361);
    QFont viewFont;
    viewFont.setPointSize(10);
    m_image->setFont(viewFont);
    m_message = new QLabel(tr("Initialize..."), this);
    m_message->setObjectName(QStringLiteral("m_StartupMsg"));
    m_message->setGeometry(20, 380, 201, 31);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSize(10);
    m_message->setFont(labelFont);
    m_message->setContextMenuPolicy(Qt::NoContextMenu);

    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::CustomizeWindowHint
                   | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/icon/res/RYX_AP.png")));
    setAttribute(Qt::WA_TranslucentBackground);

    m_scene = new QGraphicsScene(this);
    m_image->setScene(m_scene);
    m_image->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_image->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image->setStyleSheet(QStringLiteral("background: transparent"));
    m_image->setFrameShape(QFrame::NoFrame);
    const QPixmap picture(QStringLiteral(":/image/res/Startup.png"));
    const int w = picture.width();
    const int h = picture.height();
    m_image->resize(w + 10, h + 10);
    m_scene->addPixmap(picture);

    QPalette pal = m_message->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::WindowText, Qt::black);
    m_message->setPalette(pal);
    m_message->setGeometry(10, h - 30, w + 10, 25);
    m_message->raise();
}

PAInitDlg::~PAInitDlg() = default;

QString PAInitDlg::startupText() const
{
    return m_message->text();
}

void PAInitDlg::ShowStartupText(const QString &szTxt)
{
    m_message->setText(szTxt);
    m_message->repaint();
    m_shown << szTxt;
    const int hold = g_holdMs;
    if (hold > 0)
        QThread::msleep(static_cast<unsigned long>(hold));
}

int PAInitDlg::exec()
{
    return QDialog::exec();
}

void PAInitDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PAInitDlg::closeEvent(QCloseEvent *event)
{
    // The start-up thread waits for the GUI thread to build the pages after
    // this dialog's loop; a splash closed early by the window system (Alt+F4)
    // would end that loop too soon and leave both waiting for each other.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

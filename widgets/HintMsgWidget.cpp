/*
 * Shows a brief message bar whose life is driven by one timer and one counter, and builds menu
 * entries from labels. showEvent() starts the countdown, onTimer() turns the counter into opacity,
 * and finish() ends the bar when the counter reaches zero or the focus is lost. Call setTexts()
 * before moveCenterTo(), since it sets the size the centring uses. The bar deletes itself, so
 * create it with new.
 */
#include "widgets/HintMsgWidget.h"

#include <QBitmap>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QTimer>

namespace {

QFont hintFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    return f;
}

} // namespace

HintMsgWidget::HintMsgWidget(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    m_layout = new QHBoxLayout(this);
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(hintFont());
    m_layout->addWidget(m_message);
    for (int i = 0; i < 3; ++i) {
        m_texts[i] = new QPushButton(this);
        m_texts[i]->setFont(hintFont());
        m_texts[i]->setFlat(true);
        m_texts[i]->setCursor(Qt::PointingHandCursor);
        // Hidden until setTexts() gives the button a text.
        m_texts[i]->hide();
        m_layout->addWidget(m_texts[i]);
    }
    connect(m_texts[0], &QPushButton::clicked, this, &HintMsgWidget::on_Text1Clicked);
    connect(m_texts[1], &QPushButton::clicked, this, &HintMsgWidget::on_Text2Clicked);
    connect(m_texts[2], &QPushButton::clicked, this, &HintMsgWidget::on_Text3Clicked);
    // Created without a parent, so the destructor has to delete it.
    m_timer = new QTimer;
    connect(m_timer, &QTimer::timeout, this, &HintMsgWidget::onTimer);
}

HintMsgWidget::~HintMsgWidget()
{
    delete m_timer;
}

void HintMsgWidget::setTexts(const QString &message, const QString &text1, const QString &text2, const QString &text3)
{
    m_message->setText(message);
    const QString texts[3] = {text1, text2, text3};
    for (int i = 0; i < 3; ++i) {
        m_texts[i]->setText(texts[i]);
        m_texts[i]->setVisible(!texts[i].isEmpty());
    }
    // The size must be settled before the mask, which is computed from width() and height().
    resize(sizeHint());
    // Rounded mask: corner radius 4 on a rectangle of (w - 1) x (h - 4).
    const int w = width() - 1;
    const int h = height() - 4;
    QRegion region(0, 0, w, h);
    const int r = 4;
    // Corner squares and circles are listed in the same order, since the loop pairs them by index.
    // From each 4 x 4 square the part outside its circle of diameter 8 is cut away, which leaves a
    // rounded corner. A bar of 100 x 30 gets a region of 99 x 26.
    const QRegion corners[4] = {QRegion(0, 0, r, r), QRegion(w - r, 0, r, r), QRegion(0, h - r, r, r),
                                QRegion(w - r, h - r, r, r)};
    const QRegion circles[4] = {QRegion(0, 0, 2 * r, 2 * r, QRegion::Ellipse),
                                QRegion(w - 2 * r, 0, 2 * r, 2 * r, QRegion::Ellipse),
                                QRegion(0, h - 2 * r, 2 * r, 2 * r, QRegion::Ellipse),
                                QRegion(w - 2 * r, h - 2 * r, 2 * r, 2 * r, QRegion::Ellipse)};
    for (int i = 0; i < 4; ++i)
        region -= corners[i].subtracted(circles[i]);
    setMask(region);
}

void HintMsgWidget::moveCenterTo(const QPoint &point)
{
    move(point.x() - width() / 2, point.y() - height() / 2);
}

void HintMsgWidget::setColors(const QColor &text, const QColor &background)
{
    // Each arg() fills the lowest numbered place left, so the background has to come before the
    // text colour. Alpha is not carried over.
    setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3);color: rgb(%4,%5,%6)")
                      .arg(background.red()).arg(background.green()).arg(background.blue())
                      .arg(text.red()).arg(text.green()).arg(text.blue()));
}

void HintMsgWidget::showNotice(QWidget *over, const QString &message)
{
    auto *hint = new HintMsgWidget(over);
    hint->setTexts(message);
    // For a window, geometry() is in screen coordinates, as move() needs for the bar; without a
    // window a rectangle of 800 x 600 stands in.
    const QRect g = over ? over->geometry() : QRect(0, 0, 800, 600);
    hint->moveCenterTo(g.center());
    hint->setColors(Qt::black, Qt::lightGray);
    hint->show();
}

void HintMsgWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setWindowOpacity(1.0);
    // Twenty ticks of 150 ms make about 3 s.
    m_counter = 20;
    m_timer->start(150);
    // Without the focus the bar could not lose it, and focusOutEvent() would not end it early.
    setFocus(Qt::OtherFocusReason);
}

void HintMsgWidget::onTimer()
{
    --m_counter;
    if (m_counter > 0) {
        // Counts 19 to 10 stay fully opaque; from 9 (0.9) down to 1 (0.1) the bar fades, and at 0
        // it finishes.
        setWindowOpacity(qMin(1.0, m_counter / 10.0));
        update();
        return;
    }
    finish();
}

void HintMsgWidget::finish()
{
    // The timer stops first, so that no further tick arrives. Hiding can take the focus away and
    // enter finish() again through focusOutEvent(), which is harmless because deleteLater() may be
    // called repeatedly. A direct delete would destroy the object while its own handler is still
    // running.
    m_timer->stop();
    hide();
    deleteLater();
    close();
}

void HintMsgWidget::enterEvent(QEvent *event)
{
    // A bar with a first text waits while the pointer is over it: opacity and counter are reset
    // and the timer stands still. A plain notice keeps fading.
    if (m_texts[0]->isVisible()) {
        setWindowOpacity(1.0);
        m_counter = 20;
        m_timer->stop();
    }
    QDialog::enterEvent(event);
}

void HintMsgWidget::leaveEvent(QEvent *event)
{
    if (m_texts[0]->isVisible())
        m_timer->start(100);
    QDialog::leaveEvent(event);
}

void HintMsgWidget::focusOutEvent(QFocusEvent *event)
{
    QDialog::focusOutEvent(event);
    finish();
}

// These slots pass the click on and neither close the bar nor touch its counter.
void HintMsgWidget::on_Text1Clicked() { emit sig_Text1Clicked(); }
void HintMsgWidget::on_Text2Clicked() { emit sig_Text2Clicked(); }
void HintMsgWidget::on_Text3Clicked() { emit sig_Text3Clicked(); }

// The constructor used fixes m_kind, and with it the branch createWidget() takes: 1 for the
// picture, 0 for the two texts.
MyWidgetAction::MyWidgetAction(const QPixmap &picture, int width, int height, QObject *parent)
    : QWidgetAction(parent), m_kind(1), m_picture(picture), m_width(width), m_height(height)
{
}

MyWidgetAction::MyWidgetAction(const QString &mainText, const QString &secondText, QObject *parent)
    : QWidgetAction(parent), m_kind(0), m_mainText(mainText), m_secondText(secondText)
{
}

MyWidgetAction::~MyWidgetAction()
{
    // The QPointer is null if the container was already destroyed, for example with its parent, so
    // nothing is deleted twice.
    delete m_container.data();
}

QWidget *MyWidgetAction::createWidget(QWidget *parent)
{
    if (m_kind != 0 && m_kind != 1)
        return nullptr;
    auto *container = new QWidget(parent);
    auto *layout = new QHBoxLayout;
    container->setStyleSheet(QStringLiteral("QWidget:hover{background:rgb(154, 182, 205);}"));
    if (m_kind == 0) {
        auto *first = new QLabel(m_mainText, container);
        auto *second = new QLabel(m_secondText, container);
        // The labels let mouse events through to the container, so that the whole entry reacts as
        // one.
        first->setAttribute(Qt::WA_TransparentForMouseEvents);
        second->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f1(QStringLiteral("Arial"));
        f1.setPointSize(9);
        QFont f2(QStringLiteral("Arial"));
        f2.setPointSize(7);
        first->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        first->setFont(f1);
        first->setMinimumWidth(60);
        second->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        second->setFont(f2);
        second->setStyleSheet(QStringLiteral("color: gray;"));
        second->setMinimumWidth(40);
        layout->addWidget(first);
        layout->addWidget(second);
    } else {
        auto *label = new QLabel(container);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The label keeps this size whatever the picture measures; the picture is not scaled to
        // it.
        label->setFixedSize(m_width, m_height);
        label->setPixmap(m_picture);
        label->resize(label->sizeHint());
        layout->addWidget(label);
        layout->setContentsMargins(2, 2, 2, 2);
    }
    container->setLayout(layout);
    // Remembers the container made last; a further call replaces the pointer without deleting the
    // earlier one.
    m_container = container;
    return container;
}

#include "la/trigger/ui/ClauseWidgets.h"

#include "widgets/BoxTextColor.h"
#include "widgets/ValueText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

void widenComboList(QComboBox* box)
{
    const QFontMetrics metrics(box->view()->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(box->itemText(i)));
    box->view()->setMinimumWidth(widest + 2 * box->view()->frameWidth() + 24);
}

void cKvTabCtrl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

// ---------------------------------------------------------------------------
cEditValueChecker::~cEditValueChecker()
{
    removeAll();
}

cEditValueChecker::Entry* cEditValueChecker::find(QLineEdit* edit)
{
    for (Entry* e : m_entries) {
        if (e->edit == edit)
            return e;
    }
    return nullptr;
}

void cEditValueChecker::addEdit(QLineEdit* edit, int bitWidth)
{
    if (!edit || find(edit))
        return;
    auto* e = new Entry;
    e->edit = edit;
    e->bitWidth = quint8(qBound(0, bitWidth, 64));
    m_entries << e;
    connect(edit, &QLineEdit::textChanged, this, &cEditValueChecker::onTextChanged);
    if (edit->isEnabled())
        check(*e);
}

void cEditValueChecker::removeEdit(QLineEdit* edit)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->edit == edit) {
            if (edit)
                disconnect(edit, nullptr, this, nullptr);
            delete m_entries.takeAt(i);
            return;
        }
    }
}

void cEditValueChecker::removeAll()
{
    for (Entry* e : m_entries) {
        if (e->edit)
            disconnect(e->edit, nullptr, this, nullptr);
        delete e;
    }
    m_entries.clear();
}

void cEditValueChecker::check(Entry& e)
{
    const bool invalid = !validate(e.edit->text(), e.bitWidth);
    setTextColor(e.edit, invalid ? QColor(255, 0, 0) : QColor(0, 0, 0));
    emit sig_EditValueErr(e.edit, invalid);
}

void cEditValueChecker::checkAll()
{
    for (Entry* e : m_entries) {
        if (!e->edit)
            continue;
        if (e->edit->isEnabled())
            check(*e);
        else
            setTextColor(e->edit, QColor(128, 128, 128));
    }
}

void cEditValueChecker::onTextChanged(const QString&)
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    Entry* e = edit ? find(edit) : nullptr;
    if (e && edit->isEnabled())
        check(*e);
}

void cEditValueChecker::setTextColor(QLineEdit* edit, const QColor& color)
{
    setBoxTextColor(edit, color);
}

namespace {
QString stripLeadingZeros(QString t)
{
    while (t.size() > 1 && t.startsWith(QLatin1Char('0')))
        t.remove(0, 1);
    return t;
}
}

bool cEditValueChecker::validate(const QString& text, int n)
{
    QString t = text;
    if (t.isEmpty())
        return true;
    if (n <= 0)
        return false;
    if (n == 1) {
        if (t.size() > 1 && QStringLiteral("BbHh").contains(t.back()))
            t.chop(1);
        if (t.size() <= 1 || (!t.contains(QLatin1Char('0')) && !t.contains(QLatin1Char('1'))))
            return QStringLiteral("01Xx").contains(t.at(0));
        return false;
    }
    t = stripLeadingZeros(t);
    const QByteArray latin = t.toLatin1();
    if (latin.size() > VALUE_TEXT_MAX)
        return false;
    VALUE_BITS bits;
    std::fill(bits.bits, bits.bits + VALUE_BITS_MAX, 'X');
    bits.bits[VALUE_BITS_MAX] = 0;
    bits.len = VALUE_BITS_MAX;
    ValueTextToBitString(&bits, latin.constData());
    const QChar last = t.back().toUpper();
    const int radix = last == QLatin1Char('B') ? 2 : last == QLatin1Char('H') ? 16 : 10;
    VALUE_BITS low;
    const int w = qMin(n, VALUE_BITS_MAX);
    std::copy(bits.bits + VALUE_BITS_MAX - w, bits.bits + VALUE_BITS_MAX, low.bits);
    low.bits[w] = 0;
    std::fill(low.bits + w, low.bits + VALUE_BITS_MAX + 1, 0);
    low.len = w;
    char out[VALUE_BITS_MAX + 8] = {};
    ValueTextHexToBinary(&low, out, radix);
    const QString back = stripLeadingZeros(QString::fromLatin1(out));
    return back.compare(t, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------
namespace ClauseColors {
QColor normal() { return QColor(230, 235, 253); }
QColor hovered() { return QColor(202, 221, 220); }
QColor pressed() { return QColor(144, 185, 183); }
QColor current() { return QColor(255, 204, 153); }
}

namespace {
QRect crossAreaOf(const QRect& r)
{
    return QRect(r.right() - 9, r.top() + 2, 7, 7);
}

void drawCross(QPainter& p, const QRect& area)
{
    static const QPixmap cross(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png"));
    if (!cross.isNull())
        p.drawPixmap(area, cross);
}
} // namespace

cKvClosableBtn::cKvClosableBtn(const QString& iconPath, int iconWidth, int iconHeight, QWidget* parent)
    : QPushButton(parent), m_iconPath(iconPath), m_iconWidth(iconWidth), m_iconHeight(iconHeight)
{
}

QRect cKvClosableBtn::crossRect() const
{
    return crossAreaOf(rect());
}

void cKvClosableBtn::enterEvent(QEvent* event)
{
    m_inside = true;
    emit sig_Touched(this);
    QPushButton::enterEvent(event);
}

void cKvClosableBtn::leaveEvent(QEvent* event)
{
    m_inside = false;
    QPushButton::leaveEvent(event);
}

void cKvClosableBtn::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastRelease = event->pos();
    QPushButton::mouseReleaseEvent(event);
}

void cKvClosableBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, isDown() ? ClauseColors::pressed() : m_inside ? ClauseColors::hovered() : ClauseColors::normal());
    p.setPen(QColor(160, 170, 200));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    drawCross(p, crossRect());
    const int quarter = r.width() / 4;
    const QPixmap icon(m_iconPath);
    if (!icon.isNull())
        p.drawPixmap(QRect((quarter - m_iconWidth) / 2, (r.height() - m_iconHeight) / 2, m_iconWidth, m_iconHeight),
                     icon);
    p.setPen(Qt::black);
    p.drawText(QRect(quarter, 0, r.width() - quarter - 9, r.height()), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------
cClauseObjBtn::cClauseObjBtn(QWidget* parent) : QPushButton(parent) {}

void cClauseObjBtn::setLook(bool current, bool closable, int stateIndex, int timer1Mark, int timer2Mark)
{
    m_current = current;
    m_closable = closable;
    m_stateIndex = stateIndex;
    m_timer1Mark = timer1Mark;
    m_timer2Mark = timer2Mark;
    update();
}

void cClauseObjBtn::enterEvent(QEvent* event)
{
    if (!m_hovered) {
        setMouseTracking(true);
        emit sig_Touched(this);
        m_hovered = true;
    }
    QPushButton::enterEvent(event);
}

void cClauseObjBtn::leaveEvent(QEvent* event)
{
    m_hovered = false;
    setMouseTracking(false);
    QPushButton::leaveEvent(event);
}

void cClauseObjBtn::mousePressEvent(QMouseEvent* event)
{
    setDown(true);
    m_pressPos = event->pos();
    event->accept();
}

void cClauseObjBtn::mouseReleaseEvent(QMouseEvent* event)
{
    setDown(false);
    event->accept();
    if (!m_hovered || m_stateIndex == -1)
        return;
    if (m_closable && event->pos().x() >= width() - 14)
        emit sig_CloseClicked(this);
    else
        emit sig_Clicked(this);
}

void cClauseObjBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, isDown() ? ClauseColors::pressed() : m_current ? ClauseColors::current() : ClauseColors::normal());
    if (isChecked()) {
        p.setPen(QPen(QColor(153, 204, 255), 4));
        p.drawRect(r.adjusted(2, 2, -2, -2));
    } else {
        p.setPen(QColor(160, 170, 200));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QRect cross = crossAreaOf(r);
    if (m_closable)
        drawCross(p, cross);
    if (m_stateIndex != -1 && (m_timer1Mark || m_timer2Mark)) {
        static const QPixmap timer(QStringLiteral(":/icon/res/ClauseTimerAND.png"));
        const QRect pix(cross.left() - 24 - 20, (r.height() - 16) / 2, 20, 16);
        if (!timer.isNull())
            p.drawPixmap(pix, timer);
        const QRect textRect(4, 0, r.width() / 2, r.height() / 2);
        p.setPen(Qt::black);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setPen(QPen(QColor(7, 142, 47), 1));
        p.drawLine(textRect.right() - 10, r.height() / 4, pix.left() - 2, r.height() / 4);
        p.drawLine(pix.left() - 2, r.height() / 4, pix.left() - 2, pix.center().y());
        auto markColor = [](int mark) {
            return mark == 0 ? QColor(Qt::black) : mark == 3 ? QColor(255, 0, 0) : QColor(34, 177, 36);
        };
        const QRect below(4, r.height() / 2, pix.left() - 8, r.height() / 2);
        p.setPen(markColor(m_timer1Mark));
        p.drawText(below, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("T1"));
        p.setPen(markColor(m_timer2Mark));
        p.drawText(below, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("T2"));
    } else {
        p.setPen(Qt::black);
        p.drawText(r.adjusted(0, 0, m_closable ? -10 : 0, 0), Qt::AlignCenter, text());
    }
}

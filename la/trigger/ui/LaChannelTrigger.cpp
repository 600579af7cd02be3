#include "la/trigger/ui/LaChannelTrigger.h"

#include "ui_LaChannelTrigger.h"

#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/LaTrigLabels.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>

LaTrigButton::LaTrigButton(int number, QWidget* parent) : QPushButton(QString::number(number), parent) {}

void LaTrigButton::setCondition(int code)
{
    m_condition = qBound(0, code, 5);
    setToolTip(laChannelConditionNames().value(m_condition));
    update();
}

QRect LaTrigButton::iconRect() const
{
    const int third = width() / 3;
    const int centre = 2 * third + third / 2;
    return QRect(centre - 5, height() / 2 - 8, LaTrigIconWidth, LaTrigIconHeight);
}

void LaTrigButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const int third = width() / 3;
    // The number in the left two thirds, a divider, then the condition icon.
    QFont f = font();
    f.setFamily(font().family());
    f.setPointSize(qMax(1, font().pointSize() - 1));
    f.setWeight(2);
    p.setFont(f);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(2, 0, 2 * third - 2, height()), Qt::AlignCenter, text());
    p.setPen(Qt::gray);
    p.drawLine(2 * third + 1, 2, 2 * third + 1, height() - 4);
    const bool sunken = isDown() || isChecked();
    const QColor topLeft = sunken ? QColor(Qt::gray) : QColor(Qt::white);
    const QColor bottomRight = sunken ? QColor(Qt::white) : QColor(Qt::gray);
    p.setPen(topLeft);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(bottomRight);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawPixmap(iconRect().topLeft(), laTrigButtonIcon(isEnabled() ? m_condition : int(LaTrigIconDisabled)));
}

LaChannelTrigger::LaChannelTrigger(int channelCount, quint8, QWidget* parent)
    : QWidget(parent), ui(new Ui::LaChannelTrigger)
{
    ui->setupUi(this);
    if (parent)
        setGeometry(parent->rect());
    for (int i = 0; i < qMax(0, channelCount); ++i) {
        auto* b = new LaTrigButton(i, this);
        b->setFont(font());
        b->setCondition(LaCondAny);
        connect(b, &QPushButton::clicked, this, &LaChannelTrigger::on_TrigBtnClicked);
        m_buttons << b;
    }
    m_menu = new QMenu(this);
    const QStringList names = laChannelConditionNames();
    for (int code = 0; code < names.size(); ++code)
        m_menu->addAction(QIcon(laTrigMenuIcon(code)), names[code]);
    m_menu->resize(m_menu->sizeHint());
    connect(m_menu, &QMenu::triggered, this, &LaChannelTrigger::on_TrigSelected);
    placeButtons();
}

LaChannelTrigger::~LaChannelTrigger() = default;

int LaChannelTrigger::condition(int channel) const
{
    const LaTrigButton* b = m_buttons.value(channel);
    return b ? b->condition() : int(LaCondAny);
}

// Eight buttons to a row, the first row at the top; within a row channel 0 is
// the right-most and higher channels run to the left.
void LaChannelTrigger::placeButtons()
{
    const int w = qMax(0, (width() - (kPerRow + 1) * kMargin) / kPerRow);
    const int h = qMax(0, (height() - (kPerRow + 1) * kMargin) / kPerRow);
    const int colPitch = kMargin + w;
    const int rowPitch = kMargin + h;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(width() - (i % kPerRow + 1) * colPitch, kMargin + (i / kPerRow) * rowPitch, w, h);
}

void LaChannelTrigger::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void LaChannelTrigger::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    placeButtons();
}

void LaChannelTrigger::on_TrigTypeChanged(int) { placeButtons(); }

void LaChannelTrigger::on_TrigBtnClicked()
{
    m_current = m_buttons.indexOf(qobject_cast<LaTrigButton*>(sender()));
    if (m_current < 0)
        return;
    LaTrigButton* b = m_buttons[m_current];
    m_menu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void LaChannelTrigger::on_TrigSelected(QAction* pAction)
{
    const int code = m_menu->actions().indexOf(pAction);
    if (code < 0 || m_current < 0 || m_current >= m_buttons.size())
        return;
    setCondition(m_current, code);
}

void LaChannelTrigger::setCondition(int channel, int code)
{
    if (channel < 0 || channel >= m_buttons.size() || code < 0 || code > 5)
        return;
    m_buttons[channel]->setCondition(code);
    if (code >= LaCondRising) {
        emit sig_SelEdgeTrig();
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (i != channel && m_buttons[i]->condition() >= LaCondRising)
                m_buttons[i]->setCondition(LaCondAny);
        }
    }
}

void LaChannelTrigger::toTriggerWords(int step, quint8* form, quint8) const
{
    QList<int> codes;
    for (int i = 0; i < qMin(16, int(m_buttons.size())); ++i)
        codes << m_buttons[i]->condition();
    basicFormSetConditions(form, step, codes);
}

void LaChannelTrigger::fromTriggerWords(int step, const quint8* form)
{
    const QList<int> codes = basicFormConditions(form, step, m_buttons.size());
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setCondition(codes.value(i, LaCondAny));
}

void LaChannelTrigger::clearAll()
{
    for (LaTrigButton* b : m_buttons)
        b->setCondition(LaCondAny);
}

void LaChannelTrigger::clearEdges()
{
    for (LaTrigButton* b : m_buttons) {
        if (b->condition() >= LaCondRising)
            b->setCondition(LaCondAny);
    }
}

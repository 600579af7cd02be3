#include "la/trigger/ui/LaChannelTrigger.h"

#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/LaTrigLabels.h"

#include <QMenu>
#include <QPushButton>

LaChannelTrigger::LaChannelTrigger(int channelCount, quint8, QWidget* parent) : QWidget(parent)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    for (int i = 0; i < qMax(0, channelCount); ++i) {
        auto* b = new QPushButton(this);
        b->setFont(f);
        m_buttons << b;
        m_codes << LaCondAny;
        connect(b, &QPushButton::clicked, this, [this, i] { showMenu(i); });
        refresh(i);
    }
    placeButtons();
}

void LaChannelTrigger::refresh(int i)
{
    static const char* const kShort[6] = {"L", "H", "X", "\u2191", "\u2193", "\u2195"};
    m_buttons[i]->setText(QStringLiteral("%1\n%2").arg(i).arg(QString::fromUtf8(kShort[qBound(0, m_codes[i], 5)])));
    m_buttons[i]->setToolTip(laChannelConditionNames().value(m_codes[i]));
}

void LaChannelTrigger::placeButtons()
{
    const int n = m_buttons.size();
    if (n == 0)
        return;
    const int perRow = qMin(n, 16);
    const int rows = (n + perRow - 1) / perRow;
    const int w = qMax(24, (width() - 8) / perRow);
    const int h = qMin(44, qMax(36, (height() - 8) / qMax(1, rows)));
    for (int i = 0; i < n; ++i)
        m_buttons[i]->setGeometry(4 + (i % perRow) * w, 4 + (i / perRow) * h, w - 2, h - 2);
}

void LaChannelTrigger::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void LaChannelTrigger::setCondition(int channel, int code)
{
    if (channel < 0 || channel >= m_codes.size() || code < 0 || code > 5)
        return;
    m_codes[channel] = code;
    if (code >= LaCondRising) {
        for (int i = 0; i < m_codes.size(); ++i) {
            if (i != channel && m_codes[i] >= LaCondRising) {
                m_codes[i] = LaCondAny;
                refresh(i);
            }
        }
        emit sig_SelEdgeTrig();
    }
    refresh(channel);
}

void LaChannelTrigger::showMenu(int channel)
{
    QMenu menu(this);
    const QStringList names = laChannelConditionNames();
    for (int code = 0; code < names.size(); ++code) {
        QAction* a = menu.addAction(names[code]);
        a->setData(code);
    }
    QAction* chosen = menu.exec(m_buttons[channel]->mapToGlobal(QPoint(0, m_buttons[channel]->height())));
    if (chosen)
        setCondition(channel, chosen->data().toInt());
}

void LaChannelTrigger::toTriggerWords(int step, quint8* form, quint8) const
{
    basicFormSetConditions(form, step, m_codes.mid(0, 16));
}

void LaChannelTrigger::fromTriggerWords(int step, const quint8* form)
{
    const QList<int> codes = basicFormConditions(form, step, m_codes.size());
    for (int i = 0; i < m_codes.size(); ++i) {
        m_codes[i] = codes[i];
        refresh(i);
    }
}

void LaChannelTrigger::clearAll()
{
    for (int i = 0; i < m_codes.size(); ++i) {
        m_codes[i] = LaCondAny;
        refresh(i);
    }
}

void LaChannelTrigger::clearEdges()
{
    for (int i = 0; i < m_codes.size(); ++i) {
        if (m_codes[i] >= LaCondRising) {
            m_codes[i] = LaCondAny;
            refresh(i);
        }
    }
}

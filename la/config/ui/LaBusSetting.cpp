/*
 * Shows a bus layout as a grid of buttons, each with a menu to pick the channel of its bit
 * position. The slots change the layout object and then bring the widgets in line: showChannels()
 * rewrites the button texts, refresh() sets which buttons are visible and enabled. The label row
 * is read once at the start and written only on OK.
 */
#include "la/config/ui/LaBusSetting.h"

#include "ui_LaBusSetting.h"

#include <QMenu>
#include <QPushButton>

LaBusSetting::LaBusSetting(CHINFO *row, int channelCount, int podCount, bool podBMapping, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaBusSetting), m_row(row), m_bus(channelCount)
{
    Q_UNUSED(podCount);
    Q_UNUSED(podBMapping);
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const int b = m_bus.buttons;
    for (int k = 0; k < b; ++k) {
        auto *button = new QPushButton(this);
        button->setFont(font());
        button->setFixedWidth(34);
        auto *menu = new QMenu(button);
        for (int c = 0; c < m_bus.channels; ++c)
            menu->addAction(QString::number(c))->setData(c);
        button->setMenu(menu);
        connect(menu, &QMenu::triggered, this, &LaBusSetting::on_ChBtnMenuClicked);
        // Position 0 goes to the last cell, so the most significant bit comes first: with 64
        // buttons position 0 sits in row 3, column 15 and position 63 at the top left.
        const int cell = b - 1 - k;
        ui->gridLayout->addWidget(button, cell / 16, cell % 16);
        button->hide();
        m_buttons << button;
        m_menus << menu;
    }
    m_bus.load(row);
    (m_bus.quick ? ui->raQuickSetup : ui->raUserDefined)->setChecked(true);
    showChannels();
    refresh();
}

LaBusSetting::~LaBusSetting() = default;

QPushButton *LaBusSetting::channelButton(int position) const
{
    return position >= 0 && position < m_buttons.size() ? m_buttons[position] : nullptr;
}

QMenu *LaBusSetting::channelMenu(int position) const
{
    return position >= 0 && position < m_menus.size() ? m_menus[position] : nullptr;
}

void LaBusSetting::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_shown = true;
}

void LaBusSetting::showChannels()
{
    for (int k = 0; k < m_buttons.size(); ++k)
        m_buttons[k]->setText(QString::number(m_bus.positions[k]));
}

void LaBusSetting::refresh()
{
    for (int k = 0; k < m_buttons.size(); ++k) {
        m_buttons[k]->setVisible(k < m_bus.width);
        // In quick mode only the most significant visible button can be used, the others following
        // from it: for width 8 that is button 7.
        m_buttons[k]->setEnabled(m_bus.quick ? k == m_bus.width - 1 : k < m_bus.width);
    }
    ui->bnAddSignal->setEnabled(m_bus.canAdd());
    ui->bnDelSignal->setEnabled(m_bus.canDelete());
    // Once on screen, the dialog's width follows the visible buttons while its height and position
    // are kept.
    if (m_shown) {
        const QPoint topLeft = pos();
        resize(sizeHint().width(), height());
        move(topLeft);
    }
}

void LaBusSetting::on_raQuickSetup_clicked()
{
    m_bus.setQuick(true);
    showChannels();
    refresh();
}

void LaBusSetting::on_raUserDefined_clicked()
{
    m_bus.setQuick(false);
    refresh();
}

void LaBusSetting::on_bnAddSignal_clicked()
{
    m_bus.addSignal();
    refresh();
}

void LaBusSetting::on_bnDelSignal_clicked()
{
    m_bus.deleteSignal();
    refresh();
}

void LaBusSetting::on_bnBusHLSwap_clicked()
{
    m_bus.toggleSwap();
    showChannels();
}

void LaBusSetting::on_ChBtnMenuClicked(QAction *pAction)
{
    // All menus share this slot; the index of the sending menu is the bit position. A call that
    // comes from no menu gives -1 and is ignored.
    const int k = m_menus.indexOf(qobject_cast<QMenu *>(sender()));
    if (k < 0 || !pAction)
        return;
    m_bus.choose(k, pAction->data().toInt());
    showChannels();
}

void LaBusSetting::on_pbOK_clicked()
{
    // Without a row the dialog still accepts, and the result can be read through layout().
    if (m_row)
        m_bus.store(*m_row);
    accept();
}

void LaBusSetting::on_pbCancel_clicked()
{
    reject();
}

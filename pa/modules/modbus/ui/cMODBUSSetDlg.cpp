#include "pa/modules/modbus/ui/cMODBUSSetDlg.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "widgets/cChannelWidget.h"

#include "ui_cMODBUSSetDlg.h"

#include <QRegularExpression>

namespace pa::modules::modbus {

namespace P = MODBUSParamField;

cMODBUSSetDlg::cMODBUSSetDlg(cMODBUSParam *param, QWidget *parent)
    : cSerialBusSetDlg(param, {P::TxChannel, P::RxChannel, P::Baud}, parent), m_param(param)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addWhole(ui->leTimeOut, 0, 3600000, QStringLiteral("Time-out"));
    m_param->Validate();
    ShowSerialBus(ui->m_ChannelGridLayout, ui->m_ThresGridLayout);
    if (PortOffered()) {
        ui->cbInterface->addItems({QStringLiteral("Two-Wire"), QStringLiteral("Four-Wire")});
        ui->cbInterface->setCurrentIndex(m_param->Field(P::Interface));
    } else {
        ui->lbInterface->hide();
        ui->cbInterface->hide();
        ui->lbTimeout3->setText(QStringLiteral("return to TX state. (when Channel TX = RX)"));
    }

    ui->m_cb_Mode->addItems({QStringLiteral("RTU"), QStringLiteral("RTU N-8-1"), QStringLiteral("ASCII")});
    ui->m_cb_Polarity->addItems({QStringLiteral("Idle High"), QStringLiteral("Idle Low")});
    ui->m_cb_DataBits->addItems({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
    ui->m_cb_Parity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")});
    ui->m_cb_Mode->setCurrentIndex(m_param->Field(P::Mode));
    ui->m_cb_DataBits->setCurrentIndex(qBound(0, m_param->Field(P::DataBits) - 3, 2));
    ui->m_cb_Parity->setCurrentIndex(m_param->Field(P::Parity));
    ui->m_cb_SBits->setCurrentIndex(m_param->Field(P::StopBits));
    ui->m_cb_SBits->hide();
    ui->label_11->hide();
    ui->m_cb_Polarity->setCurrentIndex(m_param->Field(P::Polarity));
    ui->leTimeOut->setText(QString::number(m_param->Field(P::TimeOut)));

    // Settings from before the row-break fields get their defaults now.
    if (m_param->Field(P::RowLength) == 0)
        m_param->SetField(P::RowLength, 2);
    m_param->RepairRowBreak();

    connect(m_channelPanel, &cChannelWidget::sig_ChUpdate, this, &cMODBUSSetDlg::on_SpinValueChanged);
    connect(m_channelPanel, &cChannelWidget::sig_LAPortSelect, this, &cMODBUSSetDlg::on_LAPortSelect);
    connect(m_channelPanel, &cChannelWidget::sig_ExtPortSelect, this, &cMODBUSSetDlg::on_ExtPortSelect);
    on_SpinValueChanged();
    WatchChildWidgets(this);
}

void cMODBUSSetDlg::EnableTimeoutControls(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->lbTimeout1), static_cast<QWidget *>(ui->leTimeOut),
                       static_cast<QWidget *>(ui->lbTimeout2), static_cast<QWidget *>(ui->lbTimeout3)})
        w->setEnabled(on);
}

void cMODBUSSetDlg::on_SpinValueChanged()
{
    if (PortOffered() && m_channelPanel->isExtPortSelected())
        EnableTimeoutControls(ui->cbInterface->currentIndex() == 0);
    else
        EnableTimeoutControls(m_channelPanel->channel(0) == m_channelPanel->channel(1));
}

void cMODBUSSetDlg::on_cbInterface_currentIndexChanged(int index)
{
    EnableTimeoutControls(ui->cbInterface->isEnabled() && index == 0);
}

void cMODBUSSetDlg::on_ExtPortSelect()
{
    ui->lbInterface->setEnabled(true);
    ui->cbInterface->setEnabled(true);
    on_SpinValueChanged();
}

void cMODBUSSetDlg::on_LAPortSelect()
{
    ui->lbInterface->setEnabled(false);
    ui->cbInterface->setEnabled(false);
    on_SpinValueChanged();
}

void cMODBUSSetDlg::on_leTimeOut_textChanged(const QString &text)
{
    static const QRegularExpression notDigit(QStringLiteral("[^0123456789]"));
    QString t = text;
    t.remove(notDigit);
    t = t.left(5);
    if (t != text)
        ui->leTimeOut->setText(t);
}

void cMODBUSSetDlg::SettingOK()
{
    m_param->SetField(P::Baud, StoreSerialBus());
    m_param->SetField(P::Selector, 5);
    m_param->SetField(P::Mode, ui->m_cb_Mode->currentIndex());
    m_param->SetField(P::Polarity, ui->m_cb_Polarity->currentIndex());
    m_param->SetField(P::DataBits, ui->m_cb_DataBits->currentIndex() + 3);
    m_param->SetField(P::Parity, ui->m_cb_Parity->currentIndex());
    m_param->SetField(P::TimeOut, ui->leTimeOut->text().toInt());
    m_param->SetField(P::Interface, qMax(0, ui->cbInterface->currentIndex()));
    m_param->Validate();
}

void cMODBUSSetDlg::SettingDefault()
{
    DefaultSerialBus(true);
    ui->m_cb_Mode->setCurrentIndex(0);
    ui->m_cb_Parity->setCurrentIndex(0);
    ui->m_cb_Polarity->setCurrentIndex(0);
    ui->m_cb_Mode->setEnabled(true);
    ui->m_cb_Parity->setEnabled(true);
    ui->m_cb_DataBits->setCurrentIndex(1);
    ui->leTimeOut->setText(QStringLiteral("1000"));
    ui->lbInterface->setEnabled(true);
    ui->cbInterface->setEnabled(true);
    ui->cbInterface->setCurrentIndex(0);
    on_SpinValueChanged();
}

} // namespace pa::modules::modbus

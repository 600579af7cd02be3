#include "pa/modules/uart/ui/cUARTSetDlg.h"

#include "pa/modules/uart/UARTModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_cUARTSetDlg.h"

#include <QRegularExpression>

namespace pa::modules::uart {

namespace P = UARTParamField;

const UartBaudRate UartBaudRateList[15] = {
    {"110", 110},       {"300", 300},       {"600", 600},       {"1200", 1200},     {"2400", 2400},
    {"4800", 4800},     {"9600", 9600},     {"19200", 19200},   {"38400", 38400},   {"57600", 57600},
    {"115200", 115200}, {"230400", 230400}, {"460800", 460800}, {"921600", 921600}, {"", 0}};

QString cUARTSetDlg::PatternText(const QString &typed, int digits)
{
    static const QRegularExpression notHex(QStringLiteral("[^abcdefABCDEF0123456789]"));
    QString t = typed;
    t.remove(notHex);
    return t.left(qMax(digits, 0)).toUpper();
}

cUARTSetDlg::cUARTSetDlg(cUARTParam *param, QWidget *parent)
    : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool portAllowed = (PAGetLE<qint32>(b, PAParam::StoreStamp) & 1) != 0;
    const bool port = portAllowed && b[PAParam::PortFlag] != 0;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 22;
    m_channelPanel->setup(16, 2, portAllowed ? 3 : 0, m_thresholdPanel, port, false);
    if (portAllowed)
        m_channelPanel->setExtPortButton(QStringLiteral("RS485 Port"), true, false);
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannelName(0, QStringLiteral("Tx"));
    m_channelPanel->setChannelName(1, QStringLiteral("Rx"));
    m_channelPanel->setChannel(0, m_param->Field(P::TxChannel));
    m_channelPanel->setChannel(1, m_param->Field(P::RxChannel));
    m_channelPanel->setupDataRate(QStringLiteral("Baud Rate:"), false, 0);
    for (const UartBaudRate *r = UartBaudRateList; r->value; ++r)
        m_channelPanel->addDataRateItem(QLatin1String(r->text));
    m_channelPanel->setDataRate(m_param->Field(P::Baud));

    for (int bits = 4; bits <= 16; ++bits)
        ui->m_cb_DBits->addItem(QString::number(bits));
    ui->m_cb_Parity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                               QStringLiteral("Mark"), QStringLiteral("Space")});
    ui->m_cb_SBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("2.5"),
                              QStringLiteral("3"), QStringLiteral("3.5"), QStringLiteral("4"), QStringLiteral("4.5")});
    ui->m_cb_Polarity->addItems({QStringLiteral("Idle High"), QStringLiteral("Idle Low")});
    ui->m_cb_DBits->setCurrentIndex(m_param->Field(P::DataBits));
    ui->m_cb_Parity->setCurrentIndex(m_param->Field(P::Parity));
    ui->m_cb_SBits->setCurrentIndex(m_param->Field(P::StopBits));
    ui->m_cb_Polarity->setCurrentIndex(m_param->Field(P::Polarity));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    m_param->SetField(P::Interface, 5);

    // Settings from before the line-wrap fields show their defaults.
    const bool stamped = m_param->Field(P::Stamp) == UARTWrapStamp;
    ui->checkBox_2->setChecked(stamped && b[P::IdleWrap] != 0);
    int wrap = stamped ? m_param->Field(P::WrapLength) : 8;
    if (wrap <= 0)
        wrap = 8;
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &cUARTSetDlg::on_horizontalSlider_valueChanged);
    ui->horizontalSlider->setValue(qBound(1, wrap, 128));
    on_horizontalSlider_valueChanged(ui->horizontalSlider->value());
    ui->groupBox_2->setChecked(stamped && b[P::PatternOn] != 0);
    ui->checkBox->setChecked(stamped && b[P::TwoBytePattern] != 0);
    ui->lineEdit_2->setEnabled(ui->groupBox_2->isChecked() && ui->checkBox->isChecked());
    m_pattern1 = stamped ? m_param->Field(P::Pattern1) : 0;
    m_pattern2 = stamped ? m_param->Field(P::Pattern2) : 0;
    const int n = digits();
    ui->lineEdit->setText(QStringLiteral("%1").arg(quint32(m_pattern1), n, 16, QLatin1Char('0')).toUpper().right(n));
    ui->lineEdit_2->setText(QStringLiteral("%1").arg(quint32(m_pattern2), n, 16, QLatin1Char('0')).toUpper().right(n));

    connect(ui->lineEdit, &QLineEdit::textChanged, this, &cUARTSetDlg::on_lineEdit_Changed);
    connect(ui->lineEdit_2, &QLineEdit::textChanged, this, &cUARTSetDlg::on_lineEdit_2_Changed);
    connect(ui->checkBox, &QCheckBox::clicked, this, &cUARTSetDlg::on_checkBox_Checked);
    connect(ui->groupBox_2, &QGroupBox::clicked, this, &cUARTSetDlg::on_groupBox_2_Checked);
    connect(ui->m_cb_DBits, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &cUARTSetDlg::on_m_cb_DBits_Index_Checked);

    m_param->EnsureWrapStamp();
    WatchChildWidgets(this);
}

int cUARTSetDlg::digits() const
{
    return (ui->m_cb_DBits->currentIndex() + 4 + 3) / 4;
}

void cUARTSetDlg::on_horizontalSlider_valueChanged(int value)
{
    ui->label_Bytes->setText(QStringLiteral("%1 bytes").arg(value));
}

void cUARTSetDlg::on_lineEdit_Changed(const QString &qsTmp)
{
    const QString t = PatternText(qsTmp, digits());
    if (t != qsTmp)
        ui->lineEdit->setText(t);
}

void cUARTSetDlg::on_lineEdit_2_Changed(const QString &qsTmp)
{
    const QString t = PatternText(qsTmp, digits());
    if (t != qsTmp)
        ui->lineEdit_2->setText(t);
}

void cUARTSetDlg::on_checkBox_Checked(bool fChecked)
{
    ui->lineEdit_2->setEnabled(fChecked);
}

void cUARTSetDlg::on_groupBox_2_Checked(bool fChecked)
{
    ui->lineEdit_2->setEnabled(fChecked && ui->checkBox->isChecked());
}

void cUARTSetDlg::on_m_cb_DBits_Index_Checked(int iIdx)
{
    const QString zeros((qMax(iIdx, 0) + 4 + 3) / 4, QLatin1Char('0'));
    ui->lineEdit->setText(zeros);
    ui->lineEdit_2->setText(zeros);
}

void cUARTSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool portAllowed = (PAGetLE<qint32>(b, PAParam::StoreStamp) & 1) != 0;
    const bool port = portAllowed && m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    const int tx = m_channelPanel->channel(0);
    const int rx = m_channelPanel->channel(1);
    m_param->SetField(P::TxChannel, tx);
    m_param->SetField(P::RxChannel, rx);
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << rx) | (1u << tx)));
    m_param->SetField(P::Interface, 5);
    const int rate = m_channelPanel->dataRate();
    m_param->SetBitRate(quint32(qMax(rate, 0)));
    m_param->SetSampleRate(cProtocolParam::SampleRateForBaudRate(quint32(qMax(rate, 0))));
    m_param->SetField(P::Baud, rate > 921600 ? 921600 : rate < 1 ? 9600 : rate);
    m_param->SetField(P::DataBits, ui->m_cb_DBits->currentIndex());
    m_param->SetField(P::Parity, ui->m_cb_Parity->currentIndex());
    m_param->SetField(P::StopBits, ui->m_cb_SBits->currentIndex());
    m_param->SetField(P::Polarity, ui->m_cb_Polarity->currentIndex());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    const int wrap = ui->horizontalSlider->value();
    m_param->SetField(P::WrapCopy, wrap);
    m_param->SetField(P::WrapLength, wrap);
    b[P::IdleWrap] = ui->checkBox_2->isChecked() ? 1 : 0;
    b[P::PatternOn] = ui->groupBox_2->isChecked() ? 1 : 0;
    b[P::TwoBytePattern] = ui->checkBox->isChecked() ? 1 : 0;
    m_param->SetField(P::Pattern1, qint32(ui->lineEdit->text().toUInt(nullptr, 16)));
    m_param->SetField(P::Pattern2, qint32(ui->lineEdit_2->text().toUInt(nullptr, 16)));
    m_param->SetField(P::Stamp, UARTWrapStamp);
    m_param->Validate();
}

void cUARTSetDlg::SettingDefault()
{
    cDetectDataRate::stopInstance();
    m_channelPanel->selectExtPort(false);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    ui->m_cb_DBits->setCurrentIndex(4);
    ui->m_cb_Parity->setCurrentIndex(0);
    ui->m_cb_Polarity->setCurrentIndex(0);
    ui->m_cb_SBits->setCurrentIndex(0);
    ui->horizontalSlider->setValue(2);
    m_channelPanel->setDataRate(9600);
    m_thresholdPanel->setPanelEnabled(false);
    m_thresholdPanel->setThreshold(1600);
    ui->checkBox_2->setChecked(true);
    ui->groupBox_2->setChecked(false);
    ui->checkBox->setChecked(false);
    ui->lineEdit_2->setEnabled(false);
    ui->lineEdit->setText(QStringLiteral("00"));
    ui->lineEdit_2->setText(QStringLiteral("00"));
}

} // namespace pa::modules::uart

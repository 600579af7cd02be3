#include "pa/modules/uart/ui/cUARTSetDlg.h"

#include "pa/modules/uart/UARTModule.h"
#include "widgets/cDetectDataRate.h"

#include "ui_cUARTSetDlg.h"

#include <QRegularExpression>

namespace pa::modules::uart {

namespace P = UARTParamField;

QString cUARTSetDlg::PatternText(const QString &typed, int digits)
{
    static const QRegularExpression notHex(QStringLiteral("[^abcdefABCDEF0123456789]"));
    QString t = typed;
    t.remove(notHex);
    return t.left(qMax(digits, 0)).toUpper();
}

cUARTSetDlg::cUARTSetDlg(cUARTParam *param, QWidget *parent)
    : cSerialBusSetDlg(param, {P::TxChannel, P::RxChannel, P::Baud}, parent), m_param(param)
{
    SetUpForm(this);
    m_param->Validate();
    quint8 *b = m_param->Blob();
    ShowSerialBus(ui->m_ChannelGridLayout, ui->m_ThresGridLayout);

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

    // Each pattern box shows its digits whole (three for nine data bits).
    for (QLineEdit *box : {ui->lineEdit, ui->lineEdit_2})
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("DDDD")) + 12);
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
    const int rate = StoreSerialBus();
    quint8 *b = m_param->Blob();
    m_param->SetField(P::Interface, 5);
    m_param->SetField(P::Baud, rate > 921600 ? 921600 : rate < 1 ? 9600 : rate);
    m_param->SetField(P::DataBits, ui->m_cb_DBits->currentIndex());
    m_param->SetField(P::Parity, ui->m_cb_Parity->currentIndex());
    m_param->SetField(P::StopBits, ui->m_cb_SBits->currentIndex());
    m_param->SetField(P::Polarity, ui->m_cb_Polarity->currentIndex());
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
    DefaultSerialBus(false);
    ui->m_cb_DBits->setCurrentIndex(4);
    ui->m_cb_Parity->setCurrentIndex(0);
    ui->m_cb_Polarity->setCurrentIndex(0);
    ui->m_cb_SBits->setCurrentIndex(0);
    ui->horizontalSlider->setValue(2);
    ui->checkBox_2->setChecked(true);
    ui->groupBox_2->setChecked(false);
    ui->checkBox->setChecked(false);
    ui->lineEdit_2->setEnabled(false);
    ui->lineEdit->setText(QStringLiteral("00"));
    ui->lineEdit_2->setText(QStringLiteral("00"));
}

} // namespace pa::modules::uart

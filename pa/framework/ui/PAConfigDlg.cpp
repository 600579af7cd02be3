#include "pa/framework/ui/PAConfigDlg.h"

#include "pa/framework/ProtocolBases.h"

#include "ui_PAConfigDlg.h"

namespace C = PAConfig;

QString PAConfigDlg::availableText(qint64 budgetKb, int percent)
{
    if (percent == 0)
        percent = 1;
    return QStringLiteral("%1 MB").arg((budgetKb / 1024) * percent / 100);
}

PAConfigDlg::PAConfigDlg(quint8 *blob, qint64 budgetKb, QWidget *parent)
    : QDialog(parent), ui(new Ui::PAConfigDlg), m_blob(blob), m_budgetKb(budgetKb)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Each box enables its controls.
    connect(ui->m_cbRepeat, &QCheckBox::toggled, this, [this](bool on) {
        ui->m_sbRepeat_TimesEd->setEnabled(on);
        ui->m_sbRepeat_TimesTxt->setEnabled(on);
    });
    connect(ui->m_cbPCRAM, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(ui->m_PCRAM_AvaiableMem), static_cast<QWidget *>(ui->m_PCRAM_Slider),
                           static_cast<QWidget *>(ui->m_PCRAM_progressBar), static_cast<QWidget *>(ui->m_PCRAM_txt)})
            w->setEnabled(on);
    });
    connect(ui->m_cbDeviceRAM, &QCheckBox::toggled, this, [this](bool on) {
        ui->m_DeviceRAM_Slider->setEnabled(on);
        ui->m_DeviceRAM_progressBar->setEnabled(on);
    });
    connect(ui->m_cbLineNum, &QCheckBox::toggled, this, [this](bool on) {
        ui->m_cbLineNum_Max->setEnabled(on);
        ui->m_cbLineNum_Min->setEnabled(on);
        ui->m_cbLineNum_Cust->setEnabled(on);
        ui->m_cbLineNum_CustEd->setEnabled(on && ui->m_cbLineNum_Cust->isChecked());
    });
    connect(ui->m_cbLineNum_Cust, &QRadioButton::toggled, this,
            [this](bool on) { ui->m_cbLineNum_CustEd->setEnabled(on && ui->m_cbLineNum->isChecked()); });
    connect(ui->m_PCRAM_Slider, &QSlider::valueChanged, ui->m_PCRAM_progressBar, &QProgressBar::setValue);
    connect(ui->m_DeviceRAM_Slider, &QSlider::valueChanged, ui->m_DeviceRAM_progressBar, &QProgressBar::setValue);

    auto setBox = [](QCheckBox *box, bool on) {
        box->setChecked(!on);   // so that toggled runs once with the stored state
        box->setChecked(on);
    };
    setBox(ui->m_cbRepeat, m_blob[C::Repeat] != 0);
    setBox(ui->m_cbPCRAM, m_blob[C::PCRAMLimit] != 0);
    setBox(ui->m_cbDeviceRAM, m_blob[C::DeviceRAMLimit] != 0);
    setBox(ui->m_cbLineNum, m_blob[C::LineNumLimit] != 0);

    ui->m_sbRepeat_TimesEd->setRange(0, 100000);
    ui->m_sbRepeat_TimesEd->setValue(int(qMin<quint32>(PAGetLE<quint32>(m_blob, C::RepeatTimes), 100000)));
    const int percent = int(qBound<quint32>(1, PAGetLE<quint32>(m_blob, C::PCRAMPercent), 100));
    ui->m_PCRAM_progressBar->setRange(0, 100);
    ui->m_PCRAM_Slider->setRange(1, 100);
    ui->m_PCRAM_Slider->setValue(percent);
    ui->m_PCRAM_progressBar->setValue(percent);
    connect(ui->m_PCRAM_Slider, &QSlider::valueChanged, this, &PAConfigDlg::on_SliderChange);
    on_SliderChange();
    const int devicePercent = int(qBound<quint32>(1, PAGetLE<quint32>(m_blob, C::DeviceRAMPercent), 100));
    ui->m_DeviceRAM_Slider->setRange(1, 100);
    ui->m_DeviceRAM_Slider->setValue(devicePercent);

    // The device-memory row is not offered.
    for (QWidget *w : {static_cast<QWidget *>(ui->m_cbDeviceRAM), static_cast<QWidget *>(ui->m_DeviceRAM_Slider),
                       static_cast<QWidget *>(ui->m_DeviceRAM_progressBar), static_cast<QWidget *>(ui->line_3)})
        w->hide();
    resize(width(), height() - 110);
    setFixedSize(size());

    const quint32 mode = PAGetLE<quint32>(m_blob, C::LineNumMode);
    ui->m_cbLineNum_Max->setChecked(mode == 1);
    ui->m_cbLineNum_Min->setChecked(mode == 2);
    ui->m_cbLineNum_Cust->setChecked(mode != 1 && mode != 2);
    ui->m_cbLineNum_CustEd->setEnabled(m_blob[C::LineNumLimit] && mode != 1 && mode != 2);
    ui->m_cbLineNum_CustEd->setRange(10000, 50000000);
    ui->m_cbLineNum_CustEd->setValue(int(qBound<quint32>(10000, PAGetLE<quint32>(m_blob, C::LineNumCustom), 50000000)));
}

PAConfigDlg::~PAConfigDlg() { delete ui; }

void PAConfigDlg::on_SliderChange()
{
    ui->m_PCRAM_AvaiableMem->setText(availableText(m_budgetKb, ui->m_PCRAM_progressBar->value()));
}

void PAConfigDlg::on_bnDefault_clicked()
{
    for (QCheckBox *box : {ui->m_cbRepeat, ui->m_cbPCRAM, ui->m_cbDeviceRAM, ui->m_cbLineNum}) {
        box->setChecked(true);
        box->setChecked(false);
    }
    ui->m_sbRepeat_TimesEd->setValue(0);
    ui->m_PCRAM_Slider->setValue(50);
    ui->m_PCRAM_progressBar->setValue(50);
    on_SliderChange();
    ui->m_DeviceRAM_Slider->setValue(50);
    ui->m_cbLineNum_Cust->setChecked(true);
    ui->m_cbLineNum_CustEd->setValue(1000000);
}

void PAConfigDlg::on_bnOK_clicked()
{
    m_blob[C::Repeat] = ui->m_cbRepeat->isChecked() ? 1 : 0;
    PASetLE<quint32>(m_blob, C::RepeatTimes, quint32(ui->m_sbRepeat_TimesEd->value()));
    m_blob[C::PCRAMLimit] = ui->m_cbPCRAM->isChecked() ? 1 : 0;
    PASetLE<quint32>(m_blob, C::PCRAMPercent, quint32(ui->m_PCRAM_Slider->value()));
    m_blob[C::DeviceRAMLimit] = ui->m_cbDeviceRAM->isChecked() ? 1 : 0;
    PASetLE<quint32>(m_blob, C::DeviceRAMPercent, quint32(ui->m_DeviceRAM_Slider->value()));
    m_blob[C::LineNumLimit] = ui->m_cbLineNum->isChecked() ? 1 : 0;
    const quint32 mode = ui->m_cbLineNum_Max->isChecked() ? 1 : ui->m_cbLineNum_Min->isChecked() ? 2 : 0;
    PASetLE<quint32>(m_blob, C::LineNumMode, mode);
    if (mode == 0)
        PASetLE<quint32>(m_blob, C::LineNumCustom, quint32(ui->m_cbLineNum_CustEd->value()));
    accept();
}

void PAConfigDlg::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

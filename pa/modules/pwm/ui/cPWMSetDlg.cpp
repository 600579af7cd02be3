/*
 * Loads the PWM settings blob into the dialog's widgets and writes it back when the user accepts.
 * The constructor validates the parameters, fills the per-row widget arrays that the later methods
 * index, and sets which controls are enabled. From then on the click handlers keep rows, direction
 * controls and RS485 boxes consistent with each other, touching widgets alone. SettingOK passes
 * the borrowed parameter object to Update, which rebuilds line assignment, mask and counts from
 * the widget state. SettingDefault also changes widgets alone, so its values reach the blob with
 * the next Update.
 */
#include "pa/modules/pwm/ui/cPWMSetDlg.h"

#include "pa/modules/pwm/PWMModule.h"
#include "widgets/KvSpinBox.h"
#include "widgets/cThresWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>

#include "ui_cPWMSetDlg.h"

namespace pa::modules::pwm {

namespace F = PWMParamField;

cPWMSetDlg::cPWMSetDlg(cPWMParam *param, QWidget *parent)
    : cCommonSetDlg(parent), m_param(param), m_charts(new QButtonGroup(this))
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The parameter object must not be null. Validation comes before the first read of the blob,
    // so the widgets show the values it leaves.
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    m_charts->setExclusive(true);
    for (QRadioButton *r : {ui->m_RD_Duty, ui->m_RD_Freq, ui->m_RD_RPM}) {
        r->setChecked(false);
        m_charts->addButton(r);
    }
    // The group is exclusive, so if several flags are set the last one wins: duty and RPM both 1
    // ends with RPM selected.
    ui->m_RD_Duty->setChecked(b[F::ChartDuty] != 0);
    ui->m_RD_Freq->setChecked(b[F::ChartFreq] != 0);
    ui->m_RD_RPM->setChecked(b[F::ChartRpm] != 0);

    QGroupBox *rows[6] = {ui->m_GB_PWM1, ui->m_GB_PWM2, ui->m_GB_PWM3, ui->m_GB_PWM4, ui->m_GB_PWM5, ui->m_GB_PWM6};
    QSpinBox *pulses[6] = {ui->m_SP_Pulse1, ui->m_SP_Pulse2, ui->m_SP_Pulse3,
                           ui->m_SP_Pulse4, ui->m_SP_Pulse5, ui->m_SP_Pulse6};
    QSpinBox *dirs[6] = {ui->m_SP_Dir1, ui->m_SP_Dir2, ui->m_SP_Dir3, ui->m_SP_Dir4, ui->m_SP_Dir5, ui->m_SP_Dir6};
    QCheckBox *checks[6] = {ui->m_CK_Dir1, ui->m_CK_Dir2, ui->m_CK_Dir3, ui->m_CK_Dir4, ui->m_CK_Dir5, ui->m_CK_Dir6};
    QComboBox *messages[6] = {ui->m_CB_DirMsg1, ui->m_CB_DirMsg2, ui->m_CB_DirMsg3,
                              ui->m_CB_DirMsg4, ui->m_CB_DirMsg5, ui->m_CB_DirMsg6};
    for (int n = 0; n < PWMSignals; ++n) {
        m_rows[size_t(n)] = rows[n];
        m_dirCheck[size_t(n)] = checks[n];
        m_message[size_t(n)] = messages[n];
        // Spin boxes of the line notation take the places of the form's.
        auto replace = [&](QSpinBox *old, int value) {
            auto *box = new KvSpinBox(old->parentWidget());
            box->setObjectName(old->objectName() + QStringLiteral("_line"));
            // 0 to 15 matches the 16 bits of the channel mask that Update builds from these
            // values.
            box->setRange(0, 15);
            box->setValue(value);
            auto *grid = static_cast<QGridLayout *>(rows[n]->layout());
            // The old spin box must be a direct item of the row's grid, as indexOf does not search
            // nested layouts.
            int index = grid->indexOf(old), r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(index, &r, &c, &rs, &cs);
            // The form's box is only hidden, so its ui pointer stays valid, but its value is no
            // longer read.
            old->hide();
            grid->addWidget(box, r, c, rs, cs);
            return box;
        };
        m_pulse[size_t(n)] = replace(pulses[n], m_param->Field(F::Channels + 8 * n));
        m_dir[size_t(n)] = replace(dirs[n], m_param->Field(F::Channels + 8 * n + 4));
        const bool on = m_param->SignalEnabled(n);
        rows[n]->setChecked(on);
        rows[n]->setEnabled(on);
        const bool dir = m_param->DirectionEnabled(n);
        checks[n]->setChecked(dir);
        m_dir[size_t(n)]->setEnabled(dir);
        messages[n]->setEnabled(dir);
        messages[n]->setCurrentIndex(qBound(0, m_param->Field(F::DirMessage + 4 * n), 1));
    }
    // Rows are switched on one after another: the first row that is off is offered.
    rows[1]->setEnabled(rows[1]->isEnabled() || m_param->SignalEnabled(0));
    rows[0]->setEnabled(true);
    // With signals 0 and 1 on and the rest off, this enables row 2 and stops, leaving rows 3 to 5
    // locked.
    for (int n = 0; n < PWMSignals; ++n) {
        if (!m_param->SignalEnabled(n)) {
            rows[n]->setEnabled(true);
            break;
        }
    }
    ui->m_CK_RS485_TX->setEnabled(m_param->SignalEnabled(0));
    ui->m_CK_RS485_TX->setChecked(b[F::Rs485Tx] != 0);
    ui->m_CK_RS485_RX->setEnabled(m_param->SignalEnabled(1));
    ui->m_CK_RS485_RX->setChecked(b[F::Rs485Rx] != 0);
    // An RS485 port replaces the signal's own line, so its pulse box and direction check are
    // locked while the port is ticked.
    m_pulse[0]->setEnabled(!ui->m_CK_RS485_TX->isChecked());
    checks[0]->setEnabled(!ui->m_CK_RS485_TX->isChecked());
    m_pulse[1]->setEnabled(!ui->m_CK_RS485_RX->isChecked());
    checks[1]->setEnabled(!ui->m_CK_RS485_RX->isChecked());

    for (const PwmSampleRate &r : PwmSampleRates)
        ui->m_CB_SampleRate->addItem(QString::fromLatin1(r.name));
    // Items were added in table order, so the stored index selects the same entry that Update
    // later looks up in PwmSampleRates.
    ui->m_CB_SampleRate->setCurrentIndex(m_param->Field(F::RateIndex));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    ui->cbPodSel->hide();
    WatchChildWidgets(this);
    // Called directly because no index change has to occur at start-up; without it the boxes could
    // show no prefix.
    on_cbPodSel_currentIndexChanged(ui->cbPodSel->currentIndex());
}

cPWMSetDlg::~cPWMSetDlg() = default;

// Keeps the rows that are on contiguous. Unticking row 1 while rows 0 to 3 are on clears and locks
// rows 2 to 5; row 1 itself stays enabled, so it can be ticked again.
void cPWMSetDlg::rowClicked(int row, bool checked)
{
    if (checked) {
        if (row + 1 < PWMSignals)
            m_rows[size_t(row + 1)]->setEnabled(true);
    } else {
        m_dirCheck[size_t(row)]->setChecked(false);
        // setChecked does not emit clicked, so the handler is called by hand to lock the direction
        // box and polarity list.
        directionClicked(row, false);
        for (int n = row + 1; n < PWMSignals; ++n) {
            m_rows[size_t(n)]->setChecked(false);
            m_rows[size_t(n)]->setEnabled(false);
            m_dirCheck[size_t(n)]->setChecked(false);
            directionClicked(n, false);
        }
    }
    if (row == 0) {
        ui->m_CK_RS485_TX->setEnabled(checked);
        if (!checked) {
            ui->m_CK_RS485_TX->setChecked(false);
            on_m_CK_RS485_TX_clicked(false);
            // Row 1 was unticked by code in the loop above, so its own click handler did not run
            // and RX has to be cleared here too.
            ui->m_CK_RS485_RX->setEnabled(false);
            ui->m_CK_RS485_RX->setChecked(false);
            on_m_CK_RS485_RX_clicked(false);
        }
    } else if (row == 1) {
        ui->m_CK_RS485_RX->setEnabled(checked);
        if (!checked) {
            ui->m_CK_RS485_RX->setChecked(false);
            on_m_CK_RS485_RX_clicked(false);
        }
    }
}

void cPWMSetDlg::directionClicked(int row, bool checked)
{
    m_dir[size_t(row)]->setEnabled(checked);
    m_message[size_t(row)]->setEnabled(checked);
}

void cPWMSetDlg::on_m_CK_RS485_TX_clicked(bool checked)
{
    m_pulse[0]->setEnabled(!checked);
    m_dirCheck[0]->setEnabled(!checked);
}

void cPWMSetDlg::on_m_CK_RS485_RX_clicked(bool checked)
{
    m_pulse[1]->setEnabled(!checked);
    m_dirCheck[1]->setEnabled(!checked);
}

void cPWMSetDlg::on_cbPodSel_currentIndexChanged(int index)
{
    const QString prefix = index == 0 ? QStringLiteral("JX-") : QStringLiteral("LA-");
    for (int n = 0; n < PWMSignals; ++n) {
        m_pulse[size_t(n)]->setPrefix(prefix);
        m_dir[size_t(n)]->setPrefix(prefix);
    }
}

void cPWMSetDlg::SettingOK() { Update(m_param); }

void cPWMSetDlg::Update(cPWMParam *param)
{
    if (!param)
        return;
    quint8 *b = param->Blob();
    PASetLE<qint32>(b, F::EnabledCount, 0);
    // Slots come in pairs, pulse at 2n and direction at 2n + 1. All twelve are reset first, so a
    // signal that is now off keeps no old line.
    for (int i = 0; i < 2 * PWMSignals; ++i) {
        b[F::Used + i] = 0;
        b[F::Lines + i] = PWMNoLine;
    }
    // An empty selection gives -1, which is raised to 0 before it indexes the rate table.
    const int rate = qBound(0, ui->m_CB_SampleRate->currentIndex(), PwmSampleRateCount - 1);
    param->SetField(F::RateIndex, rate);
    param->SetSampleRate(PwmSampleRates[rate].hz);
    const bool tx = ui->m_CK_RS485_TX->isChecked(), rx = ui->m_CK_RS485_RX->isChecked();
    b[F::Rs485Tx] = tx ? 1 : 0;
    b[F::Rs485Rx] = rx ? 1 : 0;
    quint16 mask = 0;
    for (int n = 0; n < PWMSignals; ++n) {
        param->SetField(F::Channels + 8 * n, m_pulse[size_t(n)]->value());
        param->SetField(F::Channels + 8 * n + 4, m_dir[size_t(n)]->value());
        mask = quint16(mask | (1u << (m_pulse[size_t(n)]->value() & 15)) | (1u << (m_dir[size_t(n)]->value() & 15)));
    }
    const bool port = tx || rx;
    b[PAParam::PortFlag] = port ? 1 : 0;
    // 0xC000 is bits 14 and 15, the two lines assigned to TX and RX below.
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? 0xC000 : mask);
    int enabled = 0, lines = 0;
    for (int n = 0; n < PWMSignals; ++n) {
        const bool on = m_rows[size_t(n)]->isChecked();
        b[F::Enabled + n] = on ? 1 : 0;
        enabled += on ? 1 : 0;
    }
    // Directions are added to this count later: two signals on, one of them with a direction line,
    // give 3 lines.
    lines = enabled;
    b[F::ChartDuty] = ui->m_RD_Duty->isChecked() ? 1 : 0;
    b[F::ChartFreq] = ui->m_RD_Freq->isChecked() ? 1 : 0;
    b[F::ChartRpm] = ui->m_RD_RPM->isChecked() ? 1 : 0;
    for (int n = 0; n < PWMSignals; ++n) {
        const bool dir = m_dirCheck[size_t(n)]->isChecked();
        b[F::DirEnabled + n] = dir ? 1 : 0;
        lines += dir ? 1 : 0;
    }
    PASetLE<qint32>(b, F::EnabledCount, enabled);
    PASetLE<qint32>(b, F::LineCount, lines);
    for (int n = 0; n < PWMSignals; ++n) {
        // Interleaves the two per-signal flag arrays, so it must follow the loops that fill them.
        // Signal 1 goes to slots 2 and 3.
        b[F::Used + 2 * n] = b[F::Enabled + n];
        b[F::Used + 2 * n + 1] = b[F::DirEnabled + n];
        param->SetField(F::DirMessage + 4 * n, qMax(0, m_message[size_t(n)]->currentIndex()));
    }
    if (port) {
        // In port mode only the pulse slots of signals 0 and 1 can get a line; the others keep
        // PWMNoLine.
        if (tx)
            b[F::Lines] = 14;
        if (rx)
            b[F::Lines + 2] = 15;
    } else {
        for (int n = 0; n < PWMSignals; ++n) {
            if (!b[F::Enabled + n])
                continue;
            b[F::Lines + 2 * n] = quint8(m_pulse[size_t(n)]->value());
            if (b[F::DirEnabled + n])
                b[F::Lines + 2 * n + 1] = quint8(m_dir[size_t(n)]->value());
        }
    }
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
}

// Row ticks, RS485 boxes and the sample rate are left as they are.
void cPWMSetDlg::SettingDefault()
{
    m_rows[1]->setEnabled(true);
    ui->m_RD_Duty->setChecked(true);
    for (int n = 0; n < PWMSignals; ++n) {
        m_dir[size_t(n)]->setEnabled(false);
        m_message[size_t(n)]->setEnabled(false);
        m_message[size_t(n)]->setCurrentIndex(0);
        m_dirCheck[size_t(n)]->setChecked(false);
        // Gives each signal a neighbouring pair of lines, such as 4 and 5 for signal 2, so no two
        // defaults share a line.
        m_pulse[size_t(n)]->setValue(2 * n);
        m_dir[size_t(n)]->setValue(2 * n + 1);
    }
    m_thresholdPanel->setPanelEnabled(false);
    m_thresholdPanel->setThreshold(1600);
}

} // namespace pa::modules::pwm

/*
 * Runs the part of the trigger dialog that the I2C family shares, moving bus settings between
 * widgets and clause fields and building the firmware buffer from the record. setUpBus must run
 * first, as it stores the controls and field pointers the other methods work on.
 * transferFamilyWidgets handles both directions and calls hooks for the controls a particular
 * trigger adds. Clock stretching is optional: without a stretch clause its steps are skipped.
 */
#include "la/trigger/protocols/i2c/ui/I2CFamilyTrigger_UI.h"

#include "la/trigger/protocols/i2c/I2CFamilyClause.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace I2CFamily;

I2CFamilyTrigger_UI::I2CFamilyTrigger_UI(TRIG_RECORD* record, qint32 trigType, QWidget* parent)
    : ProtocolTrigDialog(record, trigType, parent)
{
}

void I2CFamilyTrigger_UI::setUpBus(const BusControls& controls, I2CBusFields* fields, I2CFamilyClause* stretch,
                                   int stretchKind, int channels)
{
    // Stored before the first transfer and the defaults below, which read these members.
    m_bus = controls;
    m_fieldCheck = fields;
    m_stretch = stretch;
    m_stretchKind = stretchKind;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setUpProgramEditor(m_bus.clauseHost, kEvents);
    boundChannels({m_bus.scl, m_bus.sda}, channels);
    transferUi(false);
    // Without a program the defaults replace what was just transferred. on_bnDefault_clicked does
    // not itself clear the stretching checks, so that is done here.
    if (!holdsProgram()) {
        clearStretchOptions();
        on_bnDefault_clicked();
    }
    if (m_stretch && m_bus.clkStretchingButton) {
        m_bus.clkStretchingButton->setEnabled(m_stretch->fClkStretchEnable);
        // Keeps the rule that a cleared Clock Stretching box means none of its three checks is on,
        // as on_ckClkStretching_clicked does.
        if (!m_stretch->fClkStretchEnable)
            clearStretchOptions();
    }
    setDefaultButton(m_bus.ok);
}

bool I2CFamilyTrigger_UI::holdsProgram() const { return clause() && clause()->isProgramPresent(); }

// Works from the record, not from the widgets, so edits must have been saved to it before. The
// port choice is the exception: it comes from the clause's field.
quint8* I2CFamilyTrigger_UI::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    // Changes the record itself, before it is copied into the buffer. The rate is taken from the
    // clause's own record.
    if (m_stretch)
        RefreshTimeoutCount(*m_record, m_stretch->iTimeoutNs, m_stretch->record().u64SampleRate);
    return BuildFwBuffer(*m_record, usesProtocolPort(), &m_usedChannels);
}

bool I2CFamilyTrigger_UI::usesProtocolPort() { return m_fieldCheck && m_fieldCheck->fProtocolPort; }

void I2CFamilyTrigger_UI::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        DefaultRecord(*record, protocolPort);
}

void I2CFamilyTrigger_UI::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int,
                                                  bool protocolPort, const void*, int)
{
    if (record)
        ConversionDefaultRecord(*record, channels, protocolPort);
}

void I2CFamilyTrigger_UI::setPortAvailable(bool available)
{
    // A port that is already selected stays enabled even when unavailable, so the current choice
    // is not greyed out.
    m_bus.i2cPort->setEnabled(available || m_bus.i2cPort->isChecked());
}

// Signal 0 is SCL and signal 1 is SDA. The hook for a trigger's own widgets runs after the shared
// ones in both directions, so it finds the shared values already in place.
void I2CFamilyTrigger_UI::transferFamilyWidgets(bool toClause)
{
    if (!m_fieldCheck || !clause())
        return;
    // Needs both the clause and the check box, since a form may have one without the other.
    const bool stretchBox = m_stretch && m_bus.clkStretching;
    if (toClause) {
        m_fieldCheck->fProtocolPort = m_bus.i2cPort->isChecked();
        clause()->setSignalChannel(0, m_bus.scl->value());
        clause()->setSignalChannel(1, m_bus.sda->value());
        m_fieldCheck->fStartOfFrame = m_bus.start->isChecked();
        m_fieldCheck->fRepeatStart = m_bus.repeatStart->isChecked();
        m_fieldCheck->fStopOfFrame = m_bus.stop->isChecked();
        m_fieldCheck->fAck = m_bus.ack->isChecked();
        m_fieldCheck->fNack = m_bus.nack->isChecked();
        if (stretchBox)
            m_stretch->fClkStretchEnable = m_bus.clkStretching->isChecked();
        transferOwnWidgets(true);
        return;
    }
    (m_fieldCheck->fProtocolPort ? m_bus.i2cPort : m_bus.laPort)->setChecked(true);
    m_bus.scl->setValue(clause()->signalChannel(0));
    m_bus.sda->setValue(clause()->signalChannel(1));
    m_bus.start->setChecked(m_fieldCheck->fStartOfFrame);
    m_bus.repeatStart->setChecked(m_fieldCheck->fRepeatStart);
    m_bus.stop->setChecked(m_fieldCheck->fStopOfFrame);
    m_bus.ack->setChecked(m_fieldCheck->fAck);
    m_bus.nack->setChecked(m_fieldCheck->fNack);
    if (stretchBox)
        m_bus.clkStretching->setChecked(m_stretch->fClkStretchEnable);
    transferOwnWidgets(false);
    // setChecked does not emit clicked, so the port slots have not run and the enabled states are
    // brought up to date here.
    updatePortControls();
}

void I2CFamilyTrigger_UI::updatePortControls()
{
    if (!m_bus.laPort)
        return;   // a family's box changed while its form is built
    const bool la = m_bus.laPort->isChecked();
    // The channel boxes matter only on the LA port; the I2C port has fixed channels.
    for (QWidget* w : {static_cast<QWidget*>(m_bus.scl), static_cast<QWidget*>(m_bus.sda),
                       static_cast<QWidget*>(m_bus.sclLabel), static_cast<QWidget*>(m_bus.sdaLabel)})
        w->setEnabled(la);
    updateOwnControls();
}

// Leaves the timeout value and the enable flag alone, so a timeout entered earlier is still there
// when the box is ticked again.
void I2CFamilyTrigger_UI::clearStretchOptions()
{
    if (m_stretch)
        m_stretch->fClkStretching = m_stretch->fTimeoutCheck = m_stretch->fViolationCheck = 0;
}

// Resets widgets rather than bus fields, which follow at the next transfer to the clause. All five
// simple triggers go off, whereas DefaultRecord sets the start bit.
void I2CFamilyTrigger_UI::on_bnDefault_clicked()
{
    m_bus.laPort->setChecked(true);
    updatePortControls();
    m_bus.scl->setValue(0);
    m_bus.sda->setValue(1);
    for (QCheckBox* b : {m_bus.start, m_bus.repeatStart, m_bus.stop, m_bus.ack, m_bus.nack})
        b->setChecked(false);
    defaultOwnWidgets();
    resetProgram();
}

void I2CFamilyTrigger_UI::on_raLaPort_clicked() { updatePortControls(); }

void I2CFamilyTrigger_UI::on_raI2CPort_clicked() { updatePortControls(); }

// Runs on a user click only; a box set by transferFamilyWidgets does not come through here, which
// is why setUpBus sets the button state itself.
void I2CFamilyTrigger_UI::on_ckClkStretching_clicked(bool checked)
{
    if (m_bus.clkStretchingButton)
        m_bus.clkStretchingButton->setEnabled(checked);
    if (!checked)
        clearStretchOptions();
}

void I2CFamilyTrigger_UI::on_bnClkStretching_clicked()
{
    if (!m_stretch)
        return;
    // The dialog gets the clause pointer itself. exec returns only once the dialog is closed, so a
    // local object is enough.
    cSetClkStretchingDlg dlg(m_stretch, m_stretchKind, this);
    dlg.setWindowTitle(tr("Clock Stretching Settings"));
    dlg.exec();
}

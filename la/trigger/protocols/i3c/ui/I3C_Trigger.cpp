/*
 * Runs the I3C trigger dialog: it keeps the widgets, the clause object and the stored trigger
 * record in step. The constructor builds the clause and its event editors first and loads the
 * record last, because loading needs both. transferFamilyWidgets then moves the bus settings
 * between widgets and clause in either direction, while the base class handles the event program.
 * The port choice is read back from the clause, not from the radio buttons, when the firmware
 * buffer is built. The timing limits bypass the widgets here: a child dialog edits them directly
 * in the clause.
 */
#include "la/trigger/protocols/i3c/ui/I3C_Trigger.h"

#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"
#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/trigger/protocols/i3c/ui/I3C_TrigObjWidget.h"
#include "la/trigger/protocols/i3c/ui/cSetI3CTimingViolationDlg.h"

#include "ui_I3C_Trigger.h"

#include <QLabel>

using namespace I2CFamily;

namespace {
// Flag bit that familyDefaults adds to the violation flags byte of a default record.
constexpr quint8 kHdrInUse = 0x10;
}

QString I3CTrigger::trademarkNotice()
{
    return QStringLiteral("MIPI and I3C are registered trademarks of MIPI Alliance, Inc. "
                          "I3C Basic is a trademark of MIPI Alliance, Inc.");
}

I3C_Trigger::I3C_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigI3C, parent), ui(new Ui::I3C_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("lbNotice"));
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->setStyleSheet(QStringLiteral("QLabel { color: gray; font-size: 10px; }"));
    m_notice->setText(I3CTrigger::trademarkNotice());
    m_notice->hide();
    ui->gridLayout->addWidget(m_notice, 2, 0, 1, 4);

    // The clause must exist before loadRecord below, since transferFamilyWidgets returns at once
    // without one. Its type here is also what makes the static_cast in i3cClause valid.
    makeEditors<I3C_ClauseStruct, I3C_TrigObjWidget>(new I3C_ClauseStruct(record), kEvents);
    setUpProgramEditor(ui->clauseHost, kEvents);
    boundChannels({ui->spSCK, ui->spSDA}, channels);
    // The ACK and NACK boxes are hidden but still take part in transferFamilyWidgets, so values
    // loaded from a record are written back and not lost.
    ui->ckACK->hide();
    ui->ckNACK->hide();
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

I3C_Trigger::~I3C_Trigger() = default;

I3C_ClauseStruct* I3C_Trigger::i3cClause() const { return static_cast<I3C_ClauseStruct*>(clause()); }

// Returns null when there is no record. The port argument comes from the clause, so it reflects
// the last transfer from the widgets and not a radio button clicked since.
quint8* I3C_Trigger::buildFwBuffer()
{
    return m_record ? BuildFwBuffer(*m_record, usesProtocolPort(), &m_usedChannels) : nullptr;
}

bool I3C_Trigger::usesProtocolPort()
{
    const I3C_ClauseStruct* c = i3cClause();
    return c && c->fProtocolPort;
}

// The flag is ORed in after DefaultRecord has run, so the other bits which that call left in the
// byte stay as they are.
void I3C_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (!record)
        return;
    DefaultRecord(*record, protocolPort);
    record->bytes()[Rec::ViolationFlags] |= kHdrInUse;
}

void I3C_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool protocolPort,
                                          const void*, int)
{
    if (record)
        ConversionDefaultRecord(*record, channels, protocolPort);
}

void I3C_Trigger::setNoticeVisible(bool visible)
{
    if (m_notice)
        m_notice->setVisible(visible);
}

// The port button stays enabled while it is selected, even if no port is available. A record
// stored with the port thus still shows its choice as active, and the user can move away from it.
void I3C_Trigger::setPortAvailable(bool available)
{
    ui->raI2CPort->setEnabled(available || ui->raI2CPort->isChecked());
}

// Copies the family settings one way per call: widgets to clause when toClause is true, clause to
// widgets otherwise. A setting added to one half needs its line in the other half, or it is lost
// on a load and save. Signal 0 is the SCK box and signal 1 the SDA box.
void I3C_Trigger::transferFamilyWidgets(bool toClause)
{
    I3C_ClauseStruct* c = i3cClause();
    if (!c)
        return;
    QCheckBox* const te[6] = {ui->ckTE0, ui->ckTE1, ui->ckTE2, ui->ckTE3, ui->ckTE4, ui->ckTE5};
    if (toClause) {
        c->fProtocolPort = ui->raI2CPort->isChecked();
        c->setSignalChannel(0, ui->spSCK->value());
        c->setSignalChannel(1, ui->spSDA->value());
        c->fStartOfFrame = ui->ckStart->isChecked();
        c->fRepeatStart = ui->ckRStart->isChecked();
        c->fStopOfFrame = ui->ckStop->isChecked();
        c->fAck = ui->ckACK->isChecked();
        c->fNack = ui->ckNACK->isChecked();
        for (int k = 0; k < 6; ++k)
            c->afTeError[k] = te[k]->isChecked();
        c->fCrcError = ui->ckCRCErr->isChecked();
        c->fParityError = ui->ckParityErr->isChecked();
        c->fPreambleError = ui->ckPreambleErr->isChecked();
        c->fReadDdrNackError = ui->ckReadDdrNackErr->isChecked();
        return;
    }
    (c->fProtocolPort ? ui->raI2CPort : ui->raLaPort)->setChecked(true);
    ui->spSCK->setValue(c->signalChannel(0));
    ui->spSDA->setValue(c->signalChannel(1));
    ui->ckStart->setChecked(c->fStartOfFrame);
    ui->ckRStart->setChecked(c->fRepeatStart);
    ui->ckStop->setChecked(c->fStopOfFrame);
    ui->ckACK->setChecked(c->fAck);
    ui->ckNACK->setChecked(c->fNack);
    for (int k = 0; k < 6; ++k)
        te[k]->setChecked(c->afTeError[k]);
    ui->ckCRCErr->setChecked(c->fCrcError);
    ui->ckParityErr->setChecked(c->fParityError);
    ui->ckPreambleErr->setChecked(c->fPreambleError);
    ui->ckReadDdrNackErr->setChecked(c->fReadDdrNackError);
    // setChecked does not emit clicked, so the two radio button slots do not run during a load.
    // Without this call the channel boxes would keep the enabled state of the previous port
    // choice.
    updatePortControls();
}

// Channel numbers matter only when the signals come from LA channels, so the boxes and their
// labels follow that radio button.
void I3C_Trigger::updatePortControls()
{
    const bool la = ui->raLaPort->isChecked();
    ui->spSCK->setEnabled(la);
    ui->spSDA->setEnabled(la);
    ui->lbSCK->setEnabled(la);
    ui->lbSDA->setEnabled(la);
}

void I3C_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort->setChecked(true);
    // Needed for the same reason as after a load: selecting the button from code does not trigger
    // its clicked slot.
    updatePortControls();
    ui->spSCK->setValue(0);
    ui->spSDA->setValue(1);
    for (QCheckBox* b : {ui->ckStart, ui->ckRStart, ui->ckStop, ui->ckACK, ui->ckNACK, ui->ckTE0, ui->ckTE1,
                         ui->ckTE2, ui->ckTE3, ui->ckTE4, ui->ckTE5, ui->ckCRCErr, ui->ckParityErr,
                         ui->ckPreambleErr, ui->ckReadDdrNackErr})
        b->setChecked(false);
    resetProgram();
}

void I3C_Trigger::on_raI2CPort_clicked() { updatePortControls(); }

void I3C_Trigger::on_raLaPort_clicked() { updatePortControls(); }

void I3C_Trigger::on_bnTimingViolation_clicked()
{
    // The child dialog works on the clause itself, so this dialog must stay alive while it runs;
    // exec blocks until it is closed.
    std::unique_ptr<cSetI3CTimingViolationDlg> dlg(new cSetI3CTimingViolationDlg(i3cClause(), this));
    dlg->setWindowTitle(tr("Timing Violation Settings"));
    dlg->exec();
}

/*
 * Connects the MDIO dialog's widgets to its clause, which holds the working copy of the record.
 * The constructor sets up clause, editors and value ranges before it loads the record; afterwards
 * transferFamilyWidgets moves the settings in whichever direction is asked. The Default button
 * sets the widgets, and buildFwBuffer hands the family's packer to the base class.
 */
#include "la/trigger/protocols/mdio/ui/MDIO_Trigger.h"

#include "la/trigger/protocols/mdio/MdioClause.h"
#include "la/trigger/protocols/mdio/ui/MDIO_TrigObjWidget.h"

#include "ui_MDIO_Trigger.h"

using namespace MdioTrig;

MDIO_Trigger::MDIO_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigMDIO, parent), ui(new Ui::MDIO_Trigger)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<MDIO_ClauseStruct, MDIO_TrigObjWidget>(new MDIO_ClauseStruct(record), kEvents);
    boundChannels({ui->spMDC, ui->spMDIO}, channelCount);
    setUpProgramEditor(ui->clauseHost, kEvents);
    // The record keeps the bit count minus one in 7 bits, so 1 to 128 is what fits.
    ui->spIdleBit->setRange(1, 128);
    ui->cbClockEdge->addItems({tr("Rising Edge"), tr("Falling Edge")});
    // Comes last: its default callback writes to the widgets, which need their ranges and items by
    // then.
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

MDIO_Trigger::~MDIO_Trigger() = default;

MDIO_ClauseStruct* MDIO_Trigger::mdioClause() const { return static_cast<MDIO_ClauseStruct*>(clause()); }

MDIO_TrigObjWidget* MDIO_Trigger::eventEditor(int i) const { return eventEditorAs<MDIO_TrigObjWidget>(i); }

QSpinBox* MDIO_Trigger::mdcBox() const { return ui->spMDC; }
QSpinBox* MDIO_Trigger::mdioBox() const { return ui->spMDIO; }
QSpinBox* MDIO_Trigger::preambleBox() const { return ui->spIdleBit; }

quint8* MDIO_Trigger::buildFwBuffer() { return buildFromRecord(BuildFwBuffer); }

void MDIO_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void MDIO_Trigger::transferFamilyWidgets(bool toClause)
{
    MDIO_ClauseStruct* c = mdioClause();
    if (!c)
        return;
    if (toClause) {
        // Signal 0 is MDC and 1 is MDIO, the order in which the clause's constructor lists their
        // record offsets.
        c->setSignalChannel(0, ui->spMDC->value());
        c->setSignalChannel(1, ui->spMDIO->value());
        c->flagByte = quint8((ui->ckFrameStart->isChecked() ? StartOfFrame : 0) |
                             (ui->ckFrameStop->isChecked() ? StopOfFrame : 0) | (ui->ckTAErr->isChecked() ? TaError : 0) |
                             (ui->cbClockEdge->currentIndex() == 1 ? FallingEdge : 0));
        c->preamble = quint8(ui->spIdleBit->value() - 1);
        return;
    }
    ui->spMDC->setValue(c->signalChannel(0));
    ui->spMDIO->setValue(c->signalChannel(1));
    ui->ckFrameStart->setChecked(c->flagByte & StartOfFrame);
    ui->ckFrameStop->setChecked(c->flagByte & StopOfFrame);
    ui->ckTAErr->setChecked(c->flagByte & TaError);
    ui->spIdleBit->setValue(c->preamble + 1);
    ui->cbClockEdge->setCurrentIndex((c->flagByte & FallingEdge) ? 1 : 0);
    // Done on loading only; the events' own boxes are not read here when saving.
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->refreshEditor();
}

void MDIO_Trigger::on_bnDefault_clicked()
{
    ui->spMDC->setValue(0);
    ui->spMDIO->setValue(1);
    // Agrees with the clause's initial preamble of 31, which is bits minus one.
    ui->spIdleBit->setValue(32);
    ui->cbClockEdge->setCurrentIndex(0);
    for (QCheckBox* b : {ui->ckFrameStart, ui->ckFrameStop, ui->ckTAErr})
        b->setChecked(false);
    resetProgram();
}

/*
 * Builds the Modbus dialog around one clause object: the constructor gives each event an editor,
 * fills the widgets and hands over to the shared serial dialog for the program and the final
 * set-up. transferFamilyWidgets then carries the line settings between widgets and clause in
 * either direction. The frame mode and the data width belong to the dialog but are pushed to the
 * events, through setEntryMode and the setDataWidth signal, so the editors have to be connected
 * before the first emit.
 */
#include "la/trigger/protocols/modbus/ui/ModBus_Trigger.h"

#include "la/trigger/protocols/modbus/ui/ModBus_TrigObjWidget.h"
#include "la/trigger/protocols/uart/UartClause.h"

#include "ui_ModBus_Trigger.h"

using namespace UartTrig;

ModBus_Trigger::ModBus_Trigger(TRIG_RECORD* record, int channels, bool portAvailable, QWidget* parent)
    : SerialTrigDialog(record, Kind::Modbus, parent), ui(new Ui::ModBus_Trigger)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new ModBus_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i) {
        auto* editor = new ModBus_TrigObjWidget(clause->modbusEvent(i));
        clause->event(i)->setEditor(editor);
        connect(this, &ModBus_Trigger::setDataWidth, editor, &ModBus_TrigObjWidget::setDataWidth);
    }
    setClause(clause);
    {
        // Filling the empty combo box moves its index from -1 to 0, which would run the mode slot
        // in the middle of the set-up.
        const QSignalBlocker b1(ui->cbMode);
        setUpLine({ui->spTx, ui->spRx, ui->lbTx, ui->lbRx, ui->cbDataRate, ui->cbChInput, ui->raUART_Port,
                   ui->raLaPort, ui->ckStartFrame, ui->ckEndFrame, ui->ckBreakFrame, ui->ckParityError,
                   ui->lbMessage},
                  channels);
        ui->cbDataBits->addItems({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
        ui->cbMode->addItems({tr("ASCII"), tr("RTU")});
        ui->cbParity->addItems({tr("None"), tr("Odd"), tr("Even")});
    }
    setUpProgramEditor(ui->clauseHost, kProgramEvents);
    // The editors show the stored items at the stored data width and entry mode.
    if (record) {
        // The low four bits hold the data bits minus 4, so a stored 3 gives a width of 7.
        emit setDataWidth((record->bytes()[Rec::DataBits] & 0x0F) + 4);
        for (int i = 0; i < kEvents; ++i)
            clause->modbusEvent(i)->setEntryMode(record->bytes()[Rec::FrameMode] != 0);
    }
    finishSetUp(portAvailable, ui->bnOK, [this] { on_bnDefault_clicked(); });
}

ModBus_Trigger::~ModBus_Trigger() = default;

ModBus_ClauseStruct* ModBus_Trigger::modbusClause() const { return static_cast<ModBus_ClauseStruct*>(clause()); }

// The cast holds because the constructor gives the events no other type of editor. Null comes back
// when the clause, the event or its editor is missing.
ModBus_TrigObjWidget* ModBus_Trigger::eventEditor(int i) const
{
    ModBus_ClauseStruct* c = modbusClause();
    UART_TrigObj* e = c ? c->event(i) : nullptr;
    return e ? static_cast<ModBus_TrigObjWidget*>(e->editor()) : nullptr;
}

void ModBus_Trigger::transferFamilyWidgets(bool toClause)
{
    ModBus_ClauseStruct* c = modbusClause();
    if (!c)
        return;
    if (toClause) {
        transferLine(true);
        c->frameMode = ui->cbMode->currentIndex();
        c->parityCode = ui->cbParity->currentIndex();
        // The entries "7", "8" and "9" become 3, 4 and 5. Loading subtracts the 3 again and
        // clamps, so an odd stored code still selects an entry.
        c->dataBitsCode = ui->cbDataBits->currentIndex() + 3;
        c->stopBitsCode = c->parityCode == 0 ? 2 : 1;
        if (c->oneStopBitFlag)
            c->stopBitsCode = 1;
        return;
    }
    ui->cbDataBits->setCurrentIndex(qBound(0, c->dataBitsCode - 3, 2));
    ui->cbParity->setCurrentIndex(qBound(0, c->parityCode, 2));
    ui->cbMode->setCurrentIndex(qBound(0, c->frameMode, 1));
    // setCurrentIndex emits nothing when the index stays the same, so the slot is called directly
    // to bring the events to the loaded mode.
    on_cbMode_currentIndexChanged(ui->cbMode->currentIndex());
    transferLine(false);
}

void ModBus_Trigger::on_bnDefault_clicked()
{
    lineDefaults();
    ui->cbMode->setCurrentIndex(0);
    on_cbMode_currentIndexChanged(0);
    ui->cbParity->setCurrentIndex(0);
    ui->cbDataBits->setCurrentIndex(0);
    emit setDataWidth(7);
    resetProgram();
}

QString ModBus_Trigger::familyProblem()
{
    const QString problem = rateProblem();
    // The events are saved at the frame mode's width (7 bits ASCII, 8 RTU).
    if (problem.isEmpty())
        emit setDataWidth(ui->cbMode->currentIndex() + 7);
    return problem;
}

void ModBus_Trigger::on_raUART_Port_clicked() { updatePortWidgets(); }
void ModBus_Trigger::on_raLaPort_clicked() { updatePortWidgets(); }

void ModBus_Trigger::on_cbMode_currentIndexChanged(int index)
{
    // A combo box without a selection reports -1, which is no frame mode.
    if (index < 0)
        return;
    updatePortWidgets();
    if (ModBus_ClauseStruct* c = modbusClause())
        for (int i = 0; i < kEvents; ++i)
            c->modbusEvent(i)->setEntryMode(index != 0);
}

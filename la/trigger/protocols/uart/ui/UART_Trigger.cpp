/*
 * Runs the UART trigger dialog on a clause built from the caller's record, with one editor per
 * event. The constructor connects the editors to setDataWidth before it emits the record's width,
 * then lets finishSetUp fill the widgets. transferFamilyWidgets moves the line settings between
 * combos and clause, where each code is simply a combo index. A change of the data-bit combo is
 * passed on to the event editors by signal.
 */
#include "la/trigger/protocols/uart/ui/UART_Trigger.h"

#include "core/base/Helpers.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/protocols/uart/ui/UART_TrigObjWidget.h"

#include "ui_UART_Trigger.h"

#include <QRegularExpression>

using namespace UartTrig;

// Accepts text that starts with a digit, so an empty box, "-9600" or ".5M" is refused before
// parsing. The upper limit keeps the cast to 32 bits lossless. The rate is stored before the
// sample-rate check, so a caller can receive both a rate and a message.
QString uartRateProblem(const QString& text, bool modbus, quint64 sampleRate, quint32* rate)
{
    const QString t = text.trimmed();
    if (!t.contains(QRegularExpression(QStringLiteral("^[0-9]"))))
        return QStringLiteral("The bit rate \"%1\" is not a number.").arg(t);
    const qint64 r = parseNumberWithMultiplier(t);
    if (r <= 0 || r > 0xFFFFFFFFll)
        return QStringLiteral("The bit rate \"%1\" is not a rate the trigger can use.").arg(t);
    if (rate)
        *rate = quint32(r);
    return BitRateProblem(modbus ? Kind::Modbus : Kind::Uart, sampleRate, quint32(r));
}

UART_Trigger::UART_Trigger(TRIG_RECORD* record, int channels, bool portAvailable, QWidget* parent)
    : SerialTrigDialog(record, Kind::Uart, parent), ui(new Ui::UART_Trigger)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new UART_ClauseStruct(record, Kind::Uart);
    for (int i = 0; i < kEvents; ++i) {
        auto* editor = new UART_TrigObjWidget(clause->event(i));
        clause->event(i)->setEditor(editor);
        connect(this, &UART_Trigger::setDataWidth, editor, &UART_TrigObjWidget::setDataWidth);
    }
    setClause(clause);
    {
        // The first item added moves the combo from index -1 to 0, which would send the editors a
        // width of 4 bits.
        const QSignalBlocker b1(ui->cbDataBit);
        setUpLine({ui->spTx, ui->spRx, ui->lbTx, ui->lbRx, ui->cbDataRate, ui->cbChInput, ui->raUART_Port,
                   ui->raLaPort_3, ui->ckStartFrame, ui->ckEndFrame, ui->ckBreakFrame, ui->ckParityError,
                   ui->lbMessage},
                  channels);
        // Index 0 stands for 4 bits, so the width is index + 4: index 4 is 8 bits and index 12 is
        // 16.
        for (int bits = 4; bits <= 16; ++bits)
            ui->cbDataBit->addItem(tr("%1 bit").arg(bits) + QStringLiteral("s"));
        // Eight choices in half-bit steps, from 1 at index 0 to 4.5 at index 7.
        for (int k = 0; k < 8; ++k)
            ui->cbStopBit->addItem(QString::number(1.0 + 0.5 * k));
        for (const char* p : {"None", "Odd", "Even", "Mark", "Space"})
            ui->cbParity->addItem(tr(p));
    }
    setUpProgramEditor(ui->clauseHost, kProgramEvents);
    // The editors show the stored items at the record's data width.
    emit setDataWidth(record ? (record->bytes()[Rec::DataBits] & 0x0F) + 4 : 8);
    finishSetUp(portAvailable, ui->bnOK, [this] { on_bnDefault_clicked(); });
}

UART_Trigger::~UART_Trigger() = default;

UART_ClauseStruct* UART_Trigger::uartClause() const { return serialClause(); }

UART_TrigObjWidget* UART_Trigger::eventEditor(int i) const
{
    UART_ClauseStruct* c = uartClause();
    UART_TrigObj* e = c ? c->event(i) : nullptr;
    return e ? static_cast<UART_TrigObjWidget*>(e->editor()) : nullptr;
}

void UART_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    if (record)
        RescaleToSampleRate(Kind::Uart, *record);
}

// Saving copies combo indexes as they are. Loading clamps each code to its combo's range, so a
// stored parity code of 9 shows as "Space" (index 4) and does not leave the combo empty.
void UART_Trigger::transferFamilyWidgets(bool toClause)
{
    UART_ClauseStruct* c = uartClause();
    if (!c)
        return;
    if (toClause) {
        transferLine(true);
        c->dataBitsCode = ui->cbDataBit->currentIndex();
        c->parityCode = ui->cbParity->currentIndex();
        c->stopBitsCode = ui->cbStopBit->currentIndex();
        c->stopBitError = ui->ckStopBitError->isChecked();
        return;
    }
    ui->cbParity->setCurrentIndex(qBound(0, c->parityCode, 4));
    ui->cbStopBit->setCurrentIndex(qBound(0, c->stopBitsCode, 7));
    {
        // The editors have the stored width already.
        const QSignalBlocker block(ui->cbDataBit);
        ui->cbDataBit->setCurrentIndex(qBound(0, c->dataBitsCode, 12));
    }
    ui->ckStopBitError->setChecked(c->stopBitError);
    transferLine(false);
}

void UART_Trigger::on_bnDefault_clicked()
{
    lineDefaults();
    {
        // Blocked because the combo may already be at index 4 and would then emit nothing; the
        // explicit setDataWidth(8) below reaches the editors once in either case.
        const QSignalBlocker block(ui->cbDataBit);
        ui->cbDataBit->setCurrentIndex(4);
    }
    ui->cbParity->setCurrentIndex(0);
    ui->cbStopBit->setCurrentIndex(0);
    ui->ckStopBitError->setChecked(false);
    emit setDataWidth(8);
    resetProgram();
}

void UART_Trigger::on_raUART_Port_clicked() { updatePortWidgets(); }
void UART_Trigger::on_raLaPort_3_clicked() { updatePortWidgets(); }
void UART_Trigger::on_cbDataBit_currentIndexChanged(int index)
{
    // An index of -1 means no selection and carries no width.
    if (index >= 0)
        emit setDataWidth(index + 4);
}

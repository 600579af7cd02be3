#include "la/trigger/protocols/modbus/ui/ModBus_Trigger.h"

#include "la/trigger/protocols/modbus/ui/ModBus_TrigObjWidget.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/protocols/uart/ui/UART_Trigger.h"

#include "ui_ModBus_Trigger.h"

using namespace UartTrig;

namespace {
const char* const kRates[] = {"110",   "300",   "600",    "1200",   "2400",   "4800",   "9600",
                              "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
} // namespace

ModBus_Trigger::ModBus_Trigger(TRIG_RECORD* record, int channels, bool portAvailable, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::ModBus_Trigger), m_channels(channels)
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
    const int top = qBound(1, channels, 16) - 1;
    ui->spTx->setRange(0, top);
    ui->spRx->setRange(0, top);
    {
        const QSignalBlocker b1(ui->cbMode), b2(ui->cbDataRate);
        for (const char* r : kRates)
            ui->cbDataRate->addItem(QString::fromLatin1(r));
        ui->cbDataBits->addItems({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
        ui->cbMode->addItems({tr("ASCII"), tr("RTU")});
        ui->cbParity->addItems({tr("None"), tr("Odd"), tr("Even")});
        ui->cbChInput->addItems({tr("Idle High"), tr("Idle Low")});
    }
    const QSize editorSize = clause->event(0)->editor()->widget()->sizeHint();
    buildProgramEditor(ui->clauseHost, kProgramEvents, editorSize, 0, false);
    // The editors show the stored items at the stored data width and entry mode.
    if (record) {
        emit setDataWidth((record->bytes()[Rec::DataBits] & 0x0F) + 4);
        for (int i = 0; i < kEvents; ++i)
            clause->modbusEvent(i)->setEntryMode(record->bytes()[Rec::FrameMode] != 0);
    }
    transferUi(false);
    if (!clause->isProgramPresent())
        on_bnDefault_clicked();
    if (!portAvailable) {
        ui->raLaPort->setChecked(true);
        ui->raUART_Port->setEnabled(false);
        updatePortWidgets();
    }
    setDefaultButton(ui->bnOK);
}

ModBus_Trigger::~ModBus_Trigger() = default;

ModBus_ClauseStruct* ModBus_Trigger::modbusClause() const { return static_cast<ModBus_ClauseStruct*>(clause()); }

ModBus_TrigObjWidget* ModBus_Trigger::eventEditor(int i) const
{
    ModBus_ClauseStruct* c = modbusClause();
    UART_TrigObj* e = c ? c->event(i) : nullptr;
    return e ? static_cast<ModBus_TrigObjWidget*>(e->editor()) : nullptr;
}

QString ModBus_Trigger::message() const { return ui->lbMessage->text(); }

int ModBus_Trigger::fwBufferLength() { return kBufferLength; }

quint8* ModBus_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    FwTrigBuffer buffer;
    if (!BuildFwBuffer(Kind::Modbus, *m_record, &buffer, &m_usedChannels))
        return nullptr;
    return buffer.release();
}

bool ModBus_Trigger::usesProtocolPort()
{
    const ModBus_ClauseStruct* c = modbusClause();
    return c && c->portFlag;
}

QStringList* ModBus_Trigger::portSignalNames(QStringList* out)
{
    if (out)
        *out = QStringList{QStringLiteral("Tx"), QStringLiteral("Rx")};
    return out;
}

void ModBus_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        SetDefaultRecord(Kind::Modbus, *record, protocolPort);
}

void ModBus_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int baud,
                                             bool protocolPort, const void* extra, int extraSize)
{
    if (!record)
        return;
    LineSettings line;
    if (extra && extraSize >= int(sizeof(LineSettings)))
        line = *static_cast<const LineSettings*>(extra);
    SetConversionRecord(Kind::Modbus, *record, channels.value(0, 0), channels.value(1, 1), quint32(qMax(0, baud)),
                        protocolPort, line);
}

void ModBus_Trigger::transferFamilyWidgets(bool toClause)
{
    ModBus_ClauseStruct* c = modbusClause();
    if (!c)
        return;
    if (toClause) {
        c->setSignalChannel(0, ui->spTx->value());
        c->setSignalChannel(1, ui->spRx->value());
        c->portFlag = ui->raUART_Port->isChecked();
        quint32 rate = 0;
        uartRateProblem(ui->cbDataRate->currentText(), true, m_record ? m_record->u64SampleRate : 0, &rate);
        c->baudRate = rate;
        c->frameMode = ui->cbMode->currentIndex();
        c->parityCode = ui->cbParity->currentIndex();
        c->dataBitsCode = ui->cbDataBits->currentIndex() + 3;
        c->stopBitsCode = c->parityCode == 0 ? 2 : 1;
        c->idleLow = ui->cbChInput->currentIndex() != 0;
        c->startOfFrame = ui->ckStartFrame->isChecked();
        c->endOfFrame = ui->ckEndFrame->isChecked();
        c->parityError = ui->ckParityError->isChecked();
        c->breakIdleFrame = ui->ckBreakFrame->isChecked();
        if (c->oneStopBitFlag)
            c->stopBitsCode = 1;
        return;
    }
    ui->spTx->setValue(c->signalChannel(0));
    ui->spRx->setValue(c->signalChannel(1));
    ui->cbChInput->setCurrentIndex(c->idleLow ? 1 : 0);
    ui->cbDataBits->setCurrentIndex(qBound(0, c->dataBitsCode - 3, 2));
    ui->cbParity->setCurrentIndex(qBound(0, c->parityCode, 2));
    ui->cbMode->setCurrentIndex(qBound(0, c->frameMode, 1));
    on_cbMode_currentIndexChanged(ui->cbMode->currentIndex());
    ui->ckStartFrame->setChecked(c->startOfFrame);
    ui->ckEndFrame->setChecked(c->endOfFrame);
    ui->ckParityError->setChecked(c->parityError);
    ui->ckBreakFrame->setChecked(c->breakIdleFrame);
    (c->portFlag ? ui->raUART_Port : ui->raLaPort)->setChecked(true);
    ui->cbDataRate->setEditText(QString::number(c->baudRate));
    updatePortWidgets();
}

void ModBus_Trigger::updatePortWidgets()
{
    const bool la = !ui->raUART_Port->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->spTx), static_cast<QWidget*>(ui->spRx),
                       static_cast<QWidget*>(ui->lbTx), static_cast<QWidget*>(ui->lbRx),
                       static_cast<QWidget*>(ui->cbChInput)})
        w->setEnabled(la);
}

void ModBus_Trigger::on_bnDefault_clicked()
{
    ui->cbChInput->setCurrentIndex(0);
    ui->raLaPort->setChecked(true);
    ui->cbMode->setCurrentIndex(0);
    on_cbMode_currentIndexChanged(0);
    for (QCheckBox* b : {ui->ckStartFrame, ui->ckEndFrame, ui->ckParityError, ui->ckBreakFrame})
        b->setChecked(false);
    ui->spTx->setValue(0);
    ui->spRx->setValue(1);
    ui->cbDataRate->setEditText(QStringLiteral("9600"));
    ui->cbParity->setCurrentIndex(0);
    ui->cbDataBits->setCurrentIndex(0);
    updatePortWidgets();
    emit setDataWidth(7);
    resetProgram();
}

void ModBus_Trigger::on_bnOK_clicked()
{
    quint32 rate = 0;
    const QString problem =
        uartRateProblem(ui->cbDataRate->currentText(), true, m_record ? m_record->u64SampleRate : 0, &rate);
    ui->lbMessage->setText(problem);
    if (!problem.isEmpty())
        return;
    // The events are saved at the frame mode's width (7 bits ASCII, 8 RTU).
    emit setDataWidth(ui->cbMode->currentIndex() + 7);
    rebuildProgramFromObjects();
    accept();
}

void ModBus_Trigger::on_bnCancel_clicked() { reject(); }
void ModBus_Trigger::on_raUART_Port_clicked() { updatePortWidgets(); }
void ModBus_Trigger::on_raLaPort_clicked() { updatePortWidgets(); }

void ModBus_Trigger::on_cbMode_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    updatePortWidgets();
    if (ModBus_ClauseStruct* c = modbusClause())
        for (int i = 0; i < kEvents; ++i)
            c->modbusEvent(i)->setEntryMode(index != 0);
}

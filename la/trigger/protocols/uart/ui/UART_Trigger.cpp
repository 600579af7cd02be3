#include "la/trigger/protocols/uart/ui/UART_Trigger.h"

#include "core/base/Helpers.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/protocols/uart/ui/UART_TrigObjWidget.h"

#include "ui_UART_Trigger.h"

#include <QRegularExpression>

using namespace UartTrig;

namespace {
const char* const kRates[] = {"110",   "300",   "600",    "1200",   "2400",   "4800",   "9600",
                              "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
} // namespace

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
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::UART_Trigger), m_channels(channels),
      m_portAvailable(portAvailable)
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
    // The 16-bit channel masks carry channels 0 to 15 only.
    const int top = qBound(1, channels, 16) - 1;
    ui->spTx->setRange(0, top);
    ui->spRx->setRange(0, top);
    {
        const QSignalBlocker b1(ui->cbDataBit), b2(ui->cbDataRate);
        for (const char* r : kRates)
            ui->cbDataRate->addItem(QString::fromLatin1(r));
        for (int bits = 4; bits <= 16; ++bits)
            ui->cbDataBit->addItem(tr("%1 bit").arg(bits) + QStringLiteral("s"));
        for (int k = 0; k < 8; ++k)
            ui->cbStopBit->addItem(QString::number(1.0 + 0.5 * k));
        for (const char* p : {"None", "Odd", "Even", "Mark", "Space"})
            ui->cbParity->addItem(tr(p));
        ui->cbChInput->addItems({tr("Idle High"), tr("Idle Low")});
    }
    const QSize editorSize = clause->event(0)->editor()->widget()->sizeHint();
    buildProgramEditor(ui->clauseHost, kProgramEvents, editorSize, 0, false);
    // The editors show the stored items at the record's data width.
    emit setDataWidth(record ? (record->bytes()[Rec::DataBits] & 0x0F) + 4 : 8);
    transferUi(false);
    if (!clause->isProgramPresent())
        on_bnDefault_clicked();
    if (!portAvailable) {
        ui->raLaPort_3->setChecked(true);
        ui->raUART_Port->setEnabled(false);
        updatePortWidgets();
    }
    setDefaultButton(ui->bnOK);
}

UART_Trigger::~UART_Trigger() = default;

UART_ClauseStruct* UART_Trigger::uartClause() const { return static_cast<UART_ClauseStruct*>(clause()); }

UART_TrigObjWidget* UART_Trigger::eventEditor(int i) const
{
    UART_ClauseStruct* c = uartClause();
    UART_TrigObj* e = c ? c->event(i) : nullptr;
    return e ? static_cast<UART_TrigObjWidget*>(e->editor()) : nullptr;
}

QString UART_Trigger::message() const { return ui->lbMessage->text(); }

int UART_Trigger::fwBufferLength() { return kBufferLength; }

quint8* UART_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    FwTrigBuffer buffer;
    if (!BuildFwBuffer(Kind::Uart, *m_record, &buffer, &m_usedChannels))
        return nullptr;
    return buffer.release();
}

bool UART_Trigger::usesProtocolPort()
{
    const UART_ClauseStruct* c = uartClause();
    return c && c->portFlag;
}

QStringList* UART_Trigger::portSignalNames(QStringList* out)
{
    if (out)
        *out = QStringList{QStringLiteral("Tx"), QStringLiteral("Rx")};
    return out;
}

void UART_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    if (record)
        RescaleToSampleRate(Kind::Uart, *record);
}

void UART_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        SetDefaultRecord(Kind::Uart, *record, protocolPort);
}

void UART_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int baud,
                                           bool protocolPort, const void* extra, int extraSize)
{
    if (!record)
        return;
    LineSettings line;
    if (extra && extraSize >= int(sizeof(LineSettings)))
        line = *static_cast<const LineSettings*>(extra);
    SetConversionRecord(Kind::Uart, *record, channels.value(0, 0), channels.value(1, 1), quint32(qMax(0, baud)),
                        protocolPort, line);
}

void UART_Trigger::transferFamilyWidgets(bool toClause)
{
    UART_ClauseStruct* c = uartClause();
    if (!c)
        return;
    if (toClause) {
        c->setSignalChannel(0, ui->spTx->value());
        c->setSignalChannel(1, ui->spRx->value());
        c->portFlag = ui->raUART_Port->isChecked();
        quint32 rate = 0;
        uartRateProblem(ui->cbDataRate->currentText(), false, m_record ? m_record->u64SampleRate : 0, &rate);
        c->baudRate = rate;
        c->dataBitsCode = ui->cbDataBit->currentIndex();
        c->parityCode = ui->cbParity->currentIndex();
        c->stopBitsCode = ui->cbStopBit->currentIndex();
        c->idleLow = ui->cbChInput->currentIndex() != 0;
        c->startOfFrame = ui->ckStartFrame->isChecked();
        c->endOfFrame = ui->ckEndFrame->isChecked();
        c->breakIdleFrame = ui->ckBreakFrame->isChecked();
        c->parityError = ui->ckParityError->isChecked();
        c->stopBitError = ui->ckStopBitError->isChecked();
        return;
    }
    ui->spTx->setValue(c->signalChannel(0));
    ui->spRx->setValue(c->signalChannel(1));
    ui->cbChInput->setCurrentIndex(c->idleLow ? 1 : 0);
    ui->cbParity->setCurrentIndex(qBound(0, c->parityCode, 4));
    ui->cbStopBit->setCurrentIndex(qBound(0, c->stopBitsCode, 7));
    {
        // The editors have the stored width already.
        const QSignalBlocker block(ui->cbDataBit);
        ui->cbDataBit->setCurrentIndex(qBound(0, c->dataBitsCode, 12));
    }
    ui->ckStartFrame->setChecked(c->startOfFrame);
    ui->ckEndFrame->setChecked(c->endOfFrame);
    ui->ckBreakFrame->setChecked(c->breakIdleFrame);
    ui->ckParityError->setChecked(c->parityError);
    ui->ckStopBitError->setChecked(c->stopBitError);
    (c->portFlag ? ui->raUART_Port : ui->raLaPort_3)->setChecked(true);
    ui->cbDataRate->setEditText(QString::number(c->baudRate));
    updatePortWidgets();
}

void UART_Trigger::updatePortWidgets()
{
    const bool la = !ui->raUART_Port->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->spTx), static_cast<QWidget*>(ui->spRx),
                       static_cast<QWidget*>(ui->lbTx), static_cast<QWidget*>(ui->lbRx),
                       static_cast<QWidget*>(ui->cbChInput)})
        w->setEnabled(la);
}

void UART_Trigger::on_bnDefault_clicked()
{
    ui->cbChInput->setCurrentIndex(0);
    ui->raLaPort_3->setChecked(true);
    ui->spTx->setValue(0);
    ui->spRx->setValue(1);
    ui->cbDataRate->setEditText(QStringLiteral("9600"));
    {
        const QSignalBlocker block(ui->cbDataBit);
        ui->cbDataBit->setCurrentIndex(4);
    }
    ui->cbParity->setCurrentIndex(0);
    ui->cbStopBit->setCurrentIndex(0);
    for (QCheckBox* b : {ui->ckStartFrame, ui->ckEndFrame, ui->ckBreakFrame, ui->ckParityError, ui->ckStopBitError})
        b->setChecked(false);
    updatePortWidgets();
    emit setDataWidth(8);
    resetProgram();
}

void UART_Trigger::on_bnOK_clicked()
{
    quint32 rate = 0;
    const QString problem =
        uartRateProblem(ui->cbDataRate->currentText(), false, m_record ? m_record->u64SampleRate : 0, &rate);
    ui->lbMessage->setText(problem);
    if (!problem.isEmpty())
        return;
    rebuildProgramFromObjects();
    accept();
}

void UART_Trigger::on_bnCancel_clicked() { reject(); }
void UART_Trigger::on_raUART_Port_clicked() { updatePortWidgets(); }
void UART_Trigger::on_raLaPort_3_clicked() { updatePortWidgets(); }
void UART_Trigger::on_cbDataBit_currentIndexChanged(int index)
{
    if (index >= 0)
        emit setDataWidth(index + 4);
}

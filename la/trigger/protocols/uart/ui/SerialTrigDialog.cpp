/*
 * Holds what the UART and Modbus dialogs share: the signal source, bit rate, idle level and simple
 * frame conditions. A derived dialog hands over its widgets with setUpLine(), which has to run
 * before the other methods because they work through m_line. finishSetUp() then loads the record,
 * and transferLine() moves the values between widgets and clause. Records and buffers themselves
 * are made by the UartTrig functions for the dialog's kind.
 */
#include "la/trigger/protocols/uart/ui/SerialTrigDialog.h"

#include "la/trigger/protocols/uart/ui/UART_Trigger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

using namespace UartTrig;

namespace {
// Suggestions for the rate box; a record's rate that is not listed is still shown, as edit text.
const char* const kRates[] = {"110",   "300",   "600",    "1200",   "2400",   "4800",   "9600",
                              "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
} // namespace

SerialTrigDialog::SerialTrigDialog(TRIG_RECORD* record, Kind kind, QWidget* parent)
    : ProtocolTrigDialog(record, kind == Kind::Uart ? LaTrigUART : LaTrigModbus, parent), m_kind(kind)
{
}

void SerialTrigDialog::setUpLine(const LineWidgets& line, int channels)
{
    m_line = line;
    boundChannels({m_line.tx, m_line.rx}, channels);
    const QSignalBlocker block(m_line.rate);
    for (const char* r : kRates)
        m_line.rate->addItem(QString::fromLatin1(r));
    // The order matters: transferLine() treats index 0 as idle high and any other as idle low.
    m_line.idle->addItems({tr("Idle High"), tr("Idle Low")});
}

void SerialTrigDialog::finishSetUp(bool portAvailable, QPushButton* ok, const std::function<void()>& defaults)
{
    loadRecord(defaults, ok);
    // Runs after the load, because the record may have selected the port; without a port the
    // choice is forced to the LA channels.
    if (!portAvailable) {
        m_line.la->setChecked(true);
        m_line.port->setEnabled(false);
        updatePortWidgets();
    }
}

UART_ClauseStruct* SerialTrigDialog::serialClause() const { return static_cast<UART_ClauseStruct*>(clause()); }

QString SerialTrigDialog::message() const { return m_line.message->text(); }

quint8* SerialTrigDialog::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    return buildFromRecord(m_kind == Kind::Uart ? buildUartTrigFwBuffer : buildModbusTrigFwBuffer);
}

// Answers from the clause, so a changed radio button counts only after transferLine(true).
bool SerialTrigDialog::usesProtocolPort()
{
    const UART_ClauseStruct* c = serialClause();
    return c && c->portFlag;
}

void SerialTrigDialog::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        SetDefaultRecord(m_kind, *record, protocolPort);
}

void SerialTrigDialog::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int baud,
                                               bool protocolPort, const void* extra, int extraSize)
{
    if (!record)
        return;
    // The extra bytes are read as a LineSettings; when they are absent or too short, its defaults
    // stand.
    LineSettings line;
    if (extra && extraSize >= int(sizeof(LineSettings)))
        line = *static_cast<const LineSettings*>(extra);
    // Missing channels fall back to 0 for Tx and 1 for Rx, and a negative rate becomes 0.
    SetConversionRecord(m_kind, *record, channels.value(0, 0), channels.value(1, 1), quint32(qMax(0, baud)),
                        protocolPort, line);
}

void SerialTrigDialog::transferLine(bool toClause)
{
    UART_ClauseStruct* c = serialClause();
    if (!c)
        return;
    if (toClause) {
        c->setSignalChannel(0, m_line.tx->value());
        c->setSignalChannel(1, m_line.rx->value());
        c->portFlag = m_line.port->isChecked();
        quint32 rate = 0;
        // Called here for the parsed rate only; the message it returns is dropped, and
        // rateProblem() is the method that passes it on.
        uartRateProblem(m_line.rate->currentText(), m_kind == Kind::Modbus, m_record ? m_record->u64SampleRate : 0,
                        &rate);
        c->baudRate = rate;
        c->idleLow = m_line.idle->currentIndex() != 0;
        c->startOfFrame = m_line.startFrame->isChecked();
        c->endOfFrame = m_line.endFrame->isChecked();
        c->breakIdleFrame = m_line.breakFrame->isChecked();
        c->parityError = m_line.parityError->isChecked();
        return;
    }
    m_line.tx->setValue(c->signalChannel(0));
    m_line.rx->setValue(c->signalChannel(1));
    m_line.idle->setCurrentIndex(c->idleLow ? 1 : 0);
    m_line.startFrame->setChecked(c->startOfFrame);
    m_line.endFrame->setChecked(c->endOfFrame);
    m_line.breakFrame->setChecked(c->breakIdleFrame);
    m_line.parityError->setChecked(c->parityError);
    (c->portFlag ? m_line.port : m_line.la)->setChecked(true);
    m_line.rate->setEditText(QString::number(c->baudRate));
    // Called explicitly so the enabled state follows the port choice just loaded.
    updatePortWidgets();
}

void SerialTrigDialog::lineDefaults()
{
    m_line.idle->setCurrentIndex(0);
    m_line.la->setChecked(true);
    m_line.tx->setValue(0);
    m_line.rx->setValue(1);
    m_line.rate->setEditText(QStringLiteral("9600"));
    // Clears widgets only; the clause changes at the next transferLine(true).
    for (QCheckBox* b : {m_line.startFrame, m_line.endFrame, m_line.breakFrame, m_line.parityError})
        b->setChecked(false);
    updatePortWidgets();
}

void SerialTrigDialog::updatePortWidgets()
{
    // On the port, the channel boxes and the idle level are greyed out, but their values stay and
    // are still saved.
    const bool la = !m_line.port->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_line.tx), static_cast<QWidget*>(m_line.rx), m_line.lbTx, m_line.lbRx,
                       static_cast<QWidget*>(m_line.idle)})
        w->setEnabled(la);
}

QString SerialTrigDialog::rateProblem() const
{
    // Checks the text as it stands in the box, against the record's sample rate or 0 without a
    // record.
    quint32 rate = 0;
    return uartRateProblem(m_line.rate->currentText(), m_kind == Kind::Modbus, m_record ? m_record->u64SampleRate : 0,
                           &rate);
}

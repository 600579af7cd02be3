/*
 * Carries the settings between the form and a ProfiBus_ClauseStruct. The constructor makes the
 * clause and editors, fills the fixed lists and then has loadRecord bring the record in;
 * transferFamilyWidgets moves the family's settings in either direction. familyProblem judges the
 * rate as typed, and buildFwBuffer puts the reason for a failed build in the message label.
 * refreshControls derives the enabled states from the buttons, after changes made in code as well
 * as after clicks.
 */
#include "la/trigger/protocols/profibus/ui/ProfiBus_Trigger.h"

#include "core/base/Helpers.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"
#include "la/trigger/protocols/profibus/ui/ProfiBus_TrigObjWidget.h"

#include "ui_ProfiBus_Trigger.h"

#include <QLayout>
#include <QRegularExpression>

using namespace ProfibusTrig;

namespace {
// The Default button selects index 0. The box also takes typed text, so the list does not limit
// the rate.
const char* const kRates[] = {"9600",    "19200",   "45450",   "93750",   "187500",
                              "500000",  "1500000", "3000000", "6000000", "12000000"};

struct Box {
    QCheckBox* box;
    quint8 bit;
};
} // namespace

ProfiBus_Trigger::ProfiBus_Trigger(TRIG_RECORD* record, int, int channelCount, bool portAvailable, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigPROFIBUS, parent), ui(new Ui::ProfiBus_Trigger), m_channels(channelCount),
      m_portAvailable(portAvailable)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The static_cast in profibusClause relies on the clause being made with this type.
    makeEditors<ProfiBus_ClauseStruct, ProfiBus_TrigObjWidget>(new ProfiBus_ClauseStruct(record), kEvents);
    boundChannels({ui->spCH}, channelCount);
    setUpProgramEditor(ui->clauseHost, kEvents);
    {
        const QSignalBlocker block(ui->cbDataRate);
        ui->cbInput->addItems({tr("Start bit is Low"), tr("Start bit is High")});
        for (const char* r : kRates)
            ui->cbDataRate->addItem(QLatin1String(r));
        ui->cbParitySel->addItems({tr("Even"), tr("Odd")});
    }
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
    // Comes after loadRecord, which may have selected the port from the record. setChecked does
    // not emit clicked, so the enabled states are renewed by hand.
    if (!portAvailable) {
        ui->raLaPort->setChecked(true);
        ui->raUART_Port->setEnabled(false);
        refreshControls();
    }
    // The size the layout needs with the program editor in it, at least the form's.
    layout()->activate();
    setFixedSize(sizeHint().expandedTo(QSize(838, 704)));
}

ProfiBus_Trigger::~ProfiBus_Trigger() = default;

ProfiBus_ClauseStruct* ProfiBus_Trigger::profibusClause() const
{
    return static_cast<ProfiBus_ClauseStruct*>(clause());
}

ProfiBus_TrigObjWidget* ProfiBus_Trigger::eventEditor(int i) const { return eventEditorAs<ProfiBus_TrigObjWidget>(i); }

QString ProfiBus_Trigger::message() const { return ui->lbMessage->text(); }

quint32 ProfiBus_Trigger::parseDataRate(const QString& text)
{
    const QString t = text.trimmed();
    // The trimmed text has to begin with a digit, so -9600 and .5M both give 0.
    if (!t.contains(QRegularExpression(QStringLiteral("^[0-9]"))))
        return 0;
    const qint64 r = parseNumberWithMultiplier(t);
    return r > 0 ? quint32(quint64(r) & 0xFFFFFFFFu) : 0;
}

quint8* ProfiBus_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    quint8* buffer = buildFromRecord(BuildFwBuffer);
    if (!buffer)
        ui->lbMessage->setText(fwBufferError());
    return buffer;
}

bool ProfiBus_Trigger::usesProtocolPort()
{
    // Answers from the clause, so a change of the port buttons counts only once it has been
    // transferred there.
    const ProfiBus_ClauseStruct* c = profibusClause();
    return c && c->usePort;
}

void ProfiBus_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    if (record)
        RescaleToSampleRate(*record);
}

void ProfiBus_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        SetDefaultRecord(*record, protocolPort);
}

// Without a caller's block of more than 132 bytes, a zeroed one is used in which only byte 8, the
// port choice, can be set. A caller's block replaces it whole, and protocolPort then has no effect
// here. An empty channel list gives channel 0, a negative baud 0.
void ProfiBus_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int baud,
                                               bool protocolPort, const void* extra, int extraSize)
{
    if (!record)
        return;
    // The protocol analyzer's saved settings, when the caller hands them over.
    quint8 settings[136] = {};
    settings[8] = protocolPort ? 1 : 0;
    const quint8* block = settings;
    int length = int(sizeof(settings));
    if (extra && extraSize > 132) {
        block = static_cast<const quint8*>(extra);
        length = extraSize;
    }
    SetConversionRecord(*record, channels.value(0, 0), quint32(qMax(0, baud)), block, length);
}

void ProfiBus_Trigger::transferFamilyWidgets(bool toClause)
{
    ProfiBus_ClauseStruct* c = profibusClause();
    if (!c)
        return;
    // One table serves both directions, so a box is loaded from the same bit it is saved to.
    const Box boxes[] = {{ui->ckEndFrame, Simple::EndOfFrame},   {ui->ckStartFrame, Simple::StartOfFrame},
                         {ui->ckDASAErr, Simple::DaSaError},     {ui->ckLEErr, Simple::LeError},
                         {ui->ckEDErr, Simple::EdError},         {ui->ckSDErr, Simple::SdError},
                         {ui->ckChkSumErr, Simple::ChksumError}};
    if (toClause) {
        c->setSignalChannel(0, ui->spCH->value());
        c->usePort = ui->raUART_Port->isChecked();
        // Only the reserved bits survive from the old value; the rest is rebuilt, so unchecking a
        // box clears its bit.
        quint8 simple = c->simpleTrigBits & Simple::Reserved;
        for (const Box& b : boxes)
            if (b.box->isChecked())
                simple |= b.bit;
        c->simpleTrigBits = simple;
        // The parity choice is stored even with the parity error box off, so it comes back on the
        // next load.
        c->lineOptionBits = quint8((ui->ckParityErr->isChecked() ? Line::ParityError : 0) |
                                   (ui->cbParitySel->currentIndex() > 0 ? Line::OddParity : 0) |
                                   ((ui->cbInput->currentIndex() & 1) ? Line::StartHigh : 0));
        c->dataRate = parseDataRate(ui->cbDataRate->currentText());
        return;
    }
    ui->spCH->setValue(c->signalChannel(0));
    for (const Box& b : boxes)
        b.box->setChecked((c->simpleTrigBits & b.bit) != 0);
    ui->ckParityErr->setChecked((c->lineOptionBits & Line::ParityError) != 0);
    // Set as text and not by index, so a rate missing from the list, such as 250000, is shown too.
    ui->cbDataRate->setEditText(QString::number(c->dataRate));
    ui->cbInput->setCurrentIndex((c->lineOptionBits & Line::StartHigh) ? 1 : 0);
    ui->cbParitySel->setCurrentIndex((c->lineOptionBits & Line::OddParity) ? 1 : 0);
    (c->usePort || c->portPreset() ? ui->raUART_Port : ui->raLaPort)->setChecked(true);
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->refreshEditor();
    refreshControls();
}

void ProfiBus_Trigger::refreshControls()
{
    const bool la = !ui->raUART_Port->isChecked();
    ui->spCH->setEnabled(la);
    ui->lbCH->setEnabled(la);
    const bool parity = ui->ckParityErr->isChecked();
    ui->cbParitySel->setEnabled(parity);
    ui->gbParity->setEnabled(parity);
}

// Also handed to loadRecord as its default action. It leaves the port buttons as they are, and
// refreshControls follows them.
void ProfiBus_Trigger::on_bnDefault_clicked()
{
    ui->spCH->setValue(0);
    for (QCheckBox* b : {ui->ckStartFrame, ui->ckEndFrame, ui->ckChkSumErr, ui->ckSDErr, ui->ckEDErr, ui->ckLEErr,
                         ui->ckDASAErr, ui->ckParityErr})
        b->setChecked(false);
    ui->cbDataRate->setCurrentIndex(0);
    ui->cbInput->setCurrentIndex(0);
    ui->cbParitySel->setCurrentIndex(0);
    resetProgram();
    refreshControls();
}

QString ProfiBus_Trigger::familyProblem()
{
    // Reads the box and not the clause, so the text just typed is judged; a text that is no number
    // goes on as rate 0.
    const quint32 rate = parseDataRate(ui->cbDataRate->currentText());
    const quint64 sampleRate = profibusClause() ? profibusClause()->record().u64SampleRate : 0;
    return BitRateProblem(sampleRate, rate);
}

void ProfiBus_Trigger::on_ckParityErr_clicked() { refreshControls(); }
void ProfiBus_Trigger::on_raUART_Port_clicked() { refreshControls(); }
void ProfiBus_Trigger::on_raLaPort_clicked() { refreshControls(); }

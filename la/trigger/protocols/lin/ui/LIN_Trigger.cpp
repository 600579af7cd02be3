/*
 * Runs the LIN trigger dialog, which connects the bus settings and event editors to the clause and
 * the trigger record. Widgets are set up in the constructor and then filled from the record by
 * loadRecord. A version change is passed to every event at once, so that the editors follow it,
 * whereas the other settings reach the clause only in transferFamilyWidgets. familyProblem judges
 * the bit rate from the widget text, and buildFwBuffer shows a failed build in the message label.
 */
#include "la/trigger/protocols/lin/ui/LIN_Trigger.h"

#include "core/base/Helpers.h"
#include "la/trigger/protocols/lin/LinClause.h"
#include "la/trigger/protocols/lin/ui/LIN_TrigObjWidget.h"

#include "ui_LIN_Trigger.h"

using namespace LinTrig;

namespace {
// These are suggestions only. The rate is read from the box's text, so other values can be used
// too.
const char* const kRates[] = {"300", "600", "1200", "2400", "4800", "9600", "10400", "19200", "20000"};

// The bit rate a typed text gives (19.2K is 19200); 0 when it cannot be read.
quint32 rateOf(const QString& text)
{
    const qint64 v = parseNumberWithMultiplier(text.trimmed());
    // Zero, negative and too large numbers all become 0, the one value that familyProblem reports
    // as not a bit rate.
    return v > 0 && v <= 0x7FFFFFFF ? quint32(v) : 0u;
}
} // namespace

LIN_Trigger::LIN_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigLIN, parent), ui(new Ui::LIN_Trigger)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The clause and its events must exist before the version list is filled, since the version
    // slot passes the choice on to the events.
    makeEditors<LIN_ClauseStruct, LIN_TrigObjWidget>(new LIN_ClauseStruct(record), kEvents);
    boundChannels({ui->spCH}, channelCount);
    for (const char* r : kRates)
        ui->cbDataRate->addItem(QLatin1String(r));
    // Filling the version list selects "LIN 1.3" first: every event starts without LIN 2.x.
    ui->cbLinVersion->addItems({QStringLiteral("LIN 1.3"), QStringLiteral("LIN 2.2/2.1")});
    on_cbLinVersion_currentIndexChanged(ui->cbLinVersion->currentIndex());
    setUpProgramEditor(ui->clauseHost, kEvents);
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

LIN_Trigger::~LIN_Trigger() = default;

LIN_ClauseStruct* LIN_Trigger::linClause() const { return static_cast<LIN_ClauseStruct*>(clause()); }

LIN_TrigObjWidget* LIN_Trigger::eventEditor(int i) const { return eventEditorAs<LIN_TrigObjWidget>(i); }

QSpinBox* LIN_Trigger::channelBox() const { return ui->spCH; }
QComboBox* LIN_Trigger::rateBox() const { return ui->cbDataRate; }
QComboBox* LIN_Trigger::versionBox() const { return ui->cbLinVersion; }
QString LIN_Trigger::message() const { return ui->lbMessage->text(); }

quint8* LIN_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    // The builder gets the bit times from the record's sample rate, so a rate that was accepted
    // earlier can fail here after the sample rate has changed. The reason is then shown in the
    // dialog.
    quint8* buffer = buildFromRecord(BuildFwBuffer);
    if (!buffer)
        ui->lbMessage->setText(fwBufferError());
    return buffer;
}

void LIN_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    // Bit times that no longer fit stay as they were; building the buffer refuses them.
    if (record)
        RescaleBitTimes(*record);
}

void LIN_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int rate, bool,
                                          const void* settings, int length)
{
    // An empty channel list falls back to channel 0. A negative rate becomes 0 before the unsigned
    // conversion, which would otherwise turn it into a huge value.
    if (record)
        InitRecordForChannels(*record, channels.isEmpty() ? 0 : channels.first(), quint32(qMax(rate, 0)), settings,
                              length);
}

void LIN_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void LIN_Trigger::transferFamilyWidgets(bool toClause)
{
    LIN_ClauseStruct* c = linClause();
    if (!c)
        return;
    // One table row ties a check box to a clause byte and a bit in it. Both directions below use
    // the same rows, so a new trigger needs only one more row to be loaded and saved.
    struct Box {
        QCheckBox* box;
        quint8 LIN_ClauseStruct::*byte;
        quint8 bit;
    } const boxes[] = {{ui->ckStartFrame, &LIN_ClauseStruct::simple, StartOfFrame},
                       {ui->ckEndFrame, &LIN_ClauseStruct::simple, EndOfFrame},
                       {ui->ckSyncFrame, &LIN_ClauseStruct::simple, SyncFrame},
                       {ui->ckDataFrame, &LIN_ClauseStruct::simple, DataFrame},
                       {ui->ckWakeUpFrame, &LIN_ClauseStruct::simple, WakeUpFrame},
                       {ui->ckSyncError, &LIN_ClauseStruct::errors, SyncError},
                       {ui->ckParityError, &LIN_ClauseStruct::errors, ParityError},
                       {ui->ckChkSumError, &LIN_ClauseStruct::errors, ChecksumError},
                       {ui->ckStopError, &LIN_ClauseStruct::errors, StopBitError}};
    if (toClause) {
        c->setSignalChannel(0, ui->spCH->value());
        c->bitRate = rateOf(ui->cbDataRate->currentText());
        // The loop only sets bits, so both bytes are cleared first; otherwise a box that was
        // unchecked would leave its old bit set.
        c->simple = c->errors = 0;
        for (const Box& b : boxes)
            if (b.box->isChecked())
                c->*b.byte |= b.bit;
        c->enhanced = ui->raEnhanced->isChecked();
        // Index 1 is LIN 2.x because of the order in which the constructor fills the list. The
        // slot for a version change relies on the same order.
        c->lin2x = ui->cbLinVersion->currentIndex() == 1;
        return;
    }
    ui->spCH->setValue(c->signalChannel(0));
    for (const Box& b : boxes)
        b.box->setChecked((c->*b.byte & b.bit) != 0);
    ui->cbLinVersion->setCurrentIndex(c->lin2x ? 1 : 0);
    // setCurrentIndex emits nothing when the index stays the same, so the slot is called directly
    // to make sure that the events take over the loaded version.
    on_cbLinVersion_currentIndexChanged(ui->cbLinVersion->currentIndex());
    (c->enhanced ? ui->raEnhanced : ui->raClassic)->setChecked(true);
    // The rate is set as text, so a stored rate outside the list can be shown as well.
    ui->cbDataRate->setCurrentText(QString::number(c->bitRate));
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->refreshEditor();
}

void LIN_Trigger::on_bnDefault_clicked()
{
    ui->cbDataRate->setCurrentText(QStringLiteral("9600"));
    ui->raClassic->setChecked(true);
    ui->spCH->setValue(0);
    for (QCheckBox* b : {ui->ckStartFrame, ui->ckEndFrame, ui->ckDataFrame, ui->ckWakeUpFrame, ui->ckSyncFrame,
                         ui->ckSyncError, ui->ckParityError, ui->ckStopError, ui->ckChkSumError})
        b->setChecked(false);
    resetProgram();
}

QString LIN_Trigger::familyProblem()
{
    // Reads the box itself and not the clause, whose bit rate is only as recent as the last
    // transfer.
    const quint32 rate = rateOf(ui->cbDataRate->currentText());
    if (rate == 0)
        return tr("LIN trigger: \"%1\" is not a bit rate.").arg(ui->cbDataRate->currentText());
    const LIN_ClauseStruct* c = linClause();
    // The sample rate comes from the clause's copy of the record, or from the dialog's record if
    // there is no clause. At 200 MHz the lowest accepted rate is 382 bit/s, which takes 523560
    // samples per bit; 381 would exceed 524287.
    const quint64 sampleRate = c ? c->record().u64SampleRate : (m_record ? m_record->u64SampleRate : 0);
    return BitTimeProblem(sampleRate, rate);
}

void LIN_Trigger::on_cbLinVersion_currentIndexChanged(int index)
{
    LIN_ClauseStruct* c = linClause();
    // A combo box reports index -1 when it has no selection, and this must not be taken for LIN
    // 1.3.
    if (!c || index < 0)
        return;
    // Only the events are updated here. The clause's own version flag is set from the box in
    // transferFamilyWidgets.
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->setLin2x(index == 1);
}

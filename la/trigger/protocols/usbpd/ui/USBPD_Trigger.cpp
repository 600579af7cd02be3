/*
 * Shows a USB PD trigger record in a form and carries the choices back through the clause.
 * transferFamilyWidgets() handles the channel, the data rate and the conditions in both
 * directions, while each packet event has its own editor. The constructor makes its own channel
 * box and the editors before it loads the record, because loading and Default write to them.
 * Timing for a new sample rate and the default records are produced directly in the record that is
 * passed in, without the widgets.
 */
#include "la/trigger/protocols/usbpd/ui/USBPD_Trigger.h"

#include "la/trigger/protocols/usbpd/UsbPdClause.h"
#include "la/trigger/protocols/usbpd/ui/USBPD_TrigObjWidget.h"
#include "widgets/KvSpinBox.h"

#include "ui_USBPD_Trigger.h"

using namespace UsbPdTrig;

USBPD_Trigger::USBPD_Trigger(TRIG_RECORD *record, int channelCount, QWidget *parent)
    : ProtocolTrigDialog(record, LaTrigUSBPD, parent), ui(new Ui::USBPD_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<USBPD_ClauseStruct, USBPD_TrigObjWidget>(new USBPD_ClauseStruct(record), kEvents);
    // The channel spin box of the form gives its place to the dialog's own.
    ui->spCCCH->close();
    // Must be created before loadRecord(): the default handler given to it and
    // transferFamilyWidgets() use m_channel without a null check.
    m_channel = new KvSpinBox(ui->groupBox_3);
    m_channel->setObjectName(QStringLiteral("spCC"));
    m_channel->setFont(font());
    boundChannels({m_channel}, channelCount);
    // "< 0.1" is how the form shows a rate of 0.
    m_fieldCheck->addNumber(ui->leDatRate, 0, 4294967294.0, tr("Data Rate"), false, QStringLiteral("< 0.1"));
    ui->hlChannel->addWidget(m_channel);
    setUpProgramEditor(ui->clauseHost, kEvents);
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

USBPD_Trigger::~USBPD_Trigger() = default;

USBPD_ClauseStruct *USBPD_Trigger::pdClause() const { return static_cast<USBPD_ClauseStruct *>(clause()); }

USBPD_TrigObjWidget *USBPD_Trigger::eventEditor(int i) const { return eventEditorAs<USBPD_TrigObjWidget>(i); }

quint8 *USBPD_Trigger::buildFwBuffer()
{
    return buildFromRecord(BuildFwBuffer);
}

void USBPD_Trigger::rescaleToSampleRate(TRIG_RECORD *record)
{
    if (!record)
        return;
    const quint32 kbps = trigReadU32(*record, Rec::DataRate);
    // A stored rate of 0 is timed as 1 kbit/s, since TimingFor() returns only zeros for 0; the
    // stored rate itself stays 0. The window byte is left alone: the number of quarter bits in a
    // fixed time follows from the data rate and varies with the sample rate only by rounding.
    ApplyTiming(*record, kbps ? kbps : 1, false);
}

void USBPD_Trigger::conversionDefaultRecord(TRIG_RECORD *record, const QList<int> &channels, int, bool, const void *,
                                            int)
{
    // Only the first channel counts, as USB PD uses a single line; an empty list means channel 0.
    if (record)
        SetDefaultRecordForChannel(*record, channels.isEmpty() ? 0 : channels.first());
}

void USBPD_Trigger::familyDefaults(TRIG_RECORD *record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void USBPD_Trigger::transferFamilyWidgets(bool toClause)
{
    USBPD_ClauseStruct *c = pdClause();
    if (!c)
        return;
    // The data-condition bit and the two carried bits have no box and are deliberately absent from
    // this table.
    struct Box {
        QCheckBox *box;
        quint16 bit;
    } boxes[] = {{ui->ckSOP, OptStart},          {ui->ckEOP, OptEnd},           {ui->ckSOPError, OptSopError},
                 {ui->ckEOPError, OptEopError},  {ui->ckChunkError, OptChunkError}, {ui->ckCRC32Error, OptCrc}};
    if (toClause) {
        c->setSignalChannel(0, m_channel->value());
        bool ok = false;
        // The text "< 0.1" is not a number, so the conversion fails and the rate becomes 0, which
        // the load half shows as "< 0.1" again. Fractions are cut off: 299.9 is saved as 299 and
        // 0.5 as 0. The upper bound keeps the cast within 32 bits.
        const double rate = ui->leDatRate->text().trimmed().toDouble(&ok);
        c->uiDataRate = (ok && rate > 0 && rate < 4294967295.0) ? quint32(rate) : 0;
        for (const Box &b : boxes) {
            // Bits are set and cleared one by one instead of rebuilding the word, so the option
            // bits without a box survive a save.
            if (b.box->isChecked())
                c->usTrigOption |= b.bit;
            else
                c->usTrigOption &= quint16(~b.bit);
        }
        return;
    }
    m_channel->setValue(c->signalChannel(0));
    ui->leDatRate->setText(c->uiDataRate ? DataRateText(c->uiDataRate) : QStringLiteral("< 0.1"));
    for (const Box &b : boxes)
        b.box->setChecked(c->usTrigOption & b.bit);
}

void USBPD_Trigger::on_bnDefault_clicked()
{
    m_channel->setValue(0);
    for (QCheckBox *b : {ui->ckSOP, ui->ckEOP, ui->ckSOPError, ui->ckEOPError, ui->ckChunkError, ui->ckCRC32Error})
        b->setChecked(false);
    // 300 kbit/s is also the rate for which the default records compute their timing.
    ui->leDatRate->setText(QStringLiteral("300"));
    resetProgram();
}


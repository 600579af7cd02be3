/*
 * Carries the CAN settings between the widgets, the clause and the record, and supplies the
 * buffer, port use and default records to the capture side. transferFamilyWidgets works in both
 * directions and is the link between form and clause. Rates are editable texts: rateOf turns them
 * into numbers, with 0 for an unusable one, and RateProblem judges the result. The bit and sample
 * lengths are not entered but derived from sample rate, bit rate and sample point, so they must be
 * recomputed when one of these changes.
 */
#include "la/trigger/protocols/can/ui/CAN_Trigger.h"

#include "core/base/Helpers.h"
#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/protocols/can/ui/CAN_TrigObjWidget.h"

#include "ui_CAN_Trigger.h"

#include <QRegularExpression>

#include <cstring>

using namespace CanTrig;

namespace {
const quint32 kRates[] = {33300, 50000, 83300, 100000, 125000, 250000, 400000, 500000, 800000, 1000000};

// The rate of a text, 0 for one without a leading number.
quint32 rateOf(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.contains(QRegularExpression(QStringLiteral("^[0-9.]"))))
        return 0;
    const qint64 r = parseNumberWithMultiplier(t);
    // A number that is not positive or exceeds 32 bits also becomes 0, so it is refused as a rate
    // instead of being cut to a different one.
    return r > 0 && r <= 0xFFFFFFFFll ? quint32(r) : 0;
}
} // namespace

QString CAN_Trigger::rateText(quint32 rate)
{
    // The last two characters, the unit, are dropped, which leaves a form such as 500K that rateOf
    // can read back from the combo text.
    const QString f = formatFrequency(double(rate), 2);
    return f.left(f.size() - 2);
}

CAN_Trigger::CAN_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigCAN, parent), ui(new Ui::CAN_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<CAN_ClauseStruct, CAN_TrigObjWidget>(new CAN_ClauseStruct(record), kEvents);
    boundChannels({ui->spCH}, channelCount);
    setUpProgramEditor(ui->clauseHost, 4);
    ui->cbChInput->addItems({QStringLiteral("CAN L"), QStringLiteral("CAN H")});
    for (quint32 r : kRates)
        ui->cbDataRate->addItem(rateText(r));
    for (quint32 r = 500000; r <= 10000000; r += 500000)
        ui->cbFDDataRate->addItem(rateText(r));
    // Set before loadRecord, because a slider clamps values to the range it has at that moment.
    ui->m_sdSamplePoint->setRange(70, 80);
    loadRecord([this] { on_bnDefault_clicked(); }, nullptr);
    // The slider emits valueChanged only when its value differs, so the label is written here in
    // case loading left the value as it was.
    on_m_sdSamplePoint_sliderMoved(ui->m_sdSamplePoint->value());
}

CAN_Trigger::~CAN_Trigger() = default;

CAN_ClauseStruct* CAN_Trigger::canClause() const { return static_cast<CAN_ClauseStruct*>(clause()); }

CAN_TrigObjWidget* CAN_Trigger::eventEditor(int i) const { return eventEditorAs<CAN_TrigObjWidget>(i); }

QString CAN_Trigger::message() const { return ui->lbMessage->text(); }

// Without a port the radio button is disabled, and a record that used the port is switched to an
// LA channel. With available true nothing changes.
void CAN_Trigger::setPortAvailable(bool available)
{
    if (!available && !ui->raCAN_Port->isChecked())
        ui->raCAN_Port->setEnabled(false);
    if (!available && ui->raCAN_Port->isChecked()) {
        // setChecked does not emit clicked, so the click slot does not run and updatePortWidgets
        // has to be called directly.
        ui->raLaPort_3->setChecked(true);
        ui->raCAN_Port->setEnabled(false);
        updatePortWidgets();
    }
}

quint8* CAN_Trigger::buildFwBuffer()
{
    return buildFromRecord(BuildFwBuffer);
}

bool CAN_Trigger::usesProtocolPort()
{
    const CAN_ClauseStruct* c = canClause();
    return c && c->canPort;
}

// Unusable rates leave the stored lengths untouched. Example: at 200 MHz, 500000 bit/s and 80 %
// the bit is 400 periods long and sampled at 320; a data phase of 5000000 bit/s gives 40 and 32.
void CAN_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    // The lengths of the record's sample rate with the user's sample point.
    if (!record || !RateProblem(*record).isEmpty())
        return;
    const int sp = SamplePointOf(*record);
    const Lengths a = LengthsFor(record->u64SampleRate, trigReadU32(*record, Rec::BitRate), sp);
    const bool fd = record->bytes()[Rec::Fd] != 0;
    // Without CAN FD the data-phase fields repeat the lengths of the normal bit rate.
    const Lengths d = fd ? LengthsFor(record->u64SampleRate, trigReadU32(*record, Rec::DataRate), sp) : a;
    trigWriteU16(*record, Rec::BitLength, a.bit);
    trigWriteU16(*record, Rec::SampleLength, a.sample);
    trigWriteU16(*record, Rec::DataBitLength, d.bit);
    trigWriteU16(*record, Rec::DataSampleLength, d.sample);
}

void CAN_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        SetDefaultRecord(*record, protocolPort);
}

void CAN_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int bitRate,
                                          bool protocolPort, const void* extra, int extraSize)
{
    // The capture's settings are read at offsets 136 and 140; a block shorter than 152 bytes
    // leaves the record as it is.
    if (!record || !extra || extraSize < 152)
        return;
    const quint8* p = static_cast<const quint8*>(extra);
    quint32 dataRate = 0;
    // Copied bytewise, since a plain byte block need not be aligned for a quint32.
    std::memcpy(&dataRate, p + 136, 4);
    // An empty channel list means channel 0, and a negative bit rate becomes 0. Bit 0 of byte 140
    // selects the ISO CRC.
    SetConversionRecord(*record, channels.value(0, 0), quint32(qMax(0, bitRate)), protocolPort, dataRate, p[140] & 1);
}

void CAN_Trigger::transferFamilyWidgets(bool toClause)
{
    CAN_ClauseStruct* c = canClause();
    if (!c)
        return;
    // One table serves both directions, so a box cannot be read as one flag and shown as another.
    // CanH is handled apart because it comes from a combo box.
    struct Box {
        QCheckBox* box;
        quint32 bit;
    } boxes[] = {{ui->ckOverloadFrame, Simple::Overload},   {ui->ckErrorFrame, Simple::ErrorFrame},
                 {ui->ckRemoteFrame, Simple::RemoteFrame},  {ui->ckDataFrame, Simple::DataFrame},
                 {ui->ckEndFrame, Simple::EndOfFrame},      {ui->ckStartFrame, Simple::StartOfFrame},
                 {ui->ckAckErrorFrame, Simple::AckError},   {ui->ckCRCErrorFrame, Simple::CrcError}};
    if (toClause) {
        c->canPort = ui->raCAN_Port->isChecked();
        c->setSignalChannel(0, ui->spCH->value());
        quint32 flags = 0;
        for (const Box& b : boxes)
            if (b.box->isChecked())
                flags |= b.bit;
        if (ui->cbChInput->currentIndex() != 0)
            flags |= Simple::CanH;
        c->simpleFlags = flags;
        c->bitRate = rateOf(ui->cbDataRate->currentText());
        c->dataRate = rateOf(ui->cbFDDataRate->currentText());
        c->samplePoint = ui->m_sdSamplePoint->value();
        c->isoCrc = ui->raIsoCRC->isChecked();
        c->canFd = ui->m_cbCANFD->isChecked();
        return;
    }
    (c->canPort ? ui->raCAN_Port : ui->raLaPort_3)->setChecked(true);
    ui->spCH->setValue(c->signalChannel(0));
    ui->cbChInput->setCurrentIndex(c->simpleFlags & Simple::CanH ? 1 : 0);
    for (const Box& b : boxes)
        b.box->setChecked(c->simpleFlags & b.bit);
    ui->cbDataRate->setEditText(rateText(c->bitRate));
    ui->cbFDDataRate->setEditText(rateText(c->dataRate));
    // A sample point of 0 would be clamped by the slider to 70; it becomes 80 here, in the clause
    // as well as on the form.
    if (c->samplePoint < 70 || c->samplePoint > 80)
        c->samplePoint = 80;
    ui->m_sdSamplePoint->setValue(c->samplePoint);
    ui->raIsoCRC->setChecked(c->isoCrc);
    // Qt ignores unchecking the checked button of an exclusive group, so the opposite button is
    // checked explicitly.
    ui->raNonIsoCRC->setChecked(!c->isoCrc);
    ui->m_cbCANFD->setChecked(c->canFd);
    updatePortWidgets();
}

void CAN_Trigger::updatePortWidgets()
{
    // The channel number and the CAN L or CAN H choice apply only to a bus on an LA channel.
    const bool la = ui->raLaPort_3->isChecked();
    ui->spCH->setEnabled(la);
    ui->cbChInput->setEnabled(la);
}

// These defaults differ from SetDefaultRecord: no simple condition and 500K here, start of frame
// and 400 kbit/s there. loadRecord also receives this slot as a callback.
void CAN_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort_3->setChecked(true);
    ui->spCH->setValue(0);
    for (QCheckBox* b : {ui->ckStartFrame, ui->ckEndFrame, ui->ckDataFrame, ui->ckRemoteFrame, ui->ckErrorFrame,
                         ui->ckOverloadFrame, ui->ckAckErrorFrame, ui->ckCRCErrorFrame})
        b->setChecked(false);
    ui->cbChInput->setCurrentIndex(0);
    ui->cbDataRate->setEditText(QStringLiteral("500K"));
    ui->cbFDDataRate->setEditText(QStringLiteral("5M"));
    ui->raIsoCRC->setChecked(true);
    ui->m_sdSamplePoint->setValue(80);
    ui->m_cbCANFD->setChecked(false);
    updatePortWidgets();
    resetProgram();
}

QString CAN_Trigger::familyProblem()
{
    // The form's current values go into a scratch record, so they can be checked before anything
    // reaches m_record. Example: at 200 MHz a rate of 2000 bit/s needs 100000 periods per bit,
    // more than 65535, and is refused.
    alignas(8) TRIG_RECORD probe;
    std::memset(probe.bytes(), 0, sizeof probe);
    probe.u64SampleRate = m_record ? m_record->u64SampleRate : 0;
    trigWriteU32(probe, Rec::BitRate, rateOf(ui->cbDataRate->currentText()));
    trigWriteU32(probe, Rec::DataRate, rateOf(ui->cbFDDataRate->currentText()));
    trigWriteU32(probe, Rec::SamplePoint, quint32(ui->m_sdSamplePoint->value()));
    probe.bytes()[Rec::Fd] = ui->m_cbCANFD->isChecked() ? 1 : 0;
    return RateProblem(probe);
}

void CAN_Trigger::on_raLaPort_3_clicked() { updatePortWidgets(); }
void CAN_Trigger::on_raCAN_Port_clicked() { updatePortWidgets(); }

void CAN_Trigger::on_m_sdSamplePoint_sliderMoved(int position)
{
    ui->m_txtSamplePoint->setText(QStringLiteral("Sample Point [%1%]").arg(position));
}

// sliderMoved covers dragging only; keys and setValue arrive here, so the label follows them too.
void CAN_Trigger::on_m_sdSamplePoint_valueChanged(int position) { on_m_sdSamplePoint_sliderMoved(position); }

/*
 * Moves the BiSS-C settings between the dialog's widgets and a BissC_ClauseStruct, and passes the
 * type of data on to the eight events. The base class drives the exchange through
 * transferFamilyWidgets, in one direction per call. The record functions here only forward to the
 * BissCTrig helpers, which keeps the stored format out of the dialog. The clause must exist before
 * the type of data can reach the events.
 */
#include "la/trigger/protocols/bissc/ui/BissC_Trigger.h"

#include "la/trigger/protocols/bissc/BissCClause.h"
#include "la/trigger/protocols/bissc/ui/BissC_TrigObjWidget.h"

#include "ui_BissC_Trigger.h"

using namespace BissCTrig;

BissC_Trigger::BissC_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigBissC, parent), ui(new Ui::BissC_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // This comes before the type box is filled, since its slot reaches the events through
    // bisscClause().
    makeEditors<BissC_ClauseStruct, BissC_TrigObjWidget>(new BissC_ClauseStruct(record), kEvents);
    boundChannels({ui->spMA, ui->spSLO}, channelCount);
    m_fieldCheck->addWhole(ui->leBitLength, 0, 255, tr("Serial data length"));
    ui->cbType->addItems({QStringLiteral("CDM"), QStringLiteral("CDS")});
    on_cbType_currentIndexChanged(ui->cbType->currentIndex());
    setUpProgramEditor(ui->clauseHost, kEvents);
    loadRecord([this] { on_bnDefault_clicked(); }, nullptr);
}

BissC_Trigger::~BissC_Trigger() = default;

// The cast holds because the constructor hands makeEditors a BissC_ClauseStruct. Callers here
// still test the result for null.
BissC_ClauseStruct* BissC_Trigger::bisscClause() const { return static_cast<BissC_ClauseStruct*>(clause()); }

BissC_TrigObjWidget* BissC_Trigger::eventEditor(int i) const { return eventEditorAs<BissC_TrigObjWidget>(i); }

quint8* BissC_Trigger::buildFwBuffer()
{
    return buildFromRecord(BuildFwBuffer);
}

void BissC_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    // Only this field depends on the sample rate here; the rest of the record stays as it is.
    if (record)
        trigWriteU16(*record, Rec::TwoMicros, TwoMicrosecondPeriods(record->u64SampleRate));
}

void BissC_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool, const void*, int)
{
    if (record)
        SetConversionRecord(*record, channels);
}

void BissC_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void BissC_Trigger::transferFamilyWidgets(bool toClause)
{
    BissC_ClauseStruct* c = bisscClause();
    if (!c)
        return;
    if (toClause) {
        c->setSignalChannel(0, ui->spMA->value());
        c->setSignalChannel(1, ui->spSLO->value());
        c->startOfFrame = ui->ckStartFrame->isChecked();
        c->stopOfFrame = ui->ckEndFrame->isChecked();
        c->crc6Error = ui->ckCRC6Err->isChecked();
        c->crc4Error = ui->ckCRC4Err->isChecked();
        bool ok = false;
        // Text that is not a decimal number is stored as length 0. Likewise a type box without a
        // selection (-1) is stored as CDM.
        const int length = ui->leBitLength->text().trimmed().toInt(&ok, 10);
        c->dataLength = ok ? length : 0;
        c->dataType = quint8(qMax(0, ui->cbType->currentIndex()));
        return;
    }
    ui->spMA->setValue(c->signalChannel(0));
    ui->spSLO->setValue(c->signalChannel(1));
    ui->ckStartFrame->setChecked(c->startOfFrame);
    ui->ckEndFrame->setChecked(c->stopOfFrame);
    ui->ckCRC6Err->setChecked(c->crc6Error);
    ui->ckCRC4Err->setChecked(c->crc4Error);
    {
        // Blocked because the loop below hands the type to each event itself.
        const QSignalBlocker block(ui->cbType);
        ui->cbType->setCurrentIndex(c->dataType == Cds ? 1 : 0);
    }
    ui->leBitLength->setText(QString::number(c->dataLength));
    // The type first, then the stored values of every event.
    for (int i = 0; i < kEvents; ++i) {
        BissC_TrigObj* e = c->event(i);
        // Applying CDM resets the IDL and data boxes, so an editor refreshed before this call
        // would lose what it had just shown.
        e->setDataType(c->dataType);
        e->refreshEditor();
    }
}

void BissC_Trigger::on_bnDefault_clicked()
{
    for (QCheckBox* b : {ui->ckStartFrame, ui->ckEndFrame, ui->ckCRC6Err, ui->ckCRC4Err})
        b->setChecked(false);
    ui->leBitLength->setText(QStringLiteral("12"));
    ui->cbType->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits nothing when the index is 0 already, and the
    // events must be given the type in that case too.
    on_cbType_currentIndexChanged(0);
    ui->spMA->setValue(0);
    ui->spSLO->setValue(1);
    resetProgram();
}

void BissC_Trigger::on_cbType_currentIndexChanged(int index)
{
    // A combo box reports -1 when nothing is selected, which is no type of data.
    if (index < 0)
        return;
    if (BissC_ClauseStruct* c = bisscClause())
        for (int i = 0; i < kEvents; ++i)
            c->event(i)->setDataType(index);
}


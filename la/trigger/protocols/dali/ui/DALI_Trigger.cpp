/*
 * Carries the DALI settings between the dialog's widgets and the clause built on the record. The
 * constructor creates the widgets, then the clause and its event editors, and loads the record
 * last, since loading fills both. After that transferFamilyWidgets moves the channel, data rate
 * and simple conditions in either direction, with DataRateOf turning the typed rate into a number.
 * Default records and the firmware buffer come from shared functions.
 */
#include "la/trigger/protocols/dali/ui/DALI_Trigger.h"

#include "la/trigger/protocols/dali/DaliClause.h"
#include "la/trigger/protocols/dali/ui/DALI_TrigObjWidget.h"

#include "ui_DALI_Trigger.h"

#include <cmath>

using namespace DaliTrig;

DALI_Trigger::DALI_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigDALI, parent), ui(new Ui::DALI_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<DALI_ClauseStruct, DALI_TrigObjWidget>(new DALI_ClauseStruct(record), kEvents);
    boundChannels({ui->spCCCH}, channelCount);
    m_fieldCheck->addNumber(ui->leDatRate, 1, 4294967295.0, tr("Data Rate"));
    setUpProgramEditor(ui->clauseHost, kEvents);
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
    // These five boxes are hidden but still take part in transferFamilyWidgets, so bits 2 to 6 of
    // a loaded record are written back.
    for (QWidget* w : {ui->cbChkFrame, ui->cbChkIdleB, ui->cbChkIdleF, ui->cbDaliLow, ui->cbTrigData})
        w->hide();
    ui->leDatRate->setText(QStringLiteral("1200"));
}

DALI_Trigger::~DALI_Trigger() = default;

DALI_ClauseStruct* DALI_Trigger::daliClause() const { return static_cast<DALI_ClauseStruct*>(clause()); }

DALI_TrigObjWidget* DALI_Trigger::eventEditor(int i) const { return eventEditorAs<DALI_TrigObjWidget>(i); }

quint32 DALI_Trigger::DataRateOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return 0;
    // Clamped first, because converting a double beyond the quint32 range is undefined.
    return v >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::trunc(v));
}

quint8* DALI_Trigger::buildFwBuffer()
{
    return buildFromRecord(BuildFwBuffer);
}

void DALI_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void DALI_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool, const void*, int)
{
    // One line is enough for DALI: the first channel is used, or channel 0 when the list is empty.
    if (record)
        SetDefaultRecord(*record, channels.isEmpty() ? 0 : quint16(channels.first()));
}

void DALI_Trigger::transferFamilyWidgets(bool toClause)
{
    DALI_ClauseStruct* c = daliClause();
    if (!c)
        return;
    // The position in this array is the bit number in usSimpleTrig, so the order must not change.
    QCheckBox* boxes[7] = {ui->cbTrigStart, ui->cbTrigEnd, ui->cbTrigData, ui->cbDaliLow,
                           ui->cbChkFrame, ui->cbChkIdleF, ui->cbChkIdleB};
    if (toClause) {
        c->setSignalChannel(0, ui->spCCCH->value());
        c->uiDataRate = DataRateOf(ui->leDatRate->text());
        // Bits 7 and up have no box and are kept as they were.
        quint16 w = quint16(c->usSimpleTrig & 0xFF80);
        for (int i = 0; i < 7; ++i) {
            if (boxes[i]->isChecked())
                w |= quint16(1u << i);
        }
        c->usSimpleTrig = w;
        return;
    }
    ui->spCCCH->setValue(c->signalChannel(0));
    ui->leDatRate->setText(QString::number(c->uiDataRate));
    for (int i = 0; i < 7; ++i)
        boxes[i]->setChecked((c->usSimpleTrig >> i) & 1);
}

void DALI_Trigger::on_bnDefault_clicked()
{
    ui->spCCCH->setValue(0);
    ui->cbTrigStart->setChecked(false);
    ui->cbTrigEnd->setChecked(false);
    ui->leDatRate->setText(QStringLiteral("1200"));
    resetProgram();
}


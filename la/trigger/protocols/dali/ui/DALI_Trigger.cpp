#include "la/trigger/protocols/dali/ui/DALI_Trigger.h"

#include "la/trigger/protocols/dali/DaliClause.h"
#include "la/trigger/protocols/dali/ui/DALI_TrigObjWidget.h"

#include "ui_DALI_Trigger.h"

#include <cmath>

using namespace DaliTrig;

DALI_Trigger::DALI_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : VirtualClauseTrig_UI(record, parent), ui(new Ui::DALI_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = new DALI_ClauseStruct(record);
    for (int i = 0; i < kEvents; ++i)
        clause->event(i)->setEditor(new DALI_TrigObjWidget(clause->event(i)));
    setClause(clause);
    ui->spCCCH->setRange(0, qMax(1, channelCount) - 1);
    const QSize editorSize = clause->event(0)->editor()->widget()->sizeHint();
    buildProgramEditor(ui->clauseHost, kEvents, editorSize, 0, false);
    transferUi(false);
    if (!clause->isProgramPresent())
        on_bnDefault_clicked();
    for (QWidget* w : {ui->cbChkFrame, ui->cbChkIdleB, ui->cbChkIdleF, ui->cbDaliLow, ui->cbTrigData})
        w->hide();
    ui->leDatRate->setText(QStringLiteral("1200"));
    setDefaultButton(ui->bnOK);
}

DALI_Trigger::~DALI_Trigger() = default;

DALI_ClauseStruct* DALI_Trigger::daliClause() const { return static_cast<DALI_ClauseStruct*>(clause()); }

DALI_TrigObjWidget* DALI_Trigger::eventEditor(int i) const
{
    DALI_ClauseStruct* c = daliClause();
    DALI_TrigObj* e = c ? c->event(i) : nullptr;
    return e ? static_cast<DALI_TrigObjWidget*>(e->editor()) : nullptr;
}

quint32 DALI_Trigger::DataRateOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::trunc(v));
}

int DALI_Trigger::fwBufferLength() { return kBufferLength; }

quint8* DALI_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    FwTrigBuffer buffer;
    if (!BuildFwBuffer(*m_record, &buffer, &m_usedChannels))
        return nullptr;
    return buffer.release();
}

void DALI_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void DALI_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool, const void*, int)
{
    if (record)
        SetDefaultRecord(*record, channels.isEmpty() ? 0 : quint16(channels.first()));
}

void DALI_Trigger::transferFamilyWidgets(bool toClause)
{
    DALI_ClauseStruct* c = daliClause();
    if (!c)
        return;
    QCheckBox* boxes[7] = {ui->cbTrigStart, ui->cbTrigEnd, ui->cbTrigData, ui->cbDaliLow,
                           ui->cbChkFrame, ui->cbChkIdleF, ui->cbChkIdleB};
    if (toClause) {
        c->setSignalChannel(0, ui->spCCCH->value());
        c->uiDataRate = DataRateOf(ui->leDatRate->text());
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

void DALI_Trigger::on_bnOK_clicked()
{
    rebuildProgramFromObjects();
    accept();
}

void DALI_Trigger::on_bnCancel_clicked() { reject(); }

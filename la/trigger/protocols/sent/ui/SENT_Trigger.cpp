#include "la/trigger/protocols/sent/ui/SENT_Trigger.h"

#include "la/trigger/protocols/sent/SentClause.h"
#include "la/trigger/protocols/sent/ui/SENT_TrigObjWidget.h"
#include "widgets/KvSpinBox.h"

#include "ui_SENT_Trigger.h"

using namespace SentTrig;

SENT_Trigger::SENT_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigSENT, parent), ui(new Ui::SENT_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<SENT_ClauseStruct, SENT_TrigObjWidget>(new SENT_ClauseStruct(record), kEvents);
    m_channel = new KvSpinBox(ui->gbChannel);
    m_channel->setObjectName(QStringLiteral("spChannel"));
    m_channel->setFont(QFont(QStringLiteral("Arial"), 9));
    boundChannels({m_channel}, channelCount);
    ui->glChannel->addWidget(m_channel, 0, 1);
    ui->ckAUX->hide();
    for (int i = 0; i < kTickCount; ++i)
        ui->cbTick->addItem(TickText(i));
    for (int n = 1; n <= 8; ++n)
        ui->cbNumOfNubbles->addItem(QString::number(n));
    ui->cbVerSENT->addItems({QStringLiteral("2008"), QStringLiteral("2010/2016")});
    ui->cbPause->addItems({tr("OFF"), tr("ON")});
    ui->cbVerCRC->addItems({tr("Legacy"), tr("Recom")});
    ui->cbMsgFormat->addItems({tr("Fast"), tr("Short"), tr("Enhanc.")});
    setUpProgramEditor(ui->clauseHost, kEvents);
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

SENT_Trigger::~SENT_Trigger() = default;

SENT_ClauseStruct* SENT_Trigger::sentClause() const { return static_cast<SENT_ClauseStruct*>(clause()); }

SENT_TrigObjWidget* SENT_Trigger::eventEditor(int i) const { return eventEditorAs<SENT_TrigObjWidget>(i); }

QString SENT_Trigger::message() const { return ui->lbMessage->text(); }

quint8* SENT_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    // The tick of the selected entry at the rate of the record.
    const SENT_ClauseStruct* c = sentClause();
    const quint64 rate = c ? c->record().u64SampleRate : m_record->u64SampleRate;
    trigWriteU32(*m_record, Rec::Tick, TickSamplePeriods(ui->cbTick->currentIndex(), rate));
    return buildFromRecord(BuildFwBuffer);
}

void SENT_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void SENT_Trigger::transferFamilyWidgets(bool toClause)
{
    SENT_ClauseStruct* c = sentClause();
    if (!c)
        return;
    struct Box {
        QCheckBox* box;
        bool SENT_ClauseStruct::*flag;
    } boxes[] = {{ui->ckTrigFastStart, &SENT_ClauseStruct::startFast},
                 {ui->ckTrigShortStart, &SENT_ClauseStruct::startShort},
                 {ui->ckTrigEnhancedStart, &SENT_ClauseStruct::startEnhanced},
                 {ui->ckTrigSyncErr, &SENT_ClauseStruct::syncError},
                 {ui->ckTrigPauseErr, &SENT_ClauseStruct::periodError},
                 {ui->ckTrigEnhancedCrcErr, &SENT_ClauseStruct::enhancedCrcError},
                 {ui->ckTrigShortCrcErr, &SENT_ClauseStruct::shortCrcError},
                 {ui->ckTrigFastCrcErr, &SENT_ClauseStruct::fastCrcError}};
    if (toClause) {
        c->setSignalChannel(0, m_channel->value());
        c->tick = TickSamplePeriods(ui->cbTick->currentIndex(), c->record().u64SampleRate);
        c->nibbles = quint8(ui->cbNumOfNubbles->currentIndex() + 1);
        c->format = quint8(qMax(0, ui->cbMsgFormat->currentIndex()));
        c->bit7 = 0;
        c->crcRecommended = ui->cbVerCRC->currentIndex() != 0;
        c->crcErrorTrigger = ui->ckTrigShortCrcErr->isChecked() || ui->ckTrigFastCrcErr->isChecked()
                             || ui->ckTrigEnhancedCrcErr->isChecked();
        c->pause = ui->cbPause->currentIndex() > 0;
        for (const Box& b : boxes)
            c->*b.flag = b.box->isChecked();
        c->version = quint8(qMax(0, ui->cbVerSENT->currentIndex()));
        c->aux = ui->ckAUX->isChecked();
        c->tickIndex = quint8(qMax(0, ui->cbTick->currentIndex()));
        return;
    }
    m_channel->setValue(c->signalChannel(0));
    ui->cbTick->setCurrentIndex(qBound(0, int(c->tickIndex), kTickCount - 1));
    // A count outside 1..8 selects no entry.
    ui->cbNumOfNubbles->setCurrentIndex(c->nibbles >= 1 && c->nibbles <= 8 ? c->nibbles - 1 : -1);
    ui->cbVerCRC->setCurrentIndex(c->crcRecommended ? 1 : 0);
    ui->cbPause->setCurrentIndex(c->pause ? 1 : 0);
    ui->cbVerSENT->setCurrentIndex(c->version ? 1 : 0);
    on_cbVerSENT_currentIndexChanged(ui->cbVerSENT->currentIndex());
    for (const Box& b : boxes)
        b.box->setChecked(c->*b.flag);
    ui->ckAUX->setChecked(c->aux);
    m_channel->setEnabled(true);
    {
        const QSignalBlocker block(ui->cbMsgFormat);
        ui->cbMsgFormat->setCurrentIndex(qBound(0, int(c->format), 2));
    }
    // The format first, then the stored values of every event.
    for (int i = 0; i < kEvents; ++i) {
        SENT_TrigObj* e = c->event(i);
        e->aux = c->aux;
        e->setMessageFormat(c->format);
        e->refreshEditor();
    }
}

void SENT_Trigger::on_bnDefault_clicked()
{
    m_channel->setValue(0);
    ui->ckAUX->setChecked(false);
    for (QCheckBox* b : {ui->ckTrigFastStart, ui->ckTrigShortStart, ui->ckTrigEnhancedStart, ui->ckTrigSyncErr,
                         ui->ckTrigPauseErr, ui->ckTrigEnhancedCrcErr, ui->ckTrigShortCrcErr, ui->ckTrigFastCrcErr})
        b->setChecked(false);
    ui->cbTick->setCurrentIndex(0);
    ui->cbNumOfNubbles->setCurrentIndex(5);
    ui->cbVerSENT->setCurrentIndex(1);
    ui->cbVerCRC->setCurrentIndex(1);
    ui->cbPause->setCurrentIndex(0);
    ui->cbMsgFormat->setCurrentIndex(0);
    on_cbVerSENT_currentIndexChanged(1);
    resetProgram();
}

void SENT_Trigger::on_ckAUX_clicked(bool checked)
{
    m_channel->setEnabled(checked);
    if (SENT_ClauseStruct* c = sentClause())
        for (int i = 0; i < kEvents; ++i)
            c->event(i)->setAux(checked);
}

void SENT_Trigger::on_cbVerSENT_currentIndexChanged(int index)
{
    ui->cbVerCRC->setEnabled(index == 1);
    ui->cbPause->setEnabled(index == 1);
}

void SENT_Trigger::on_cbMsgFormat_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    if (SENT_ClauseStruct* c = sentClause())
        for (int i = 0; i < kEvents; ++i)
            c->event(i)->setMessageFormat(index);
}

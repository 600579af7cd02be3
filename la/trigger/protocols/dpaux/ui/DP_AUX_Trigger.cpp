#include "la/trigger/protocols/dpaux/ui/DP_AUX_Trigger.h"

#include "la/trigger/protocols/dpaux/DpAuxClause.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_TrigObjWidget.h"

#include "ui_DP_AUX_Trigger.h"

using namespace DpAuxTrig;

DP_AUX_Trigger::DP_AUX_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigDPAUX, parent), ui(new Ui::DP_AUX_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* clause = makeEditors<DP_AUX_ClauseStruct, DP_AUX_TrigObjWidget>(new DP_AUX_ClauseStruct(record), kEvents);
    boundChannels({ui->spAuxCh}, channels);
    // kHz; HalfBitRateOfText takes from half a hertz up to 2^32 - 1 Hz half-bit rate.
    m_fieldCheck->addNumber(ui->leDatRate, 0.0005, 4294967295.0 / 2000.0, tr("Data Rate"));
    {
        const QSignalBlocker block(ui->cbDpVer);
        for (int v = 0; v < DpcdVersionCount(); ++v)
            ui->cbDpVer->addItem(DpcdVersionName(v));
    }
    setUpProgramEditor(ui->clauseHost, kEvents);
    transferUi(false);
    if (!clause->fRecordValid) {
        on_bnDefault_clicked();
        clause->uiHalfBitRate = HalfBitRateOfText(ui->leDatRate->text());
        transferFamilyWidgets(true);
    }
    setDefaultButton(ui->bnOK);
}

DP_AUX_Trigger::~DP_AUX_Trigger() = default;

DP_AUX_ClauseStruct* DP_AUX_Trigger::dpauxClause() const { return static_cast<DP_AUX_ClauseStruct*>(clause()); }

DP_AUX_TrigObjWidget* DP_AUX_Trigger::eventEditor(int i) const { return eventEditorAs<DP_AUX_TrigObjWidget>(i); }

quint8* DP_AUX_Trigger::buildFwBuffer() { return buildFromRecord(buildDpAuxTrigFwBuffer); }

bool DP_AUX_Trigger::usesProtocolPort()
{
    const DP_AUX_ClauseStruct* c = dpauxClause();
    return c && c->fProtocolPort;
}

void DP_AUX_Trigger::familyDefaults(TRIG_RECORD* record, bool protocolPort)
{
    if (record)
        DpAuxSetDefaultRecord(*record, protocolPort);
}

void DP_AUX_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool protocolPort,
                                             const void*, int)
{
    if (record)
        DpAuxSetDefaultRecord(*record, protocolPort, channels.isEmpty() ? 0 : (channels.first() & 0xFFFF));
}

void DP_AUX_Trigger::setPortAvailable(bool available)
{
    ui->raAuxPort->setEnabled(available || ui->raAuxPort->isChecked());
}

void DP_AUX_Trigger::transferFamilyWidgets(bool toClause)
{
    DP_AUX_ClauseStruct* c = dpauxClause();
    if (!c)
        return;
    struct Box {
        QCheckBox* box;
        quint8 bit;
    } boxes[] = {{ui->cbTrigMaStart, Simple::SourceStart}, {ui->cbTrigMaEnd, Simple::SourceEnd},
                 {ui->cbTrigSlStart, Simple::SinkStart},   {ui->cbTrigSlEnd, Simple::SinkEnd},
                 {ui->cbChkTimeout, Simple::NoReply}};
    if (toClause) {
        c->fProtocolPort = ui->raAuxPort->isChecked();
        c->setSignalChannel(0, ui->spAuxCh->value());
        c->uiHalfBitRate = HalfBitRateOfText(ui->leDatRate->text());
        quint8 simple = c->ucSimpleTrig & quint8(~Simple::Written);
        for (const Box& b : boxes)
            if (b.box->isChecked())
                simple |= b.bit;
        c->ucSimpleTrig = simple;
        c->setAddressListVersion(ui->cbDpVer->currentIndex());
        return;
    }
    (c->fProtocolPort ? ui->raAuxPort : ui->raLaPort)->setChecked(true);
    ui->spAuxCh->setValue(c->signalChannel(0));
    ui->leDatRate->setText(c->uiHalfBitRate ? QString::number(c->uiHalfBitRate / 2000.0) : QStringLiteral("1000"));
    for (const Box& b : boxes)
        b.box->setChecked(c->ucSimpleTrig & b.bit);
    {
        const QSignalBlocker block(ui->cbDpVer);
        ui->cbDpVer->setCurrentIndex(c->iAddrListVersion);
    }
    for (int i = 0; i < kEvents; ++i)
        if (DP_AUX_TrigObjWidget* e = eventEditor(i))
            e->setAddressListVersion(c->iAddrListVersion);
    updatePortControls();
}

void DP_AUX_Trigger::updatePortControls()
{
    const bool la = ui->raLaPort->isChecked();
    ui->spAuxCh->setEnabled(la);
    ui->lbCH->setEnabled(la);
}

void DP_AUX_Trigger::on_bnDefault_clicked()
{
    ui->raLaPort->setChecked(true);
    updatePortControls();
    ui->spAuxCh->setValue(0);
    for (QCheckBox* b : {ui->cbTrigMaStart, ui->cbTrigMaEnd, ui->cbTrigSlStart, ui->cbTrigSlEnd, ui->cbChkTimeout})
        b->setChecked(false);
    ui->leDatRate->setText(QStringLiteral("1000"));
    ui->cbDpVer->setCurrentIndex(0);
    resetProgram();
}

QString DP_AUX_Trigger::familyProblem()
{
    if (DP_AUX_ClauseStruct* c = dpauxClause())
        c->fRecordValid = true;
    return QString();
}

void DP_AUX_Trigger::on_raAuxPort_clicked() { updatePortControls(); }

void DP_AUX_Trigger::on_raLaPort_clicked() { updatePortControls(); }

void DP_AUX_Trigger::on_cbDpVer_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    if (DP_AUX_ClauseStruct* c = dpauxClause())
        c->setAddressListVersion(index);
    for (int i = 0; i < kEvents; ++i)
        if (DP_AUX_TrigObjWidget* e = eventEditor(i))
            e->setAddressListVersion(index);
}

#include "la/trigger/protocols/t1s/ui/XBaseT1S_Trigger.h"

#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_TrigObjWidget.h"

#include "ui_XBaseT1S_Trigger.h"

using namespace T1sTrig;

XBaseT1S_Trigger::XBaseT1S_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrig10BaseT1S, parent), ui(new Ui::XBaseT1S_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<XBaseT1S_ClauseStruct, XBaseT1S_TrigObjWidget>(new XBaseT1S_ClauseStruct(record), kEvents);
    boundChannels({ui->spData}, channelCount);
    ui->ckSILENCE->hide();
    setUpProgramEditor(ui->clauseHost, kEvents, 50);
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

XBaseT1S_Trigger::~XBaseT1S_Trigger() = default;

XBaseT1S_ClauseStruct* XBaseT1S_Trigger::t1sClause() const
{
    return static_cast<XBaseT1S_ClauseStruct*>(clause());
}

XBaseT1S_TrigObjWidget* XBaseT1S_Trigger::eventEditor(int i) const
{
    return eventEditorAs<XBaseT1S_TrigObjWidget>(i);
}

QString XBaseT1S_Trigger::message() const { return ui->lbMessage->text(); }

void XBaseT1S_Trigger::setPortAvailable(bool available)
{
    if (available)
        return;
    if (ui->raAuxPort->isChecked()) {
        ui->raLAPort->setChecked(true);
        on_raLAPort_clicked(true);
    }
    ui->raAuxPort->setEnabled(false);
}

quint8* XBaseT1S_Trigger::buildFwBuffer()
{
    if (!m_record)
        return nullptr;
    alignas(8) TRIG_RECORD rec = *m_record;
    // The port flag of the clause decides the signal mask.
    rec.bytes()[Rec::PortFlag] = usesProtocolPort() ? 1 : 0;
    return buildFromRecord(BuildFwBuffer, &rec);
}

void XBaseT1S_Trigger::defaultRecord(TRIG_RECORD* record, bool protocolPort)
{
    if (!record)
        return;
    SetDefaultRecord(*record, protocolPort, ui->sp1stPos->value(), ui->sp2ndPos->value());
    // The buffer built next from the dialog's own record takes the port from the clause.
    if (record == m_record && t1sClause())
        t1sClause()->portFlag = protocolPort;
}

bool XBaseT1S_Trigger::usesProtocolPort()
{
    const XBaseT1S_ClauseStruct* c = t1sClause();
    return c && c->portFlag;
}

QList<QCheckBox*> XBaseT1S_Trigger::simpleBoxes() const
{
    // In the clause's order of the simple conditions.
    return {ui->ckBeacon, ui->ckSSD,    ui->ckCommit,        ui->ckEnd,         ui->ckStart,
            ui->ckESDERR, ui->ckESDJAB, ui->ckESDBRS,        ui->ckESDHB,       ui->ckESDOK,
            ui->ckCRCError, ui->ckFrameError, ui->ckPreambleError, ui->ckSymbolError};
}

void XBaseT1S_Trigger::transferFamilyWidgets(bool toClause)
{
    XBaseT1S_ClauseStruct* c = t1sClause();
    if (!c)
        return;
    const QList<QCheckBox*> boxes = simpleBoxes();
    const quint64 rate = m_record ? m_record->u64SampleRate : 0;
    if (toClause) {
        c->portFlag = ui->raAuxPort->isChecked();
        c->setSignalChannel(0, ui->spData->value());
        for (int i = 0; i < SimpleCount; ++i)
            c->simple[i] = boxes[i]->isChecked();
        c->preamble = quint8((ui->spPreambleUpper->value() & 0xF) << 4 | (ui->spPreambleLower->value() & 0xF));
        // OK refuses a rate of 0; nothing is converted then.
        PositionBytes(PeriodPs(rate), ui->sp1stPos->value(), ui->sp2ndPos->value(), c->positions);
        c->timingRate = rate;
        return;
    }
    if (c->portFlag) {
        ui->raAuxPort->setChecked(true);
        ui->spData->setEnabled(false);
    } else {
        ui->raLAPort->setChecked(true);
        ui->spData->setEnabled(true);
    }
    ui->spData->setValue(c->signalChannel(0));
    for (int i = 0; i < SimpleCount; ++i)
        boxes[i]->setChecked(c->simple[i]);
    ui->spPreambleUpper->setValue(c->preamble >> 4);
    ui->spPreambleLower->setValue(c->preamble & 0xF);
    ui->spPreambleLower->setRange(1, ui->spPreambleUpper->value());
    // The period the positions were converted with: that of the timing rate
    // below 250 MHz (the record's own rate when none was kept).
    quint64 d = 0;
    if (double(qint64(rate)) >= 250000000.0)
        d = 4000;
    else if (c->timingRate > 0)
        d = quint64(1000000000000ull / c->timingRate);
    else
        d = PeriodPs(rate);
    if (d > 0) {
        ui->sp1stPos->setValue(int(quint64(double(c->positions[0]) * double(d) / 1000.0)));
        ui->sp2ndPos->setValue(int(quint64(double(c->positions[1]) * double(d) / 1000.0)));
    }
}

void XBaseT1S_Trigger::on_bnDefault_clicked()
{
    resetProgram();
    ui->raLAPort->setChecked(true);
    ui->spData->setEnabled(true);
    ui->lbData->setEnabled(true);
    for (QCheckBox* b : simpleBoxes())
        b->setChecked(false);
    ui->ckSILENCE->setChecked(false);
    ui->spPreambleLower->setRange(1, 6);
    ui->spPreambleLower->setValue(1);
    ui->spPreambleUpper->setValue(6);
    ui->sp1stPos->setValue(20);
    ui->sp2ndPos->setValue(60);
}

void XBaseT1S_Trigger::on_raAuxPort_clicked(bool)
{
    ui->spData->setEnabled(ui->raLAPort->isChecked());
    ui->lbData->setEnabled(ui->raLAPort->isChecked());
}

void XBaseT1S_Trigger::on_raLAPort_clicked(bool checked) { on_raAuxPort_clicked(checked); }

void XBaseT1S_Trigger::on_spPreambleUpper_valueChanged(int arg1)
{
    if (ui->spPreambleLower->value() > arg1)
        ui->spPreambleLower->setValue(arg1);
    ui->spPreambleLower->setRange(1, arg1);
}

QString XBaseT1S_Trigger::familyProblem()
{
    if (!m_record || PeriodPs(m_record->u64SampleRate) == 0)
        return tr("10BASE-T1S trigger: the sample rate is 0, the reference positions cannot be converted");
    return QString();
}

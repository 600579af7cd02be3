/*
 * Shows a USB 1.1 trigger record in a form and turns the form back into a record or a firmware
 * buffer. The widgets never touch the record: transferFamilyWidgets() moves values between them
 * and the clause in both directions, and the packet events have editors of their own. The
 * constructor builds clause and editors first and loads the record last, when all the widgets that
 * loading may write to exist. The record functions further down work on the record they are given
 * and use no widget.
 */
#include "la/trigger/protocols/usb11/ui/USB11_Trigger.h"

#include "la/trigger/protocols/usb11/Usb11Clause.h"
#include "la/trigger/protocols/usb11/ui/USB11_TrigObjWidget.h"

#include "ui_USB11_Trigger.h"

using namespace Usb11Trig;

USB11_Trigger::USB11_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigUSB11, parent), ui(new Ui::USB11_Trigger), m_channels(channelCount)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<USB11_ClauseStruct, USB11_TrigObjWidget>(new USB11_ClauseStruct(record), kEvents);
    boundChannels({ui->spDp, ui->spDn}, channelCount);
    setUpProgramEditor(ui->clauseHost, kEvents);
    // The order matters: index 0 is read as full speed and index 1 as low speed in both directions
    // of transferFamilyWidgets().
    ui->cbSpeed->addItems({QStringLiteral("Full Speed"), QStringLiteral("Low Speed")});
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

USB11_Trigger::~USB11_Trigger() = default;

USB11_ClauseStruct* USB11_Trigger::usbClause() const { return static_cast<USB11_ClauseStruct*>(clause()); }

USB11_TrigObjWidget* USB11_Trigger::eventEditor(int i) const { return eventEditorAs<USB11_TrigObjWidget>(i); }

QList<USB11_Trigger::Box> USB11_Trigger::boxes() const
{
    // One table pairs each check box with its option bit and serves saving, loading and Default,
    // so a new condition needs only an entry here.
    return {{ui->ckBitstuffErr, OptBitStuffError}, {ui->ckBusIdle, OptBusIdle},   {ui->ckCRC5Err, OptCrc5Error},
            {ui->ckCRC16Err, OptCrc16Error},       {ui->ckEndFrame, OptEndOfFrame}, {ui->ckEopError, OptEopError},
            {ui->ckIdleState, OptIdleState},       {ui->ckPidErr, OptPidError},   {ui->ckSe0Frame, OptSe0},
            {ui->ckStartFrame, OptStartOfFrame}};
}

quint8* USB11_Trigger::buildFwBuffer()
{
    return buildFromRecord(BuildFwBuffer);
}

void USB11_Trigger::rescaleToSampleRate(TRIG_RECORD* record)
{
    if (record)
        UpdateBitTiming(*record);
}

void USB11_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void USB11_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int dataRate, bool,
                                            const void*, int)
{
    if (!record)
        return;
    // Missing channels fall back to 0 for D+ and 1 for D-. A data rate exactly equal to
    // kLowSpeedRate still counts as low speed.
    SetDefaultRecord(*record, channels.value(0, 0), channels.value(1, 1), dataRate > int(kLowSpeedRate));
    // The timing clock of a protocol capture's default: 200 MHz.
    record->u64TimingRate = 200000000;
}

void USB11_Trigger::transferFamilyWidgets(bool toClause)
{
    USB11_ClauseStruct* c = usbClause();
    if (!c)
        return;
    if (toClause) {
        c->setSignalChannel(0, ui->spDp->value());
        c->setSignalChannel(1, ui->spDn->value());
        // The option word is built from zero, so after a save it holds only the speed bit and the
        // bits of checked boxes. Low speed has no bit of its own; it is the absence of
        // OptFullSpeed.
        quint16 o = ui->cbSpeed->currentIndex() == 0 ? OptFullSpeed : 0;
        for (const Box& b : boxes())
            if (b.box->isChecked())
                o |= b.option;
        c->usTrigOption = o;
        return;
    }
    ui->spDp->setValue(c->signalChannel(0));
    ui->spDn->setValue(c->signalChannel(1));
    for (const Box& b : boxes())
        b.box->setChecked((c->usTrigOption & b.option) != 0);
    ui->cbSpeed->setCurrentIndex((c->usTrigOption & OptFullSpeed) ? 0 : 1);
    for (int i = 0; i < kEvents; ++i)
        c->event(i)->refreshEditor();
}

void USB11_Trigger::on_bnDefault_clicked()
{
    ui->spDp->setValue(0);
    ui->spDn->setValue(1);
    ui->cbSpeed->setCurrentIndex(0);
    for (const Box& b : boxes())
        b.box->setChecked(false);
    resetProgram();
}


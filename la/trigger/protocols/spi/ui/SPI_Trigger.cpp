#include "la/trigger/protocols/spi/ui/SPI_Trigger.h"

#include "la/trigger/protocols/spi/SpiClause.h"
#include "la/trigger/protocols/spi/ui/SPI_TrigObjWidget.h"

#include "ui_SPI_Trigger.h"

#include <QLineEdit>

#include <cmath>

using namespace SpiTrig;

namespace {
const char* const kUnits[] = {"ps", "ns", "us", "ms", "s"};
const double kUnitNs[] = {0.001, 1.0, 1e3, 1e6, 1e9};
} // namespace

SPI_Trigger::SPI_Trigger(TRIG_RECORD* record, int, int channels, QWidget* parent)
    : ProtocolTrigDialog(record, LaTrigSPI, parent), ui(new Ui::SPI_Trigger), m_channels(channels)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    makeEditors<SPI_ClauseStruct, SPI_TrigObjWidget>(new SPI_ClauseStruct(record), kEvents);
    boundChannels({ui->spCS, ui->spClock, ui->spData0, ui->spData1}, channels);
    setUpProgramEditor(ui->clauseHost, kEvents);
    {
        const QSignalBlocker b(ui->cbWordSize);
        ui->cbClockMode->addItems({tr("Rising Edge"), tr("Falling Edge")});
        ui->cbCSMode->addItems({tr("Active Low"), tr("Active High")});
        ui->slODLY->setRange(0, 15);
        for (int w = 1; w <= 32; ++w)
            ui->cbWordSize->addItem(QString::number(w));
    }
    for (int i = 0; i < kEvents; ++i)
        connect(this, &SPI_Trigger::setWordSize, eventEditor(i), &SPI_TrigObjWidget::onSetDataWidth);
    loadRecord([this] { on_bnDefault_clicked(); }, ui->bnOK);
}

SPI_Trigger::~SPI_Trigger() = default;

SPI_ClauseStruct* SPI_Trigger::spiClause() const { return static_cast<SPI_ClauseStruct*>(clause()); }

SPI_TrigObjWidget* SPI_Trigger::eventEditor(int i) const { return eventEditorAs<SPI_TrigObjWidget>(i); }

QString SPI_Trigger::message() const { return ui->lbMessage->text(); }

quint8* SPI_Trigger::buildFwBuffer()
{
    return buildFromRecord(BuildFwBuffer);
}

void SPI_Trigger::familyDefaults(TRIG_RECORD* record, bool)
{
    if (record)
        SetDefaultRecord(*record);
}

void SPI_Trigger::conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool, const void*,
                                          int)
{
    if (record)
        SetConversionRecord(*record, channels);
}

quint64 SPI_Trigger::guardNs() const
{
    return quint64(std::llround(ui->spFrameTime->value() * kUnitNs[m_unit]));
}

void SPI_Trigger::transferFamilyWidgets(bool toClause)
{
    SPI_ClauseStruct* c = spiClause();
    if (!c)
        return;
    if (toClause) {
        c->setSignalChannel(0, ui->spClock->value());
        c->setSignalChannel(1, ui->spCS->value());
        c->setSignalChannel(2, ui->spData0->value());
        c->setSignalChannel(3, ui->spData1->value());
        c->optionBits = quint8((ui->ckUseCS->isChecked() ? 0 : Option::NoChipSelect)
                               | (ui->cbClockMode->currentIndex() != 0 ? Option::FallingEdge : 0)
                               | (ui->cbCSMode->currentIndex() != 0 ? Option::CsActiveHigh : 0)
                               | ((ui->slODLY->value() & 0x0F) << Option::DelayShift));
        c->wordSize = quint8(ui->cbWordSize->currentIndex() + 1);
        c->frameGuardNs = quint32(qMin<quint64>(guardNs(), kGuardMax));
        return;
    }
    ui->spClock->setValue(c->signalChannel(0));
    ui->spCS->setValue(c->signalChannel(1));
    ui->spData0->setValue(c->signalChannel(2));
    ui->spData1->setValue(c->signalChannel(3));
    ui->ckUseCS->setChecked(!(c->optionBits & Option::NoChipSelect));
    ui->cbClockMode->setCurrentIndex(c->optionBits & Option::FallingEdge ? 1 : 0);
    ui->cbCSMode->setCurrentIndex(c->optionBits & Option::CsActiveHigh ? 1 : 0);
    ui->slODLY->setValue((c->optionBits >> Option::DelayShift) & 0x0F);
    if (c->wordSize == 0)
        ui->cbWordSize->setCurrentText(QStringLiteral("8"));
    else
        ui->cbWordSize->setCurrentIndex(qBound(0, int(c->wordSize) - 1, 31));
    emit setWordSize(quint32(ui->cbWordSize->currentIndex() + 1));
    // The editors showed the words at the stored size already; they show them again.
    for (int i = 0; i < kEvents; ++i)
        if (SPI_TrigObj* e = c->event(i))
            e->refreshEditor();
    double v = c->frameGuardNs;
    m_unit = 1;
    while (v >= 1000 && m_unit < 4) {
        v /= 1000;
        ++m_unit;
    }
    ui->spFrameTime->setValue(v);
    refreshControls();
}

void SPI_Trigger::refreshControls()
{
    ui->bnFrameTime->setText(QString::fromLatin1(kUnits[m_unit]));
    ui->gbFrameTime->setEnabled(!ui->ckUseCS->isChecked());
    ui->spCS->setEnabled(ui->ckUseCS->isChecked());
    ui->lbODLY->setText(tr("%1 ns").arg(ui->slODLY->value() * 5));
}

void SPI_Trigger::on_bnDefault_clicked()
{
    SPI_ClauseStruct* c = spiClause();
    ui->cbClockMode->setCurrentIndex(0);
    ui->cbCSMode->setCurrentIndex(0);
    ui->cbWordSize->setCurrentText(QStringLiteral("8"));
    m_unit = 2;
    ui->spFrameTime->setValue(10);
    if (!c || !c->channelsPreset) {
        ui->ckUseCS->setChecked(true);
        ui->slODLY->setValue(0);
        ui->spCS->setValue(0);
        ui->spClock->setValue(1);
        ui->spData0->setValue(2);
        ui->spData1->setValue(3);
    }
    if (c)
        c->channelsPreset = false;
    resetProgram();
    refreshControls();
}

QString SPI_Trigger::familyProblem()
{
    if (!ui->ckUseCS->isChecked() && guardNs() > kGuardMax)
        return tr("The frame guard time is longer than %1 ns.").arg(kGuardMax);
    return QString();
}

void SPI_Trigger::on_ckUseCS_clicked() { refreshControls(); }
void SPI_Trigger::on_slODLY_valueChanged(int) { refreshControls(); }

void SPI_Trigger::on_cbWordSize_currentIndexChanged(int index)
{
    if (index >= 0)
        emit setWordSize(quint32(index + 1));
}

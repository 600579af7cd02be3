/*
 * Moves the settings of a bus on two I2C lines between a borrowed blob and the shared channel and
 * threshold panels. ShowBus keeps the form's controls in m_controls, so it has to run before
 * StoreBus or DefaultBus. StoreBus writes the panels' choices back but not the addressing mode.
 * The three stretching checks do not wait for it: stretchClicked, editStretching and
 * clearStretchChecks change them in the blob at once, and StoreBus adds only the switch that
 * enables them.
 */
#include "pa/modules/common/ui/cI2CBusSetDlg.h"

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/modules/common/ui/StorePortChoice.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QAbstractButton>

#include <cstring>
#include <memory>

namespace pa::modules::common::ui {

namespace {
// The channel fields every module of the family keeps at the same place.
constexpr int FwOption = 120;
constexpr int SclChannel = 124;
constexpr int SdaChannel = 128;
constexpr int AddressMode = 132;
} // namespace

cI2CBusSetDlg::cI2CBusSetDlg(quint8 *blob, const StretchFields *stretch, int stretchKind, QWidget *parent)
    : cCommonSetDlg(parent), m_blob(blob), m_stretch(stretch), m_stretchKind(stretchKind)
{
}

void cI2CBusSetDlg::ShowBus(const Controls &controls, const QString &info, bool portOptions, int addressModes)
{
    m_controls = controls;
    const quint8 *b = m_blob;
    const bool port = b[PAParam::PortFlag] != 0;

    controls.channels->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 17;
    m_channelPanel->setup(16, 2, 1, m_thresholdPanel, port, false);
    m_channelPanel->setExtPortButton(tr("I2C Port"), portOptions, portOptions);
    m_channelPanel->setInfoText(info);
    // The clock line of the I2C bus is SCL (as the I2C-bus specification names it).
    m_channelPanel->setChannelName(0, tr("SCL"));
    m_channelPanel->setChannelName(1, tr("SDA"));
    m_channelPanel->selectExtPort(port);
    // With the port chosen the panel shows channels 0 and 1, whatever the blob's channel fields
    // hold.
    m_channelPanel->setChannel(0, port ? 0 : PAGetLE<qint32>(b, SclChannel));
    m_channelPanel->setChannel(1, port ? 1 : PAGetLE<qint32>(b, SdaChannel));

    controls.addressMode->clear();
    controls.addressMode->addItems({QStringLiteral("7-bit addressing"),
                                    QStringLiteral("8-bit addressing (Include R/W in Address)")});
    if (addressModes > 2)
        controls.addressMode->addItem(QStringLiteral("10-bit addressing"));
    // A stored mode outside the offered list goes to its nearest end: with two modes offered, a
    // stored 2 selects index 1, the 8-bit entry.
    controls.addressMode->setCurrentIndex(qBound(0, PAGetLE<qint32>(b, AddressMode), addressModes - 1));

    controls.thresholds->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    if (m_stretch && controls.stretch && controls.stretchSettings) {
        const bool on = b[m_stretch->enabled] != 0;
        controls.stretch->setChecked(on);
        controls.stretchSettings->setEnabled(on);
        // With the switch off, the checks are cleared in the blob as soon as the dialog is shown.
        if (!on)
            clearStretchChecks();
        // clicked, unlike toggled, is not emitted by setChecked, so showing the blob or setting
        // defaults does not open the sub-dialog.
        connect(controls.stretch, &QCheckBox::clicked, this, &cI2CBusSetDlg::stretchClicked);
        connect(controls.stretchSettings, &QAbstractButton::clicked, this, &cI2CBusSetDlg::editStretching);
    } else {
        // With both null, StoreBus and DefaultBus need to test m_controls.stretch alone before
        // they go through m_stretch, which may be null here.
        m_controls.stretch = nullptr;
        m_controls.stretchSettings = nullptr;
    }
}

// A channel of -1 becomes 0 and one of 20 becomes 15, so the result can serve as a shift count in
// StoreBus.
int cI2CBusSetDlg::BoundChannel(int index) const { return qBound(0, m_channelPanel->channel(index), 15); }

void cI2CBusSetDlg::StoreBus(int scl, int sda)
{
    quint8 *b = m_blob;
    const bool port = StorePortChoice(b, m_channelPanel);
    PASetLE<qint32>(b, SclChannel, scl);
    PASetLE<qint32>(b, SdaChannel, sda);
    // One bit for each sampled line: SCL 2 and SDA 3 give 0x000C. The port takes the top two bits
    // instead, whatever scl and sda are.
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));
    PASetLE<qint32>(b, FwOption, 5);
    const quint16 mv = quint16(m_thresholdPanel->threshold());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);
    if (m_controls.stretch)
        b[m_stretch->enabled] = m_controls.stretch->isChecked() ? 1 : 0;
}

// The panel values set here reach the blob with StoreBus; the stretching checks are cleared in it
// at once.
void cI2CBusSetDlg::DefaultBus()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_controls.addressMode->setCurrentIndex(0);
    m_thresholdPanel->setThreshold(1600);
    m_thresholdPanel->setPanelEnabled(true);
    if (m_controls.stretch) {
        m_controls.stretch->setChecked(false);
        m_controls.stretchSettings->setEnabled(false);
        clearStretchChecks();
    }
}

void cI2CBusSetDlg::clearStretchChecks()
{
    m_blob[m_stretch->check] = 0;
    m_blob[m_stretch->timeoutCheck] = 0;
    m_blob[m_stretch->violationCheck] = 0;
}

void cI2CBusSetDlg::stretchClicked(bool checked)
{
    m_controls.stretchSettings->setEnabled(checked);
    if (checked)
        editStretching();
    else
        clearStretchChecks();
}

void cI2CBusSetDlg::editStretching()
{
    // The trigger's clock-stretching dialog on a clause of its own that
    // carries the settings' four values; they come back only when accepted.
    quint8 *b = m_blob;
    // The clause is built on this record through a raw pointer, so the record is declared first
    // and destroyed last; the dialog, which works on the clause, is declared after both.
    auto record = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(record.get()), 0, sizeof(TRIG_RECORD));
    std::unique_ptr<I2CFamilyClause> clause;
    // The clause's type has to follow the same kind that the dialog is given below.
    if (m_stretchKind == cSetClkStretchingDlg::KindPMBus)
        clause = std::make_unique<PMBus_ClauseStruct>(record.get());
    else if (m_stretchKind == cSetClkStretchingDlg::KindSMBus)
        clause = std::make_unique<SMBus_ClauseStruct>(record.get());
    else
        clause = std::make_unique<I2C_ClauseStruct>(record.get());
    clause->fClkStretching = b[m_stretch->check] != 0;
    clause->fTimeoutCheck = b[m_stretch->timeoutCheck] != 0;
    clause->fViolationCheck = b[m_stretch->violationCheck] != 0;
    clause->iTimeoutNs = PAGetLE<qint32>(b, m_stretch->timeoutNs);
    auto dlg = std::make_unique<cSetClkStretchingDlg>(clause.get(), m_stretchKind, this);
    dlg->setWindowTitle(tr("Clock Stretching Settings"));
    // A cancel leaves the blob's four values as they were.
    if (dlg->exec() != QDialog::Accepted)
        return;
    b[m_stretch->check] = clause->fClkStretching ? 1 : 0;
    b[m_stretch->timeoutCheck] = clause->fTimeoutCheck ? 1 : 0;
    b[m_stretch->violationCheck] = clause->fViolationCheck ? 1 : 0;
    PASetLE<qint32>(b, m_stretch->timeoutNs, clause->iTimeoutNs);
}

} // namespace pa::modules::common::ui

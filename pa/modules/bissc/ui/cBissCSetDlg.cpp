/*
 * Shows the BiSS-C settings and writes them back to the module's blob. The constructor fills the
 * panels from m_param, SettingOK stores what they hold, and SettingDefault changes the panels
 * alone, so defaults reach the blob through a later SettingOK. The serial data length is free text
 * and has its own check, lengthProblem, used both while typing and by invalidField.
 */
#include "pa/modules/bissc/ui/cBissCSetDlg.h"

#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/common/ui/StorePortChoice.h"
#include "widgets/GuiHelpers.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "ui_cBissCSetDlg.h"

namespace pa::modules::bissc {

namespace P = BissCParamField;

cBissCSetDlg::cBissCSetDlg(cBissCParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Runs before the first read, so the panels start from validated settings. The pointer is used
    // without a test and must not be null.
    m_param->Validate();
    const quint8 *b = m_param->Blob();
    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 8;
    m_channelPanel->setup(16, 2, 0, m_thresholdPanel, false, false);
    m_channelPanel->setInfoText(QStringLiteral("BiSS Rev. C6"));
    // Index 0 is MA and index 1 is SLO; SettingOK and SettingDefault rely on the same order.
    m_channelPanel->setChannelName(0, tr("MA"));
    m_channelPanel->setChannelName(1, tr("SLO"));
    m_channelPanel->setChannel(0, m_param->MaChannel());
    m_channelPanel->setChannel(1, m_param->SloChannel());
    // Set before textChanged is connected, so loading the stored length does not start the check.
    ui->m_EtBitLength->setPlainText(QString::number(m_param->DataLength()));
    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!m_param->PortFlag());
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    // While it is typed in, the length is red whenever it cannot be read.
    connect(ui->m_EtBitLength, &QPlainTextEdit::textChanged, this,
            [this] { markField(ui->m_EtBitLength, !lengthProblem().isEmpty()); });
    WatchChildWidgets(this);
}

// An empty result means the length is good. Blanks around the number are ignored: " 12 " passes,
// while an empty box, "1.5", "-1" and "256" give the message.
QString cBissCSetDlg::lengthProblem() const
{
    const QString text = ui->m_EtBitLength->toPlainText().trimmed();
    bool ok = false;
    const int length = text.toInt(&ok, 10);
    if (ok && length >= 0 && length <= kMaxLength)
        return QString();
    return tr("Serial data length (bits): \"%1\" is not a whole number from 0 to %2").arg(text).arg(kMaxLength);
}

QString cBissCSetDlg::invalidField()
{
    // A problem found by the base class is reported first; the length is checked only when there
    // is none.
    QString why = cCommonSetDlg::invalidField();
    if (!why.isEmpty())
        return why;
    why = lengthProblem();
    markField(ui->m_EtBitLength, !why.isEmpty(), true);
    return why;
}

void cBissCSetDlg::SettingOK()
{
    quint8 *b = m_param->Blob();
    common::ui::StorePortChoice(b, m_channelPanel);
    m_param->SetField(P::MaChannel, m_channelPanel->channel(0));
    m_param->SetField(P::SloChannel, m_channelPanel->channel(1));
    // Mask, sample rate and timing shift are fixed values, not choices of the panel. They are
    // written after StorePortChoice, so these are the values that remain.
    PASetLE<quint16>(b, PAParam::ChannelMask, 0xFFFF);
    PASetLE<quint64>(b, PAParam::SampleRate, 50000000);
    m_param->SetField(P::TimingShift, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    // Text that is no decimal number gives 0.
    bool ok = false;
    const int length = ui->m_EtBitLength->toPlainText().trimmed().toInt(&ok, 10);
    m_param->SetField(P::DataLength, ok ? length : 0);
}

void cBissCSetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setThreshold(2500);
    // Setting the text fires textChanged, so the length is checked again and a red mark from
    // earlier input goes away.
    ui->m_EtBitLength->setPlainText(QStringLiteral("12"));
}

} // namespace pa::modules::bissc

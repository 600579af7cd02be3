/*
 * Fills the USB PD settings form from the parameter block and writes it back when SettingOK runs;
 * until then, changes stay in the widgets. It also looks after the user's VDM definition file:
 * creates it from the built-in text when absent, shows it and opens it for editing elsewhere. The
 * text view is only a display, and nothing here writes it back to the file.
 */
#include "pa/modules/usbpd/ui/UsbPdSetDlg.h"

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/modules/usbpd/UsbPdVdm.h"
#include "platform/Desktop.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_UsbPdSetDlg.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace pa::modules::usbpd {

namespace P = UsbPdParamField;

// No separator is added, so the data folder's path must already end with one.
// UsbPdLoadVdmDefinitions builds the same path.
QString UsbPdVdmFilePath() { return GetUserDataDir() + QLatin1String(UsbPdVdmFileName); }

bool UsbPdEnsureVdmFile()
{
    const QString path = UsbPdVdmFilePath();
    if (QFileInfo::exists(path))
        return true;
    QFile f(path);
    // NewOnly makes the open fail if the file has appeared since the test above, so a user's file
    // is not overwritten; the second look then counts that as success.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFileInfo::exists(path);
    const QByteArray text = UsbPdDefaultVdmText();
    return f.write(text) == text.size();
}

cUSB_PDSetDlg::cUSB_PDSetDlg(cUSB_PDParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Runs before the block is read, so the form shows the validated values.
    m_param->Validate();
    quint8 *b = m_param->Blob();
    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 11;
    m_channelPanel->setup(ProtocolChannelGroup(UsbPdProtocolId), 2, 0, m_thresholdPanel, false, false);
    m_channelPanel->setInfoText(QStringLiteral("USB PD Ver. 1.0, Rev. 3.1"));
    m_channelPanel->setChannelName(0, tr("CC1"));
    m_channelPanel->setChannelName(1, tr("CC2"));
    m_channelPanel->setChannel(0, m_param->Cc1());
    m_channelPanel->setChannel(1, m_param->Cc2());
    m_channelPanel->setupDataRate(QStringLiteral("Data Rate:"), true, 4);
    m_channelPanel->setDataRate(int(m_param->GetBitRate()));
    // The hidden box still carries the stored flag, which SettingOK writes back from it.
    ui->m_CK_5b->hide();
    ui->m_CK_5b->setChecked(b[P::Show5b] != 0);
    // The definition file: the user's when there is one, else the built-in
    // copy written there (a file the user has is never replaced).
    UsbPdEnsureVdmFile();
    showFile();
    ui->m_ckVDM->setChecked(b[P::CustomVdm] != 0);
    // setChecked does not emit clicked, so the controls have to be set here as well.
    enableVdm(ui->m_ckVDM->isChecked());
    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(b[PAParam::PortFlag] == 0);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));
    WatchChildWidgets(this);
}

QString cUSB_PDSetDlg::vdmText() const { return ui->m_edVDM->toPlainText(); }

bool cUSB_PDSetDlg::vdmControlsEnabled() const
{
    return ui->m_edVDM->isEnabled() && ui->m_bnEditCustom->isEnabled() && ui->m_bnRefreshCustom->isEnabled();
}

void cUSB_PDSetDlg::enableVdm(bool on)
{
    ui->m_edVDM->setEnabled(on);
    ui->m_bnEditCustom->setEnabled(on);
    ui->m_bnRefreshCustom->setEnabled(on);
}

// When the file cannot be opened, the view keeps its earlier text.
bool cUSB_PDSetDlg::showFile()
{
    QFile f(UsbPdVdmFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A definition file is a few kilobytes; the view shows at most 1 MiB of it.
    ui->m_edVDM->setPlainText(QString::fromLatin1(f.read(1024 * 1024)));
    return true;
}

void cUSB_PDSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Blob();
    // The mask keeps each channel within 0 .. 15 for the shifts below. Channels 0 and 1 give a
    // ChannelMask of 3; the same channel twice gives a single bit.
    const int cc1 = m_channelPanel->channel(0) & 15, cc2 = m_channelPanel->channel(1) & 15;
    m_param->SetField(P::Cc1Channel, cc1);
    m_param->SetField(P::Cc2Channel, cc2);
    PASetLE<quint16>(b, PAParam::ChannelMask, quint16((1u << cc2) | (1u << cc1)));
    // A negative rate would become a huge number in the unsigned conversion, so it is raised to 0
    // first.
    m_param->SetBitRate(quint32(qMax(0, m_channelPanel->dataRate())));
    b[P::Show5b] = ui->m_CK_5b->isChecked() ? 1 : 0;
    b[P::CustomVdm] = ui->m_ckVDM->isChecked() ? 1 : 0;
    // SvidCount, PortFlag, Option, SampleRate and LayoutMark get fixed values on each
    // confirmation, whatever the block held before.
    m_param->SetField(P::SvidCount, 0);
    b[PAParam::PortFlag] = 0;
    m_param->SetField(P::Option, 6);
    PASetLE<quint16>(b, PAParam::ProbeThreshold, quint16(m_thresholdPanel->threshold()));
    PASetLE<quint64>(b, PAParam::SampleRate, 10000000ull);
    b[P::LayoutMark] = 32;
}

// Changes only the widgets; the parameter block and the definition file stay as they are.
void cUSB_PDSetDlg::SettingDefault()
{
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setThreshold(500);
    ui->m_CK_5b->setChecked(false);
    m_channelPanel->setDataRate(600000);
    ui->m_ckVDM->setChecked(false);
    enableVdm(false);
}

// Ticking the box creates the file if needed and reads it again, so the view shows its present
// content. Unticking only disables the controls and keeps the text.
void cUSB_PDSetDlg::on_m_ckVDM_clicked(bool checked)
{
    if (checked) {
        UsbPdEnsureVdmFile();
        showFile();
    }
    enableVdm(checked);
}

void cUSB_PDSetDlg::on_m_bnEditCustom_clicked()
{
    // Makes sure there is a file to open. Changes made in the other program show up here after a
    // refresh.
    UsbPdEnsureVdmFile();
    platform::openUrl(QUrl::fromLocalFile(QFileInfo(UsbPdVdmFilePath()).absoluteFilePath()));
}

void cUSB_PDSetDlg::on_m_bnRefreshCustom_clicked() { showFile(); }

} // namespace pa::modules::usbpd

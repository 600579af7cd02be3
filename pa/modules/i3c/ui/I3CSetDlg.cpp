/*
 * Edits the I3C decoder's settings: channels, threshold, error and packet triggers, start-up mode
 * and the list of static addresses. The constructor validates the parameter object and fills the
 * controls from its byte blob; SettingOK writes the controls back and then saves two address files
 * in the user data folder. The packet trigger is the exception, as its own dialog writes to the
 * blob as soon as it is accepted. The address check boxes are built in code, and m_boxes is the
 * list that loading, saving and the two select buttons share.
 */
#include "pa/modules/i3c/ui/I3CSetDlg.h"

#include "la/trigger/protocols/i3c/ui/I3C_SingleTrigDlg.h"
#include "la/trigger/ui/TrigValueText.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ui/StorePortChoice.h"
#include "pa/modules/i3c/I3CModule.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "ui_I3CSetDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <cstring>

namespace pa::modules::i3c {

namespace P = I3CParamField;

QString I3cPacketButtonText(quint8 value, quint8 mask)
{
    // A zero mask means that no bit is compared, so the value is not shown.
    if (mask == 0)
        return QStringLiteral("CMD:Any");
    QString text = TrigValueText::fromWord(value, mask, 8);
    // The button shows the digits without the radix suffix of a hexadecimal text.
    if (text.endsWith(QLatin1Char('h')) || text.endsWith(QLatin1Char('H')))
        text.chop(1);
    return QStringLiteral("CMD:") + text;
}

I3CSetDlg::I3CSetDlg(cI3CParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    // Validation comes before the first read, since the controls below are filled straight from
    // the blob.
    m_param->Validate();
    quint8 *b = m_param->Blob();
    const bool port = b[PAParam::PortFlag] != 0;
    m_param->SetField(P::RateChoice, 2);

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 17;
    m_channelPanel->setup(ProtocolChannelGroup(I3CProtocolId), 2, 1, m_thresholdPanel, port, false);
    m_channelPanel->setExtPortButton(QStringLiteral("I2C Port"), true, false);
    ui->gbTrigOn->hide();
    m_channelPanel->setInfoText(QStringLiteral("MIPI I3C Ver. 1.2"));
    m_channelPanel->setChannelName(0, QStringLiteral("SCL"));
    m_channelPanel->setChannelName(1, QStringLiteral("SDA"));
    m_channelPanel->selectExtPort(port);
    // With the port selected the two lines are fixed at 0 and 1; the stored channels count only
    // without it.
    m_channelPanel->setChannel(0, port ? 0 : m_param->Field(P::SclChannel));
    m_channelPanel->setChannel(1, port ? 1 : m_param->Field(P::SdaChannel));

    // The order is the storage order: box i belongs to byte TriggerTe0 + i, so ckCRCErr is at +6
    // and ckReadDdrNack at +9. SettingOK repeats the same order and both must change together. The
    // null entry ends the loop.
    QCheckBox *const triggers[11] = {ui->ckTE0, ui->ckTE1, ui->ckTE2, ui->ckTE3, ui->ckTE4, ui->ckTE5,
                                     ui->ckCRCErr, ui->ckParityErr, ui->ckPreambleErr, ui->ckReadDdrNack, nullptr};
    for (int i = 0; triggers[i]; ++i)
        triggers[i]->setChecked(b[P::TriggerTe0 + i] != 0);
    ui->ckI3Cpacket->setChecked(b[P::PacketTrigger] != 0);
    // A stored value outside the list is pulled to its nearest end, for example 7 to 4.
    ui->cbStartup->setCurrentIndex(qBound(0, m_param->Field(P::StartupMode), 4));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    UpdatePacketButtonText();
    WatchChildWidgets(this);
    ui->bnI3Cpacket->setEnabled(ui->ckI3Cpacket->isChecked());
    try {
        // The boxes must exist before the saved addresses are loaded, because loading only ticks
        // boxes found in m_boxes.
        BuildStaticAddressList();
        LoadCustomStaticAddresses();
    } catch (...) {
        // The dialog is shown without the list's state.
    }
}

QPushButton *I3CSetDlg::packetButton() const { return ui->bnI3Cpacket; }

void I3CSetDlg::BuildStaticAddressList()
{
    QGridLayout *grid = ui->glStaticAddr;
    // takeAt() hands the layout item over to the caller, so it is deleted here. The item does not
    // own its widget, which is released separately, once control is back in the event loop.
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old boxes go away with the scroll area removed above, so their pointers must not stay in
    // the list.
    m_boxes.clear();
    grid->addWidget(new QLabel(QStringLiteral("Static Address List:")), 0, 0);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget;
    auto *boxes = new QGridLayout(content);
    boxes->setSpacing(1);
    boxes->setContentsMargins(5, 5, 5, 5);
    int k = 0;
    // The 112 addresses 0x08 to 0x77 fill 14 rows of eight. Address 0x13 has k = 11 and so stands
    // in row 1, column 3.
    for (int a = 0x08; a <= 0x77; ++a, ++k) {
        auto *box = new QCheckBox(QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0')).toUpper());
        // The number is kept on the box itself, so loading and saving need not parse the label.
        box->setProperty("address", a);
        boxes->addWidget(box, k / 8, k % 8);
        m_boxes.append(box);
    }
    area->setWidget(content);
    grid->addWidget(area, 1, 0);
    QWidget *host = ui->wStaticAddr;
    // Both buttons lie directly on the host widget, outside any layout; hence the fixed geometry,
    // and raise() to keep them above their siblings.
    m_selectAll = new QPushButton(QStringLiteral("Select All"), host);
    m_selectAll->setObjectName(QStringLiteral("btnSelectAllI2C"));
    m_selectAll->setGeometry(350, -2, 80, 23);
    m_selectAll->raise();
    m_clearAll = new QPushButton(QStringLiteral("Clear All"), host);
    m_clearAll->setObjectName(QStringLiteral("btnClearAllI2C"));
    m_clearAll->setGeometry(435, -2, 80, 23);
    m_clearAll->raise();
    // Qt's connection by slot name covers only the children present when it runs, so buttons
    // created in code are connected explicitly.
    connect(m_selectAll, &QPushButton::clicked, this, &I3CSetDlg::on_btnSelectAllI2C_clicked);
    connect(m_clearAll, &QPushButton::clicked, this, &I3CSetDlg::on_btnClearAllI2C_clicked);
}

void I3CSetDlg::LoadCustomStaticAddresses()
{
    const QString dir = GetUserDataDir();
    if (dir.isEmpty())
        return;
    QFile file(QDir(dir).filePath(QString::fromLatin1(I3cCustomStaticAddrFile)));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The file holds one address a byte without a header, and at most 4096 bytes of it are read.
    const QByteArray bytes = file.read(4096);
    for (char ch : bytes) {
        // The cast keeps a byte above 0x7F from turning negative where char is signed. Such bytes
        // are skipped; one like 0x05 passes but matches no box. Boxes are only ever ticked here,
        // so a repeated address does no harm.
        const int v = quint8(ch);
        if (v & 0x80)
            continue;
        for (QCheckBox *box : m_boxes)
            if (box->property("address").toInt() == v) {
                box->setChecked(true);
                break;
            }
    }
}

QList<int> I3CSetDlg::CheckedStaticAddresses() const
{
    // The result is in ascending order, as the boxes were appended by rising address.
    QList<int> out;
    for (QCheckBox *box : m_boxes)
        if (box->isChecked())
            out.append(box->property("address").toInt());
    return out;
}

void I3CSetDlg::SaveCustomStaticAddresses()
{
    const QString dir = GetUserDataDir();
    // An empty m_boxes means the list was not built. Going on would truncate the file and lose the
    // saved selection, whereas a built list with nothing ticked does write an empty file.
    if (m_boxes.isEmpty() || dir.isEmpty())
        return;
    QFile file(QDir(dir).filePath(QString::fromLatin1(I3cCustomStaticAddrFile)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray bytes;
    for (int a : CheckedStaticAddresses())
        bytes.append(char(a));
    file.write(bytes);
}

void I3CSetDlg::SaveStaticAddressFile()
{
    const QString dir = GetUserDataDir();
    if (dir.isEmpty())
        return;
    QFile file(QDir(dir).filePath(QString::fromLatin1(I3cStatAddrFile)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // The 32 bytes are written exactly as they stand in the parameter blob; the check boxes are
    // not consulted here.
    file.write(reinterpret_cast<const char *>(m_param->Blob() + P::StaticBitmap), 32);
}

void I3CSetDlg::UpdatePacketButtonText()
{
    const quint8 *b = m_param->Blob();
    // Byte 2 of the packet object is the command value and byte 5 its mask.
    ui->bnI3Cpacket->setText(I3cPacketButtonText(b[P::PacketObject + 2], b[P::PacketObject + 5]));
}

void I3CSetDlg::on_bnI3Cpacket_clicked()
{
    // The packet trigger is one I3C trigger event, edited in the I3C
    // trigger's single-event dialog; it changes when the dialog is accepted.
    quint8 *b = m_param->Blob();
    // The dialog gets a zeroed area in which only the enable byte may be set, and that only if a
    // packet trigger was accepted before.
    quint8 area[I3C_SingleTrigDlg::kAreaBytes] = {};
    if (b[P::PacketTriggerSet] == 1)
        area[I3C_SingleTrigDlg::kAreaEnableByte] = 1;
    auto *dlg = new I3C_SingleTrigDlg(b + P::PacketObject, area, this);
    dlg->setWindowTitle(QStringLiteral("MIPI I3C Trigger Settings"));
    if (dlg->exec() == QDialog::Accepted) {
        // The edited object is copied while the dialog still exists, and before the button text,
        // which is read back from the blob. On cancel the blob keeps its former content.
        std::memcpy(b + P::PacketObject, dlg->slot().data(), I3CPacketObjectSize);
        UpdatePacketButtonText();
        b[P::PacketTriggerSet] = 1;
        // setChecked() does not emit clicked(), so on_ckI3Cpacket_clicked is not entered again and
        // the dialog does not open twice.
        ui->ckI3Cpacket->setChecked(true);
    }
    delete dlg;
}

void I3CSetDlg::on_ckI3Cpacket_clicked(bool checked)
{
    ui->bnI3Cpacket->setEnabled(checked);
    // Ticking the box opens the trigger dialog at once. Unticking changes only the button; the
    // packet object stays in the blob for the next time.
    if (checked)
        on_bnI3Cpacket_clicked();
    else
        ui->bnI3Cpacket->setText(QStringLiteral("..."));
}

void I3CSetDlg::on_btnSelectAllI2C_clicked()
{
    for (QCheckBox *box : m_boxes)
        box->setChecked(true);
}

void I3CSetDlg::on_btnClearAllI2C_clicked()
{
    for (QCheckBox *box : m_boxes)
        box->setChecked(false);
}

void I3CSetDlg::SettingOK()
{
    quint8 *b = m_param->Blob();
    const bool port = common::ui::StorePortChoice(b, m_channelPanel);
    // The mask keeps both numbers within 0 to 15, so the shifts below stay inside the 16-bit
    // channel mask.
    const int scl = m_channelPanel->channel(0) & 15, sda = m_channelPanel->channel(1) & 15;
    m_param->SetField(P::SclChannel, scl);
    m_param->SetField(P::SdaChannel, sda);
    // SCL on 2 and SDA on 3 give 0x000C. The port uses the fixed bits 14 and 15 instead, whatever
    // the two channels are.
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));
    QCheckBox *const triggers[10] = {ui->ckTE0, ui->ckTE1, ui->ckTE2, ui->ckTE3, ui->ckTE4,
                                     ui->ckTE5, ui->ckCRCErr, ui->ckParityErr, ui->ckPreambleErr, ui->ckReadDdrNack};
    for (int i = 0; i < 10; ++i)
        b[P::TriggerTe0 + i] = triggers[i]->isChecked() ? 1 : 0;
    b[P::PacketTrigger] = ui->ckI3Cpacket->isChecked() ? 1 : 0;
    m_param->SetField(P::RateChoice, 2);
    m_param->SetSampleRate(I3cSampleRate(2));
    m_param->SetField(P::FwModeBit, 5);
    // One threshold control serves both fields, so the probe and port values are the same after
    // OK.
    const quint16 mv = quint16(m_thresholdPanel->threshold());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);
    // A list without a selection reports -1, which is stored as 0.
    m_param->SetField(P::StartupMode, qBound(0, ui->cbStartup->currentIndex(), 4));
    SaveStaticAddressFile();
    // By now the settings are in the blob, so an exception while saving the address list must not
    // undo the OK.
    try {
        SaveCustomStaticAddresses();
    } catch (...) {
    }
}

void I3CSetDlg::SettingDefault()
{
    // Only controls are changed here; nothing reaches the parameters until SettingOK runs. The
    // trigger and address boxes keep their state.
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setThreshold(900);
    m_thresholdPanel->setPanelEnabled(true);
    ui->cbStartup->setCurrentIndex(0);
}

} // namespace pa::modules::i3c

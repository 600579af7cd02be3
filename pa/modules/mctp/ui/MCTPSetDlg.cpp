#include "pa/modules/mctp/ui/MCTPSetDlg.h"

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "widgets/kVMessageBox.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include "ui_MCTPSetDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

namespace pa::modules::mctp {

namespace P = MctpParamField;

namespace {

bool bitmapsEmpty(const cMCTPParam &p)
{
    for (int a = 0; a < 128; ++a)
        if (p.StaticBit(a) || p.EndpointBit(a))
            return false;
    return true;
}

// The SPDM start-up values: label, tooltip, length, range, default, the range of a stored value shown.
struct SpdmField {
    const char *label, *tip;
    int maxLength, lo, hi, fallback, showLo, showHi, offset;
    const char *message;
};
const SpdmField kSpdm[4] = {
    {"Signature (S):", "Signature size in bytes (0-512)", 3, 0, 512, 256, 1, 512, P::SpdmS,
     "Signature (S) must be between %1 and %2 bytes."},
    {"HashCnt (H):", "HashCnt (1-15)", 2, 1, 15, 2, 1, 15, P::SpdmH, "HashCnt (H) must be between %1 and %2."},
    {"Ext-AsymCnt (A):", "Ext-AsymCnt (0-15)", 2, 0, 15, 1, 0, 15, P::SpdmA,
     "Ext-AsymCnt (A) must be between %1 and %2."},
    {"Ext-HashCnt (E):", "Ext-HashCnt (0-15)", 2, 0, 15, 1, 0, 15, P::SpdmE,
     "Ext-HashCnt (E) must be between %1 and %2."},
};

// The lowest and highest address the dialog's rows take: every 7-bit address
// the address file may hold, so that none is changed on its way back.
constexpr int kRowAddressMin = 0x00, kRowAddressMax = 0x7F;

} // namespace

void ImportMctpAddressFile(cMCTPParam &param)
{
    QFile f(QDir(GetUserDataDir()).filePath(QString::fromLatin1(MctpAddressFileName)));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray text = f.read(1 << 20);
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int comma = line.indexOf(QLatin1Char(','));
        if (comma <= 0)
            continue;
        QString address = line.left(comma).trimmed();
        if (address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            address = address.mid(2);
        bool ok = false;
        const int a = address.toInt(&ok, 16);
        if (!ok || address.isEmpty() || a < 0 || a > 127)
            continue;
        const QString type = line.mid(comma + 1).trimmed();
        if (type.isEmpty() || type == QLatin1String("Reserved"))
            continue;
        if (type == QLatin1String("StaticI2C"))
            param.SetStaticBit(a, true);
        else
            param.SetEndpointBit(a, true);
    }
}

// ---- the address dialog ----------------------------------------------------------------------

MCTPAddressDlg::MCTPAddressDlg(cMCTPParam *param, QWidget *parent) : QDialog(parent), m_param(param)
{
    setWindowTitle(QStringLiteral("Address Configuration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(420, 440);
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Address List"), this));
    top->addStretch();
    m_add = new QPushButton(QStringLiteral("+ Add"), this);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    top->addWidget(m_add);
    top->addWidget(m_remove);
    v->addLayout(top);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Type")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setColumnWidth(0, 130);
    m_table->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_table);
    m_status = new QLabel(this);
    m_status->setStyleSheet(QStringLiteral("color: gray;"));
    v->addWidget(m_status);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_ok = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")), QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")), QStringLiteral("Cancel"), this);
    m_ok->setFixedSize(80, 26);
    m_cancel->setFixedSize(80, 26);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    v->addLayout(bottom);
    connect(m_add, &QPushButton::clicked, this, &MCTPAddressDlg::onAdd);
    connect(m_remove, &QPushButton::clicked, this, &MCTPAddressDlg::onRemove);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &MCTPAddressDlg::store);
    fill();
}

QSpinBox *MCTPAddressDlg::addressBox(int row) const { return qobject_cast<QSpinBox *>(m_table->cellWidget(row, 0)); }
QComboBox *MCTPAddressDlg::typeBox(int row) const { return qobject_cast<QComboBox *>(m_table->cellWidget(row, 1)); }

void MCTPAddressDlg::addRow(int address, int type)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *spin = new QSpinBox(m_table);
    spin->setFont(QFont(QStringLiteral("Arial"), 9));
    spin->setRange(kRowAddressMin, kRowAddressMax);
    spin->setDisplayIntegerBase(16);
    spin->setPrefix(QStringLiteral("0x"));
    spin->setValue(qBound(kRowAddressMin, address, kRowAddressMax));
    auto *combo = new QComboBox(m_table);
    combo->setFont(QFont(QStringLiteral("Arial"), 9));
    combo->addItems({QStringLiteral("Static I2C"), QStringLiteral("MCTP (I3C)"), QStringLiteral("MCTP (I2C)")});
    combo->setCurrentIndex(qBound(0, type, 2));
    m_table->setCellWidget(row, 0, spin);
    m_table->setCellWidget(row, 1, combo);
}

void MCTPAddressDlg::fill()
{
    m_table->setRowCount(0);
    if (bitmapsEmpty(*m_param))
        ImportMctpAddressFile(*m_param);
    for (int a = 0; a < 128; ++a) {
        if (m_param->EndpointBit(a)) {
            const int t = m_param->AddressClass(a);
            addRow(a, (t == 1 || t == 2) ? t : 1);
        } else if (m_param->StaticBit(a)) {
            addRow(a, 0);
        }
    }
    updateStatus();
}

void MCTPAddressDlg::updateStatus()
{
    const int n = m_table->rowCount();
    m_status->setText(n > 0 ? QStringLiteral("%1 device(s) configured.").arg(n)
                            : QStringLiteral("No devices configured — decoder uses MCTP spec defaults."));
}

void MCTPAddressDlg::onAdd()
{
    bool used[128] = {};
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (QSpinBox *s = addressBox(r))
            used[s->value() & 0x7F] = true;
    int address = 0x30;
    for (int a = 0x08; a <= 0x77; ++a)
        if (!used[a]) {
            address = a;
            break;
        }
    addRow(address, 1);
    updateStatus();
}

void MCTPAddressDlg::onRemove()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    m_table->removeRow(row);
    updateStatus();
}

void MCTPAddressDlg::store()
{
    quint8 *b = m_param->Data();
    std::memset(b + P::StaticBitmap, 0, 16);
    std::memset(b + P::EndpointBitmap, 0, 16);
    std::memset(b + P::AddressClass, 0, 128);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QSpinBox *s = addressBox(r);
        QComboBox *c = typeBox(r);
        if (!s || !c)
            continue;
        const int a = s->value();
        if (a < 0 || a > 127)
            continue;
        if (c->currentIndex() == 1 || c->currentIndex() == 2) {
            m_param->SetEndpointBit(a, true);
            b[P::AddressClass + a] = quint8(c->currentIndex());
        } else {
            m_param->SetStaticBit(a, true);
            b[P::AddressClass + a] = 0;
        }
    }
    WriteMctpAddressFile(*m_param);
}

// ---- the settings panel ------------------------------------------------------------------------

MCTPSetDlg::MCTPSetDlg(cMCTPParam *param, QWidget *parent) : cCommonSetDlg(parent), m_param(param)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_param->Validate();
    quint8 *b = m_param->Data();
    const bool port = b[PAParam::PortFlag] != 0;
    const qint32 id = PAGetLE<qint32>(b, PAParam::ProtocolId);
    const bool smbus = MctpTransportMode(id) == 2;

    ui->m_ChannelGridLayout->addWidget(m_channelPanel);
    m_channelPanel->m_protocolTag = 17;
    m_param->SetField(P::RateIndex, 2);
    m_channelPanel->setup(ProtocolChannelGroup(id), 2, 1, m_thresholdPanel, port, false);
    m_channelPanel->setExtPortButton(QStringLiteral("I2C Port"), true, false);
    m_channelPanel->setInfoText(smbus ? QStringLiteral("MCTP over SMBus/I2C") : QStringLiteral("MCTP over I3C"));
    m_channelPanel->setChannelName(0, QStringLiteral("SCL"));
    m_channelPanel->setChannelName(1, QStringLiteral("SDA"));
    m_channelPanel->selectExtPort(port);
    m_channelPanel->setChannel(0, port ? 0 : m_param->Field(P::ClockChannel));
    m_channelPanel->setChannel(1, port ? 1 : m_param->Field(P::DataChannel));

    // The controls kept hidden: the trigger enables and the start-up mode.
    ui->gbTrigOn->hide();
    ui->gbStartup->hide();
    ui->wStaticAddr->hide();
    QCheckBox *const triggers[11] = {ui->ckMctpPacket, ui->ckTE0, ui->ckTE1, ui->ckTE2, ui->ckTE3, ui->ckTE4,
                                     ui->ckTE5, ui->ckCRCErr, ui->ckParityErr, ui->ckPreambleErr, ui->ckReadDdrNack};
    for (int i = 0; i < 11; ++i)
        triggers[i]->setChecked(b[136 + i] != 0);
    ui->cbStartup->setCurrentIndex(qBound(0, m_param->Field(P::StartupMode), 4));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel, 0, 0);
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    BuildDecodeAddressGroup();
    if (bitmapsEmpty(*m_param))
        ImportMctpAddressFile(*m_param);
    WatchChildWidgets(this);
    BuildSpdmGroup();
}

void MCTPSetDlg::BuildDecodeAddressGroup()
{
    auto *v = new QVBoxLayout(ui->gbDecodeAddress);
    v->setContentsMargins(8, 10, 8, 8);
    v->setSpacing(6);
    m_addressButton = new QPushButton(QStringLiteral("Address Configuration"), ui->gbDecodeAddress);
    m_addressButton->setObjectName(QStringLiteral("btnMctpAddrDlg"));
    m_addressButton->setMinimumHeight(30);
    v->addWidget(m_addressButton);
    auto *oem = new QPushButton(QStringLiteral("OEM Field Config..."), ui->gbDecodeAddress);
    oem->setObjectName(QStringLiteral("btnMctpOemDlg"));
    oem->hide();
    auto *note = new QLabel(ui->gbDecodeAddress);
    note->hide();
    v->addStretch();
    connect(m_addressButton, &QPushButton::clicked, this, &MCTPSetDlg::on_btnMctpAddrDlg_clicked);
}

void MCTPSetDlg::BuildSpdmGroup()
{
    auto *form = new QFormLayout(ui->gbSpdm);
    form->setContentsMargins(10, 14, 10, 8);
    form->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        const SpdmField &f = kSpdm[i];
        auto *edit = new QLineEdit(ui->gbSpdm);
        edit->setToolTip(QString::fromLatin1(f.tip));
        edit->setMaxLength(f.maxLength);
        edit->setValidator(new QIntValidator(f.lo, f.hi, edit));
        const qint32 stored = m_param->Field(f.offset);
        edit->setText(QString::number((stored >= f.showLo && stored <= f.showHi) ? stored : f.fallback));
        form->addRow(QString::fromLatin1(f.label), edit);
        m_spdm[i] = edit;
    }
}

void MCTPSetDlg::StoreSpdmValues()
{
    for (int i = 0; i < 4; ++i) {
        const SpdmField &f = kSpdm[i];
        bool ok = false;
        const int v = m_spdm[i]->text().trimmed().toInt(&ok, 10);
        if (!ok || v < f.lo || v > f.hi) {
            KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Input Validation Error"),
                                QString::fromLatin1(f.message).arg(f.lo).arg(f.hi));
            m_param->SetField(f.offset, f.fallback);
        } else {
            m_param->SetField(f.offset, v);
        }
    }
}

void MCTPSetDlg::on_btnMctpAddrDlg_clicked()
{
    QPointer<MCTPAddressDlg> dlg = new MCTPAddressDlg(m_param, this);
    dlg->exec();
    delete dlg;
}

void MCTPSetDlg::SettingOK()
{
    cDetectDataRate::stopInstance();
    quint8 *b = m_param->Data();
    b[PAParam::OptionByte] &= quint8(~0x40);
    const bool port = m_channelPanel->isExtPortSelected();
    b[PAParam::PortFlag] = port ? 1 : 0;
    const int scl = m_channelPanel->channel(0) & 15, sda = m_channelPanel->channel(1) & 15;
    m_param->SetField(P::ClockChannel, scl);
    m_param->SetField(P::DataChannel, sda);
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));
    std::memset(b + 136, 0, 11);
    m_param->SetField(P::RateIndex, 2);
    m_param->SetSampleRate(MctpSampleRate(2));
    m_param->SetField(P::FwModeShift, 5);
    const quint16 mv = quint16(m_thresholdPanel->threshold());
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);
    const bool smbus = m_param->TransportMode() == 2;
    m_param->SetField(P::StartupMode, smbus ? 1 : qBound(0, ui->cbStartup->currentIndex(), 4));
    WriteMctpStatAddrFile(*m_param);
    StoreSpdmValues();
    WriteMctpAddressFile(*m_param);
}

void MCTPSetDlg::SettingDefault()
{
    m_channelPanel->selectExtPort(true);
    m_channelPanel->setChannel(0, 0);
    m_channelPanel->setChannel(1, 1);
    m_thresholdPanel->setThreshold(900);
    m_thresholdPanel->setPanelEnabled(true);
    ui->cbStartup->setCurrentIndex(m_param->TransportMode() == 2 ? 1 : 0);
    quint8 *b = m_param->Data();
    std::memset(b + P::StaticBitmap, 0, 16);
    std::memset(b + P::EndpointBitmap, 0, 16);
    std::memset(b + P::AddressClass, 0, 128);
    const int values[4] = {256, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        m_param->SetField(kSpdm[i].offset, values[i]);
        if (m_spdm[i])
            m_spdm[i]->setText(QString::number(values[i]));
    }
}

} // namespace pa::modules::mctp

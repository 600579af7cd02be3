/*
 * Edits the MCTP settings held in one cMCTPParam, which the panel and the address dialog share by
 * pointer and do not own. The panel's constructor validates the blob and fills the controls from
 * it, and SettingOK writes the controls back along with the address files. The address dialog and
 * the packet trigger dialog change the blob as soon as they are accepted, without waiting for
 * SettingOK. The OEM field editor works on a text file in the user data folder and leaves the blob
 * alone.
 */
#include "pa/modules/mctp/ui/MCTPSetDlg.h"

#include "la/trigger/protocols/i3c/ui/I3C_SingleTrigDlg.h"
#include "la/trigger/ui/TrigValueText.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/common/ui/StorePortChoice.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "widgets/GuiHelpers.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"
#include "widgets/kVMessageBox.h"

#include "ui_MCTPOemFieldDlg.h"
#include "ui_MCTPSetDlg.h"

#include <QCheckBox>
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

// Tells whether no address is configured at all, over all 128 seven-bit addresses. Both callers
// use it to decide on the file import, so addresses already in the blob are not mixed with those
// of the file.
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
// Drives BuildSpdmGroup, StoreSpdmValues and SettingDefault, which all go by the index in this
// table. The shown range may be narrower than the accepted one: a signature size of 0 can be typed
// and stored, but a stored 0 is displayed as the fallback 256.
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

// The trigger fields of the settings blob: the eleven trigger enables, the
// packet-trigger flag and the packet-trigger record (16 bytes and a u16).
constexpr int kTriggerEnables = 136, kTriggerEnableCount = 11;
constexpr int kPacketTriggerFlag = 147;
// The areas follow each other without a gap: enables at 136 to 146, the flag at 147, the record at
// 148 to 165. Changing one length moves or overlaps the next.
constexpr int kPacketTriggerRecord = 148, kPacketTriggerRecordBytes = 18;

// The OEM table's columns.
enum OemColumn { OemType, OemSel, OemField, OemByte, OemBit, OemWidth, OemEndian, OemColumns };
const int kOemColumnWidths[OemColumns] = {64, 60, 130, 50, 44, 54, 58};

// Lists the addresses in ascending order. Upper case is applied to the digits and not to the
// prefix, so 74 becomes "0x4A".
QString addressList(const cMCTPParam &p, bool endpoint)
{
    QStringList out;
    for (int a = 0; a < 128; ++a)
        if (endpoint ? p.EndpointBit(a) : p.StaticBit(a))
            out << QStringLiteral("0x") + QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0')).toUpper();
    return out.isEmpty() ? QStringLiteral("(none)") : out.join(QStringLiteral(", "));
}

} // namespace

// A mask of 0 compares no bit, so the value is left out and the text is "CMD:Any".
QString MctpPacketTriggerText(quint8 value, quint8 mask)
{
    if (mask == 0)
        return QStringLiteral("CMD:Any");
    return QStringLiteral("CMD:") + TrigValueText::fromWord(value, mask, 8);
}

// Adds the addresses of the file to the two bitmaps, one "address,type" line at a time. It sets
// bits and clears none, and it does not touch the address classes. A missing file leaves the
// parameters as they are, and a line that does not parse is skipped.
void ImportMctpAddressFile(cMCTPParam &param)
{
    QFile f(QDir(GetUserDataDir()).filePath(QString::fromLatin1(MctpAddressFileName)));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Reads at most 1 MiB, so an oversized file cannot take up memory without limit.
    const QByteArray text = f.read(1 << 20);
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int comma = line.indexOf(QLatin1Char(','));
        // Drops lines without a comma (-1) and lines with nothing before it (0).
        if (comma <= 0)
            continue;
        QString address = line.left(comma).trimmed();
        if (address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            address = address.mid(2);
        bool ok = false;
        const int a = address.toInt(&ok, 16);
        // The address is hexadecimal with or without the prefix: "0x1D" and "1D" both give 29.
        // "80" gives 128, which is beyond seven bits, and is skipped.
        if (!ok || address.isEmpty() || a < 0 || a > 127)
            continue;
        const QString type = line.mid(comma + 1).trimmed();
        if (type.isEmpty() || type == QLatin1String("Reserved"))
            continue;
        // Any type text other than StaticI2C, Reserved or an empty one makes the address an MCTP
        // endpoint.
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
    // The bitmaps are rewritten when the dialog is accepted, so Cancel drops all edits made in the
    // table. Add and Remove work on the table alone.
    connect(this, &QDialog::accepted, this, &MCTPAddressDlg::store);
    // Comes last because it needs the table and the status label.
    fill();
}

// Gives null for a row without such a widget; the callers test for it.
QSpinBox *MCTPAddressDlg::addressBox(int row) const { return qobject_cast<QSpinBox *>(m_table->cellWidget(row, 0)); }
QComboBox *MCTPAddressDlg::typeBox(int row) const { return qobject_cast<QComboBox *>(m_table->cellWidget(row, 1)); }

// Appends a row with its own spin box and combo, which the table owns once they are set as cell
// widgets. Address and type are clamped to what the boxes can show.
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
    // The order of the items is the stored address class: store() writes index 1 or 2 as the class
    // and treats 0 as static I2C.
    combo->addItems({QStringLiteral("Static I2C"), QStringLiteral("MCTP (I3C)"), QStringLiteral("MCTP (I2C)")});
    combo->setCurrentIndex(qBound(0, type, 2));
    // The wheel scrolls the list unless the row's box has the focus.
    wheelOnlyWhenFocused(spin);
    wheelOnlyWhenFocused(combo);
    m_table->setCellWidget(row, 0, spin);
    m_table->setCellWidget(row, 1, combo);
}

// Rebuilds the rows from the bitmaps in ascending address order. With no address set, the file is
// imported into the parameters themselves, so that import stays even if the dialog is cancelled.
void MCTPAddressDlg::fill()
{
    m_table->setRowCount(0);
    if (bitmapsEmpty(*m_param))
        ImportMctpAddressFile(*m_param);
    for (int a = 0; a < 128; ++a) {
        // The endpoint bit is tested first, so an address with both bits set gets one row, as an
        // endpoint. A class other than 1 or 2, as after a file import, is shown as type 1.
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

// Proposes the lowest free address from 08h to 77h: with 08h and 09h taken, the new row starts at
// 0Ah. When the whole range is in use it falls back to 30h, a duplicate the user has to change.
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
    // The current row is -1 when none is selected.
    if (row < 0)
        return;
    m_table->removeRow(row);
    updateStatus();
}

// Writes the rows back into the bitmaps and classes, then saves the address file at once, ahead of
// the panel's own OK.
void MCTPAddressDlg::store()
{
    quint8 *b = m_param->Data();
    // Everything is cleared first so that removed rows leave no trace. Each bitmap has 16 bytes
    // for 128 bits; the classes take one byte per address.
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
    // Runs before the first read, since the controls below are filled straight from the blob.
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
    // With the external port in use the lines are fixed to channels 0 and 1; otherwise the stored
    // channels are shown.
    m_channelPanel->setChannel(0, port ? 0 : m_param->Field(P::ClockChannel));
    m_channelPanel->setChannel(1, port ? 1 : m_param->Field(P::DataChannel));

    // The controls kept hidden: the trigger enables and the start-up mode.
    ui->gbTrigOn->hide();
    ui->gbStartup->hide();
    ui->wStaticAddr->hide();
    ui->ckI3Cpacket->setText(QStringLiteral("MCTP Packet"));
    // The order is that of the enable bytes in the blob: entry 0 belongs to byte 136, entry 10 to
    // byte 146. Reordering the list would tie the boxes to the wrong triggers.
    QCheckBox *const triggers[kTriggerEnableCount] = {ui->ckI3Cpacket, ui->ckTE0, ui->ckTE1, ui->ckTE2,
                                                      ui->ckTE3, ui->ckTE4, ui->ckTE5, ui->ckCRCErr,
                                                      ui->ckParityErr, ui->ckPreambleErr, ui->ckReadDdrNack};
    for (int i = 0; i < kTriggerEnableCount; ++i)
        triggers[i]->setChecked(b[kTriggerEnables + i] != 0);
    ui->bnI3Cpacket->setEnabled(ui->ckI3Cpacket->isChecked());
    // Unticked, the button keeps its form text; the stored command is shown just for an active
    // trigger.
    if (ui->ckI3Cpacket->isChecked())
        UpdatePacketTriggerText();
    ui->cbStartup->setCurrentIndex(qBound(0, m_param->Field(P::StartupMode), 4));

    ui->m_ThresGridLayout->addWidget(m_thresholdPanel, 0, 0);
    // The threshold can be edited for the channel inputs but not while the port is selected.
    m_thresholdPanel->setPanelEnabled(!port);
    m_thresholdPanel->setThreshold(PAGetLE<quint16>(b, PAParam::ProbeThreshold));

    BuildDecodeAddressGroup();
    // Must come before the summary, which lists the addresses found in the bitmaps.
    if (bitmapsEmpty(*m_param))
        ImportMctpAddressFile(*m_param);
    UpdateAddressSummary();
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
    m_oemButton = new QPushButton(QStringLiteral("OEM Field Config..."), ui->gbDecodeAddress);
    m_oemButton->setObjectName(QStringLiteral("btnMctpOemDlg"));
    m_oemButton->setToolTip(QStringLiteral("自定義 OEM/vendor 訊息的位元欄位;寫入 working dir 的 mctp_oem.txt,PA 與 decoder 共用"));
    // The button is created and connected but stays hidden, as does the summary label below, which
    // is still kept up to date.
    m_oemButton->hide();
    m_addressSummary = new QLabel(ui->gbDecodeAddress);
    m_addressSummary->setObjectName(QStringLiteral("lbMctpAddrSummary"));
    m_addressSummary->hide();
    v->addStretch();
    // These buttons are created in code after the form is set up, so their clicks are connected by
    // hand.
    connect(m_addressButton, &QPushButton::clicked, this, &MCTPSetDlg::on_btnMctpAddrDlg_clicked);
    connect(m_oemButton, &QPushButton::clicked, this, &MCTPSetDlg::on_btnMctpOemDlg_clicked);
}

// Builds one line edit per entry of kSpdm and keeps it in m_spdm under the same index, which
// StoreSpdmValues and SettingDefault rely on.
void MCTPSetDlg::BuildSpdmGroup()
{
    auto *form = new QFormLayout(ui->gbSpdm);
    form->setContentsMargins(10, 14, 10, 8);
    form->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        const SpdmField &f = kSpdm[i];
        auto *edit = new QLineEdit(ui->gbSpdm);
        edit->setObjectName(QStringLiteral("edSpdm%1").arg(i));
        edit->setToolTip(QString::fromLatin1(f.tip));
        edit->setMaxLength(f.maxLength);
        edit->setValidator(new QIntValidator(f.lo, f.hi, edit));
        const qint32 stored = m_param->Field(f.offset);
        // A stored value outside the shown range is replaced by the fallback in the display alone;
        // the blob changes when the values are stored. A stored HashCnt of 0 is shown as 2, while
        // an Ext-AsymCnt of 0 is shown as 0.
        edit->setText(QString::number((stored >= f.showLo && stored <= f.showHi) ? stored : f.fallback));
        form->addRow(QString::fromLatin1(f.label), edit);
        m_spdm[i] = edit;
        // The check is registered under the label without its colon, such as "HashCnt (H)".
        fieldCheck()->addWhole(edit, f.lo, f.hi, QString::fromLatin1(f.label).remove(QLatin1Char(':')).trimmed());
    }
}

// Handles each field by itself: a bad one brings up a warning and is stored as its fallback, and
// the loop goes on. An H of 0 is reported as not between 1 and 15 and stored as 2. Empty text
// fails the conversion and is treated the same way.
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
    // Done after Cancel as well, because opening the dialog may already have imported addresses.
    UpdateAddressSummary();
}

void MCTPSetDlg::UpdateAddressSummary()
{
    if (m_addressSummary)
        m_addressSummary->setText(QStringLiteral("MCTP: %1   |   Static I2C: %2")
                                      .arg(addressList(*m_param, true), addressList(*m_param, false)));
}

// ---- the OEM field editor ----------------------------------------------------------------------

void MCTPSetDlg::on_btnMctpOemDlg_clicked()
{
    QDialog dlg(this);
    Ui::MCTPOemFieldDlg form;
    form.setupUi(&dlg);
    dlg.setWindowFlags(dlg.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dlg.resize(640, 460);
    QTableWidget *table = form.twOem;
    for (int c = 0; c < OemColumns; ++c)
        table->setColumnWidth(c, kOemColumnWidths[c]);
    connect(form.bnAdd, &QPushButton::clicked, this, &MCTPSetDlg::AddDefaultOemRow);
    connect(form.bnRemove, &QPushButton::clicked, table, [table] {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            table->removeRow(rows.first().row());
    });
    connect(form.bnOK, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(form.bnCancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // AddDefaultOemRow is a slot without arguments and finds the table through this member. It is
    // set for the time of exec() and reset afterwards, since the table is destroyed with the local
    // dialog.
    m_oemTable = table;
    LoadOemTable(table);
    if (dlg.exec() == QDialog::Accepted)
        SaveOemTable(table);
    m_oemTable = nullptr;
}

void MCTPSetDlg::LoadOemTable(QTableWidget *table)
{
    table->setRowCount(0);
    // Called before the file is opened, so that the read below sees what it wrote.
    WriteDefaultMctpOemFile();
    QFile f(QDir(GetUserDataDir()).filePath(QString::fromLatin1(MctpOemFileName)));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // A bounded read: the file is the user's, the table is for a handful of fields.
    for (const MctpOemEntry &e : ParseMctpOemText(f.read(1 << 20)))
        AddOemRow(table, e.type, e.selector, e.name, e.startByte, e.bit, e.width, e.bigEndian);
}

// Builds the seven cell widgets of one row. Values out of range are clamped and not rejected, so a
// width of 40 from the file appears as 32.
void MCTPSetDlg::AddOemRow(QTableWidget *table, const QString &type, const QString &sel, const QString &name,
                           qint64 byte, qint64 bit, qint64 width, bool bigEndian)
{
    const QFont font(QStringLiteral("Arial"), 9);
    const int row = table->rowCount();
    table->insertRow(row);
    auto *typeBox = new QComboBox(table);
    typeBox->addItems({QStringLiteral("VPCI"), QStringLiteral("VIANA")});
    // The match ignores case, so "vpci" is found; an unknown type falls back to the first entry,
    // VPCI.
    const int t = typeBox->findText(type, Qt::MatchFixedString);
    typeBox->setCurrentIndex(t >= 0 ? t : 0);
    auto *selEdit = new QLineEdit(sel.isEmpty() ? QStringLiteral("*") : sel, table);
    selEdit->setToolTip(QStringLiteral("選碼:hex(如 0x51)或 *(該類型全部)"));
    auto *nameEdit = new QLineEdit(name, table);
    auto spin = [&](int lo, int hi, qint64 value, const QString &tip) {
        auto *box = new QSpinBox(table);
        box->setRange(lo, hi);
        // Clamped as a 64-bit number before it is narrowed: 4294967296 becomes 255 in the byte box
        // instead of wrapping to 0.
        box->setValue(int(qBound<qint64>(lo, value, hi)));
        box->setToolTip(tip);
        return box;
    };
    QSpinBox *byteBox = spin(0, 255, byte, QStringLiteral("body 起始 byte(MsgType byte 之後)"));
    QSpinBox *bitBox = spin(0, 7, bit, QStringLiteral("欄位最低位元(LSB)在起始 byte 內的位置 0..7"));
    QSpinBox *widthBox = spin(1, 32, width, QStringLiteral("欄位寬度(bit;可 >8 跨 byte)"));
    auto *endianBox = new QComboBox(table);
    endianBox->addItems({QStringLiteral("LE"), QStringLiteral("BE")});
    endianBox->setCurrentIndex(bigEndian ? 1 : 0);
    endianBox->setToolTip(QStringLiteral("多 byte 組合:LE=小端(起始 byte 為最低位)、BE=大端"));
    // Must follow the order of OemColumn, because SaveOemTable picks each widget by column and
    // casts it to its expected class.
    QWidget *const cells[OemColumns] = {typeBox, selEdit, nameEdit, byteBox, bitBox, widthBox, endianBox};
    for (int c = 0; c < OemColumns; ++c) {
        cells[c]->setFont(font);
        wheelOnlyWhenFocused(cells[c]);
        table->setCellWidget(row, c, cells[c]);
    }
}

void MCTPSetDlg::AddDefaultOemRow()
{
    // Start byte 2 is the first one after the two-byte PCI vendor ID, as positions count from the
    // byte behind the message type.
    if (m_oemTable)
        AddOemRow(m_oemTable, QStringLiteral("VPCI"), QStringLiteral("0x8086"), QStringLiteral("Field0"), 2, 0, 8,
                  false);
}

// Collects the rows from top to bottom and replaces the whole file with them, so an empty table
// clears the list. A row in which a widget is missing or of another class is left out.
void MCTPSetDlg::SaveOemTable(QTableWidget *table)
{
    QVector<MctpOemEntry> entries;
    for (int r = 0; r < table->rowCount(); ++r) {
        auto *typeBox = qobject_cast<QComboBox *>(table->cellWidget(r, OemType));
        auto *selEdit = qobject_cast<QLineEdit *>(table->cellWidget(r, OemSel));
        auto *nameEdit = qobject_cast<QLineEdit *>(table->cellWidget(r, OemField));
        auto *byteBox = qobject_cast<QSpinBox *>(table->cellWidget(r, OemByte));
        auto *bitBox = qobject_cast<QSpinBox *>(table->cellWidget(r, OemBit));
        auto *widthBox = qobject_cast<QSpinBox *>(table->cellWidget(r, OemWidth));
        auto *endianBox = qobject_cast<QComboBox *>(table->cellWidget(r, OemEndian));
        if (!typeBox || !selEdit || !nameEdit || !byteBox || !bitBox || !widthBox || !endianBox)
            continue;
        MctpOemEntry e;
        e.type = typeBox->currentText();
        e.selector = selEdit->text().trimmed();
        e.name = nameEdit->text();
        e.startByte = byteBox->value();
        e.bit = bitBox->value();
        e.width = widthBox->value();
        e.bigEndian = endianBox->currentIndex() == 1;
        entries.append(e);
    }
    QFile f(QDir(GetUserDataDir()).filePath(QString::fromLatin1(MctpOemFileName)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    f.write(BuildMctpOemText(entries));
}

// ---- the packet trigger ------------------------------------------------------------------------

QCheckBox *MCTPSetDlg::packetCheck() const { return ui->ckI3Cpacket; }
QPushButton *MCTPSetDlg::packetButton() const { return ui->bnI3Cpacket; }

void MCTPSetDlg::UpdatePacketTriggerText()
{
    const quint8 *b = m_param->Data();
    // The command value is byte 2 of the record and its mask byte 5, that is 150 and 153 in the
    // blob.
    ui->bnI3Cpacket->setText(MctpPacketTriggerText(b[kPacketTriggerRecord + 2], b[kPacketTriggerRecord + 5]));
}

// Ticking the box opens the trigger dialog right away. The slot is tied to clicks, so the
// setChecked call in on_bnI3Cpacket_clicked does not open it a second time.
void MCTPSetDlg::on_ckI3Cpacket_clicked(bool checked)
{
    ui->bnI3Cpacket->setEnabled(checked);
    if (checked)
        on_bnI3Cpacket_clicked();
    else
        ui->bnI3Cpacket->setText(QStringLiteral("..."));
}

void MCTPSetDlg::on_bnI3Cpacket_clicked()
{
    // The packet trigger is one I3C trigger event: the dialog is told through
    // the enable bit of its event area that one is stored already.
    quint8 *b = m_param->Data();
    quint8 area[I3C_SingleTrigDlg::kAreaBytes] = {};
    if (b[kPacketTriggerFlag] == 1)
        area[I3C_SingleTrigDlg::kAreaEnableByte] = 1;
    auto *dlg = new I3C_SingleTrigDlg(b + kPacketTriggerRecord, area, this);
    dlg->setWindowTitle(QStringLiteral("MIPI MCTP Trigger Settings"));
    if (dlg->exec() == QDialog::Accepted) {
        // The record is copied on acceptance, and the button text comes after it because it is
        // read from the blob.
        std::memcpy(b + kPacketTriggerRecord, dlg->slot().data(), kPacketTriggerRecordBytes);
        UpdatePacketTriggerText();
        b[kPacketTriggerFlag] = 1;
        ui->ckI3Cpacket->setChecked(true);
    }
    delete dlg;
}

// Moves the state of the controls into the blob, then writes the files. The rate index is the same
// fixed 2 the constructor sets, and the sample rate is derived from it.
void MCTPSetDlg::SettingOK()
{
    quint8 *b = m_param->Data();
    const bool port = common::ui::StorePortChoice(b, m_channelPanel);
    // Masking keeps both numbers within 0 to 15, so the shifts below fit the 16-bit channel mask.
    const int scl = m_channelPanel->channel(0) & 15, sda = m_channelPanel->channel(1) & 15;
    m_param->SetField(P::ClockChannel, scl);
    m_param->SetField(P::DataChannel, sda);
    // The port has the fixed mask C000h. Otherwise one bit is set per line: SCL on 2 and SDA on 3
    // give 000Ch.
    PASetLE<quint16>(b, PAParam::ChannelMask, port ? quint16(0xC000) : quint16((1u << sda) | (1u << scl)));
    std::memset(b + kTriggerEnables, 0, kTriggerEnableCount);   // every trigger enable off, whatever the controls hold
    m_param->SetField(P::RateIndex, 2);
    m_param->SetSampleRate(MctpSampleRate(2));
    m_param->SetField(P::FwModeShift, 5);
    const quint16 mv = quint16(m_thresholdPanel->threshold());
    // Channels and port share the one threshold of the panel, so both fields get the same value.
    PASetLE<quint16>(b, PAParam::ProbeThreshold, mv);
    PASetLE<quint16>(b, PAParam::PortThreshold, mv);
    const bool smbus = m_param->TransportMode() == 2;
    // SMBus is tied to start-up mode 1, whatever the hidden combo holds; for I3C the combo's index
    // is taken, with -1 for no selection raised to 0.
    m_param->SetField(P::StartupMode, smbus ? 1 : qBound(0, ui->cbStartup->currentIndex(), 4));
    WriteMctpStatAddrFile(*m_param);
    // May stop for a warning box per bad field; storing goes on with the address file afterwards.
    StoreSpdmValues();
    WriteMctpAddressFile(*m_param);
}

// Resets the controls for channels, threshold and start-up mode, whose values reach the blob in
// SettingOK. The address tables and the SPDM sizes are reset in the blob immediately.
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
    // In the order of kSpdm and equal to its fallbacks, so a change there has to be repeated here.
    const int values[4] = {256, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        m_param->SetField(kSpdm[i].offset, values[i]);
        if (m_spdm[i])
            m_spdm[i]->setText(QString::number(values[i]));
    }
}

} // namespace pa::modules::mctp

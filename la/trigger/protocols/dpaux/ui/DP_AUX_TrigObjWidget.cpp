#include "la/trigger/protocols/dpaux/ui/DP_AUX_TrigObjWidget.h"

#include "la/trigger/protocols/dpaux/DpAuxClause.h"
#include "pa/modules/dpaux/dpcd/DpcdDatabase.h"

#include "ui_DP_AUX_TrigObjWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

using namespace DpAuxTrig;
using pa::modules::dpaux::DpcdDatabase;
using pa::modules::dpaux::DpcdRegister;

namespace {

constexpr int kVisibleBoxes = 16;
constexpr int kNativeWrite = 7;
constexpr int kNativeRead = 8;

void setShown(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* w : widgets)
        w->setVisible(shown);
}

} // namespace

// ---- the register list ---------------------------------------------------------------------------

QString DP_AUX_TrigObjWidget::FormatDpcdAddress(int address)
{
    return QStringLiteral("%1").arg(address & 0xFFFFF, 5, 16, QLatin1Char('0')).toUpper();
}

int DP_AUX_TrigObjWidget::PickDpcdVariant(const DpcdRegister& entry, int versionRow, quint32 coding)
{
    const DpcdVersionRow* row = DpcdVersion(versionRow);
    if (!row)
        return -1;
    const quint32 e = row->edpMask;
    const quint32 d = e ? row->dpMaskForEdp : row->dpMask;
    int found = -1;
    for (int v = 0; v < entry.variants.size(); ++v) {
        const auto& var = entry.variants[v];
        const bool version = (e && var.edpMask) ? (var.edpMask & e) != 0 : (var.dpMask & d) != 0;
        if (version && (var.codingMask & coding))
            found = v;
    }
    if (found < 0 || entry.variants[found].name == "RESERVED")
        return -1;
    const int a = entry.address;
    if (e == 0x04 && ((a >= 0x2200 && a <= 0x22FF) || (a >= 0x3000 && a <= 0x30FF) || (a >= 0xF0000 && a <= 0xF02FF)))
        return -1;
    if (a >= 0x2200 && a <= 0x220F && !(d & 0x3F0))
        return -1;
    return found;
}

int DP_AUX_TrigObjWidget::findAddressItem(int address) const
{
    const DpcdDatabase& db = DpcdDatabase::instance();
    for (int k = 0; k < m_entries.size(); ++k)
        if (db.at(m_entries[k]).address == address)
            return k + 1;
    return -1;
}

bool DP_AUX_TrigObjWidget::addressOfItem(int k, int* address) const
{
    const DpcdDatabase& db = DpcdDatabase::instance();
    if (k < 1 || k > m_entries.size() || m_entries[k - 1] < 0 || m_entries[k - 1] >= db.size())
        return false;
    if (address)
        *address = db.at(m_entries[k - 1]).address;
    return true;
}

void DP_AUX_TrigObjWidget::selectAddress(int address)
{
    const int k = findAddressItem(address);
    const int custom = m_entries.size() + 1;
    ui->cbAddr->setCurrentIndex(k >= 0 ? k : custom);
    ui->editAddr->setText(FormatDpcdAddress(address));
    if (k < 0) {
        ui->editAddr->setEnabled(true);
        ui->editAddr->setVisible(true);
    }
}

int DP_AUX_TrigObjWidget::chosenAddress() const
{
    const int item = ui->cbAddr->currentIndex();
    int a = -1;
    if (addressOfItem(item, &a))
        return a;
    if (item == m_entries.size() + 1) {
        const QString t = ui->editAddr->text();
        bool ok = false;
        const int v = t.toInt(&ok, 16);
        if (!t.isEmpty() && ok && v >= 0 && v <= 0xFFFFF)
            return v;
    }
    return -1;
}

void DP_AUX_TrigObjWidget::rebuildAddressList()
{
    const int remembered = chosenAddress();
    const DpcdDatabase& db = DpcdDatabase::instance();
    m_entries.clear();
    {
        const QSignalBlocker block(ui->cbAddr);
        ui->cbAddr->clear();
        ui->cbAddr->addItem(QStringLiteral("XXXXXh Any address"));
        const DpcdVersionRow* row = DpcdVersion(m_version);
        const bool filtered = row && (row->dpMask || row->edpMask);
        for (int e = 0; e < db.size(); ++e) {
            const DpcdRegister& reg = db.at(e);
            if (reg.variants.isEmpty())
                continue;
            int v = 0;
            if (filtered) {
                v = PickDpcdVariant(reg, m_version, 0x1);
                if (v < 0)
                    v = PickDpcdVariant(reg, m_version, 0x2);
                if (v < 0)
                    continue;
            }
            m_entries << e;
            ui->cbAddr->addItem(
                QStringLiteral("%1h %2").arg(FormatDpcdAddress(reg.address), QString::fromLatin1(reg.variants[v].name)));
        }
        ui->cbAddr->addItem(QStringLiteral("Customize"));
        ui->cbAddr->setCurrentIndex(0);
    }
    if (remembered >= 0)
        selectAddress(remembered);
}

void DP_AUX_TrigObjWidget::setAddressListVersion(int v)
{
    if (v < 0 || v >= DpcdVersionCount())
        v = 0;
    if (v == m_version)
        return;
    m_version = v;
    rebuildAddressList();
}

// ---- construction ------------------------------------------------------------------------------

DP_AUX_TrigObjWidget::DP_AUX_TrigObjWidget(DP_AUX_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, true, parent), m_event(event)
{
    // The boxes exist before the form: its combo boxes report their first
    // items to the handlers while they are filled.
    for (int n = 0; n < 20; ++n) {
        m_boxes[n] = new QLineEdit(this);
        m_boxes[n]->setFixedWidth(50);
        m_boxes[n]->setPlaceholderText(QStringLiteral("D%1").arg(n));
        m_boxes[n]->setObjectName(QStringLiteral("edData%1").arg(n));
    }
    ui.reset(new Ui::DP_AUX_TrigObjWidget);
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->cbTxRx->addItems({QStringLiteral("Request"), QStringLiteral("Reply")});
    ui->cbTxRx->setCurrentIndex(0);
    fillCommands(false);
    ui->cbCmd->setCurrentIndex(0);
    // The address list for the version "All versions" (the version field starts at 0).
    rebuildAddressList();
    ui->editAddr->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9a-fA-F]{0,5}$")), ui->editAddr));
    ui->cbLen->clear();
    ui->cbLen->addItem(QStringLiteral("Any length"));
    for (int l = 1; l <= 16; ++l)
        ui->cbLen->addItem(QStringLiteral("%1 (%2h)").arg(l).arg(QStringLiteral("%1").arg(l - 1, 2, 16, QLatin1Char('0')).toUpper()));
    ui->cbLen->setCurrentIndex(0);
    fillDataSizes(16, 16);
    for (QWidget* w : {static_cast<QWidget*>(ui->editCmd), static_cast<QWidget*>(ui->editAddr),
                       static_cast<QWidget*>(ui->editLen)})
        w->setEnabled(false);
    auto* grid = ui->gridLayout_3;
    auto* header = new QLabel(QStringLiteral("[ Byte]"), this);
    grid->addWidget(header, 0, 0);
    for (int row = 0; row < 4; ++row) {
        auto* label = new QLabel(QStringLiteral("[%1:%2]").arg(4 * row, 2).arg(4 * row + 3, 2), this);
        label->setFixedWidth(60);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, row + 1, 0);
    }
    for (int n = 0; n < 20; ++n) {
        if (n < kVisibleBoxes)
            grid->addWidget(m_boxes[n], n / 4 + 1, n % 4 + 1);
        QLineEdit* box = m_boxes[n];
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString& t) {
            // The box that sent it gets its cleaned text.
            const QString clean = SanitizeHexText(t, 2);
            if (clean != t)
                box->setText(clean);
        });
    }
    // The room of the fullest form (a native command with a custom address,
    // or a reply with its data row): the program editor sizes its frame
    // from it, so that no choice squeezes the rows.
    setShown({ui->lbAddrB, ui->cbAddr, ui->editAddr, ui->lbLenB, ui->cbLen, ui->lbDataB, ui->cbDataSize, ui->lbDSize},
             true);
    setShown({ui->cbCustome, ui->lbCmd, ui->lbAddr, ui->lbLen, ui->editCmd, ui->editLen, m_boxes[16], m_boxes[17],
              m_boxes[18], m_boxes[19]},
             false);
    m_fullHint = QWidget::sizeHint();
    setShown({ui->cbDataSize, ui->editAddr}, false);
    setDataEnabled(false);
    resetFields();
    hide();
}

DP_AUX_TrigObjWidget::~DP_AUX_TrigObjWidget() = default;

bool DP_AUX_TrigObjWidget::isReply() const { return ui->cbTxRx->currentIndex() == 1; }
bool DP_AUX_TrigObjWidget::isRaw() const { return ui->cbCustome->isChecked(); }

void DP_AUX_TrigObjWidget::fillCommands(bool reply)
{
    ui->cbCmd->clear();
    if (reply)
        for (const char* n : kReplyNames)
            ui->cbCmd->addItem(QString::fromLatin1(n));
    else
        for (const char* n : kRequestNames)
            ui->cbCmd->addItem(QString::fromLatin1(n));
}

void DP_AUX_TrigObjWidget::fillDataSizes(int last, int index)
{
    ui->cbDataSize->clear();
    for (int n = 0; n <= last; ++n)
        ui->cbDataSize->addItem(QString::number(n));
    ui->cbDataSize->setCurrentIndex(qBound(0, index, last));
}

void DP_AUX_TrigObjWidget::setDataEnabled(bool e)
{
    ui->line->setEnabled(e);
    ui->lbDataB->setEnabled(e);
    for (int n = 0; n < kVisibleBoxes; ++n)
        m_boxes[n]->setEnabled(e);
    ui->gridLayout_3->setEnabled(e);
}

void DP_AUX_TrigObjWidget::enableBoxes(int count)
{
    for (int n = 0; n < kVisibleBoxes; ++n)
        m_boxes[n]->setEnabled(n < count);
}

// ---- the handlers ------------------------------------------------------------------------------

void DP_AUX_TrigObjWidget::on_cbTxRx_currentIndexChanged(int index)
{
    if (!ui || index < 0)
        return;
    if (isRaw()) {
        // Raw bytes: only the direction changes.
        return;
    }
    if (index == 0) {
        ui->lbCmd->setText(QStringLiteral("CMD"));
        fillCommands(false);
        ui->lbLenB->setText(QStringLiteral("LENGTH"));
        ui->lbLen->setText(QStringLiteral("LENGTH"));
        {
            // The length list keeps its choice.
            const QSignalBlocker block(ui->cbLen);
            const int keep = ui->cbLen->currentIndex();
            ui->cbLen->clear();
            ui->cbLen->addItem(QStringLiteral("Any length"));
            for (int l = 1; l <= 16; ++l)
                ui->cbLen->addItem(
                    QStringLiteral("%1 (%2h)").arg(l).arg(QStringLiteral("%1").arg(l - 1, 2, 16, QLatin1Char('0')).toUpper()));
            ui->cbLen->setCurrentIndex(qMax(0, keep));
        }
        setShown({ui->lbAddr, ui->cbAddr, ui->lbAddrB, ui->editAddr}, false);
        fillDataSizes(16, 16);
        setShown({ui->cbDataSize, ui->lbDSize}, false);
        // "Any CMD" again: its controls.
        on_cbCmd_currentIndexChanged(ui->cbCmd->currentIndex());
    } else {
        ui->cbDataSize->setEnabled(true);
        ui->lbCmd->setText(QStringLiteral("AUX"));
        fillCommands(true);
        // A reply has no address and no length.
        setShown({ui->lbAddr, ui->cbAddr, ui->lbAddrB, ui->editAddr, ui->lbLen, ui->editLen, ui->lbLenB, ui->cbLen},
                 false);
        fillDataSizes(16, 0);
        ui->lbDataB->setVisible(true);
        ui->lbDataB->setEnabled(true);
        setShown({ui->cbDataSize, ui->lbDSize}, true);
        setDataEnabled(true);
        on_cbDataSize_currentIndexChanged(0);
    }
    setShown({ui->cbCustome, ui->lbCmd, ui->lbAddr, ui->editCmd}, false);
}

void DP_AUX_TrigObjWidget::on_cbCmd_currentIndexChanged(int index)
{
    if (!ui || index < 0 || isRaw())
        return;
    for (int n = 0; n < kVisibleBoxes; ++n)
        m_boxes[n]->setText(QStringLiteral("XX"));
    ui->editAddr->hide();
    const auto addressAndLength = {static_cast<QWidget*>(ui->cbAddr), static_cast<QWidget*>(ui->cbLen),
                                   static_cast<QWidget*>(ui->lbAddrB), static_cast<QWidget*>(ui->lbLenB)};
    if (isReply()) {
        ui->lbDataB->setVisible(true);
        ui->lbDataB->setEnabled(true);
        ui->cbDataSize->setVisible(true);
        ui->cbDataSize->setEnabled(true);
        ui->lbDSize->setVisible(true);
        setDataEnabled(true);
        enableBoxes(ui->cbDataSize->currentIndex());
    } else if (index == 0) {
        for (QWidget* w : addressAndLength)
            w->setVisible(false);
        ui->cbLen->setEnabled(false);
        setShown({ui->lbDataB, ui->cbDataSize, ui->lbDSize}, false);
        setDataEnabled(false);
    } else if (index < kNativeWrite) {
        for (QWidget* w : addressAndLength)
            w->setVisible(false);
        ui->cbLen->setEnabled(false);
        setShown({ui->lbDataB, ui->cbDataSize, ui->lbDSize}, true);
        ui->cbDataSize->setEnabled(true);
        setDataEnabled(true);
        if (ui->cbDataSize->currentIndex() != 0)
            ui->cbDataSize->setCurrentIndex(0);
        enableBoxes(0);
    } else {
        for (QWidget* w : addressAndLength) {
            w->setVisible(true);
            w->setEnabled(true);
        }
        setShown({ui->lbDataB, ui->cbDataSize, ui->lbDSize}, false);
        setDataEnabled(true);
        if (index == kNativeRead) {
            const QSignalBlocker block(ui->cbDataSize);
            ui->cbDataSize->setCurrentIndex(0);
        }
        ui->cbDataSize->setEnabled(false);
        on_cbLen_currentIndexChanged(ui->cbLen->currentIndex());
        if (ui->cbAddr->currentIndex() == m_entries.size() + 1) {
            ui->editAddr->setVisible(true);
            ui->editAddr->setEnabled(true);
        }
    }
    setShown({ui->cbCustome, ui->lbCmd, ui->lbAddr, ui->lbLen, ui->editCmd, ui->editLen}, false);
}

void DP_AUX_TrigObjWidget::on_cbLen_currentIndexChanged(int index)
{
    if (!ui || index < 0 || isReply() || isRaw())
        return;
    ui->editLen->setText(index == 0 ? QStringLiteral("0")
                                    : QStringLiteral("%1").arg(index - 1, 2, 16, QLatin1Char('0')).toUpper());
    const int cmd = ui->cbCmd->currentIndex();
    if (cmd == kNativeWrite)
        enableBoxes(index);   // "Any length": none
    else if (cmd == kNativeRead)
        enableBoxes(0);
}

void DP_AUX_TrigObjWidget::on_cbDataSize_currentIndexChanged(int index)
{
    if (!ui || index < 0)
        return;
    enableBoxes(index);
}

void DP_AUX_TrigObjWidget::on_cbAddr_currentIndexChanged(int index)
{
    if (!ui)
        return;
    if (index == m_entries.size() + 1) {
        ui->editAddr->setVisible(true);
        ui->editAddr->setEnabled(true);
        return;
    }
    ui->editAddr->setVisible(false);
    int a = -1;
    if (addressOfItem(index, &a))
        ui->editAddr->setText(FormatDpcdAddress(a));
}

void DP_AUX_TrigObjWidget::on_cbCustome_clicked(bool checked)
{
    if (!ui)
        return;
    setShown({ui->lbCmd, ui->lbAddr, ui->lbLen, ui->cbCmd, ui->cbAddr, ui->cbLen, ui->lbAddrB, ui->lbLenB, ui->editCmd,
              ui->editAddr, ui->editLen},
             !checked);
    ui->cbDataSize->setEnabled(checked);
    const int keep = ui->cbDataSize->currentIndex();
    fillDataSizes(checked ? kPatternBytes : 16, keep);
    if (checked) {
        setShown({ui->lbDataB, ui->cbDataSize, ui->lbDSize}, true);
        setDataEnabled(true);
        enableBoxes(ui->cbDataSize->currentIndex());
        return;
    }
    on_cbCmd_currentIndexChanged(0);
    on_cbTxRx_currentIndexChanged(ui->cbTxRx->currentIndex());
}

// ---- object <-> form ---------------------------------------------------------------------------

void DP_AUX_TrigObjWidget::resetFields()
{
    if (isRaw()) {
        ui->cbCustome->setChecked(false);
        on_cbCustome_clicked(false);
    }
    if (ui->cbTxRx->currentIndex() != 0)
        ui->cbTxRx->setCurrentIndex(0);
    else
        on_cbTxRx_currentIndexChanged(0);
    if (ui->cbCmd->currentIndex() != 0)
        ui->cbCmd->setCurrentIndex(0);
    else
        on_cbCmd_currentIndexChanged(0);
    setDataEnabled(false);
}

void DP_AUX_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    Pattern p;
    p.raw = isRaw();
    p.reply = isReply();
    p.command = qMax(0, ui->cbCmd->currentIndex());
    p.address = chosenAddress();
    p.length = qMax(0, ui->cbLen->currentIndex());
    p.dataSize = qMax(0, ui->cbDataSize->currentIndex());
    for (int n = 0; n < 20; ++n)
        p.data[n] = m_boxes[n]->text();
    m_event->setPattern(p);
    if (p.reply && !p.raw)
        ui->editCmd->setText(
            QStringLiteral("%1").arg(kReplyCodes[qBound(0, p.command, 7)], 2, 16, QLatin1Char('0')).toUpper());
}

void DP_AUX_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const DP_AUX_TrigObj& e = *m_event;
    const quint16 f = e.usEventFlags;
    setDataEnabled(false);
    ui->editAddr->hide();
    auto showBytes = [&](int from, int boxes) {
        for (int n = 0; n < kVisibleBoxes; ++n) {
            const int at = from + n;
            m_boxes[n]->setText(n < boxes && at < kPatternBytes ? FormatDataByteText(e.aucValue[at], e.aucMask[at])
                                                                : QStringLiteral("XX"));
        }
    };
    int enabled = 0;
    if (f & 0x80) {
        // Raw bytes: the direction, then the bytes themselves.
        {
            const QSignalBlocker block(ui->cbTxRx);
            ui->cbTxRx->setCurrentIndex((f & 0x40) ? 0 : 1);
        }
        ui->cbCustome->setChecked(true);
        on_cbCustome_clicked(true);
        const int size = qBound(0, (f >> 8) & 0xFF, kPatternBytes);
        ui->cbDataSize->setCurrentIndex(size);
        for (int n = 0; n < 20; ++n)
            m_boxes[n]->setText(n < size ? QStringLiteral("%1").arg(e.aucValue[n], 2, 16, QLatin1Char('0')).toUpper()
                                         : QStringLiteral("XX"));
        enabled = size;
    } else {
        if (isRaw()) {
            ui->cbCustome->setChecked(false);
            on_cbCustome_clicked(false);
        }
        if (f & 0x40) {
            if (ui->cbTxRx->currentIndex() != 0)
                ui->cbTxRx->setCurrentIndex(0);
            int kind = 0;
            if (e.aucMask[0] != 0)
                for (int k = 1; k < 9; ++k)
                    if (kRequestCodes[k] == (e.aucValue[0] & 0xF0)) {
                        kind = k;
                        break;
                    }
            if (ui->cbCmd->currentIndex() != kind)
                ui->cbCmd->setCurrentIndex(kind);
            else
                on_cbCmd_currentIndexChanged(kind);
            if (kind >= kNativeWrite) {
                if (e.aucMask[1] == 0 && e.aucMask[2] == 0)
                    ui->cbAddr->setCurrentIndex(0);
                else
                    selectAddress(((e.aucValue[0] & 0xF) << 16) | (e.aucValue[1] << 8) | e.aucValue[2]);
                const int length = qBound(0, e.iByteCount - 4, 16);
                {
                    const QSignalBlocker block(ui->cbLen);
                    ui->cbLen->setCurrentIndex(length);
                }
                ui->editLen->setText(length == 0 ? QStringLiteral("0")
                                                 : QStringLiteral("%1").arg(length - 1, 2, 16, QLatin1Char('0')).toUpper());
                ui->cbDataSize->hide();
                enabled = kind == kNativeWrite ? length : 0;
                showBytes(4, kVisibleBoxes);
            } else if (kind >= 1) {
                const int size = qBound(0, e.iByteCount - 1, 16);
                ui->cbDataSize->setCurrentIndex(size);
                enabled = size;
                showBytes(1, kVisibleBoxes);
            } else {
                showBytes(1, kVisibleBoxes);
            }
        } else {
            if (ui->cbTxRx->currentIndex() != 1)
                ui->cbTxRx->setCurrentIndex(1);
            int kind = 0;
            switch (e.aucValue[0]) {
            case 0x10: kind = 1; break;
            case 0x20: kind = 2; break;
            case 0x30: kind = 3; break;
            case 0x00: kind = 4; break;
            case 0x40: kind = 5; break;
            case 0x80: kind = 6; break;
            case 0xC0: kind = 7; break;
            default: kind = 0; break;
            }
            if (kind == 4 && !e.fI2cReply)
                kind = 0;
            if (ui->cbCmd->currentIndex() != kind)
                ui->cbCmd->setCurrentIndex(kind);
            else
                on_cbCmd_currentIndexChanged(kind);
            const int size = qBound(0, e.iByteCount - 1, 16);
            ui->cbDataSize->setCurrentIndex(size);
            showBytes(1, size);
            enabled = size;
        }
    }
    enableBoxes(enabled);
    setShown({ui->cbCustome, ui->lbCmd, ui->lbAddr, ui->lbLen, ui->editCmd, ui->editLen}, false);
}

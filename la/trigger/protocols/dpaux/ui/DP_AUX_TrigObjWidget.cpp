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

DP_AUX_TrigObjWidget::DP_AUX_TrigObjWidget(DP_AUX_TrigObj* event, QWidget* parent)
    : QWidget(parent), ui(new Ui::DP_AUX_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    {
        const QSignalBlocker b1(ui->cbTxRx), b2(ui->cbLen), b3(ui->cbDataSize);
        ui->cbTxRx->addItems({QStringLiteral("Request"), QStringLiteral("Reply")});
        ui->cbLen->addItem(QStringLiteral("Any length"));
        for (int l = 1; l <= 16; ++l)
            ui->cbLen->addItem(QStringLiteral("%1 (%2h)").arg(l).arg(QStringLiteral("%1").arg(l - 1, 2, 16, QLatin1Char('0')).toUpper()));
        for (int n = 0; n <= 16; ++n)
            ui->cbDataSize->addItem(QString::number(n));
    }
    ui->editAddr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9a-fA-F]{0,5}$")), ui->editAddr));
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
        m_boxes[n] = new QLineEdit(this);
        m_boxes[n]->setFixedWidth(50);
        m_boxes[n]->setPlaceholderText(QStringLiteral("D%1").arg(n));
        m_boxes[n]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9a-fA-FxX]{0,2}$")), m_boxes[n]));
        if (n < 16)
            grid->addWidget(m_boxes[n], n / 4 + 1, n % 4 + 1);
        else
            m_boxes[n]->hide();
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->cbCustome), static_cast<QWidget*>(ui->lbCmd), static_cast<QWidget*>(ui->editCmd),
                       static_cast<QWidget*>(ui->lbAddr), static_cast<QWidget*>(ui->lbLen), static_cast<QWidget*>(ui->editLen)})
        w->hide();
    fillCommands(false);
    setAddressListVersion(0);
    resetFields();
    hide();
}

DP_AUX_TrigObjWidget::~DP_AUX_TrigObjWidget() = default;

void DP_AUX_TrigObjWidget::fillCommands(bool reply)
{
    const QSignalBlocker block(ui->cbCmd);
    ui->cbCmd->clear();
    if (reply)
        for (const char* n : kReplyNames)
            ui->cbCmd->addItem(QString::fromLatin1(n));
    else
        for (const char* n : kRequestNames)
            ui->cbCmd->addItem(QString::fromLatin1(n));
}

void DP_AUX_TrigObjWidget::setAddressListVersion(int v)
{
    m_version = (v < 0 || v >= DpcdVersionCount()) ? 0 : v;
    const DpcdVersionRow* row = DpcdVersion(m_version);
    const DpcdDatabase& db = DpcdDatabase::instance();
    const QString current = ui->cbAddr->currentText();
    const QSignalBlocker block(ui->cbAddr);
    ui->cbAddr->clear();
    m_entries.clear();
    ui->cbAddr->addItem(QStringLiteral("XXXXXh Any address"));
    for (int j = 0; j < db.size(); ++j) {
        const auto& reg = db.at(j);
        const pa::modules::dpaux::DpcdRegVariant* shown = nullptr;
        for (const auto& var : reg.variants) {
            bool ok = m_version == 0;
            if (!ok && row->edpMask)
                ok = var.edpMask ? (var.edpMask & row->edpMask) != 0 : (var.dpMask & row->dpMaskForEdp) != 0;
            else if (!ok)
                ok = (var.dpMask & row->dpMask) != 0;
            if (ok)
                shown = &var;
        }
        if (!shown)
            continue;
        m_entries << reg.address;
        ui->cbAddr->addItem(QStringLiteral("%1h %2")
                                .arg(QStringLiteral("%1").arg(reg.address, 5, 16, QLatin1Char('0')).toUpper(),
                                     QString::fromLatin1(shown->name)));
    }
    ui->cbAddr->addItem(QStringLiteral("Customize"));
    const int keep = ui->cbAddr->findText(current);
    ui->cbAddr->setCurrentIndex(keep >= 0 ? keep : 0);
    updateControls();
}

void DP_AUX_TrigObjWidget::resetFields()
{
    const QSignalBlocker block(ui->cbTxRx);
    ui->cbTxRx->setCurrentIndex(0);
    fillCommands(false);
    ui->cbCmd->setCurrentIndex(0);
    ui->cbAddr->setCurrentIndex(0);
    ui->editAddr->clear();
    ui->cbLen->setCurrentIndex(0);
    ui->cbDataSize->setCurrentIndex(0);
    for (QLineEdit* b : m_boxes)
        b->clear();
    updateControls();
}

void DP_AUX_TrigObjWidget::updateControls()
{
    const bool reply = ui->cbTxRx->currentIndex() == 1;
    const int cmd = ui->cbCmd->currentIndex();
    const bool native = !reply && cmd >= 7;
    for (QWidget* w : {static_cast<QWidget*>(ui->lbAddrB), static_cast<QWidget*>(ui->cbAddr),
                       static_cast<QWidget*>(ui->lbLenB), static_cast<QWidget*>(ui->cbLen)})
        w->setEnabled(native);
    ui->editAddr->setVisible(native && ui->cbAddr->currentIndex() == ui->cbAddr->count() - 1);
    const int size = ui->cbDataSize->currentIndex();
    for (int n = 0; n < 16; ++n)
        m_boxes[n]->setEnabled(n < size || native);
}

void DP_AUX_TrigObjWidget::on_cbTxRx_currentIndexChanged(int index)
{
    fillCommands(index == 1);
    ui->cbCmd->setCurrentIndex(0);
    updateControls();
}

void DP_AUX_TrigObjWidget::on_cbAddr_currentIndexChanged(int) { updateControls(); }
void DP_AUX_TrigObjWidget::on_cbDataSize_currentIndexChanged(int) { updateControls(); }

void DP_AUX_TrigObjWidget::applyToObject()
{
    saveToObject();
    if (m_event)
        m_event->setConfigured(true);
}

void DP_AUX_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    Pattern p;
    p.reply = ui->cbTxRx->currentIndex() == 1;
    p.command = qMax(0, ui->cbCmd->currentIndex());
    const int item = ui->cbAddr->currentIndex();
    if (item >= 1 && item <= m_entries.size()) {
        p.address = m_entries[item - 1];
    } else if (item == m_entries.size() + 1) {
        bool ok = false;
        const int a = ui->editAddr->text().toInt(&ok, 16);
        p.address = ok && !ui->editAddr->text().isEmpty() && a <= 0xFFFFF ? a : -1;
    }
    p.length = qMax(0, ui->cbLen->currentIndex());
    p.dataSize = qMax(0, ui->cbDataSize->currentIndex());
    for (int n = 0; n < 20; ++n)
        p.data[n] = m_boxes[n]->text();
    m_event->setPattern(p);
    if (p.reply)
        ui->editCmd->setText(QStringLiteral("%1").arg(kReplyCodes[qBound(0, p.command, 7)], 2, 16, QLatin1Char('0')).toUpper());
}

void DP_AUX_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const DP_AUX_TrigObj& e = *m_event;
    const quint16 f = e.usEventFlags;
    const int size = (f >> 8) & 0xFF;
    {
        const QSignalBlocker block(ui->cbTxRx);
        ui->cbTxRx->setCurrentIndex(e.fReply ? 1 : 0);
    }
    fillCommands(e.fReply);
    int cmd = 0;
    if (e.fReply) {
        for (int k = 0; k < 8; ++k)
            if (kReplyCodes[k] == (e.aucValue[0] & 0xF0) && (k >= 4) == e.fI2cReply)
                cmd = k;
    } else if (e.iByteCount > 0) {
        for (int k = 1; k < 9; ++k)
            if (kRequestCodes[k] == (e.aucValue[0] & 0xF0))
                cmd = k;
    }
    ui->cbCmd->setCurrentIndex(cmd);
    const bool native = !e.fReply && cmd >= 7;
    const int first = e.fReply || (!native && cmd > 0) ? 1 : native ? 4 : 0;
    if (native) {
        const int a = ((e.aucValue[0] & 0xF) << 16) | (e.aucValue[1] << 8) | e.aucValue[2];
        const int k = e.aucMask[1] ? m_entries.indexOf(a) : -1;
        if (!e.aucMask[1])
            ui->cbAddr->setCurrentIndex(0);
        else if (k >= 0)
            ui->cbAddr->setCurrentIndex(k + 1);
        else {
            ui->cbAddr->setCurrentIndex(ui->cbAddr->count() - 1);
            ui->editAddr->setText(QStringLiteral("%1").arg(a, 5, 16, QLatin1Char('0')).toUpper());
        }
        ui->cbLen->setCurrentIndex(e.aucMask[3] ? e.aucValue[3] + 1 : 0);
    }
    ui->cbDataSize->setCurrentIndex(qBound(0, size, 16));
    for (int n = 0; n < 16; ++n) {
        const int at = first + n;
        QString t;
        if (at < kPatternBytes && e.aucMask[at]) {
            const quint8 v = e.aucValue[at], m = e.aucMask[at];
            t += (m & 0xF0) ? QString::number(v >> 4, 16).toUpper() : QStringLiteral("X");
            t += (m & 0x0F) ? QString::number(v & 15, 16).toUpper() : QStringLiteral("X");
        }
        m_boxes[n]->setText(t);
    }
    updateControls();
}

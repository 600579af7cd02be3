#include "ethernet/report/ui/RcpSettingsDlg.h"

#include "core/settings/SettingsPaths.h"
#include "ethernet/dissect/EthDataFiles.h"
#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/report/EthRcpLearning.h"
#include "ui_RcpSettingsDlg.h"
#include "widgets/GuiHelpers.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kTypes = {QStringLiteral("GPIO"),    QStringLiteral("SPI"),    QStringLiteral("I2C"),
                            QStringLiteral("UART"),    QStringLiteral("LIN"),    QStringLiteral("PWM_OUT"),
                            QStringLiteral("PWM_IN"),  QStringLiteral("ADC"),    QStringLiteral("DAC"),
                            QStringLiteral("CAN"),     QStringLiteral("ISELED"), QStringLiteral("MDIO"),
                            QStringLiteral("WAKEUP")};
const QString kFilter = QStringLiteral("JSON files (*.json);;All files (*)");

RcpSettingsDlg::FileChooser g_open;
RcpSettingsDlg::FileChooser g_save;

QString plainNode(QString node)
{
    return node.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' ')).trimmed().toUpper();
}

// A bus_id value: a number, or a text with C-style base prefixes; bounded
// before it is converted (a huge number is no int).
bool busIdOf(const QJsonValue &v, int &out)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        out = int(qBound(-1.0, std::trunc(d), 100000.0));
        return true;
    }
    if (!v.isString())
        return false;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok, 0);
    if (!ok)
        return false;
    out = int(qBound<qlonglong>(-1, n, 100000));
    return true;
}

} // namespace

QString rcpEndpointsFilePath(const QString &folder)
{
    return folder.isEmpty() ? QStringLiteral("RcpEndpoints.json") : QDir(folder).filePath(QStringLiteral("RcpEndpoints.json"));
}

void applyArialFont(QWidget *widget)
{
    if (!widget)
        return;
    QFont f = widget->font();
    f.setFamily(QStringLiteral("Arial"));
    widget->setFont(f);
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        QFont c = child->font();
        c.setFamily(QStringLiteral("Arial"));
        child->setFont(c);
    }
}

void RcpSettingsDlg::setFileChoosers(FileChooser open, FileChooser save)
{
    g_open = std::move(open);
    g_save = std::move(save);
}

RcpSettingsDlg::RcpSettingsDlg(const QString &filePath, EthReportPacketProvider provider, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::RcpSettingsDlg>()), m_path(filePath), m_provider(std::move(provider))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->m_pTable->setColumnWidth(0, 170);
    ui->m_pTable->setColumnWidth(1, 80);
    ui->m_pTable->setColumnWidth(2, 110);
    ui->m_pPathLabel->setText(QStringLiteral("File: %1").arg(QDir::toNativeSeparators(m_path)));
    if (QPushButton *save = ui->m_pButtonBox->button(QDialogButtonBox::Save))
        save->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_Save.png")));
    if (QPushButton *cancel = ui->m_pButtonBox->button(QDialogButtonBox::Cancel))
        cancel->setIcon(QIcon(QStringLiteral(":/icon/res/BtnCancel.png")));
    applyArialFont(this);
    connect(ui->m_pAddBtn, &QPushButton::clicked, this, &RcpSettingsDlg::OnAddClicked);
    connect(ui->m_pRemoveBtn, &QPushButton::clicked, this, &RcpSettingsDlg::OnRemoveClicked);
    connect(ui->m_pScanBtn, &QPushButton::clicked, this, &RcpSettingsDlg::OnScanClicked);
    connect(ui->m_pImportBtn, &QPushButton::clicked, this, &RcpSettingsDlg::OnImportClicked);
    connect(ui->m_pExportBtn, &QPushButton::clicked, this, &RcpSettingsDlg::OnExportClicked);
    connect(ui->m_pButtonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this,
            &RcpSettingsDlg::OnSaveClicked);
    connect(ui->m_pButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->m_pScanBtn->setEnabled(bool(m_provider));
    ui->m_pScanBtn->setToolTip(m_provider ? QStringLiteral("Read the PA report and add the endpoints its EP0 register "
                                                          "reads reveal")
                                          : QStringLiteral("No report with Ethernet packets to scan"));
    if (QFileInfo::exists(m_path)) {
        QString error;
        if (!loadEndpoints(m_path, error))
            warn(error);
    }
}

RcpSettingsDlg::~RcpSettingsDlg() = default;

void RcpSettingsDlg::warn(const QString &text)
{
    KvBoxResponder::ask(this, QMessageBox::Warning, windowTitle(), text);
}

void RcpSettingsDlg::addRow(const QString &node, int busId, const QString &type, const QString &name)
{
    QTableWidget *t = ui->m_pTable;
    const int row = t->rowCount();
    t->insertRow(row);
    auto *nodeItem = new QTableWidgetItem(node);
    nodeItem->setToolTip(QStringLiteral("The RC server's MAC address, e.g. 00-04-A3-11-22-33; empty applies to every node"));
    t->setItem(row, 0, nodeItem);
    auto *spin = new QSpinBox;
    spin->setRange(1, 2047);
    spin->setValue(qBound(1, busId, 2047));
    applyArialFont(spin);
    t->setCellWidget(row, 1, spin);
    auto *combo = new QComboBox;
    combo->addItems(kTypes);
    combo->setCurrentIndex(qMax(0, kTypes.indexOf(type.trimmed().toUpper())));
    // The wheel scrolls the list unless the row's box has the focus.
    wheelOnlyWhenFocused(spin);
    wheelOnlyWhenFocused(combo);
    t->setCellWidget(row, 2, combo);
    t->setItem(row, 3, new QTableWidgetItem(name));
}

bool RcpSettingsDlg::loadEndpoints(const QString &path, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = f.read(kEthDataFileMaxBytes + 1);
    QString refused = bytes.size() > kEthDataFileMaxBytes
                          ? QStringLiteral("larger than %1 bytes").arg(kEthDataFileMaxBytes)
                          : ethJsonDepthProblem(bytes);
    QJsonParseError parse{};
    QJsonDocument doc;
    if (refused.isEmpty()) {
        doc = QJsonDocument::fromJson(bytes, &parse);
        if (parse.error != QJsonParseError::NoError)
            refused = parse.errorString();
        else if (!doc.isObject() || !doc.object().value(QStringLiteral("endpoints")).isArray())
            refused = QStringLiteral("no \"endpoints\" array");
    }
    if (!refused.isEmpty()) {
        error = QStringLiteral("%1 is not an RCP endpoint list: %2").arg(QDir::toNativeSeparators(path), refused);
        return false;
    }
    ui->m_pTable->setRowCount(0);
    for (const QJsonValue &v : doc.object().value(QStringLiteral("endpoints")).toArray()) {
        const QJsonObject o = v.toObject();
        int bus = 0;
        if (!busIdOf(o.value(QStringLiteral("bus_id")), bus))
            continue;
        addRow(o.value(QStringLiteral("node")).toString(), bus, o.value(QStringLiteral("type")).toString(),
               o.value(QStringLiteral("name")).toString());
    }
    return true;
}

bool RcpSettingsDlg::validateRows(QString &error) const
{
    static const QRegularExpression mac(QStringLiteral("^([0-9A-Fa-f]{2}[-:]?){5}[0-9A-Fa-f]{2}$"));
    QSet<QString> keys;
    QTableWidget *t = ui->m_pTable;
    for (int row = 0; row < t->rowCount(); ++row) {
        const QString node = t->item(row, 0) ? t->item(row, 0)->text().trimmed() : QString();
        if (!node.isEmpty() && !mac.match(node).hasMatch()) {
            error = QStringLiteral("Row %1: \"%2\" is not a MAC address (e.g. 00-04-A3-11-22-33).").arg(row + 1).arg(node);
            return false;
        }
        const auto *spin = qobject_cast<QSpinBox *>(t->cellWidget(row, 1));
        const QString key = node.toUpper().remove(QLatin1Char('-')).remove(QLatin1Char(':')) +
                            QStringLiteral("|%1").arg(spin ? spin->value() : 0);
        if (keys.contains(key)) {
            error = QStringLiteral("Row %1: this node and bus ID are already listed.").arg(row + 1);
            return false;
        }
        keys.insert(key);
    }
    return true;
}

bool RcpSettingsDlg::saveEndpoints(const QString &path, QString &error)
{
    QJsonArray list;
    QTableWidget *t = ui->m_pTable;
    for (int row = 0; row < t->rowCount(); ++row) {
        QJsonObject o;
        const QString node = t->item(row, 0) ? t->item(row, 0)->text().trimmed().toUpper().replace(QLatin1Char(':'), QLatin1Char('-'))
                                             : QString();
        if (!node.isEmpty())
            o.insert(QStringLiteral("node"), node);
        const auto *spin = qobject_cast<QSpinBox *>(t->cellWidget(row, 1));
        o.insert(QStringLiteral("bus_id"), spin ? spin->value() : 1);
        const auto *combo = qobject_cast<QComboBox *>(t->cellWidget(row, 2));
        o.insert(QStringLiteral("type"), combo ? combo->currentText() : kTypes.first());
        const QString name = t->item(row, 3) ? t->item(row, 3)->text().trimmed() : QString();
        if (!name.isEmpty())
            o.insert(QStringLiteral("name"), name);
        list.append(o);
    }
    QJsonObject top;
    top.insert(QStringLiteral("endpoints"), list);
    if (!rcpWriteEndpointFile(path, QJsonDocument(top).toJson(QJsonDocument::Indented))) {
        error = QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

void RcpSettingsDlg::OnAddClicked()
{
    QTableWidget *t = ui->m_pTable;
    int largest = 0;
    for (int row = 0; row < t->rowCount(); ++row)
        if (const auto *spin = qobject_cast<QSpinBox *>(t->cellWidget(row, 1)))
            largest = qMax(largest, spin->value());
    const int last = t->rowCount() - 1;
    const QString node = last >= 0 && t->item(last, 0) ? t->item(last, 0)->text() : QString();
    addRow(node, qMin(largest + 1, 2047), kTypes.first(), QString());
    t->selectRow(t->rowCount() - 1);
}

void RcpSettingsDlg::OnRemoveClicked()
{
    QList<int> rows;
    for (const QModelIndex &i : ui->m_pTable->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        ui->m_pTable->removeRow(row);
}

void RcpSettingsDlg::OnImportClicked()
{
    const QString folder = proposedFileFolder();
    const QString chosen = g_open ? g_open(this, QStringLiteral("Import RCP Endpoints"), folder, kFilter)
                                  : QFileDialog::getOpenFileName(this, QStringLiteral("Import RCP Endpoints"), folder, kFilter);
    if (chosen.isEmpty())
        return;
    QString error;
    if (!loadEndpoints(chosen, error))
        warn(error);
}

void RcpSettingsDlg::OnExportClicked()
{
    QString error;
    if (!validateRows(error)) {
        warn(error);
        return;
    }
    const QString chosen = g_save ? g_save(this, QStringLiteral("Export RCP Endpoints"), proposedFilePath(m_path), kFilter)
                                  : QFileDialog::getSaveFileName(this, QStringLiteral("Export RCP Endpoints"),
                                                                 proposedFilePath(m_path), kFilter);
    if (chosen.isEmpty())
        return;
    if (!saveEndpoints(chosen, error))
        warn(error);
}

void RcpSettingsDlg::OnSaveClicked()
{
    QString error;
    if (!validateRows(error) || !saveEndpoints(m_path, error)) {
        warn(error);
        return;
    }
    setRcpEndpointsFolder(QFileInfo(m_path).absolutePath());
    accept();
}

void RcpSettingsDlg::OnScanClicked()
{
    if (!m_provider || (m_scanRefused && m_scanRefused()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    QVector<EthernetReportPacket> packets;
    m_provider(packets, [](int, int) { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    const QList<RcpLearnedEndpoint> learned = scanRcpEndpoints(packets, nullptr);
    setEnabled(true);
    QApplication::restoreOverrideCursor();

    QTableWidget *t = ui->m_pTable;
    QStringList lines;
    int kept = 0;
    for (const RcpLearnedEndpoint &e : learned) {
        bool listed = false;
        for (int row = 0; row < t->rowCount() && !listed; ++row) {
            const auto *spin = qobject_cast<QSpinBox *>(t->cellWidget(row, 1));
            const QString node = t->item(row, 0) ? plainNode(t->item(row, 0)->text()) : QString();
            listed = spin && spin->value() == e.busId && (node.isEmpty() || node == plainNode(e.node));
        }
        if (listed) {
            ++kept;
            continue;
        }
        addRow(dashedMacText(e.node), e.busId, e.typeName, QStringLiteral("EP%1 (from EP0 registers)").arg(e.endpointIndex));
        lines << QStringLiteral("%1  bus %2: %3").arg(dashedMacText(e.node)).arg(e.busId).arg(e.typeName);
    }
    QString text;
    if (learned.isEmpty())
        text = QStringLiteral("Scanned %1 packets: no endpoint types found.\n\nThey are read from the RC servers' EP0 "
                              "registers (the endpoint config table and the EP-ID map); a Discovery response alone "
                              "does not name them.")
                   .arg(packets.size());
    else
        text = QStringLiteral("Scanned %1 packets: %2 endpoint(s) found, %3 added, %4 already listed (kept).%5")
                   .arg(packets.size())
                   .arg(learned.size())
                   .arg(lines.size())
                   .arg(kept)
                   .arg(lines.isEmpty() ? QString()
                                        : QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) +
                                              QStringLiteral("\n\nClick Save to keep them."));
    KvBoxResponder::ask(this, QMessageBox::Information, windowTitle(), text);
}

/*
 * Runs the dialog as a loop around one protocol module in the page's context. Each row change
 * first writes the outgoing panel's values through the module into the store copy, then selects
 * the new module, loads its stored blob and builds its panel. The panel, the module and the copy
 * are tied together by iSelectedId, so a blob has to be saved before that id changes. OK and
 * Cancel both delete the panel before the page selects a module again. iClosedBy records how the
 * dialog ended and keeps the cancel work from running twice.
 */
#include "pa/window/ui/PAProtocolDlg.h"

#include "core/device/DrvLib.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "widgets/GuiHelpers.h"
#include "widgets/kVMessageBox.h"
#include "ui_PAProtocolDlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// Size of the buffers handed to PAGetParam; its return value is the length then stored, not this
// capacity.
constexpr int kParamCapacity = PAParam::MaxBlobLength;
constexpr qint32 kBrowseId = 17826842;   // sent to the device on every row change

// An empty list gives an empty string, since value(0) does not fail on a missing element. Three
// names give "A, B, and C".
QString joinNames(const QStringList &names)
{
    if (names.size() <= 1)
        return names.value(0);
    if (names.size() == 2)
        return names[0] + QStringLiteral(" and ") + names[1];
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") + names.last();
}

// Builds up to two sentences from the bits, registered marks first. For example 0x15 (0x01, 0x04
// and 0x10) gives one sentence naming DSI and MIPI and a second one for CSI. The bit values must
// agree with the pattern table in PATrademarkNote.
QString generalText(int bits)
{
    QStringList registered;
    const struct {
        int bit;
        const char *name;
    } reg[] = {{0x04, "DSI"}, {0x02, "I3C"}, {0x01, "MIPI"}};
    for (const auto &r : reg)
        if (bits & r.bit)
            registered << QString::fromLatin1(r.name) + QChar(0x00AE);
    QStringList marks;
    const struct {
        int bit;
        const char *name;
    } tm[] = {{0x10, "CSI"}, {0x20, "D-PHY"}, {0x08, "I3C Basic"}, {0x40, "RFFE"}, {0x80, "SPMI"}};
    for (const auto &t : tm)
        if (bits & t.bit)
            marks << QString::fromLatin1(t.name) + QChar(0x2122);
    QString text;
    if (!registered.isEmpty())
        text = joinNames(registered) + (registered.size() == 1
                                            ? QStringLiteral(" is a registered trademark of MIPI Alliance, Inc.")
                                            : QStringLiteral(" are registered trademarks of MIPI Alliance, Inc."));
    if (!marks.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += joinNames(marks) + (marks.size() == 1 ? QStringLiteral(" is a trademark of MIPI Alliance, Inc.")
                                                       : QStringLiteral(" are trademarks of MIPI Alliance, Inc."));
    }
    return text;
}

} // namespace

// Collects one bit per mark over all the names, so a mark found in several names is mentioned
// once. The word boundaries let "CSI-2" match CSI while a longer word that merely contains the
// letters does not.
QString PATrademarkNote(const QStringList &names)
{
    const struct {
        const char *pattern;
        int bit;
    } patterns[] = {{"\\bMIPI\\b", 0x01},  {"\\bI3C\\s+Basic\\b", 0x08}, {"\\bI3C\\b", 0x02},  {"\\bDSI\\b", 0x04},
                    {"\\bCSI\\b", 0x10},   {"\\bD-PHY\\b", 0x20},        {"\\bRFFE\\b", 0x40}, {"\\bSPMI\\b", 0x80}};
    int bits = 0;
    for (const QString &name : names) {
        for (const auto &p : patterns) {
            if (QRegularExpression(QString::fromLatin1(p.pattern), QRegularExpression::CaseInsensitiveOption)
                    .match(name)
                    .hasMatch())
                bits |= p.bit;
        }
    }
    if (!bits)
        return QString();
    // A name with "I3C Basic" matches the plain I3C pattern too, so this branch covers both. The
    // fixed sentences already name MIPI, I3C and I3C Basic, hence their bits are left out of the
    // rest: I3C with CSI is 0x12, and 0x10 goes on to generalText.
    if (bits & 0x02) {
        QString text = QStringLiteral("MIPI and I3C are registered trademarks of MIPI Alliance, Inc. I3C Basic is a "
                                      "trademark of MIPI Alliance, Inc.");
        const int others = bits & (0x04 | 0x10 | 0x20 | 0x40 | 0x80);
        if (others)
            text += QLatin1Char(' ') + generalText(others);
        return text;
    }
    return generalText(bits);
}

PAProtocolDlg::PAProtocolDlg(PASubWindow *page) : QDialog(page), ui(new Ui::PAProtocolDlg), pParentPage(page)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(1122, 680);
    iSelectedId = iOriginalId = qint32(page->protocolId());
    pStoreCopy = std::make_unique<PAProtocolSettingsStore>(page->moduleContext(), *page->settingsStore());

    QStringList names;
    {
        // Filling and sorting must not reach on_protocolList_currentRowChanged, which would select
        // modules while the list is still incomplete.
        const QSignalBlocker block(ui->protocolList);
        for (int i = 0; i < pStoreCopy->Count(); ++i) {
            const qint32 id = pStoreCopy->IdAt(i);
            if (!ProtocolAllowed(id, 0))
                continue;
            auto *item = new QListWidgetItem(pStoreCopy->NameAt(i), ui->protocolList);
            // Sorting breaks the match between list rows and store indexes, so the id travels with
            // the item and is what every lookup compares.
            item->setData(Qt::UserRole, id);
            names << pStoreCopy->NameAt(i);
        }
        ui->protocolList->sortItems(Qt::AscendingOrder);
    }
    tmApply.setInterval(200);
    connect(&tmApply, &QTimer::timeout, this, &PAProtocolDlg::on_TimeOut);
    tmApply.start();
    // The button is hidden, but its handler is still used: a row change calls it to save the panel
    // being left.
    ui->applyButton->hide();

    const QString note = PATrademarkNote(names);
    if (!note.isEmpty()) {
        auto *label = new QLabel(note, this);
        label->setObjectName(QStringLiteral("trademarkNote"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setStyleSheet(QStringLiteral("QLabel { color: gray; font-size: 10px; }"));
        // The note goes below the dialog's designed area and the dialog grows by its height: with
        // the minimum of 30 pixels, 680 becomes 714.
        const int w = width() - 20;
        const int h = qMax(30, label->heightForWidth(w));
        label->setGeometry(10, height(), w, h);
        setFixedSize(width(), height() + h + 4);
    }
    // Comes last because it runs the row handler, which needs the store copy and the filled list.
    // If the page's protocol is not listed, no panel is made.
    selectProtocol(iSelectedId);
}

// The panel is removed while ui still exists, as dropSetWidget() uses its grid layout.
PAProtocolDlg::~PAProtocolDlg()
{
    dropSetWidget();
    delete ui;
}

// setCurrentRow() emits nothing when the row is already current, so the handler is then called
// directly to build the panel. True means the id is listed; a panel that refuses its settings can
// still keep the former row.
bool PAProtocolDlg::selectProtocol(qint32 id)
{
    for (int r = 0; r < ui->protocolList->count(); ++r) {
        if (ui->protocolList->item(r)->data(Qt::UserRole).toInt() == id) {
            if (ui->protocolList->currentRow() == r)
                on_protocolList_currentRowChanged(r);
            else
                ui->protocolList->setCurrentRow(r);
            return true;
        }
    }
    return false;
}

// Can be called repeatedly: the QPointer becomes null on deletion, and the next call returns at
// once. The four signals lose all their receivers, so the next panel starts with its own
// connections alone.
void PAProtocolDlg::dropSetWidget()
{
    if (!pSetWidget)
        return;
    pSetWidget->hide();
    ui->gridLayout->removeWidget(pSetWidget);
    disconnect(this, &PAProtocolDlg::okClick, nullptr, nullptr);
    disconnect(this, &PAProtocolDlg::cancelClick, nullptr, nullptr);
    disconnect(this, &PAProtocolDlg::applyClick, nullptr, nullptr);
    disconnect(this, &PAProtocolDlg::defaultClick, nullptr, nullptr);
    delete pSetWidget.data();
}

bool PAProtocolDlg::refusesSettings()
{
    const QString why = pSetWidget ? pSetWidget->invalidField() : QString();
    if (why.isEmpty())
        return false;
    KvBoxResponder::ask(this, QMessageBox::Warning, windowTitle(), why);
    return true;
}

void PAProtocolDlg::on_applyButton_clicked()
{
    if (refusesSettings())
        return;
    // The connections are direct, so the panel's SettingOK has returned before PAGetParam reads
    // the module.
    emit applyClick();
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(pParentPage->moduleContext(), blob.data(), blob.size());
    // A read that returns nothing leaves the blob stored earlier untouched.
    if (n > 0 && iSelectedId != -1)
        pStoreCopy->SaveParam(iSelectedId, blob.constData(), n);
    if (pSetWidget)
        pSetWidget->clearEdited(0);
}

void PAProtocolDlg::on_protocolList_currentRowChanged(int row)
{
    if (pSetWidget) {
        // A panel with a box it cannot read keeps its protocol chosen.
        if (refusesSettings()) {
            for (int r = 0; r < ui->protocolList->count(); ++r) {
                if (ui->protocolList->item(r)->data(Qt::UserRole).toInt() == iSelectedId) {
                    // Without the blocker, putting the old row back would enter this handler again
                    // and repeat the warning.
                    const QSignalBlocker block(ui->protocolList);
                    ui->protocolList->setCurrentRow(r);
                }
            }
            return;
        }
        // Must run while iSelectedId still names the protocol being left; otherwise its settings
        // would be saved under the new one.
        on_applyButton_clicked();
        dropSetWidget();
    }
    QListWidgetItem *item = ui->protocolList->item(row);
    iSelectedId = item ? item->data(Qt::UserRole).toInt() : -1;
    PAModuleCtx *ctx = pParentPage->moduleContext();
    DrvLib::paSelectProtocol(pParentPage->deviceSlot(0), kBrowseId);
    if (iSelectedId == -1 || SelectProtocol(ctx, iSelectedId) <= 0)
        return;
    const bool stored = pStoreCopy->HasParam(iSelectedId) &&
                        PASetParam(ctx, pStoreCopy->ParamBlobOf(iSelectedId), pStoreCopy->ParamLength(iSelectedId));
    // Reached when no blob is stored or the module did not accept it. The module's own parameters
    // are read back and given again, with the trace flag and the four stamp bytes carried over
    // from the stored blob. Both lengths are checked first so that the stamp lies inside each.
    if (!stored) {
        PASetParam(ctx, nullptr, 0);
        pStoreCopy->EnsureBlobs(iSelectedId);
        if (pStoreCopy->HasParam(iSelectedId)) {
            QByteArray blob(kParamCapacity, '\0');
            const qint32 n = PAGetParam(ctx, blob.data(), blob.size());
            const quint8 *old = pStoreCopy->ParamBlobOf(iSelectedId);
            if (n > PAParam::StoreStamp + 4 && pStoreCopy->ParamLength(iSelectedId) > PAParam::StoreStamp + 4) {
                blob[PAParam::TraceFlag] = char(old[PAParam::TraceFlag]);
                std::memcpy(blob.data() + PAParam::StoreStamp, old + PAParam::StoreStamp, 4);
            }
            if (n > 0)
                PASetParam(ctx, blob.constData(), n);
        }
    }
    QWidget *made = PACreateSetDialog(int(pParentPage->deviceSlot(0)), ctx);
    // A widget of another type is deleted here, since nothing else owns it yet; deleting a null
    // pointer does nothing.
    pSetWidget = qobject_cast<cCommonSetDlg *>(made);
    if (!pSetWidget) {
        delete made;
        return;
    }
    ui->gridLayout->addWidget(pSetWidget);
    pSetWidget->show();
    cCommonSetDlg *w = pSetWidget;
    // Direct connections matter: after emitting, the dialog reads the module's parameters or
    // deletes the panel straight away. OK and apply lead to the same slot.
    connect(this, &PAProtocolDlg::okClick, w, &cCommonSetDlg::SettingOK, Qt::DirectConnection);
    connect(this, &PAProtocolDlg::applyClick, w, &cCommonSetDlg::SettingOK, Qt::DirectConnection);
    connect(this, &PAProtocolDlg::cancelClick, w, &cCommonSetDlg::SettingCancel, Qt::DirectConnection);
    connect(this, &PAProtocolDlg::defaultClick, w, &cCommonSetDlg::SettingDefault, Qt::DirectConnection);
}

// Polled every 200 ms by tmApply, so the panel needs no signal for its edits.
void PAProtocolDlg::on_TimeOut()
{
    ui->applyButton->setEnabled(pSetWidget && pSetWidget->isEdited(0));
}

void PAProtocolDlg::on_okButton_clicked()
{
    if (!ui->protocolList->currentItem() || refusesSettings())
        return;
    // Asks when the first table holds more than two rows and the page is modified. An answer other
    // than Cancel or Save goes on and gives the rows up.
    if (pParentPage->isModified() && pParentPage->model(0)->LockedRowCount() > 2) {
        const int answer = askSaveModifiedRecord();
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Save) {
            emit pParentPage->ribbon()->sig_bnSaveFile_clicked();
            // A save that did not happen (its file dialog cancelled, the
            // write failed) keeps the page as it is: the switch would drop
            // the rows the user meant to keep.
            if (pParentPage->isModified())
                return;
        }
    }
    // Set after the last early return: an OK that was refused leaves -1, and closing the window
    // then still restores the opening protocol.
    iClosedBy = 1;
    if (pSetWidget)
        pSetWidget->on_CustDlgClickOK();
    emit okClick();
    // The panel reads the module's settings (its timers too): it goes before
    // the page replaces them.
    dropSetWidget();
    PAModuleCtx *ctx = pParentPage->moduleContext();
    QByteArray blob(kParamCapacity, '\0');
    // Read before ApplyProtocolSelection() selects the module anew; the copy then carries the
    // values across, and they are set again below.
    const qint32 n = PAGetParam(ctx, blob.data(), blob.size());
    if (n > 0)
        pStoreCopy->SaveParam(iSelectedId, blob.constData(), n);
    // Replaces the browse id, sent on each row change, with the protocol really chosen.
    DrvLib::paSelectProtocol(pParentPage->deviceSlot(0), iSelectedId);
    pParentPage->ApplyProtocolSelection(iSelectedId);
    if (pStoreCopy->HasParam(iSelectedId)) {
        PASetParam(ctx, pStoreCopy->ParamBlobOf(iSelectedId), pStoreCopy->ParamLength(iSelectedId));
        // The length is checked before the chart byte is read from the blob.
        if (pStoreCopy->ParamLength(iSelectedId) > 50)
            pParentPage->SetChartMode(pStoreCopy->ParamBlobOf(iSelectedId)[PAParam::ChartFlag] != 0);
    }
    pParentPage->SetFWID(iSelectedId, false);
    // The page's store takes over the browsed settings here, on the OK path alone. SetModel()
    // follows and, called without keepRows, binds the tables without keeping their rows.
    pParentPage->settingsStore()->Assign(*pStoreCopy);
    pParentPage->SetModel();
    accept();
}

// Shared by the Cancel button and closeEvent(). The panel hears cancelClick before it is deleted,
// and iSelectedId returns to the opening protocol before the page, module and device are set from
// it.
void PAProtocolDlg::cancelPath()
{
    emit cancelClick();
    dropSetWidget();   // as with OK: before the settings it reads are replaced
    iSelectedId = iOriginalId;
    PAModuleCtx *ctx = pParentPage->moduleContext();
    pParentPage->ApplyProtocolSelection(iSelectedId);
    if (pStoreCopy->HasParam(iSelectedId))
        PASetParam(ctx, pStoreCopy->ParamBlobOf(iSelectedId), pStoreCopy->ParamLength(iSelectedId));
    DrvLib::paSelectProtocol(pParentPage->deviceSlot(0), iSelectedId);
    // The page's own module is back: its captured rows stay.
    pParentPage->SetModel(true);
}

void PAProtocolDlg::on_CancelButton_clicked()
{
    // Set first, so that a close event arriving later does not run cancelPath() again.
    iClosedBy = 0;
    cancelPath();
    dropSetWidget();
    reject();
}

void PAProtocolDlg::closeEvent(QCloseEvent *e)
{
    // -1 means that neither OK nor Cancel has finished the dialog, as when the window itself is
    // closed.
    if (iClosedBy == -1) {
        iClosedBy = 0;
        cancelPath();
    }
    e->accept();
    QDialog::closeEvent(e);
}

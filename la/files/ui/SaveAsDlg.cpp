/*
 * Runs a modal save dialog with two constructors: one offers eleven file types and a range between
 * buffer ends and cursors, the other a single type and a range of record numbers. Both fill the
 * widgets while m_built is false, which keeps the change slots idle, then work out path and
 * estimate once. Later edits reach fillRecentPaths and updateEstimate through the slots. OK copies
 * the widgets into the public result fields, checks them, stores the choices and accepts; option()
 * then packs the fields. exec() can also take its answer from KvBoxResponder, which ends in the
 * same OK handler.
 */
#include "la/files/ui/SaveAsDlg.h"

#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "core/settings/RecentFiles.h"
#include "core/settings/cKeyFile.h"
#include "ui_SaveAsDlg.h"
#include "widgets/GuiHelpers.h"
#include "widgets/kVMessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <limits>
#include <tuple>

namespace {

// One hook is shared by all dialogs of the process: setScriptedFill replaces it and exec() runs
// it. As a function-local static it is built on first use, so it does not depend on the order of
// static initialisation.
std::function<void(SaveAsSettingDlg *)> &scriptedFill()
{
    static std::function<void(SaveAsSettingDlg *)> fill;
    return fill;
}

// Indexed by FileType. The combo box row is used as the type number throughout, so a new text must
// stand at the position of its enum value. Entries 0 and 5 go through tr() when added; the others
// name fixed formats and are shown as they stand.
const char *const kTypeTexts[] = {
    QT_TRANSLATE_NOOP("SaveAsSettingDlg", "Pellucast files (*.PLW)"),
    "Transitional Text File (*.txt)",
    "Text File (*.txt)",
    "Matlab Array File (*.m)",
    "Binary Data File (*.bin)",
    QT_TRANSLATE_NOOP("SaveAsSettingDlg", "Pellucast files + Report file (*.PLW + *.TXT)"),
    "Value Change Dump (*.vcd)",
    "Timestamp Binary File (.bin [64b time + 16b data])",
    "Timestamp Binary File (.bin [64b time + 32b data])",
    "Timestamp Binary File (.bin [64b time + 64b data])",
    "Timestamp Binary File (.bin [64b time + 128b data])",
};

// Without a selection the answer is 0, the value the "Buffer Start" and "Buffer End" items carry,
// so a cleared box means the buffer end on that side.
int itemValue(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

} // namespace

SaveAsSettingDlg::SaveAsSettingDlg(const char *cursorPresent, QString suggestedPath, QWidget *parent)
    : QDialog(parent), ui(new Ui_SaveAsSettingDlg)
{
    ui->setupUi(this);
    buildCommon(suggestedPath);
    for (int i = 0; i < 11; ++i)
        ui->cbFileType->addItem((i == 0 || i == 5) ? tr(kTypeTexts[i]) : QString::fromLatin1(kTypeTexts[i]));
    ui->edRangeStart->hide();
    ui->edRangeEnd->hide();
    ui->cbRangeStart->addItem(tr("Buffer Start"), 0);
    ui->cbRangeEnd->addItem(tr("Buffer End"), 0);
    // A null cursorPresent leaves just the two buffer items. The item value is the letter code: a
    // non-zero byte at index 2 adds "Cursor C" with value 67 to both boxes, which cannot collide
    // with the 0 of the buffer ends.
    for (int i = 0; i < 26 && cursorPresent; ++i) {
        if (!cursorPresent[i])
            continue;
        const QString text = tr("Cursor") + QStringLiteral(" ") + QChar(QLatin1Char(char('A' + i)));
        ui->cbRangeStart->addItem(text, int('A' + i));
        ui->cbRangeEnd->addItem(text, int('A' + i));
    }
    ui->ckIncludeHeader->setChecked(true);
    ui->ckIncludeTime->setChecked(true);
    ui->ckUseTimeS->setChecked(false);
    ui->ckSaveSettingOnly->setChecked(false);
    // From here on fillRecentPaths and updateEstimate do their work. Adding items already changes
    // the current index and would run them on half-filled widgets, so the flag must be set after
    // the last addItem and before the two calls below.
    m_built = true;
    fillRecentPaths(true);
    updateEstimate();
    ui->bnOK->setFocus();
}

SaveAsSettingDlg::SaveAsSettingDlg(int packetCount, QString suggestedPath, QWidget *parent)
    : QDialog(parent), ui(new Ui_SaveAsSettingDlg)
{
    ui->setupUi(this);
    buildCommon(suggestedPath);
    fPAMode = true;
    iPacketCount = packetCount;
    // Replaces the path that buildCommon chose for the other variant, so it has to follow that
    // call.
    strEnvFile = envFilePath(true);
    ui->cbFileType->addItem(tr(kTypeTexts[0]));
    // With no packets the range boxes are switched off; on_bnOK_clicked then skips reading them
    // and stores the range 0 to 0.
    if (packetCount != 0) {
        ui->edRangeStart->setText(QStringLiteral("1"));
        ui->edRangeEnd->setText(QString::number(packetCount));
        // A box marked at OK is unmarked as soon as it is typed in.
        for (QLineEdit *box : {ui->edRangeStart, ui->edRangeEnd})
            connect(box, &QLineEdit::textChanged, this, [box] { markField(box, false); });
    } else {
        for (QWidget *w : {static_cast<QWidget *>(ui->edRangeStart), static_cast<QWidget *>(ui->edRangeEnd),
                           static_cast<QWidget *>(ui->edRangeStartTxt), static_cast<QWidget *>(ui->edRangeEndTxt),
                           static_cast<QWidget *>(ui->edSaveRangeTxt)})
            w->setEnabled(false);
    }
    ui->cbRangeStart->hide();
    ui->cbRangeEnd->hide();
    ui->wdSaveOption->hide();
    ui->ckUseTimeS->hide();
    ui->bnLast->hide();
    m_built = true;
    fillRecentPaths(true);
    updateEstimate();
    ui->bnOK->setFocus();
}

SaveAsSettingDlg::~SaveAsSettingDlg()
{
    delete ui;
}

void SaveAsSettingDlg::buildCommon(QString suggestedPath)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    strDefaultPath = suggestedPath;
    strEnvFile = envFilePath(false);
}

// An empty answer means there is no documents folder; saveLastSettings and on_bnLast_clicked then
// return without touching a file.
QString SaveAsSettingDlg::envFilePath(bool paMode)
{
    const QString docs = getDocumentFolder();
    if (docs.isEmpty())
        return QString();
    return toNativeCleanPath(docs + (paMode ? QStringLiteral("/Tavik/WYN/UserEnv_PA.kvr")
                                            : QStringLiteral("/Tavik/WYN/UserEnv_LA.kvr")));
}

// The constructor has already run updateEstimate without an estimator, so the figure is computed
// again here.
void SaveAsSettingDlg::setEstimator(Estimator estimator)
{
    m_estimator = std::move(estimator);
    updateEstimate();
}

void SaveAsSettingDlg::setScriptedFill(std::function<void(SaveAsSettingDlg *)> fill)
{
    scriptedFill() = std::move(fill);
}

// Both capture types share the group WFM_FILE and therefore one list of recent paths. An index
// outside 0 to 10, such as the -1 of an empty selection, falls back to that group too.
QString SaveAsSettingDlg::recentGroup(int type)
{
    static const char *const groups[] = {"WFM_FILE", "TRANS_TXT", "TXT_FILE", "MATLAB_FILE", "BIN_FILE", "WFM_FILE",
                                         "VCD_FILE", "TR16_BIN_FILE", "TR32_BIN_FILE", "TR64_BIN_FILE", "TR128_BIN_FILE"};
    return QString::fromLatin1(groups[(type >= 0 && type <= 10) ? type : 0]);
}

// The default covers BinFile and the four timestamped binary types; the no-selection index -1 ends
// there as well.
QString SaveAsSettingDlg::extensionOf(int type)
{
    switch (type) {
    case CaptureFile:
    case CaptureWithReport: return QStringLiteral(".PLW");
    case TransText:
    case SampleText: return QStringLiteral(".txt");
    case MatlabFile: return QStringLiteral(".m");
    case VcdFile: return QStringLiteral(".vcd");
    default: return QStringLiteral(".bin");
    }
}

SAVE_AS_OPTION SaveAsSettingDlg::option() const
{
    SAVE_AS_OPTION o;
    o.strFileName = strSavePath;
    o.iType = iFileType;
    o.iRangeStart = iRangeStart;
    o.iRangeEnd = iRangeEnd;
    // The bits are independent: header and time column give 1 | 2 = 3, and adding seconds gives 7.
    o.iOption = (fIncludeTimeCol ? 2 : 0) | (fIncludeHeader ? 1 : 0) | (fIncludeTimeUnit ? 8 : 0) |
                (fUseSeconds ? 4 : 0) | (fSettingsOnly ? 0x10 : 0);
    return o;
}

// The edit field gets the suggested path if there is one, else the first recent path when
// preferRecent is set, else the text that was there before.
void SaveAsSettingDlg::fillRecentPaths(bool preferRecent)
{
    if (!m_built)
        return;
    QStringList list;
    loadRecentFileList(recentGroup(ui->cbFileType->currentIndex()), list);
    // Read before clear(), which empties the edit text.
    const QString fallback = (preferRecent && !list.isEmpty()) ? list.first() : ui->cbFileDir->currentText();
    // Refilling the box would otherwise run on_cbFileDir_currentTextChanged for the texts in
    // between. Because the box is muted, the callers run updateEstimate afterwards to bring the OK
    // button in line with the new path.
    const QSignalBlocker block(ui->cbFileDir);
    ui->cbFileDir->clear();
    ui->cbFileDir->addItems(list);
    const QString suggested = suggestedPathFor(ui->cbFileType->currentIndex());
    ui->cbFileDir->setEditText(suggested.isEmpty() ? fallback : suggested);
}

QString SaveAsSettingDlg::suggestedPathFor(int type) const
{
    // The suggested path names the capture file; an export proposes the same
    // name with its own extension ("run.PLW" as a VCD file is "run.vcd", not
    // "run.PLW.vcd").
    if (strDefaultPath.isEmpty() || fPAMode || type == CaptureFile || type == CaptureWithReport)
        return strDefaultPath;
    // Without a capture extension nothing is cut: "run.dat" as a VCD file is proposed as
    // "run.dat.vcd".
    QString path = strDefaultPath;
    const QString capture = extensionOf(CaptureFile);
    if (path.endsWith(capture, Qt::CaseInsensitive))
        path.chop(capture.size());
    return path + extensionOf(type);
}

quint64 SaveAsSettingDlg::askEstimate(int type, int start, int end) const
{
    return m_estimator ? m_estimator(type, start, end) : 0;
}

// Derives the visible option controls, the size text and the state of the OK button from the
// widgets. A type without an askEstimate call keeps an estimate of 0, which hides the size text.
void SaveAsSettingDlg::updateEstimate()
{
    if (!m_built)
        return;
    const int type = ui->cbFileType->currentIndex();
    quint64 estimate = 0;
    if (!fPAMode) {
        const int start = itemValue(ui->cbRangeStart);
        const int end = itemValue(ui->cbRangeEnd);
        switch (type) {
        case CaptureFile:
            ui->wdSaveOption->hide();
            break;
        case TransText:
        case SampleText:
            estimate = askEstimate(type, start, end);
            ui->wdSaveOption->show();
            break;
        case MatlabFile:
        case BinFile:
        case VcdFile:
            estimate = askEstimate(type, start, end);
            ui->wdSaveOption->hide();
            break;
        case CaptureWithReport:
            ui->wdSaveOption->show();
            break;
        default:
            break;
        }
        ui->ckIncludeTimeUnit->setVisible(type == CaptureWithReport);
        ui->ckSaveSettingOnly->setVisible(type == CaptureFile);
    }
    const quint64 gib = 1073741824ULL;
    // The size appears strictly above 1 GiB: 1610612736 bytes show as "1.5GB", while exactly
    // 1073741824 shows nothing.
    if (!fPAMode && estimate > gib) {
        ui->lbEstSize->setText(QString::number(double(estimate) / double(gib), 'g', 3) + QStringLiteral("GB"));
        ui->lbEstSizeTitle->show();
        ui->lbEstSize->show();
    } else {
        ui->lbEstSizeTitle->hide();
        ui->lbEstSize->hide();
    }
    ui->bnOK->setEnabled(!ui->cbFileDir->currentText().isEmpty());
}

int SaveAsSettingDlg::exec()
{
    int answer = Rejected;
    if (KvBoxResponder::isEnabled()) {
        // Runs before answer(), so a path set by the hook is the one the responder is given.
        if (scriptedFill())
            scriptedFill()(this);
        KvBoxResponder::answer(windowTitle(), ui->cbFileDir->currentText(), {tr("OK"), tr("Cancel")}, Rejected, answer);
        // Clears the result of an earlier run. on_bnOK_clicked reaches accept() once its checks
        // pass, so a scripted OK with a bad path still returns Rejected.
        setResult(Rejected);
        if (answer == Accepted)
            on_bnOK_clicked();
        return result();
    }
    return QDialog::exec();
}

void SaveAsSettingDlg::on_bnBrowse_clicked()
{
    QString filter = tr(kTypeTexts[0]);
    QString start = strDefaultPath;
    const int type = ui->cbFileType->currentIndex();
    if (!fPAMode && type != CaptureFile && type != CaptureWithReport) {
        QString ext;
        if (type == TransText || type == SampleText) {
            filter = ui->cbFileType->currentText();
            ext = QStringLiteral("txt");
        } else if (type == MatlabFile) {
            filter = ui->cbFileType->currentText();
            ext = QStringLiteral("m");
        } else if (type == VcdFile) {
            filter = ui->cbFileType->currentText();
            ext = QStringLiteral("vcd");
        } else {
            filter = QStringLiteral("Binary Data File (.bin)");
            ext = QStringLiteral("bin");
        }
        // Keeps the name up to its last dot and swaps what follows: "run.PLW" becomes "run.txt"
        // for either text type.
        start = strDefaultPath.left(strDefaultPath.lastIndexOf(QLatin1Char('.')) + 1) + ext;
    }
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Save file"), start, filter);
    // A cancelled file dialog returns an empty string and leaves the field as it was.
    if (!chosen.isEmpty())
        ui->cbFileDir->setEditText(chosen);
    updateEstimate();
}

// Collects and checks in one pass, so some result fields may already be overwritten when a check
// fails and the dialog stays open; they count once accept() has run.
void SaveAsSettingDlg::on_bnOK_clicked()
{
    iFileType = ui->cbFileType->currentIndex();
    if (fPAMode) {
        // The rows of the range are record numbers, whole numbers from 1 (a
        // number beyond the table goes to the save as typed): a box that
        // holds none is marked and the dialog stays open.
        qint64 from = 0, to = 0;
        if (iPacketCount != 0) {
            for (const auto &[box, value, name] : {std::make_tuple(ui->edRangeStart, &from, tr("From")),
                                                   std::make_tuple(ui->edRangeEnd, &to, tr("To"))}) {
                // The first failing box ends the handler, so one press gives one warning. The
                // upper bound of the int maximum keeps the casts below exact.
                if (!readWholeField(box, 1, std::numeric_limits<int>::max(), value)) {
                    KvBoxResponder::ask(this, QMessageBox::Warning, tr("Save range"),
                                        tr("%1: \"%2\" is not a record number (1 or more).").arg(name, box->text()));
                    return;
                }
            }
        }
        iRangeStart = int(from);
        iRangeEnd = int(to);
        // Rows typed in reverse are accepted: 20 to 5 is stored as 5 to 20.
        if (iRangeEnd < iRangeStart)
            std::swap(iRangeStart, iRangeEnd);
    } else {
        iRangeStart = itemValue(ui->cbRangeStart);
        iRangeEnd = itemValue(ui->cbRangeEnd);
    }
    fIncludeTimeCol = ui->ckIncludeTime->isChecked();
    fIncludeHeader = ui->ckIncludeHeader->isChecked();
    fIncludeTimeUnit = ui->ckIncludeTimeUnit->isChecked();
    fUseSeconds = ui->ckUseTimeS->isChecked();
    fSettingsOnly = ui->ckSaveSettingOnly->isChecked();
    const QString typed = ui->cbFileDir->currentText();
    strSavePath = typed;
    const QString ext = extensionOf(iFileType);
    // "run" as a VCD file becomes "run.vcd"; a name that already ends in the extension stays as
    // typed.
    if (!strSavePath.endsWith(ext))
        strSavePath += ext;
    // A backslash is looked for when the path has no forward slash at all. A bare name has
    // neither, leaves cut at -1 and is refused. For "/run.PLW" cut is 0 and the folder part is
    // empty, so the root is tested instead.
    int cut = strSavePath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = strSavePath.lastIndexOf(QLatin1Char('\\'));
    const bool folderOk = cut >= 0 && QFileInfo(strSavePath.left(cut).isEmpty() ? QStringLiteral("/") : strSavePath.left(cut)).isDir();
    if (!folderOk) {
        KvBoxResponder::ask(this, QMessageBox::Warning, tr("Save path not exist"), tr("The save path does not exist!"));
        return;
    }
    // Reached once range and path have passed, so a refused attempt changes neither the stored
    // choices nor the recent list. The list gets the text as typed, without an extension added
    // above.
    saveLastSettings();
    addRecentFile(recentGroup(iFileType), typed);
    accept();
}

void SaveAsSettingDlg::on_bnCancel_clicked()
{
    reject();
}

void SaveAsSettingDlg::on_cbFileType_currentIndexChanged(int)
{
    // Passing false keeps the text in the field when there is no suggested path, instead of
    // jumping to the first recent entry of the new type.
    fillRecentPaths(false);
    updateEstimate();
}

void SaveAsSettingDlg::on_cbRangeStart_currentIndexChanged(int)
{
    updateEstimate();
}

void SaveAsSettingDlg::on_cbRangeEnd_currentIndexChanged(int)
{
    updateEstimate();
}

void SaveAsSettingDlg::on_cbFileDir_currentTextChanged(const QString &)
{
    // Typing changes whether a path is present, and updateEstimate switches the OK button by that.
    updateEstimate();
}

void SaveAsSettingDlg::saveLastSettings()
{
    if (strEnvFile.isEmpty())
        return;
    cKeyFile env;
    if (env.open(strEnvFile) != 0)
        return;
    env.writeInt(QStringLiteral("SAVEAS_FILESEL"), ui->cbFileType->currentIndex());
    // List positions are stored, not the item values, and on_bnLast_clicked restores them as
    // positions.
    env.writeInt(QStringLiteral("SAVEAS_RANGESTART"), ui->cbRangeStart->currentIndex());
    env.writeInt(QStringLiteral("SAVEAS_RANGEEND"), ui->cbRangeEnd->currentIndex());
    // Header and time column are stored inverted (1 means left out), so a 0 reads back as ticked.
    env.writeInt(QStringLiteral("SAVEAS_NINCHEADER"), ui->ckIncludeHeader->isChecked() ? 0 : 1);
    env.writeInt(QStringLiteral("SAVEAS_NINCTIMECOL"), ui->ckIncludeTime->isChecked() ? 0 : 1);
    env.writeInt(QStringLiteral("SAVEAS_TIMEUNITS"), ui->ckUseTimeS->isChecked() ? 1 : 0);
    env.writeInt(QStringLiteral("SAVEAS_UNITTEXT"), ui->ckIncludeTimeUnit->isChecked() ? 1 : 0);
    env.writeInt(QStringLiteral("SAVEAS_SETTINGONLY"), ui->ckSaveSettingOnly->isChecked() ? 1 : 0);
}

void SaveAsSettingDlg::on_bnLast_clicked()
{
    if (strEnvFile.isEmpty())
        return;
    cKeyFile env;
    if (env.open(strEnvFile) != 0)
        return;
    // The indexes of v follow the order of keys, and the setters below rely on it.
    int v[8] = {};
    static const char *const keys[8] = {"SAVEAS_FILESEL",    "SAVEAS_RANGESTART", "SAVEAS_RANGEEND",
                                        "SAVEAS_NINCHEADER", "SAVEAS_NINCTIMECOL", "SAVEAS_TIMEUNITS",
                                        "SAVEAS_UNITTEXT",   "SAVEAS_SETTINGONLY"};
    for (int i = 0; i < 8; ++i)
        env.readInt(QString::fromLatin1(keys[i]), v[i], 0);
    // A stored position past the end of a list selects nothing: position 4 in a box with 3 items
    // gives -1, which itemValue reads as 0 for a range. A changed type also runs its slot, which
    // refreshes path and estimate.
    ui->cbFileType->setCurrentIndex(v[0] < ui->cbFileType->count() ? v[0] : -1);
    ui->cbRangeStart->setCurrentIndex(v[1] < ui->cbRangeStart->count() ? v[1] : -1);
    ui->cbRangeEnd->setCurrentIndex(v[2] < ui->cbRangeEnd->count() ? v[2] : -1);
    ui->ckIncludeHeader->setChecked(v[3] == 0);
    ui->ckIncludeTime->setChecked(v[4] == 0);
    ui->ckUseTimeS->setChecked(v[5] != 0);
    ui->ckIncludeTimeUnit->setChecked(v[6] != 0);
    ui->ckSaveSettingOnly->setChecked(v[7] != 0);
}

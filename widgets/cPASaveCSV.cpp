/*
 * Edits one record of export options: the constructor copies the caller's record, repairs values
 * that don't fit this dialog and fills the form; OK checks the entries, reads the form back into
 * the record and accepts. UpdateOptions() moves the values in both directions, and
 * UpdateControls() then derives what is shown and enabled. The record counts rows and columns from
 * 0, the form from 1. A flag tells whether an existing file still needs a question: choosing
 * through Browse clears it, and editing the name sets it again.
 */
#include "widgets/cPASaveCSV.h"
#include "ui_cPASaveCSV.h"

#include "core/base/Helpers.h"
#include "core/settings/RecentFiles.h"
#include "widgets/GuiHelpers.h"
#include "widgets/kVMessageBox.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <climits>

namespace {

const char kRecentGroup[] = "SaveCSV";
constexpr int kManyFiles = 20;

// One chooser shared by the dialogs of the program; a function-local static is ready at its first
// use. While it is empty, Browse opens QFileDialog.
cPASaveCSV::FileChooser &fileChooser()
{
    static cPASaveCSV::FileChooser chooser;
    return chooser;
}

// The integer value of an entry; 0 when it is not a number.
int numberOf(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // " 7 " gives 7; "7a", an empty field and a number too large for int give 0, which
    // checkRange() refuses.
    return ok ? v : 0;
}

// A 1-based entry as a 0-based index (0 stays 0).
int lowered(int v)
{
    // 0 is what numberOf() gives for unreadable text, so it must not turn into -1, the value
    // UpdateOptions() stores for a range that is off.
    return v != 0 ? v - 1 : 0;
}

} // namespace

void cPASaveCSV::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

cPASaveCSV::cPASaveCSV(const cPASaveCSVDat &options, QWidget *parent)
    : QDialog(parent), ui(new Ui::cPASaveCSV)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_SaveDat = options;
    fConfirmOverwrite = true;

    if (m_SaveDat.iRangeKind == cPASaveCSVDat::RangeByCursor) {
        fillCursorLists();
        ui->m_ckLimitSize->hide();
        ui->m_spLimitSize->hide();
        ui->m_stLimitSize->hide();
    }

    // The range comes before the value because a spin box clamps: a stored 4 shows as 16, and
    // 10000 as 8192.
    ui->m_spLimitSize->setRange(16, 8192);
    ui->m_spLimitSize->setSingleStep(1);
    ui->m_spLimitSize->setValue(m_SaveDat.iLimitBytes);
    ui->m_ckLimitSize->setChecked(m_SaveDat.fLimitSize);

    // The option boxes in bit order.
    QCheckBox *const boxes[] = {ui->ckSaveTime_s,    ui->ckIncludeTimeUnit, ui->m_cbAdvReport,  ui->ckIncludeRowNum,
                                ui->m_cbSeparateTS, ui->ckSaveDuration_s,  ui->ckIncTimestamp};
    // A mask of 0x09 shows boxes 0 and 3. A hidden box still gets its tick and UpdateOptions()
    // reads it back, so options the dialog does not show survive.
    for (int bit = 0; bit < 7; ++bit) {
        boxes[bit]->setVisible(m_SaveDat.u64ShowMask & (quint64(1) << bit));
        // Bits 2 and 4 repeat fAdvReport and fSplitDuration, which set those boxes.
        if (bit != 2 && bit != 4)
            boxes[bit]->setChecked(m_SaveDat.u64Options & (quint64(1) << bit));
    }
    // Runs after the loop, since the slot called here derives the enabled state from the tick the
    // loop gave ckIncTimestamp.
    if (!(m_SaveDat.u64ShowMask & cPASaveCSVDat::OptTimeColumn)) {
        ui->ckIncludeTimeUnit->setEnabled(false);
        ui->ckSaveDuration_s->setEnabled(false);
    } else {
        on_ckIncTimestamp_clicked();
    }

    // A lines value below 1 saved by an earlier export: only that value goes
    // back to its default (the caller's counts, name and cursors stay).
    if (m_SaveDat.iLinesPerFile < 1)
        m_SaveDat.iLinesPerFile = cPASaveCSVDat().iLinesPerFile;

    // No HTML report is made: the type is fixed at text / CSV.
    m_SaveDat.iFileType = 1;
    ui->cbFileType->setCurrentIndex(1);
    ui->cbFileType->setEnabled(false);

    // "report.html" becomes "report.csv". A name without a point comes back whole from split(), so
    // the test for a point keeps a file called plain "html" as it is.
    const QString last = m_SaveDat.strFileName.split(QLatin1Char('.')).last();
    if (m_SaveDat.strFileName.contains(QLatin1Char('.')) && last.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0)
        m_SaveDat.strFileName.replace(QLatin1Char('.') + last, QStringLiteral(".csv"));

    // A range remembered from an export that offered one is not chosen where
    // none is offered (its button is hidden).
    if (!m_SaveDat.fAllowColumnSel && !m_SaveDat.fAllowRangeSel)
        m_SaveDat.fSaveRange = false;

    QStringList names{m_SaveDat.strFileName};
    QStringList recent;
    loadRecentFileList(QString::fromLatin1(kRecentGroup), recent);
    names << recent;
    ui->cbSaveFileName->addItems(names);
    ui->cbSaveFileName->setCurrentIndex(0);

    // The order is needed: UpdateControls() reads the buttons UpdateOptions() sets, and the cursor
    // lists have to be filled by now for findData() to find a stored cursor.
    UpdateOptions(false);
    UpdateControls();

    connect(ui->cbSaveFileName->lineEdit(), &QLineEdit::textEdited, this, &cPASaveCSV::onSaveNameChanged);
    connect(ui->cbSaveFileName, QOverload<int>::of(&QComboBox::activated), this, &cPASaveCSV::onSaveNameChanged);
}

cPASaveCSV::~cPASaveCSV()
{
    delete ui;
}

// The item data is the cursor's letter code, with 0 for the buffer ends: flag 2 gives "Cursor C"
// with data 67. The flag array must hold 26 entries; a null pointer leaves just the two ends to
// choose.
void cPASaveCSV::fillCursorLists()
{
    ui->m_cbRangeFrom->clear();
    ui->m_cbRangeTo->clear();
    ui->m_cbRangeFrom->addItem(tr("Buffer Head"), 0);
    ui->m_cbRangeTo->addItem(tr("Buffer End"), 0);
    if (!m_SaveDat.pCursorFlags)
        return;
    for (int i = 0; i < 26; ++i) {
        if (!m_SaveDat.pCursorFlags[i])
            continue;
        const QString text = tr("Cursor") + QLatin1Char(' ') + QChar('A' + i);
        ui->m_cbRangeFrom->addItem(text, 'A' + i);
        ui->m_cbRangeTo->addItem(text, 'A' + i);
    }
}

void cPASaveCSV::UpdateControls()
{
    ui->m_edSaveSplit_Lines->setEnabled(ui->m_rbSaveSplit->isChecked());
    ui->m_gbRangeSel->setEnabled(ui->m_rbSaveRange->isChecked());
    ui->m_gbColSelect->setEnabled(ui->m_rbSaveRange->isChecked());
    ui->m_spLimitSize->setEnabled(ui->m_ckLimitSize->isChecked());
    ui->m_stLimitSize->setEnabled(ui->m_ckLimitSize->isChecked());

    const bool rows = m_SaveDat.iRangeKind == cPASaveCSVDat::RangeByRow;
    ui->m_gbRangeSel->setTitle(rows ? tr("Select Row Number") : tr("Select Range"));
    ui->m_edRowFrom->setVisible(rows);
    ui->m_edRowTo->setVisible(rows);
    ui->m_cbRangeFrom->setVisible(!rows);
    ui->m_cbRangeTo->setVisible(!rows);

    // With no column choice the range group loses its tick box, which makes rangeGroupOn() report
    // it as on. The range button itself goes away when neither choice is offered.
    if (!m_SaveDat.fAllowColumnSel) {
        ui->m_gbColSelect->hide();
        ui->m_gbRangeSel->setCheckable(false);
    }
    if (!m_SaveDat.fAllowRangeSel) {
        ui->m_gbRangeSel->hide();
        if (!m_SaveDat.fAllowColumnSel)
            ui->m_rbSaveRange->hide();
    }

    ui->FileSaveGroup->setVisible(m_SaveDat.fHtmlReport);
    ui->gbNormal->setVisible(!m_SaveDat.fHtmlReport);
    adjustSize();
}

// The range group counts as ticked when it cannot be unticked (the column
// choice is not offered): the range is then the only thing the user can set.
static bool rangeGroupOn(const QGroupBox *box)
{
    return box->isCheckable() ? box->isChecked() : true;
}

// With true the form is read into the record, with false the record fills the form. Boxes 2 and 4
// are stored twice, as flags and as option bits.
void cPASaveCSV::UpdateOptions(bool toRecord)
{
    cPASaveCSVDat &d = m_SaveDat;
    QCheckBox *const boxes[] = {ui->ckSaveTime_s,    ui->ckIncludeTimeUnit, ui->m_cbAdvReport,  ui->ckIncludeRowNum,
                                ui->m_cbSeparateTS, ui->ckSaveDuration_s,  ui->ckIncTimestamp};
    if (toRecord) {
        d.strFileName = ui->cbSaveFileName->currentText();
        d.fSaveSplit = ui->m_rbSaveSplit->isChecked();
        d.fSaveRange = ui->m_rbSaveRange->isChecked();
        d.iLinesPerFile = numberOf(ui->m_edSaveSplit_Lines->text());
        d.fAdvReport = ui->m_cbAdvReport->isChecked();
        d.fSplitDuration = ui->m_cbSeparateTS->isChecked();
        d.fColumnRange = ui->m_gbColSelect->isChecked();
        d.fRowRange = rangeGroupOn(ui->m_gbRangeSel);
        d.fLimitSize = ui->m_ckLimitSize->isChecked();
        d.iLimitBytes = ui->m_spLimitSize->value();
        // Rebuilt from 0, so a cleared box clears its bit: ticks on boxes 0 and 5 give 1 + 32 =
        // 33.
        d.u64Options = 0;
        for (int bit = 0; bit < 7; ++bit) {
            if (boxes[bit]->isChecked())
                d.u64Options |= quint64(1) << bit;
        }
        d.fNoHeader = false;
        // Rows "1" to "100" are stored as 0 to 99, and -1 at both ends means no row range. A
        // cursor range stores the letter code or 0; another kind keeps the ends it had.
        if (d.iRangeKind == cPASaveCSVDat::RangeByRow) {
            d.iRangeFrom = d.fRowRange ? lowered(numberOf(ui->m_edRowFrom->text())) : -1;
            d.iRangeTo = d.fRowRange ? lowered(numberOf(ui->m_edRowTo->text())) : -1;
        } else if (d.iRangeKind == cPASaveCSVDat::RangeByCursor) {
            d.iRangeFrom = ui->m_cbRangeFrom->currentData().toInt();
            d.iRangeTo = ui->m_cbRangeTo->currentData().toInt();
        }
        d.iColumnFrom = d.fColumnRange ? lowered(numberOf(ui->m_edColFrom->text())) : -1;
        d.iColumnTo = d.fColumnRange ? lowered(numberOf(ui->m_edColTo->text())) : -1;
        return;
    }

    ui->cbSaveFileName->setEditText(d.strFileName);
    ui->m_rbSaveSplit->setChecked(d.fSaveSplit);
    // Split wins when both flags are set, so exactly one of the three buttons is switched on.
    ui->m_rbSaveRange->setChecked(d.fSaveRange && !d.fSaveSplit);
    ui->m_rbSaveAll->setChecked(!d.fSaveSplit && !d.fSaveRange);
    ui->m_txtTotalLines->setText(QString::number(d.iTotalRows));
    ui->m_edSaveSplit_Lines->setText(QString::number(d.iLinesPerFile));
    ui->m_cbAdvReport->setChecked(d.fAdvReport);
    ui->m_cbSeparateTS->setChecked(d.fSplitDuration);
    ui->m_gbColSelect->setChecked(d.fColumnRange);
    ui->m_gbRangeSel->setChecked(d.fRowRange);
    ui->m_ckLimitSize->setChecked(d.fLimitSize);
    ui->m_spLimitSize->setValue(d.iLimitBytes);

    const QString one = QStringLiteral("1");
    if (!d.fSaveRange) {
        ui->m_edRowFrom->setText(one);
        ui->m_edRowTo->setText(QString::number(d.iTotalRows));
        ui->m_cbRangeFrom->setCurrentIndex(0);
        ui->m_cbRangeTo->setCurrentIndex(0);
    } else if (d.iRangeKind != cPASaveCSVDat::RangeByRow) {
        // A stored cursor that has been removed since isn't in the list; findData() then gives -1,
        // and qMax() falls back to the buffer end at index 0.
        ui->m_cbRangeFrom->setCurrentIndex(qMax(0, ui->m_cbRangeFrom->findData(d.iRangeFrom)));
        ui->m_cbRangeTo->setCurrentIndex(qMax(0, ui->m_cbRangeTo->findData(d.iRangeTo)));
    } else if (d.fRowRange) {
        // Undoes lowered(): a stored 0 is shown as 1. The sum is made in 64 bits so that the
        // largest int doesn't overflow.
        ui->m_edRowFrom->setText(QString::number(qint64(d.iRangeFrom) + 1));
        ui->m_edRowTo->setText(QString::number(qint64(d.iRangeTo) + 1));
    } else {
        ui->m_edRowFrom->setText(one);
        ui->m_edRowTo->setText(QString::number(d.iTotalRows));
    }
    if (d.fColumnRange) {
        ui->m_edColFrom->setText(QString::number(qint64(d.iColumnFrom) + 1));
        ui->m_edColTo->setText(QString::number(qint64(d.iColumnTo) + 1));
    } else {
        ui->m_edColFrom->setText(one);
        ui->m_edColTo->setText(QString::number(d.iColumnCount));
    }
}

void cPASaveCSV::warn(const QString &title, const QString &text)
{
    KvBoxResponder::ask(this, QMessageBox::Warning, title, text, {QStringLiteral("OK")});
}

// Both ends count from 1 and are included, so an upper limit of 0 refuses every entry. The message
// comes in as a QT_TR_NOOP literal and is translated here, where %1 takes the limit.
bool cPASaveCSV::checkRange(const QString &fromText, const QString &toText, int upper, const char *message)
{
    const int from = numberOf(fromText);
    const int to = numberOf(toText);
    if (from >= 1 && from <= to && to <= upper)
        return true;
    warn(tr("Save to TXT/CSV"), tr(message).arg(upper));
    return false;
}

// The checks run first and the form is read into the record last, so a refusal leaves the dialog
// open and the stored choices as they were.
void cPASaveCSV::on_bnOK_clicked()
{
    const cPASaveCSVDat &d = m_SaveDat;
    if (ui->m_rbSaveRange->isChecked()) {
        if (rangeGroupOn(ui->m_gbRangeSel) && ui->m_gbRangeSel->isVisibleTo(this) &&
            d.iRangeKind == cPASaveCSVDat::RangeByRow &&
            !checkRange(ui->m_edRowFrom->text(), ui->m_edRowTo->text(), d.iTotalRows,
                        QT_TR_NOOP("Select row range error!\n\nThe validate row range is 1-%1")))
            return;
        if (ui->m_gbColSelect->isChecked() &&
            !checkRange(ui->m_edColFrom->text(), ui->m_edColTo->text(), d.iColumnCount,
                        QT_TR_NOOP("Select column range error!\n\nThe validate column range is 1-%1")))
            return;
    }

    const bool split = ui->m_rbSaveSplit->isChecked();
    if (split) {
        // A number of lines that cannot be read is refused (it used to give one line a file).
        qint64 n = 0;
        if (!readWholeField(ui->m_edSaveSplit_Lines, 1, INT_MAX, &n)) {
            warn(tr("Save to TXT/CSV"), tr("Lines per file: \"%1\" is not a whole number of 1 or more.")
                                            .arg(ui->m_edSaveSplit_Lines->text()));
            return;
        }
        // Rounds up: 1000 rows at 50 lines make 20 files and pass without a question, 1001 rows
        // make 21 and ask. The sum needs 64 bits because n can be as large as INT_MAX.
        const qint64 parts = (qint64(d.iTotalRows) + n - 1) / n;
        if (parts > kManyFiles) {
            kVMessageBox box(this);
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(tr("Warning"));
            box.setText(tr("The report will be saved as %1 files, do you wish to continue?").arg(parts));
            const QFont arial(QStringLiteral("Arial"), 9);
            QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
            yes->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
            yes->setFont(arial);
            QPushButton *no = box.addButton(tr("No"), QMessageBox::NoRole);
            no->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
            no->setFont(arial);
            box.exec();
            if (box.clickedButton() != yes)
                return;
        }
    }

    const QString text = ui->cbSaveFileName->currentText();
    QString tested = text;
    // A split export to "log.csv" is tested as "log_0.csv"; a name without a point is tested
    // unchanged.
    if (split && tested.contains(QLatin1Char('.')))
        tested.insert(tested.lastIndexOf(QLatin1Char('.')), QStringLiteral("_0"));
    if (fConfirmOverwrite && QFile::exists(tested)) {
        const int answer = KvBoxResponder::ask(this, QMessageBox::Warning, tr("Confirm File Save"),
                                               tested + QLatin1Char(' ') + tr("already exists.\nDo you want to replace it?"),
                                               {QStringLiteral("Yes"), QStringLiteral("No")}, 1);
        if (answer != 0)
            return;
    }

    if (!parentDirExists(text)) {
        warn(tr("Save path not exist"), tr("The save path does not exist!"));
        return;
    }
    UpdateOptions(true);
    addRecentFile(QString::fromLatin1(kRecentGroup), text);
    // The extension decides here, over the value Browse took from the filter: "a.CSV" gives true,
    // "a.txt" and a name without a point give false.
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    m_SaveDat.fCsv = dot >= 0 && text.mid(dot + 1).compare(QLatin1String("CSV"), Qt::CaseInsensitive) == 0;
    accept();
}

void cPASaveCSV::on_bnCancel_clicked()
{
    reject();
}

void cPASaveCSV::on_m_btnBrowse_clicked()
{
    const QString filters = QStringLiteral("Text File (*.txt);;Comma Separated Values (*.csv)");
    QString filter = filters.section(QStringLiteral(";;"), 0, 0);
    const QString start = ui->cbSaveFileName->currentText();
    const QString name = fileChooser()
        ? fileChooser()(this, tr("Save Text file"), start, filters, &filter)
        : QFileDialog::getSaveFileName(this, tr("Save Text file"), start, filters, &filter);
    if (name.isEmpty())
        return;
    ui->cbSaveFileName->setEditText(name);
    m_SaveDat.fCsv = filter.startsWith(QLatin1Char('C'));
    // QFileDialog asks about replacing a file itself, so OK need not ask again. setEditText()
    // doesn't emit textEdited, so the flag stays false until the user edits or picks a name.
    fConfirmOverwrite = false;
}

// clicked() comes from the user and not from setChecked(), so these slots don't run while
// UpdateOptions() fills the form.
void cPASaveCSV::on_m_rbSaveAll_clicked() { UpdateControls(); }
void cPASaveCSV::on_m_rbSaveSplit_clicked() { UpdateControls(); }
void cPASaveCSV::on_m_rbSaveRange_clicked() { UpdateControls(); }
void cPASaveCSV::on_m_gbRangeSel_clicked() { UpdateControls(); }
void cPASaveCSV::on_m_gbColSelect_clicked() { UpdateControls(); }
void cPASaveCSV::on_cbFileType_currentIndexChanged(int) { UpdateControls(); }

// Disables the boxes but keeps their ticks, so they are still stored on OK and are unchanged when
// the timestamp is ticked again.
void cPASaveCSV::on_ckIncTimestamp_clicked()
{
    const bool on = ui->ckIncTimestamp->isChecked();
    for (QCheckBox *b : {ui->ckSaveTime_s, ui->ckSaveDuration_s, ui->ckIncludeTimeUnit, ui->m_cbSeparateTS})
        b->setEnabled(on);
}

// Repeats two steps of UpdateControls() without its adjustSize(), so ticking the box doesn't
// resize the dialog.
void cPASaveCSV::on_m_ckLimitSize_clicked(bool checked)
{
    ui->m_spLimitSize->setEnabled(checked);
    ui->m_stLimitSize->setEnabled(checked);
}

// A name typed or picked from the list has not been confirmed in the file dialog, so OK has to ask
// again.
void cPASaveCSV::onSaveNameChanged()
{
    fConfirmOverwrite = true;
}

void cPASaveCSV::retranslateTexts()
{
    // The form's texts come back in the new language; then what the dialog
    // filled in itself.
    ui->retranslateUi(this);
    ui->m_txtTotalLines->setText(QString::number(m_SaveDat.iTotalRows));
    ui->m_gbRangeSel->setTitle(m_SaveDat.iRangeKind == cPASaveCSVDat::RangeByRow ? tr("Select Row Number")
                                                                                 : tr("Select Range"));
    // The item data doesn't depend on the language, so the texts can be rebuilt from it: 67 gives
    // cursor C. Changing the texts in place keeps the order and the selection.
    for (QComboBox *list : {ui->m_cbRangeFrom, ui->m_cbRangeTo}) {
        for (int i = 0; i < list->count(); ++i) {
            const int value = list->itemData(i).toInt();
            if (value == 0)
                list->setItemText(i, list == ui->m_cbRangeFrom ? tr("Buffer Head") : tr("Buffer End"));
            else
                list->setItemText(i, tr("Cursor") + QLatin1Char(' ') + QChar(value));
        }
    }
}

void cPASaveCSV::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && ui)
        retranslateTexts();
}

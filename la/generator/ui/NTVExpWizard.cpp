/*
 * Collects the options of a generator export over a stack of pages and hands them out through
 * getters; no conversion starts here. The model row decides which working frequencies are listed,
 * which idle or timestamp options show and which file type is offered. The chosen frequency is
 * then compared with the sample rate to allow or forbid the slower replay. The getters read the
 * widgets at the time of the call, so the dialog must still exist when its values are collected.
 */
#include "la/generator/ui/NTVExpWizard.h"

#include "ui_NTVExpWizard.h"

#include "core/base/Helpers.h"
#include "core/settings/RecentFiles.h"
#include "core/settings/SettingsPaths.h"
#include "la/generator/GeneratorExport.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QFileDialog>
#include <QMessageBox>

#include <limits>

namespace {

// In Hz, highest first: fillWorkFrequencies() relies on this order when it takes row 0 as the
// fastest clock a model allows.
const qint64 kWorkFrequencies[] = {800000000, 400000000, 200000000, 100000000, 50000000, 20000000,
                                   10000000,  5000000,   2000000,   1000000,   500000,   200000,
                                   100000,    50000,     20000,     10000};
constexpr int kCursorT = 19;
constexpr int kRangeDeviceLimit = 7;
const char kRecentGroup[] = "ExportNTV";

QString clockText(quint64 hz)
{
    return formatFrequency(double(hz), hz == 2400000000ull ? 1 : 0);
}

} // namespace

// Models are filled before frequencies because the frequency list depends on the model row. The
// model and method signals are connected only after filling, hence the direct calls of
// showModelInfo() and on_ConvertMethodChanged() for the first state.
NTVExpWizard::NTVExpWizard(quint64 sampleRate, const CURSOR_INFO *cursors, QWidget *parent)
    : QDialog(parent), ui(new Ui::NTVExpWizard), m_sampleRate(sampleRate), m_cursors(cursors)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->stackedWidget->setCurrentIndex(0);
    ui->lbSampleRate->setText(formatFrequency(double(sampleRate), 1));

    fillModelList();
    fillRangeChoices();
    fillWorkFrequencies(ui->cbModel->currentIndex());
    ui->cbChRemapping->hide();
    ui->lineChRemap->hide();
    ui->lbChRemap->hide();

    connect(ui->cbModel, qOverload<int>(&QComboBox::currentIndexChanged), this, &NTVExpWizard::on_NTModelSelChanged);
    connect(ui->raRealSample, &QRadioButton::clicked, this, &NTVExpWizard::on_ConvertMethodChanged);
    connect(ui->raSlowerSig, &QRadioButton::clicked, this, &NTVExpWizard::on_ConvertMethodChanged);
    showModelInfo(ui->cbModel->currentIndex());
    on_ConvertMethodChanged();
    updatePageButtons();

    QStringList recent;
    loadRecentFileList(QString::fromLatin1(kRecentGroup), recent);
    for (const QString &path : qAsConst(recent))
        ui->cbFileDir->addItem(path);
    if (!recent.isEmpty())
        ui->cbFileDir->setCurrentIndex(0);

    m_chooseFile = [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    };
}

NTVExpWizard::~NTVExpWizard()
{
    delete ui;
}

void NTVExpWizard::fillModelList()
{
    for (const GeneratorModel &m : generatorModelTable())
        ui->cbModel->addItem(QString::fromLatin1(m.name), m.id);
    ui->raUseIdleCmp->setChecked(true);
    ui->spIdleConv->setValue(10);
    ui->raTimestamp->hide();
    ui->raRealSample->setChecked(true);
    ui->ckRepeat->setChecked(true);
    const QSignalBlocker block(ui->cbModel);   // the explicit connection is made afterwards
    ui->cbModel->setCurrentIndex(2);
}

// The row order is a contract with the range getters: 0 is the buffer edge, 1 cursor T, 2 to 6
// cursors A to E and 7, in the end list only, the device limit (kRangeDeviceLimit). An entry
// inserted in the middle would shift the getters onto other cursors.
void NTVExpWizard::fillRangeChoices()
{
    ui->cbRangeStart->clear();
    ui->cbRangeStart->addItems({tr("Buffer Start"), tr("Cursor T"), tr("Cursor A"), tr("Cursor B"), tr("Cursor C"),
                                tr("Cursor D"), tr("Cursor E")});
    ui->cbRangeEnd->clear();
    ui->cbRangeEnd->addItems({tr("Buffer End"), tr("Cursor T"), tr("Cursor A"), tr("Cursor B"), tr("Cursor C"),
                              tr("Cursor D"), tr("Cursor E"), tr("Device Limitation")});
    ui->cbRangeEnd->setCurrentIndex(ui->cbRangeEnd->count() - 1);
}

// Lists the clocks up to the model's maximum and preselects the sample rate if it is listed. With
// a 200 MHz maximum, a 100 MHz sample rate selects row 1, while 500 MHz is out of reach and takes
// row 0. A lower rate missing from the table, such as 125 MHz, stays on row 0, which the first
// addItem() made current.
void NTVExpWizard::fillWorkFrequencies(int row)
{
    const QVector<GeneratorModel> &table = generatorModelTable();
    if (row < 0 || row >= table.size())
        return;
    const quint64 maxClock = table.at(row).maxClock;
    ui->cbWorkFreq->clear();
    for (const qint64 f : kWorkFrequencies) {
        if (quint64(f) <= maxClock)
            ui->cbWorkFreq->addItem(clockText(quint64(f)), f);
    }
    if (m_sampleRate > maxClock) {
        ui->cbWorkFreq->setCurrentIndex(0);
    } else {
        const int listed = ui->cbWorkFreq->findData(qint64(m_sampleRate));
        if (listed >= 0)
            ui->cbWorkFreq->setCurrentIndex(listed);
    }
}

void NTVExpWizard::showModelInfo(int row)
{
    const QVector<GeneratorModel> &table = generatorModelTable();
    if (row < 0 || row >= table.size())
        return;
    const GeneratorModel &m = table.at(row);
    ui->lbModelInfo->setText(tr("Max. Operating Clock: %1\nMemory Depth: %2k")
                                 .arg(clockText(m.maxClock))
                                 .arg(m.memoryDepth / 1000));
    ui->lbModelSelected->setText(QString::fromLatin1(m.name));
    ui->cbChRemapping->hide();
    ui->lineChRemap->hide();
    ui->lbChRemap->hide();
    ui->raUseIdleCmp->setText((m.flags & 4) ? tr("Convert to Hold Command when idle time >=")
                                            : tr("Convert to Loop when idle time >="));
    ui->lbCmdResource->setVisible((m.flags & 2) != 0);
}

// Frequencies are refilled first because updateForWorkFrequency() at the end reads the new
// selection and may still switch idle conversion off.
void NTVExpWizard::on_NTModelSelChanged(int iCurIdx)
{
    fillWorkFrequencies(iCurIdx);
    showModelInfo(iCurIdx);
    const QVector<GeneratorModel> &table = generatorModelTable();
    const bool timestamped = iCurIdx >= 0 && iCurIdx < table.size() && (table.at(iCurIdx).flags & 1);
    // Touches the idle choice only when a timestamped model is entered or left; between two other
    // models this step keeps what the user picked.
    if (ui->raTimestamp->isChecked() || timestamped) {
        if (timestamped)
            ui->raTimestamp->setChecked(true);
        else
            ui->raUseIdleCmp->setChecked(true);
    }
    ui->raUseIdleCmp->setVisible(!timestamped);
    ui->spIdleConv->setVisible(!timestamped);
    ui->lbIdleCvt->setVisible(!timestamped);
    ui->raTimestamp->setVisible(timestamped);
    updateForWorkFrequency();
}

void NTVExpWizard::updateForWorkFrequency()
{
    const qint64 f = ui->cbWorkFreq->currentData().toLongLong();
    // Above 300 MHz, which among the listed clocks means 400 and 800 MHz, idle conversion is
    // forced off and the other two choices are disabled.
    if (f > 300000000)
        ui->raNoIdleCmp->setChecked(true);
    ui->raTimestamp->setEnabled(f <= 300000000);
    ui->raUseIdleCmp->setEnabled(f <= 300000000);
    // Slower replay is offered only when sampling ran faster than the working clock: 500 MHz
    // samples on a 100 MHz clock qualify, 100 MHz samples do not.
    const bool slower = qint64(m_sampleRate) > f;
    ui->lbConvertInfo->setVisible(slower);
    ui->raRealSample->setEnabled(slower);
    ui->raSlowerSig->setEnabled(slower);
    // setChecked() emits no clicked(), so on_ConvertMethodChanged() does not run from here; the
    // label it would refresh has just been hidden.
    if (!slower)
        ui->raRealSample->setChecked(true);
}

void NTVExpWizard::on_cbWorkFreq_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    on_ConvertMethodChanged();
    updateForWorkFrequency();
}

void NTVExpWizard::on_ConvertMethodChanged()
{
    const qint32 f = qint32(ui->cbWorkFreq->currentData().toLongLong());
    // The box has no current item while fillWorkFrequencies() clears it, and that reads as 0;
    // returning here avoids a division by zero below.
    if (f == 0)
        return;
    if (ui->raSlowerSig->isChecked()) {
        ui->lbConvertInfo->setText(tr("Convert ratio:    1/") + QString::number(m_sampleRate / quint64(f)) +
                                   tr(" speed to origin signals"));
        ui->lbConvertInfo->setStyleSheet(QString());
    } else {
        // The limit is one clock period in picoseconds, 10^12 / f: 5000 ps at 200 MHz. A pulse
        // shorter than that can fall between two vectors.
        ui->lbConvertInfo->setText(tr("Signals smaller than ") +
                                   formatTimePs(double(1000000000000ull / quint64(f)), 3, true) +
                                   tr(" might be lost during the convertion!"));
        ui->lbConvertInfo->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    }
}

void NTVExpWizard::on_bnBrowse_clicked()
{
    const int id = currentModelId();
    QString suggested, filter, ext;
    if (id == 5) {
        suggested = QStringLiteral("*.VRV");
        filter = tr("VR Vector Files(.VRV)");
        ext = QStringLiteral(".VRV");
    } else if (id >= 6 && id <= 9) {
        suggested = QStringLiteral("*.VRW");
        filter = tr("VR Waveform Files(.VRW)");
        ext = QStringLiteral(".VRW");
    } else {
        suggested = QStringLiteral("*.NTV");
        filter = tr("NT Vector Files(.NTV)");
        ext = QStringLiteral(".NTV");
    }
    suggested = proposedFileFolder() + suggested;
    QString chosen = m_chooseFile ? m_chooseFile(this, tr("Save file"), suggested, filter) : QString();
    if (chosen.isEmpty())
        return;
    // The comparison is case-sensitive: for a pattern model "out.ntv" becomes "out.ntv.NTV".
    if (!chosen.endsWith(ext, Qt::CaseSensitive))
        chosen += ext;
    ui->cbFileDir->setCurrentText(chosen);
}

// Doubles as Finish: on the last page it accepts the dialog, but only with a non-empty path, which
// goes into the recent list first.
void NTVExpWizard::on_bnNext_clicked()
{
    const int last = ui->stackedWidget->count() - 1;
    if (ui->stackedWidget->currentIndex() < last) {
        ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() + 1);
    } else if (ui->cbFileDir->currentText().isEmpty()) {
        QMessageBox::warning(this, tr("Error"), tr("File directory is empty!"), QMessageBox::Ok);
    } else {
        addRecentFile(QString::fromLatin1(kRecentGroup), ui->cbFileDir->currentText());
        accept();
    }
    updatePageButtons();
}

void NTVExpWizard::on_bnPrevious_clicked()
{
    if (ui->stackedWidget->currentIndex() > 0)
        ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() - 1);
    updatePageButtons();
}

void NTVExpWizard::on_bnCancel_clicked()
{
    reject();
}

void NTVExpWizard::updatePageButtons()
{
    const bool lastPage = ui->stackedWidget->currentIndex() == ui->stackedWidget->count() - 1;
    ui->bnNext->setText(lastPage ? tr("Finish") : tr("Next") + QStringLiteral(" >"));
    ui->bnPrevious->setText(QStringLiteral("< ") + tr("Previous"));
    ui->bnPrevious->setEnabled(ui->stackedWidget->currentIndex() > 0);
}

int NTVExpWizard::currentModelId() const
{
    return ui->cbModel->currentData().toInt();
}

// Reads as 0 when the dialog was given no cursor data. The index is used unchecked, so callers
// keep to 0 to 4 for cursors A to E or to kCursorT.
quint64 NTVExpWizard::cursorPosition(int index) const
{
    return m_cursors ? m_cursors->ui64CursorPos[index] : 0;
}

QString NTVExpWizard::filePath() const
{
    return ui->cbFileDir->currentText();
}

quint64 NTVExpWizard::rangeStartTimestamp() const
{
    const int i = ui->cbRangeStart->currentIndex();
    if (i == 1)
        return cursorPosition(kCursorT);
    if (i >= 2 && i <= 6)
        return cursorPosition(i - 2);
    return 0;
}

quint64 NTVExpWizard::rangeEndTimestamp() const
{
    const int i = ui->cbRangeEnd->currentIndex();
    if (i == 1)
        return cursorPosition(kCursorT);
    if (i >= 2 && i <= 6)
        return cursorPosition(i - 2);
    // Buffer end and device limit both give the largest value, which is to be clamped to the
    // stored times later; for the device limit, modelMemoryDepth() supplies the real bound.
    return std::numeric_limits<quint64>::max();
}

qint64 NTVExpWizard::workFrequency() const
{
    return ui->cbWorkFreq->currentData().toLongLong();
}

bool NTVExpWizard::isSlowerSignalMode() const
{
    return ui->raSlowerSig->isChecked();
}

// Gives -1 only for the no-conversion button; with the timestamp format the spin box value is
// still returned, so isTimestampFormat() is needed to tell the two apart.
int NTVExpWizard::idleConversionThreshold() const
{
    return ui->raNoIdleCmp->isChecked() ? -1 : ui->spIdleConv->value();
}

int NTVExpWizard::modelChannelCount() const
{
    const int row = ui->cbModel->currentIndex();
    const QVector<GeneratorModel> &table = generatorModelTable();
    return row >= 0 && row < table.size() ? table.at(row).channels : 0;
}

// Non-zero only while the range end is set to the device limit; 0 stands for no memory bound.
int NTVExpWizard::modelMemoryDepth() const
{
    const int row = ui->cbModel->currentIndex();
    const QVector<GeneratorModel> &table = generatorModelTable();
    if (ui->cbRangeEnd->currentIndex() != kRangeDeviceLimit || row < 0 || row >= table.size())
        return 0;
    return table.at(row).memoryDepth;
}

// Searches by id, unlike the row-based getters above; an id missing from the table gives 0.
int NTVExpWizard::modelDeviceCode() const
{
    const int id = currentModelId();
    for (const GeneratorModel &m : generatorModelTable())
        if (m.id == id)
            return m.deviceCode;
    return 0;
}

bool NTVExpWizard::modelIsKind5() const
{
    return currentModelId() == 5;
}

// The same id range selects .VRW in on_bnBrowse_clicked(), so the two must change together.
bool NTVExpWizard::modelIsKind6to9() const
{
    const int id = currentModelId();
    return id >= 6 && id <= 9;
}

bool NTVExpWizard::isRepeatOutput() const
{
    return ui->ckRepeat->isChecked();
}

// on_NTModelSelChanged() checks this button for models with flag bit 0 and moves the choice away
// from it for the others.
bool NTVExpWizard::isTimestampFormat() const
{
    return ui->raTimestamp->isChecked();
}

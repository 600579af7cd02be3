/*
 * Builds the option editors from the option table, moves values between them and the key file, and
 * reports which options changed. A row number is also the option's id, its place in the editor
 * list and its place in the list of loaded values. The model remembers what it loaded, and a
 * change is a difference between that and what the editor shows now. On OK all rows are written
 * and the option store is reloaded first; the changed ids are announced after the dialog has
 * closed, so receivers can read the new values.
 */
#include "app/OptionsDlg.h"
#include "ui_OptionsDlg.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "app/WorkDirDlg.h"
#include "core/settings/cKeyFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// ---- the option table, as the store describes it ---------------------------------

int optionCount()
{
    return EnvSetting::OptionCount;
}

const EnvSetting::EnvSettingDef &optionRow(int id)
{
    return EnvSetting::definition(id);
}

bool isFolderRow(int id)
{
    return optionRow(id).type == EnvSetting::TypeFolder;
}

QStringList choiceTexts(int id)
{
    QStringList texts;
    const EnvSetting::EnvSettingDef &def = optionRow(id);
    // The choices form an array that ends with a null pointer; an option without choices has no
    // array at all. The translation context is named explicitly because this is a free function,
    // and it matches the one tr() uses inside wynEnvSettingModel.
    if (def.choices)
        for (const char *const *c = def.choices; *c; ++c)
            texts << QCoreApplication::translate("wynEnvSettingModel", *c);
    return texts;
}

// The folder text as the dialog shows it: a folder that does not exist gives
// the default (an empty text stays empty). Paths keep their case: only a
// lower-case drive letter ("e:") is raised, as the option store does.
QString shownFolder(QString text)
{
    if (!text.isEmpty() && !QDir(text).exists())
        text = EnvSetting::defaultWorkingDirectory();
    // The length test protects at(1) on empty and one-character texts.
    if (text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLower())
        text[0] = text.at(0).toUpper();
    return toNativeCleanPath(text);
}

} // namespace

QString optionsFilePath()
{
    // The models take an empty path as the sign to skip both loading and saving.
    if (getDocumentFolder().isEmpty())
        return QString();
    return EnvSetting::filePath();
}

OptionsChangeNotifier *OptionsChangeNotifier::instance()
{
    // The initializer runs once, on the first call. Registering the list type lets queued
    // connections carry the signal's argument.
    static OptionsChangeNotifier *notifier = [] {
        qRegisterMetaType<QList<qint32>>("QList<qint32>");
        return new OptionsChangeNotifier;   // lives as long as the program
    }();
    return notifier;
}

// ---- editors ------------------------------------------------------------------

wynEnvSlider::wynEnvSlider(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_label = new QLabel(QStringLiteral("  "), this);
    m_slider->setFont(font());
    m_label->setFont(font());
    layout->addWidget(m_slider);
    layout->addWidget(m_label);
    connect(m_slider, &QSlider::valueChanged, this, &wynEnvSlider::UpdateSliderValue);
    adjustSize();
}

void wynEnvSlider::UpdateSliderValue(int)
{
    // The argument is ignored and the slider asked instead, so a value the slider has clamped to
    // its range is shown as clamped. A value of -1 reads "Default", 0 reads "0".
    const int value = m_slider->value();
    m_label->setText(value < 0 ? tr("Default") : QString::number(value));
}

wynEnvDirSelector::wynEnvDirSelector(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    m_label = new QLabel(QStringLiteral("  "), this);
    // The cell decides the width; the path is shortened to it.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(40);
    m_button = new QToolButton(this);
    m_button->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_Open.png")));
    m_label->setFont(font());
    m_button->setFont(font());
    layout->addWidget(m_label, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &wynEnvDirSelector::onBrowseDir);
    adjustSize();
}

QString wynEnvDirSelector::path() const
{
    return m_path;
}

void wynEnvDirSelector::setPath(const QString &path)
{
    // The full path is kept here because the label may hold a shortened text; path() must
    // therefore never be answered from the label.
    m_path = path;
    m_label->setToolTip(path);
    updateShownPath();
}

void wynEnvDirSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shortening depends on the label's width, so it is redone from the full path after every
    // resize.
    updateShownPath();
}

void wynEnvDirSelector::updateShownPath()
{
    m_label->setText(m_label->fontMetrics().elidedText(m_path, Qt::ElideMiddle, m_label->width()));
}

void wynEnvDirSelector::onBrowseDir()
{
    // An empty result leaves the current path as it was.
    QString folder = selectWorkingDirectory(m_path, this, false);
    if (folder.isEmpty())
        return;
    // Either kind of separator counts as an ending, so "D:/data" gains a slash while "D:/data/"
    // stays as it is.
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Changes this editor only; the choice reaches the file through saveEditors.
    setPath(toNativeCleanPath(folder));
}

// ---- model --------------------------------------------------------------------

wynEnvSettingModel::wynEnvSettingModel(QObject *parent)
    : QAbstractTableModel(parent), m_path(optionsFilePath()), m_loaded(optionCount(), 0)
{
}

wynEnvSettingModel::~wynEnvSettingModel() = default;

int wynEnvSettingModel::rowCount(const QModelIndex &) const { return optionCount(); }
int wynEnvSettingModel::columnCount(const QModelIndex &) const { return 2; }

QVariant wynEnvSettingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= optionCount() || index.column() < 0
        || index.column() > 1)
        return QVariant();
    if (index.column() == 0 && role == Qt::DisplayRole)
        return tr(optionRow(index.row()).name);
    return QVariant();
}

QVariant wynEnvSettingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole)
        return QFont(QStringLiteral("Arial"), 10);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return section == 0 ? tr("Property") : tr("Value");
    return QAbstractTableModel::headerData(section, orientation, role);
}

void wynEnvSettingModel::createEditors(QTableView *view)
{
    // Makes a repeated call replace the editors. Without clearing the list, the new ones would be
    // appended behind deleted pointers and no longer match their rows.
    qDeleteAll(m_editors);
    m_editors.clear();
    for (int row = 0; row < optionCount(); ++row) {
        const EnvSetting::EnvSettingDef &def = optionRow(row);
        QWidget *editor = nullptr;
        QObject *watched = nullptr;
        switch (def.type) {
        case EnvSetting::TypeFlag:
            editor = new QCheckBox(view);
            break;
        case EnvSetting::TypeSpin: {
            auto *spin = new QSpinBox(view);
            spin->setRange(def.minimum, def.maximum);
            editor = spin;
            break;
        }
        case EnvSetting::TypeChoice: {
            auto *combo = new QComboBox(view);
            combo->addItems(choiceTexts(row));
            editor = combo;
            break;
        }
        case EnvSetting::TypeNumber: {
            auto *slider = new wynEnvSlider(view);
            slider->slider()->setRange(def.minimum, def.maximum);
            // Setting the range emits valueChanged only if it moves the value. With a range that
            // includes the initial 0 nothing is emitted, and the label would stay blank without
            // this call.
            slider->UpdateSliderValue(slider->slider()->value());
            editor = slider;
            // Mouse and wheel events go to the inner slider, not to the widget around it, so the
            // event filter has to sit there.
            watched = slider->slider();
            break;
        }
        // The folder type has no case of its own and ends up here. Loading, resetting and saving
        // static_cast a folder row's editor to wynEnvDirSelector, so this branch must keep
        // creating that class for it.
        default: {
            auto *dir = new wynEnvDirSelector(view);
            dir->setPath(m_loadedFolder);
            editor = dir;
            break;
        }
        }
        (watched ? watched : editor)->installEventFilter(this);
        editor->setFont(view->font());
        // Works only when this model is already set on the view, because the view ignores indexes
        // of other models.
        view->setIndexWidget(index(row, 1), editor);
        m_editors.append(editor);
    }
}

void wynEnvSettingModel::showValue(int row, int value)
{
    // value() gives null for a row without an editor; all the casts below then fail and nothing
    // happens.
    QWidget *editor = m_editors.value(row);
    if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        check->setChecked(value != 0);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(value);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Index -1 clears the selection. With three choices, 2 selects the last one and 3 selects
        // none.
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    } else if (auto *slider = qobject_cast<wynEnvSlider *>(editor)) {
        slider->slider()->setValue(value);
        // setValue emits nothing when the value stays the same, so the label is refreshed
        // explicitly.
        slider->UpdateSliderValue(value);
    }
}

int wynEnvSettingModel::editorValue(int row) const
{
    QWidget *editor = m_editors.value(row);
    if (auto *check = qobject_cast<QCheckBox *>(editor))
        return check->isChecked() ? 1 : 0;
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return spin->value();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentIndex();
    if (auto *slider = qobject_cast<wynEnvSlider *>(editor))
        return slider->slider()->value();
    return 0;
}

QString wynEnvSettingModel::folderText() const
{
    // Finds the folder editor by its class, so the caller need not know its row; the first match
    // is returned.
    for (int row = 0; row < m_editors.size(); ++row)
        if (auto *dir = qobject_cast<wynEnvDirSelector *>(m_editors.at(row)))
            return dir->path();
    return QString();
}

void wynEnvSettingModel::loadEditors()
{
    cKeyFile file;
    if (m_path.isEmpty() || file.open(m_path) != 0)
        return;
    // The second bound makes this loop do nothing before createEditors has run.
    for (int row = 0; row < optionCount() && row < m_editors.size(); ++row) {
        const EnvSetting::EnvSettingDef &def = optionRow(row);
        if (isFolderRow(row)) {
            QString text;
            file.readString(QString::fromLatin1(def.name), text, EnvSetting::defaultWorkingDirectory());
            // The adjusted text is remembered, not the raw one. Otherwise raising a drive letter
            // or replacing a folder that does not exist would by itself make isChanged report an
            // edit.
            m_loadedFolder = shownFolder(text);
            static_cast<wynEnvDirSelector *>(m_editors.at(row))->setPath(m_loadedFolder);
        } else {
            int value = def.defaultValue;
            file.readInt(QString::fromLatin1(def.name), value, def.defaultValue);
            m_loaded[row] = value;
            showValue(row, value);
        }
    }
}

void wynEnvSettingModel::resetEditors()
{
    // The remembered values are left alone, so an option that was already at its default does not
    // count as changed after a reset.
    for (int row = 0; row < optionCount() && row < m_editors.size(); ++row) {
        if (isFolderRow(row))
            static_cast<wynEnvDirSelector *>(m_editors.at(row))->setPath(EnvSetting::defaultWorkingDirectory());
        else
            showValue(row, optionRow(row).defaultValue);
    }
}

void wynEnvSettingModel::saveEditors()
{
    cKeyFile file;
    if (m_path.isEmpty() || file.open(m_path) != 0)
        return;
    // Writes every row, changed or not. The remembered values are not updated here, which is why
    // changedOptions still gives the right answer after OK.
    for (int row = 0; row < optionCount() && row < m_editors.size(); ++row) {
        const QString key = QString::fromLatin1(optionRow(row).name);
        if (isFolderRow(row))
            file.writeString(key, static_cast<wynEnvDirSelector *>(m_editors.at(row))->path());
        else
            file.writeInt(key, editorValue(row));
    }
    // Must follow the loop, so that the option store picks up the complete set of new values.
    EnvSetting::reload();
}

bool wynEnvSettingModel::isChanged(int row) const
{
    // Rows without an editor count as unchanged, which also protects the list accesses below.
    if (row < 0 || row >= optionCount() || row >= m_editors.size())
        return false;
    if (isFolderRow(row))
        return folderText() != m_loadedFolder;
    return editorValue(row) != m_loaded.at(row);
}

bool wynEnvSettingModel::eventFilter(QObject *watched, QEvent *event)
{
    // An editor takes the wheel only if it was the last one pressed. Until the first press
    // m_lastPressed is null, so every wheel turn goes to the dialog. The pointer is only compared,
    // never dereferenced.
    if (event->type() == QEvent::MouseButtonPress) {
        m_lastPressed = watched;
    } else if (event->type() == QEvent::Wheel && watched != m_lastPressed) {
        // The event is valid only during this emit, so receivers need a direct connection and must
        // not keep the pointer. Returning true then keeps the editor from changing its value while
        // the table scrolls.
        emit sig_MouseWheel(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

// ---- dialog -------------------------------------------------------------------

EnvSettingDlg::EnvSettingDlg(QWidget *parent)
    : QDialog(parent), ui(new Ui::EnvSettingDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_model = new wynEnvSettingModel(ui->tableView);
    connect(m_model, &wynEnvSettingModel::sig_MouseWheel, this, &EnvSettingDlg::on_WheelEvent);
    ui->tableView->setModel(m_model);
    // Needs the model set on the view, and has to precede loadEditors, which fills the widgets
    // created here.
    m_model->createEditors(ui->tableView);
    m_model->loadEditors();

    QHeaderView *header = ui->tableView->horizontalHeader();
    header->setFont(font());
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setMinimumSectionSize(200);

    // Kept from before any editing, for on_bnOK_clicked to notice a move to another folder.
    m_workingDirectory = EnvSetting::workingDirectory();
    ui->tabWidget->setCurrentIndex(0);
}

EnvSettingDlg::~EnvSettingDlg()
{
    // Deleted ahead of the view that is its parent, which removes it from the view's children and
    // avoids a second deletion.
    delete m_model;
    delete ui;
}

QTableView *EnvSettingDlg::tableView() const
{
    return ui->tableView;
}

QList<qint32> EnvSettingDlg::changedOptions() const
{
    QList<qint32> ids;
    for (int row = 0; row < optionCount(); ++row)
        if (m_model->isChanged(row))
            ids << qint32(row);
    return ids;
}

void EnvSettingDlg::on_bnOK_clicked()
{
    // Has to come first: it reloads the option store, and only then does workingDirectory() return
    // the newly saved folder.
    m_model->saveEditors();
    const QString now = EnvSetting::workingDirectory();
    // After a move from "D:/old" to another folder, "D:/old/Temp/" is tidied. An empty old folder
    // is skipped because the path built from it would be just "/Temp/".
    if (now != m_workingDirectory && !m_workingDirectory.isEmpty())
        // Open pages keep their swap files there until they close.
        EnvSetting::removeUnusedTempFiles(toNativeCleanPath(m_workingDirectory + QStringLiteral("/Temp/")), true);
    accept();
}

void EnvSettingDlg::on_bnCancel_clicked()
{
    reject();
}

void EnvSettingDlg::on_bnDefault_clicked()
{
    m_model->resetEditors();
}

void EnvSettingDlg::on_WheelEvent(QWheelEvent *pEvent)
{
    if (!pEvent)
        return;
    QScrollBar *bar = ui->tableView->verticalScrollBar();
    // One notch of a common mouse wheel is 120. Turning it up by one notch takes the bar from 5 to
    // 4, which scrolls towards the top.
    bar->setValue(bar->value() - pEvent->angleDelta().y() / 120);
}

QList<qint32> runOptionsDialog(QWidget *parent)
{
    EnvSettingDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // Closing the dialog only hides it, so the editors and the remembered values can still be
    // compared here. This has to happen while dlg is in scope.
    const QList<qint32> changed = dlg.changedOptions();
    if (!changed.isEmpty())
        OptionsChangeNotifier::instance()->announce(changed);
    return changed;
}

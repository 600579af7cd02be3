#include "app/WorkDirDlg.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "widgets/GuiHelpers.h"
#include "core/settings/cKeyFile.h"
#include "widgets/kVMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFont arial(int points)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    return f;
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

QString WorkDirSelDlg::defaultWorkingDirectory()
{
    return folderOfPath(getDocumentFolder() + QStringLiteral("/Tavik/WYN/EnvSettings.kvr"));
}

WorkDirSelDlg::WorkDirSelDlg(const QString &startFolder, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WorkDirSelDlg"));
    resize(388, 376);
    setFont(QFont(QStringLiteral("Arial")));
    setWindowTitle(tr("Working Directory Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("vBoxLayout"));
    auto *label = new QLabel(tr("Working Directory"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(arial(10));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("enWorkDir"));
    m_edit->setFont(arial(10));
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("bnBrowse"));
    m_browse->setText(QStringLiteral("..."));
    m_browse->setIcon(QIcon(QStringLiteral(":/icon/res/FileBrowse32.png")));
    m_browse->setFont(arial(10));
    row->addWidget(m_edit);
    row->addWidget(m_browse);
    auto *disks = new QGroupBox(tr("Disk Free Space"), this);
    disks->setObjectName(QStringLiteral("gbDiskInfo"));
    disks->setFont(arial(10));
    auto *diskLayout = new QVBoxLayout(disks);
    diskLayout->setObjectName(QStringLiteral("gbDiskInfoLayout"));
    auto *scroll = new QScrollArea(disks);
    scroll->setObjectName(QStringLiteral("saDiskInfo"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(100);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("wdDiskInfoContent"));
    auto *driveRows = new QVBoxLayout(content);
    driveRows->setObjectName(QStringLiteral("vboxDiskInfo"));
    scroll->setWidget(content);
    diskLayout->addWidget(scroll);
    auto *tempLabel = new QLabel(tr("Software temporary directory"), this);
    tempLabel->setObjectName(QStringLiteral("label_6"));
    tempLabel->setFont(arial(10));
    auto *tempRow = new QHBoxLayout;
    tempRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    tempRow->setContentsMargins(20, 0, 0, 0);
    m_tempDir = new QLabel(QStringLiteral("C:\\Document and Setting...."), this);
    m_tempDir->setObjectName(QStringLiteral("lbTempDir"));
    m_tempDir->setFont(arial(10));
    tempRow->addWidget(m_tempDir);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto makeButton = [this](const char *name, const QString &text, const char *icon) {
        auto *b = new QPushButton(QIcon(QLatin1String(icon)), text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(80);
        b->setFont(arial(10));
        return b;
    };
    buttons->addWidget(makeButton("bnDefault", tr("Default"), ":/icon/res/RYX_BTN_DEFAULT.png"));
    buttons->addStretch();
    buttons->addWidget(makeButton("bnOK", tr("OK"), ":/icon/res/RYX_BTN_OK.png"));
    buttons->addWidget(makeButton("bnCancel", tr("Cancel"), ":/icon/res/RYX_BTN_CANCEL.png"));
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(disks);
    layout->addStretch();
    layout->addWidget(tempLabel);
    layout->addLayout(tempRow);
    layout->addStretch();
    layout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_edit->setText(startFolder.isEmpty() ? defaultWorkingDirectory() : startFolder);
    tempLabel->hide();
    m_tempDir->hide();
    updateTempDirLabel();
    fillDriveList(driveRows, content, arial(9));
}

WorkDirSelDlg::~WorkDirSelDlg() = default;

void WorkDirSelDlg::updateTempDirLabel()
{
    m_tempDir->setText(toNativeCleanPath(m_edit->text() + QStringLiteral("/Temp/")));
}

void WorkDirSelDlg::on_bnBrowse_clicked()
{
    QString folder = toNativeCleanPath(QFileDialog::getExistingDirectory(
        this, tr("Select Working Directory"), m_edit->text(), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty()) {
        updateTempDirLabel();
        return;
    }
    // Every folder reachable here counts as local on this platform.
    m_edit->setText(withTrailingSeparator(folder));
    updateTempDirLabel();
}

void WorkDirSelDlg::on_bnDefault_clicked()
{
    m_edit->setText(defaultWorkingDirectory());
    updateTempDirLabel();
}

void WorkDirSelDlg::on_bnOK_clicked()
{
    m_accepted = toNativeCleanPath(m_edit->text().trimmed());
    bool writable = false;
    if (!m_accepted.isEmpty()) {
        QDir().mkpath(m_accepted);
        writable = QDir(m_accepted).exists() && canWriteInFolder(withTrailingSeparator(m_accepted));
    }
    if (writable) {
        accept();
        return;
    }
    KvBoxResponder::ask(this, QMessageBox::Warning, tr("Working directory not accessible"),
                        tr("The selected working directory is not accessible, please select other directory!"));
}

void WorkDirSelDlg::on_bnCancel_clicked()
{
    reject();
}

QString selectWorkingDirectory(const QString &startFolder, QWidget *parent, bool initial)
{
    auto *dlg = new WorkDirSelDlg(startFolder, parent);
    if (initial)
        dlg->setWindowTitle(QCoreApplication::translate("wynEnvSettingModel", "Initial Working Directory Setting"));
    int code = QDialog::Rejected;
    if (KvBoxResponder::answer(dlg->windowTitle(), dlg->pathEdit()->text(), {QStringLiteral("OK"), QStringLiteral("Cancel")},
                               QDialog::Rejected, code)) {
        // Headless runs: an accepted answer presses OK on the proposed folder.
        if (code == QDialog::Accepted) {
            dlg->on_bnOK_clicked();
            code = dlg->result();
        }
    } else {
        code = dlg->exec();
    }
    QString result;
    if (code == QDialog::Accepted) {
        result = dlg->selectedDirectory();
        const QString doc = getDocumentFolder();
        cKeyFile options;
        if (initial && !doc.isEmpty() && options.open(settingsFilePath(QStringLiteral("EnvSettings.kvr"))) == 0) {
            options.writeString(QStringLiteral("Working Directory"), result);
            EnvSetting::reload();
        }
    }
    delete dlg;
    return result;
}

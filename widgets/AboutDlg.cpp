#include "widgets/AboutDlg.h"

#include "core/settings/SettingsPaths.h"

#include "core/settings/cKeyFile.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVersionNumber>

#include <atomic>

namespace {

const char kVersion[] = "2.2.7";
const char kChecking[] = "Checking for new updates.";
std::atomic<int> g_waitMs{10000};

QFont arial(int points, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setWeight(weight);
    return f;
}

} // namespace

KvUpdateChecker::KvUpdateChecker(const QString &version)
    : m_version(version)
{
}

void KvUpdateChecker::setWaitMs(int ms)
{
    g_waitMs = ms;
}

QString KvUpdateChecker::checkAddress()
{
    const QString address = readEnvConfigString(QStringLiteral("UpdateCheckAddress"));
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QString();
    return url.toString();
}

bool KvUpdateChecker::isNewer(const QString &newest, const QString &current)
{
    const QVersionNumber a = QVersionNumber::fromString(newest.trimmed());
    const QVersionNumber b = QVersionNumber::fromString(current.trimmed());
    return !a.isNull() && QVersionNumber::compare(a, b) > 0;
}

void KvUpdateChecker::ForceStop()
{
    m_stop = 1;
}

void KvUpdateChecker::run()
{
    const QString address = checkAddress();
    if (address.isEmpty()) {
        msleep(static_cast<unsigned long>(g_waitMs.load()));
        emit Done(false, QString());
        return;
    }
    // Ask the address for one line holding the newest version number; any
    // failure (no network, timeout, odd answer) is "no update".
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    // Only the first line is wanted: the reply buffers little, and the wait
    // ends as soon as that line is there, whatever the server would send
    // after it.
    constexpr qint64 kLineMax = 64;
    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(4096);
    const auto lineThere = [reply]() { return reply->canReadLine() || reply->bytesAvailable() >= kLineMax; };
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::readyRead, &loop, [&]() {
        if (lineThere())
            loop.quit();
    });
    timeout.start(std::max(1, g_waitMs.load()));
    loop.exec();
    bool hasUpdate = false;
    QString newest;
    if (reply->error() == QNetworkReply::NoError && (reply->isFinished() || lineThere())) {
        newest = QString::fromUtf8(reply->read(kLineMax)).section(QLatin1Char('\n'), 0, 0).trimmed();
        hasUpdate = isNewer(newest, m_version);
    }
    reply->abort();
    delete reply;
    emit Done(hasUpdate, hasUpdate ? newest : QString());
}

namespace {
std::function<void(QWidget *)> &hiddenSettingsOpener()
{
    static std::function<void(QWidget *)> opener;
    return opener;
}
} // namespace

void KvAbout::setHiddenSettingsOpener(std::function<void(QWidget *)> opener)
{
    hiddenSettingsOpener() = std::move(opener);
}

bool KvAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_logo && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton && (me->modifiers() & Qt::ControlModifier)) {
            if (hiddenSettingsOpener())
                hiddenSettingsOpener()(this);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString KvAbout::productName()
{
    return QStringLiteral("Tavik Pellucast Bus Analyzer");
}

KvAbout::KvAbout(QWidget *parent)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("KvAbout"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("About "));
    resize(395, 396);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(QFont(QStringLiteral("Arial")));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("lbLogo"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/image/res/AlphaLogo.png")));
    m_logo->setFont(arial(10));
    m_logo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_logo->installEventFilter(this);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lbName"));
    m_name->setFont(arial(12, 75));
    const QString grey = QStringLiteral("QLabel {\n    color: rgb(60, 60, 60);\n}");
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lbVersion"));
    m_version->setFont(arial(10, 50));
    m_version->setStyleSheet(grey);
    m_version->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_copyright = new QLabel(this);
    m_copyright->setObjectName(QStringLiteral("lbCopyRight"));
    m_copyright->setFont(arial(10));
    m_copyright->setStyleSheet(grey);
    m_copyright->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(4);
    inner->addWidget(m_version);
    inner->addWidget(m_copyright);
    auto *updateRow = new QHBoxLayout;
    updateRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_updateAvailable = new QLabel(this);
    m_updateAvailable->setObjectName(QStringLiteral("lbUpdateAvailable"));
    m_updateAvailable->setFont(arial(10));
    m_updateAvailable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_update = new QPushButton(tr("Update"), this);
    m_update->setObjectName(QStringLiteral("bnUpdate"));
    m_update->setFont(arial(10));
    m_update->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateRow->addWidget(m_updateAvailable);
    updateRow->addWidget(m_update);
    auto *closeRow = new QHBoxLayout;
    closeRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    closeRow->addStretch();
    m_close = new QPushButton(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")), tr("Close"), this);
    m_close->setObjectName(QStringLiteral("bnClose"));
    m_close->setFont(arial(10));
    m_close->setMinimumWidth(80);
    closeRow->addWidget(m_close);
    layout->addWidget(m_logo);
    layout->addWidget(m_name);
    layout->addLayout(inner);
    layout->addLayout(updateRow);
    layout->addLayout(closeRow);
    QMetaObject::connectSlotsByName(this);

    // Filling the box.
    m_copyright->setText(tr("Copyright (C) 2014-%1 Tavik Instruments. All rights reserved.")
                             .arg(QDate::currentDate().year()));
    m_name->setText(productName() + QStringLiteral(" (x64)"));
    m_version->setText(tr("Version %1").arg(QLatin1String(kVersion)));
    m_update->hide();
    m_updateAvailable->setText(QLatin1String(kChecking));

    auto *checker = new KvUpdateChecker(QLatin1String(kVersion));
    connect(checker, &KvUpdateChecker::Done, this, &KvAbout::on_UpdataCheckDone);
    connect(checker, &QThread::finished, checker, &QObject::deleteLater);
    connect(this, &KvAbout::sig_ForceStop, checker, &KvUpdateChecker::ForceStop, Qt::DirectConnection);
    checker->start(QThread::InheritPriority);

    connect(&m_timer, &QTimer::timeout, this, &KvAbout::on_UpdateNewVersionText);
    m_timer.start(500);
    m_updateAvailable->hide();

    auto *notice = new QLabel(this);
    notice->setText(tr("MIPI, I3C and the MIPI logo are registered trademarks of MIPI Alliance, Inc. "
                       "The other protocol names shown by this product are trademarks of their owners.")
                    + QStringLiteral("\n\n")
                    + tr("Tavik Instruments uses such marks under license. All other marks belong to their "
                         "respective owners."));
    notice->setWordWrap(true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->setStyleSheet(QStringLiteral("QLabel { color: rgb(120, 120, 120); font-size: 10px; }"));
    layout->insertWidget(layout->count() - 1, notice);
    resize(sizeHint());
}

KvAbout::~KvAbout() = default;

void KvAbout::on_bnUpdate_clicked()
{
}

void KvAbout::on_UpdataCheckDone(bool fHasUpdate, const QString &strNewVersion)
{
    if (fHasUpdate) {
        m_updateAvailable->setText(tr("New update available!(%1)").arg(strNewVersion));
        m_update->show();
    } else {
        m_updateAvailable->setText(tr("The Software is the latest version!"));
        m_update->hide();
    }
    m_timer.stop();
}

void KvAbout::on_UpdateNewVersionText()
{
    const QString base = QLatin1String(kChecking);
    int k = m_updateAvailable->text().length() - base.length() + 1;
    if (k > 6)
        k = 0;
    m_updateAvailable->setText(base + QString(k, QLatin1Char('.')));
}

void KvAbout::on_bnClose_clicked()
{
    emit sig_ForceStop();
    close();
}

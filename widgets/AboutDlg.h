#pragma once
// KvAbout: the program's About box (logo, name, version, copyright, trademark
// notes, Close). It starts KvUpdateChecker, which asks the address named by
// the "UpdateCheckAddress" key of "EnvConfig.kvr" (current directory) for the
// newest version number; without an address, or without network, it reports
// "no update" after its wait. It never downloads or runs anything.

#include <QDialog>
#include <QThread>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;

class KvUpdateChecker : public QThread
{
    Q_OBJECT
public:
    explicit KvUpdateChecker(const QString &version);

    // The configured address ("" when none or when it is not http/https).
    static QString checkAddress();
    // True when `newest` names a later version than `current` ("2.2.10" > "2.2.7").
    static bool isNewer(const QString &newest, const QString &current);
    // Test seam: the wait before the placeholder answer (10 s by default).
    static void setWaitMs(int ms);

signals:
    void Done(bool fHasUpdate, const QString &strNewVersion);

public slots:
    void ForceStop();

protected:
    void run() override;

private:
    QString m_version;
    QAtomicInt m_stop{0};
};

class KvAbout : public QDialog
{
    Q_OBJECT
public:
    explicit KvAbout(QWidget *parent = nullptr);
    ~KvAbout() override;

    QLabel *statusLabel() const { return m_updateAvailable; }
    QPushButton *updateButton() const { return m_update; }
    QTimer *animationTimer() { return &m_timer; }

    static QString productName();
    // What a right click with Ctrl held on the logo opens (the program installs
    // the advanced trigger settings here); nothing when none is installed.
    static void setHiddenSettingsOpener(std::function<void(QWidget *)> opener);

signals:
    void sig_ForceStop();

public slots:
    void on_bnUpdate_clicked();
    void on_UpdataCheckDone(bool fHasUpdate, const QString &strNewVersion);
    void on_UpdateNewVersionText();
    void on_bnClose_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_timer;
    QLabel *m_logo = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_copyright = nullptr;
    QLabel *m_updateAvailable = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_close = nullptr;
};

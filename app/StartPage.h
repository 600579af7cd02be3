#pragma once
// wynStartMenu: the start page the main window shows while no analyzer page is
// open: new-page buttons, Open File, Load Last Setting and up to 20 recent
// capture files. It does no work itself: every button and entry emits a
// signal that the main window connects to its own slots.

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;

class RecentFileWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RecentFileWidget(const QString &path, QWidget *parent = nullptr);

    void setFile(const QString &path, int kind);
    QString path() const { return m_path; }
    int kind() const { return m_kind; }
    QString nameText() const;
    QString pathText() const;

    static QString kindPrefix(int kind);
    static QString kindIcon(int kind);

signals:
    void sig_ClickedFile(const QString &strFileName);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    QVBoxLayout *m_textLayout = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_pathLabel = nullptr;
    QString m_path;
    int m_kind = 0;
};

class wynStartMenu : public QWidget
{
    Q_OBJECT
public:
    explicit wynStartMenu(QWidget *parent = nullptr);
    ~wynStartMenu() override;

    void setRecentFiles(const QStringList &files);
    QStringList recentFiles() const { return m_recentFiles; }
    void setLiveButtonVisible(bool visible);
    void adjustButtonSizes();
    bool isCompact() const { return m_compact; }
    RecentFileWidget *entry(int i) const { return m_entries.value(i); }

    // How the kind of a recent file (1 LA, 2 PA, 3 exerciser, 0 unknown) is
    // found: the capture file's header probe unless a test sets another.
    using FileKindProbe = std::function<int(const QString &)>;
    static void setFileKindProbe(FileKindProbe probe);
    // Test seam: the screen height the page fits itself to (0: the real one).
    static void setAvailableHeightForTests(int height);

signals:
    void sig_AddEA();
    void sig_AddPA();
    void sig_AddLA();
    void sig_AddLA_Live();
    void sig_OpenFile(const QString &strFileName);
    void sig_SelectFile();
    void sig_ResumeLast();
    void sig_UpdateRecentList(const QStringList &strFileList);

public slots:
    void on_FileClicked(const QString &strFileName);
    void on_AddLaClicked(bool fChecked);
    void on_AddEaClicked(bool fChecked);
    void on_bnAddLA_Live_clicked();
    void on_AddPaClicked(bool fChecked);
    void on_OpenFileClicked(bool fChecked);
    void on_ResumeLastClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void emitGuarded(void (wynStartMenu::*signal)());

    bool m_busy = false;
    QStringList m_recentFiles;
    bool m_compact = false;
    QList<RecentFileWidget *> m_entries;
    QVBoxLayout *m_main = nullptr;
    QVBoxLayout *m_mainButtons = nullptr;
    QToolButton *m_addEA = nullptr;
    QToolButton *m_addPA = nullptr;
    QToolButton *m_addLA = nullptr;
    QToolButton *m_addLALive = nullptr;
    QToolButton *m_openFile = nullptr;
    QToolButton *m_resumeLast = nullptr;
    QWidget *m_gap = nullptr;
    QLabel *m_recentLabel = nullptr;
};

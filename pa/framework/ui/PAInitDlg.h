#pragma once
// PAInitDlg: the frameless start-up splash: the start-up picture with one line
// of progress text under it. Escape does not close it, nor does a close
// request of the window system: the start-up closes it when it is done.

#include <QDialog>

class QGraphicsScene;
class QGraphicsView;
class QLabel;

class PAInitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PAInitDlg(QWidget *parent = nullptr);
    ~PAInitDlg() override;

    QString startupText() const;
    // Every text shown so far, in order (for the start-up's own checks).
    const QStringList &shownTexts() const { return m_shown; }

    // Test seam: how long ShowStartupText holds the calling thread (300 ms).
    static void setTextHoldMs(int ms);
    static int textHoldMs();

public slots:
    void ShowStartupText(const QString &szTxt);
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QGraphicsView *m_image = nullptr;
    QLabel *m_message = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QStringList m_shown;
};

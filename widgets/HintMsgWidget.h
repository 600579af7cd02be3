#pragma once
// HintMsgWidget: a short-lived frameless message bar with up to three
// clickable texts; it stays opaque for a moment, fades out and deletes itself
// (also as soon as it loses the keyboard focus).
// MyWidgetAction: a menu entry drawn by its own widget: a picture of fixed size
// or a main text with a smaller grey second text.

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QWidgetAction>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

class HintMsgWidget : public QDialog
{
    Q_OBJECT
public:
    explicit HintMsgWidget(QWidget *parent = nullptr);
    ~HintMsgWidget() override;

    void setTexts(const QString &message, const QString &text1 = QString(), const QString &text2 = QString(),
                  const QString &text3 = QString());
    void moveCenterTo(const QPoint &point);
    void setColors(const QColor &text, const QColor &background);

    int counter() const { return m_counter; }
    QTimer *fadeTimer() const { return m_timer; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *textButton(int i) const { return m_texts[i]; }

    // Shows a one-line notice centred on `over` (black on light grey).
    static void showNotice(QWidget *over, const QString &message);

signals:
    void sig_Text1Clicked();
    void sig_Text2Clicked();
    void sig_Text3Clicked();

public slots:
    void onTimer();
    void on_Text1Clicked();
    void on_Text2Clicked();
    void on_Text3Clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void finish();

    int m_counter = 0;
    QTimer *m_timer = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_texts[3] = {nullptr, nullptr, nullptr};
    QHBoxLayout *m_layout = nullptr;
};

class MyWidgetAction : public QWidgetAction
{
    Q_OBJECT
public:
    MyWidgetAction(const QPixmap &picture, int width, int height, QObject *parent);
    MyWidgetAction(const QString &mainText, const QString &secondText, QObject *parent);
    ~MyWidgetAction() override;

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    int m_kind = 0;
    QString m_mainText;
    QString m_secondText;
    QPixmap m_picture;
    int m_width = 0;
    int m_height = 0;
    QPointer<QWidget> m_container;
};

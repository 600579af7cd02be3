#pragma once
// KvBusyWidget: a translucent overlay over a whole widget with a turning
// QtWaitingSpinner in its middle and an optional line of text at the bottom.

#include <QWidget>

class QtWaitingSpinner;

class KvBusyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KvBusyWidget(QWidget *parent);
    ~KvBusyWidget() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    QtWaitingSpinner *spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QtWaitingSpinner *m_spinner = nullptr;
    QString m_text;
};

#pragma once
// wynNewPageWidget: the strip of icon buttons beside the page tabs that opens a
// new logic-analyzer or protocol-analyzer page (an exerciser button exists but
// stays hidden).

#include <QWidget>

class QToolButton;

class wynNewPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit wynNewPageWidget(QWidget *parent = nullptr);

    void setButtonsEnabled(bool enabled);
    QToolButton *addLAButton() const { return m_addLA; }
    QToolButton *addPAButton() const { return m_addPA; }

signals:
    void sig_AddLAClicked();
    void sig_AddPAClicked();

private:
    QToolButton *m_addJX = nullptr;
    QToolButton *m_addPA = nullptr;
    QToolButton *m_addLA = nullptr;
};

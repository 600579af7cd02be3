#pragma once
// A grid of condition buttons, one per channel (its number and the icon of its
// condition: Low, High, Any, Rising, Falling or Either), eight to a row with
// channel 0 at the top right; at most one channel carries an edge. Reads and
// writes the four condition words of a step of a basic form.

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class LaChannelTrigger;
}

class LaTrigButton : public QPushButton
{
    Q_OBJECT
public:
    explicit LaTrigButton(int number, QWidget* parent = nullptr);
    int condition() const { return m_condition; }
    void setCondition(int code);
    // Where the condition icon is painted.
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_condition = 2;
};

class LaChannelTrigger : public QWidget
{
    Q_OBJECT
public:
    LaChannelTrigger(int channelCount, quint8 unused, QWidget* parent = nullptr);
    ~LaChannelTrigger() override;

    void toTriggerWords(int step, quint8* form, quint8 unused = 0) const;
    void fromTriggerWords(int step, const quint8* form);
    void clearAll();
    void clearEdges();
    int condition(int channel) const;
    // As a choice from the button's menu.
    void setCondition(int channel, int code);
    int channelCount() const { return m_buttons.size(); }
    LaTrigButton* button(int channel) const { return m_buttons.value(channel); }
    QMenu* conditionMenu() const { return m_menu; }
    // The button whose menu is open (-1 when none).
    int currentButton() const { return m_current; }

    static constexpr int kMargin = 10;
    static constexpr int kPerRow = 8;

signals:
    void sig_SelEdgeTrig();

public slots:
    void on_TrigBtnClicked();
    void on_TrigSelected(QAction* pAction);
    // The dialog's trigger-kind tab changed: lay the buttons out again.
    void on_TrigTypeChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeButtons();

    std::unique_ptr<Ui::LaChannelTrigger> ui;
    QList<LaTrigButton*> m_buttons;
    QMenu* m_menu = nullptr;
    int m_current = -1;
};

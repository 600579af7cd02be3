#pragma once
// A row of condition buttons, one per channel (labelled with its number), each
// Low, High, Any, Rising, Falling or Either; at most one channel of the row has
// an edge. Reads and writes the four condition words of a step of a basic form.

#include <QList>
#include <QWidget>

class QPushButton;

class LaChannelTrigger : public QWidget
{
    Q_OBJECT
public:
    LaChannelTrigger(int channelCount, quint8 unused, QWidget* parent = nullptr);

    void toTriggerWords(int step, quint8* form, quint8 unused = 0) const;
    void fromTriggerWords(int step, const quint8* form);
    void clearAll();
    void clearEdges();
    int condition(int channel) const { return m_codes.value(channel, 2); }
    // As a choice from the button's menu.
    void setCondition(int channel, int code);
    int channelCount() const { return m_codes.size(); }
    QPushButton* button(int channel) const { return m_buttons.value(channel); }

signals:
    void sig_SelEdgeTrig();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMenu(int channel);
    void refresh(int channel);
    void placeButtons();

    QList<int> m_codes;
    QList<QPushButton*> m_buttons;
};

#pragma once
// ChannelLabel: the label at the left end of each waveform row. The waveform
// view writes its public state, calls update() and asks the two hit tests when
// the user clicks; the label has no signals or slots of its own.

#include <QString>
#include <QWidget>

namespace Ui { class ChannelLabel; }

class ChannelLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ChannelLabel(QWidget *parent = nullptr);
    ~ChannelLabel() override;

    void setTexts(const QString &labelText, const QString &decodeText);

    // True when `parentPoint` (parent coordinates) lies on the 12 x 12 arrow area.
    bool hitExpandIcon(const QPoint &parentPoint) const;
    // True when `parentPoint` lies on the settings icon (bus and protocol rows
    // with the icon shown only).
    bool hitSettingIcon(const QPoint &parentPoint) const;

    // Side of the settings icon: height - 4, limited to 10..15.
    int settingIconSize() const;

    // Row kinds of the label record.
    enum Kind { KindChannel = 0, KindBus = 1, KindProtocol = 2, KindAnalog1 = 4, KindAnalog2 = 5 };

    QString m_labelText = QStringLiteral("Label");
    QString m_decodeText = QStringLiteral("Decode");
    bool m_selected = false;
    int m_kind = KindChannel;
    bool m_arrowShown = false;
    bool m_expanded = false;
    bool m_marker = false;
    bool m_settingIconShown = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect settingIconRect() const;

    Ui::ChannelLabel *ui;
};

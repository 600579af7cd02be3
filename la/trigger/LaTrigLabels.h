#pragma once
// The page's label rows as the basic trigger dialogs read them (the page fills
// this from its label table: names, kinds and channel lists), the label width
// rule and the label table model of the single-level dialog's Label tab.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVector>

class QPixmap;

struct LaTrigLabel {
    QString name;
    int kind = 0;            // 0 channel, 1 bus, 2 protocol row (its decoder's channels), others no channels
    QList<int> channels;     // the first is the least significant bit of the label's value
};
typedef QVector<LaTrigLabel> LaTrigLabels;

// The number of channels of a label row (0 for kinds without channels).
int laTrigLabelWidth(const LaTrigLabel& label);
// The width of the first row named `name` (row 0 for an empty name, 1 when none matches).
int laTrigLabelWidth(const LaTrigLabels& labels, const QString& name);
// The channels of a row that carry a condition (none for kinds without channels).
QList<int> laTrigLabelChannels(const LaTrigLabel& label);

// Label, Channel and Value of every channel, bus and protocol row, editing the
// four condition words of one step of a basic form copy.
class LaLabelModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    LaLabelModel(const LaTrigLabels& labels, const quint8* form, int step, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setTriggerConditions(const quint8* form);
    void getTriggerConditions(quint8* form) const;
    void resetTriggerConditions();

    const LaTrigLabel& label(int row) const { return m_labels[row]; }
    bool isSingleChannel(int row) const;
    // The value text of a row: a condition name for one channel, else bits (MSB
    // first) of '0', '1', 'X', or rising/falling letters.
    QString valueText(int row) const;
    // The level pattern of a bus or protocol row (edges not shown): one
    // hexadecimal digit per four channels from the right ("5Ah", "XXh"), or the
    // bits followed by "b" when a group is cared for only in part.
    QString levelPatternText(int row) const;
    // The channel text: "last:first" for a list stepping by one, else the
    // channels from the last to the first, joined by commas.
    static QString channelText(const QList<int>& channels);
    // The condition icons of a row's channels, first channel at the left.
    QPixmap iconStrip(int row) const;
    // Data roles beside the display: the row kind, the level pattern and the
    // icon strip (a QPixmap).
    enum Roles { KindRole = Qt::UserRole + 1, PatternRole = Qt::UserRole + 2, IconStripRole = Qt::UserRole + 3 };

private:
    LaTrigLabels m_labels;
    quint8 m_form[256];
    int m_step;
};

// Condition names of the codes 0..5.
QStringList laChannelConditionNames();

// Condition icons, 12 x 16 each, cut from the sheet ":/image/res/Trig.bmp": column
// k for condition k and column 6 (LaTrigIconDisabled) for a disabled channel;
// rows 0..15 the button images, 16..31 their masks (black shows the image),
// 32..47 the menu icons. White is transparent in every icon returned here.
enum { LaTrigIconWidth = 12, LaTrigIconHeight = 16, LaTrigIconDisabled = 6 };
QPixmap laTrigButtonIcon(int column);
QPixmap laTrigMenuIcon(int code);
// One button image per code, left to right, on a transparent strip.
QPixmap laTrigIconStrip(const QList<int>& codes);

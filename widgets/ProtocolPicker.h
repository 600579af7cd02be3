#pragma once
// ProtocolPickerWidget: a searchable protocol list that lives in a menu (the
// default widget of a QWidgetAction). Search mode shows a search field over one
// column (recent protocols, then the whole list under letter headings, or the
// matches of the search); expanded mode shows the whole list in as many
// columns as the screen needs. The mode and the recently used protocols are
// remembered in "RecentFile.kvr" ("ProtocolPickerExpand", group "ProtocolDecode").

#include <QProxyStyle>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolButton;
class QWidgetAction;

// Makes the protocol sub-menu open the moment the pointer rests on its entry.
class ProtocolMenuStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ProtocolMenuStyle();
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

class ProtocolPickerWidget : public QWidget
{
    Q_OBJECT
public:
    // Item data role of a protocol row's name (one above Qt::UserRole).
    static constexpr int NameRole = Qt::UserRole + 1;

    // Creates a picker in a new widget action of `menu` (null for a null menu)
    // and gives the menu's parent menu, if any, the shared ProtocolMenuStyle.
    static ProtocolPickerWidget *attachToMenu(QMenu *menu, const QStringList &protocols);

    explicit ProtocolPickerWidget(const QStringList &protocols, QWidget *parent = nullptr);
    ~ProtocolPickerWidget() override;

    bool isExpanded() const { return m_expanded; }
    QWidgetAction *widgetAction() const { return m_action; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QToolButton *modeButton() const { return m_modeButton; }
    QLabel *noticeLabel() const { return m_notice; }
    int rowsPerColumn() const { return m_rowsPerColumn; }

    // Refills the list for a filter (trimmed first).
    void setFilter(const QString &filter);
    void relayout();
    // Recent protocols of this picker's list: at most 10, alphabetically.
    QStringList recentProtocols() const;
    // The newest recent protocol that is in this picker's list; empty if none.
    QString mostRecentProtocol() const;
    // Makes the protocol row of `name` (ignoring case) current; clears the
    // current row and returns false when there is none.
    bool selectProtocol(const QString &name);
    // Emits sig_ProtocolSelected for the current protocol row, or for the most
    // recent protocol when no protocol row is current.
    void activateCurrent();

signals:
    void sig_ProtocolSelected(QString strDisplayName);

public slots:
    void onFilterChanged(QString strFilter);
    void onItemClicked(QListWidgetItem *pItem);
    void onToggleMode();
    void onAdjustMenuPos();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addProtocolRow(const QString &name);
    // A row that cannot be chosen, holding a widget laid out by the returned layout.
    QHBoxLayout *addDecorationRow(int leftMargin, int rightMargin);
    void addHeaderRow(const QString &text);
    void addSeparatorRow(const QString &text = QString());
    void selectFirstProtocolRow();
    void moveCurrent(int step);
    bool isProtocolRow(int row) const;
    void adjustMenuSize(QMenu *menu);
    QRect availableArea() const;

    QStringList m_protocols;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QToolButton *m_modeButton = nullptr;
    QLabel *m_notice = nullptr;
    QWidgetAction *m_action = nullptr;
    int m_rowHeight = 0;
    int m_noticeReserve = 0;
    bool m_expanded = false;
    QString m_mostRecent;
    QString m_lastFilter;
    int m_lastGeneration = -1;
    bool m_lastExpanded = false;
    int m_rowsPerColumn = 0;
    int m_forcedRows = 0;
    bool m_shrinkDone = false;
};

// Records a protocol the user applied: it moves to the front of the program's
// recent list, which is saved to the group "ProtocolDecode". Empty names are
// ignored.
void addRecentProtocol(const QString &name);
// The program-wide recent protocols, newest first (loaded on first use).
QStringList recentProtocolList();

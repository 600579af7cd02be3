#pragma once
// Small widgets of the clause-trigger program editor: a tab control that keeps
// mouse presses to itself, the value checker that colours line edits whose value
// text does not fit a bit width, and the two self-painting buttons (the Trigger
// button with its clear cross, and the state buttons of the program column),
// and the list width of an event editor's long choice box.

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

class QComboBox;
class QLineEdit;

// Opens the box's list as wide as its widest entry (the box itself may stay
// narrower, with AdjustToMinimumContentsLengthWithIcon).
void widenComboList(QComboBox* box);

class cKvTabCtrl : public QTabWidget
{
    Q_OBJECT
public:
    explicit cKvTabCtrl(QWidget* parent = nullptr) : QTabWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class cEditValueChecker : public QObject
{
    Q_OBJECT
public:
    explicit cEditValueChecker(QObject* parent = nullptr) : QObject(parent) {}
    ~cEditValueChecker() override;

    void addEdit(QLineEdit* edit, int bitWidth);
    void removeEdit(QLineEdit* edit);
    void removeAll();
    void checkAll();
    // Whether a value text fits `bitWidth` bits (an empty text always does).
    static bool validate(const QString& text, int bitWidth);
    static void setTextColor(QLineEdit* edit, const QColor& color);

signals:
    void sig_EditValueErr(QObject* pEdit, bool fErr);

private slots:
    void onTextChanged(const QString& strText);

private:
    struct Entry {
        QPointer<QLineEdit> edit;
        bool numericRange = false;
        quint8 bitWidth = 0;
        double maximum = 0;
        double minimum = 0;
    };
    Entry* find(QLineEdit* edit);
    void check(Entry& e);
    QList<Entry*> m_entries;
};

// Shared colours of the program buttons.
namespace ClauseColors {
QColor normal();
QColor hovered();
QColor pressed();
QColor current();
}

class cKvClosableBtn : public QPushButton
{
    Q_OBJECT
public:
    cKvClosableBtn(const QString& iconPath, int iconWidth, int iconHeight, QWidget* parent = nullptr);
    // The clear cross at the top right: 9 to 3 pixels left of the right edge, 2 to
    // 8 pixels below the top.
    QRect crossRect() const;
    // Where the last click was released (decides between the cross and the rest).
    QPoint lastReleasePos() const { return m_lastRelease; }

signals:
    void sig_Touched(QWidget* pWidget);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_lastRelease;
    QString m_iconPath;
    int m_iconWidth;
    int m_iconHeight;
    bool m_inside = false;
};

class cClauseObjBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit cClauseObjBtn(QWidget* parent = nullptr);

    // What the dialog shows on the button.
    void setLook(bool current, bool closable, int stateIndex, int timer1Mark, int timer2Mark);
    bool isCurrentLook() const { return m_current; }

signals:
    void sig_Touched(QWidget* pWidget);
    void sig_Clicked(QWidget* pWidget);
    void sig_CloseClicked(QWidget* pWidget);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_current = false;
    bool m_hovered = false;
    bool m_closable = true;
    int m_stateIndex = -1;
    int m_timer1Mark = 0;
    int m_timer2Mark = 0;
    QPoint m_pressPos;
};

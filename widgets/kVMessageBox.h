#pragma once
// kVMessageBox: the program's own modal message box with the check box
// "Don't show this message again for this session". Once ticked for an owner
// (the parent widget given at construction), later boxes of that owner answer
// at once, without showing, with their first Yes, Accept or Apply button.
//
// KvBoxResponder: a process-wide queue of scripted answers for headless runs.
// While it is enabled every box of the program (kVMessageBox, the standard
// boxes made through KvBoxResponder::ask, and the dialogs that consult it)
// is answered from the queue without being shown, and what was asked is
// recorded. An empty queue answers with the box's default.

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QAbstractButton;

class KvBoxResponder
{
public:
    struct Asked {
        QString title;
        QString text;
        QStringList buttons;   // button texts in the order shown
        int answer = -1;       // what the responder answered
    };

    // Turns the responder on with these answers (button positions, 0-based,
    // or a dialog's result code for dialogs that are not message boxes).
    static void enable(const QList<int> &answers = {});
    static void disable();
    static bool isEnabled();
    static void push(int answer);
    // Everything asked since enable().
    static QList<Asked> asked();
    static QStringList askedTitles();

    // For a box about to be shown: when enabled, records it and returns true
    // with the next answer (or `fallback` when the queue is empty).
    static bool answer(const QString &title, const QString &text, const QStringList &buttons,
                       int fallback, int &out);

    // A standard modal box (warning, question, information by `icon`) with the
    // given buttons, each with the program's font "Arial" 9 and, for the texts
    // "OK"/"Yes" and "Cancel"/"No", the program's button icons. Returns the
    // position of the clicked button, or -1 when the box was closed otherwise.
    static int ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                   const QStringList &buttons = {QStringLiteral("OK")}, int defaultButton = 0);
};

class kVMessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit kVMessageBox(QWidget *parent = nullptr);
    ~kVMessageBox() override;

    void setIcon(QMessageBox::Icon icon) { m_icon = icon; }
    void setText(const QString &text) { m_text = text; }
    QPushButton *addButton(const QString &text, QMessageBox::ButtonRole role);
    void registerButton(QAbstractButton *button, QMessageBox::ButtonRole role);
    QAbstractButton *clickedButton() const { return m_clicked; }

    // Test view of the session-wide suppression state of an owner.
    static bool isOwnerSuppressed(QWidget *owner);

public slots:
    int exec() override;
    void onBtnClicked();

private:
    int autoAnswerIndex() const;

    QCheckBox *m_dontShow = nullptr;
    QList<QAbstractButton *> m_buttons;
    QList<QMessageBox::ButtonRole> m_roles;
    QAbstractButton *m_clicked = nullptr;
    int m_result = QMessageBox::RejectRole;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QString m_text;
    int m_ownerIndex = 0;
};

/*
 * Asks the user a question in a modal box, or settles it without showing one. Both ways of
 * skipping the box rest on process-wide state: a suppression bit per owner, and a responder with
 * queued answers. A kVMessageBox finds or creates its owner's entry when constructed, gets its
 * buttons next, and on exec() tries suppression first, then the responder, then the screen. A
 * click stores the result and may set the owner's bit for later boxes.
 */
#include "widgets/kVMessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct ResponderState {
    bool enabled = false;
    QList<int> answers;
    QList<KvBoxResponder::Asked> asked;
};

ResponderState &responder()
{
    static ResponderState s;
    return s;
}

// Owners of boxes and their suppression bits, for the whole process.
QList<QWidget *> &owners()
{
    static QList<QWidget *> list;
    return list;
}

// Bit 0 means suppressed. Entry i belongs to entry i of owners() and retired(); the lists only
// grow, so an index kept by a box stays valid.
QList<int> &suppression()
{
    static QList<int> list;
    return list;
}

// Entries whose owner widget has been destroyed: its address may be reused by
// a new widget, which must not inherit the old owner's suppression.
QList<bool> &retired()
{
    static QList<bool> list;
    return list;
}

// Finds the live entry of an owner, or -1. A null owner is never retired, so all boxes without a
// parent share one entry.
int ownerIndex(QWidget *owner)
{
    const QList<QWidget *> &list = owners();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) == owner && !retired().at(i))
            return i;
    }
    return -1;
}

QFont boxFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    return f;
}

} // namespace

void KvBoxResponder::enable(const QList<int> &answers)
{
    ResponderState &s = responder();
    s.enabled = true;
    s.answers = answers;
    s.asked.clear();
}

// The record of questions is kept, so it can still be read after switching off; enable() clears
// it.
void KvBoxResponder::disable()
{
    ResponderState &s = responder();
    s.enabled = false;
    s.answers.clear();
}

bool KvBoxResponder::isEnabled()
{
    return responder().enabled;
}

void KvBoxResponder::push(int answer)
{
    responder().answers.append(answer);
}

QList<KvBoxResponder::Asked> KvBoxResponder::asked()
{
    return responder().asked;
}

QStringList KvBoxResponder::askedTitles()
{
    QStringList titles;
    for (const Asked &a : responder().asked)
        titles << a.title;
    return titles;
}

bool KvBoxResponder::answer(const QString &title, const QString &text, const QStringList &buttons,
                            int fallback, int &out)
{
    ResponderState &s = responder();
    if (!s.enabled)
        return false;
    // The fallback is recorded like a queued answer, and it may be -1 when the box has no default.
    out = s.answers.isEmpty() ? fallback : s.answers.takeFirst();
    s.asked.append(Asked{title, text, buttons, out});
    return true;
}

int KvBoxResponder::ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                        const QStringList &buttons, int defaultButton)
{
    int scripted = -1;
    // An answer that fits no button counts as no choice: with two buttons, 1 picks the second and
    // 2 gives -1.
    if (answer(title, text, buttons, defaultButton, scripted))
        return (scripted >= 0 && scripted < buttons.size()) ? scripted : -1;

    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setFont(boxFont());
    QList<QPushButton *> made;
    for (int i = 0; i < buttons.size(); ++i) {
        const QString &t = buttons.at(i);
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        QString iconPath;
        // Role and icon are chosen by the untranslated text, so they do not depend on the
        // language; translation happens only for the button's label.
        if (t == QLatin1String("OK") || t == QLatin1String("Yes")) {
            role = t == QLatin1String("Yes") ? QMessageBox::YesRole : QMessageBox::AcceptRole;
            iconPath = QStringLiteral(":/icon/res/RYX_BTN_OK.png");
        } else if (t == QLatin1String("Cancel") || t == QLatin1String("No")) {
            role = t == QLatin1String("No") ? QMessageBox::NoRole : QMessageBox::RejectRole;
            iconPath = QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png");
        }
        QPushButton *b = new QPushButton(QObject::tr(t.toUtf8().constData()), &box);
        b->setFont(boxFont());
        b->setMinimumWidth(80);
        if (!iconPath.isEmpty())
            b->setIcon(QIcon(iconPath));
        box.addButton(b, role);
        made << b;
        if (i == defaultButton)
            box.setDefaultButton(b);
    }
    box.exec();
    // The list follows the order of the given texts, so the index is the caller's position; a null
    // button is not found and gives -1.
    return made.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
}

kVMessageBox::kVMessageBox(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(boxFont());
    const int at = ownerIndex(parent);
    if (at >= 0) {
        m_ownerIndex = at;
    } else {
        owners().append(parent);
        suppression().append(0);
        retired().append(false);
        m_ownerIndex = owners().size() - 1;
        if (parent) {
            const int index = m_ownerIndex;
            // The lambda captures the index and not the box, because the parent may outlive the
            // box.
            QObject::connect(parent, &QObject::destroyed, [index]() { retired()[index] = true; });
        }
    }
}

kVMessageBox::~kVMessageBox() = default;

bool kVMessageBox::isOwnerSuppressed(QWidget *owner)
{
    const int at = ownerIndex(owner);
    return at >= 0 && (suppression().at(at) & 1);
}

QPushButton *kVMessageBox::addButton(const QString &text, QMessageBox::ButtonRole role)
{
    // The cast turns the invalid role -1 into a huge number, so one comparison rejects both ends.
    // Callers must expect a null result.
    if (static_cast<unsigned>(role) > 8u)
        return nullptr;
    QPushButton *b = new QPushButton(text, this);
    registerButton(b, role);
    return b;
}

// Roles and buttons are appended together: the same index must name a button and its role in both
// lists.
void kVMessageBox::registerButton(QAbstractButton *button, QMessageBox::ButtonRole role)
{
    button->setParent(this);
    m_roles.append(role);
    m_buttons.append(button);
    connect(button, &QAbstractButton::clicked, this, &kVMessageBox::onBtnClicked);
}

// Role outranks position: for Cancel (reject), OK (accept) and Yes (yes) the result is 2, not 1.
// Without any of the three roles it is -1.
int kVMessageBox::autoAnswerIndex() const
{
    for (QMessageBox::ButtonRole wanted : {QMessageBox::YesRole, QMessageBox::AcceptRole, QMessageBox::ApplyRole}) {
        const int at = m_roles.indexOf(wanted);
        if (at >= 0)
            return at;
    }
    return -1;
}

// Returns the role of the chosen button, not its position or a QDialog code. Without a choice
// m_result stays as it was, at first RejectRole.
int kVMessageBox::exec()
{
    if (suppression().at(m_ownerIndex) & 1) {
        const int at = autoAnswerIndex();
        if (at >= 0) {
            m_clicked = m_buttons.at(at);
            m_result = m_roles.at(at);
        }
        return m_result;
    }

    QStringList texts;
    for (QAbstractButton *b : qAsConst(m_buttons))
        texts << b->text();
    int scripted = -1;
    // Scripted answers are positions in the order the buttons were added: for Yes and No, 1
    // returns NoRole.
    if (KvBoxResponder::answer(windowTitle(), m_text, texts, autoAnswerIndex(), scripted)) {
        if (scripted >= 0 && scripted < m_buttons.size()) {
            m_clicked = m_buttons.at(scripted);
            m_result = m_roles.at(scripted);
        }
        return m_result;
    }

    // Laid out each time the box is shown.
    const QFont f = font();
    // A widget takes no second layout while it has one. Deleting the layout leaves the buttons and
    // the check box alive, as they are children of the dialog.
    delete layout();
    auto *vbox = new QVBoxLayout(this);
    auto *messageRow = new QHBoxLayout;
    auto *buttonRow = new QHBoxLayout;
    auto *textLabel = new QLabel(this);
    auto *iconLabel = new QLabel(this);
    const QPixmap pm = QMessageBox::standardIcon(m_icon);
    iconLabel->setPixmap(pm);
    iconLabel->setFixedSize(pm.size());
    textLabel->setText(m_text);
    textLabel->setFont(f);
    messageRow->addWidget(iconLabel);
    messageRow->addWidget(textLabel);
    // Created at the first showing and then reused, so its tick survives a repeated exec(); while
    // it is null, the box has not been shown.
    if (!m_dontShow) {
        m_dontShow = new QCheckBox(tr("Don't show this message again for this session"), this);
        m_dontShow->setFont(f);
    }
    buttonRow->addStretch();
    for (QAbstractButton *b : qAsConst(m_buttons))
        buttonRow->addWidget(b);
    vbox->addLayout(messageRow);
    vbox->addLayout(buttonRow);
    vbox->addWidget(m_dontShow);
    // The dialog's own return code is dropped, since onBtnClicked() has stored the role by the
    // time the loop ends.
    QDialog::exec();
    return m_result;
}

void kVMessageBox::onBtnClicked()
{
    auto *b = qobject_cast<QAbstractButton *>(sender());
    const int at = m_buttons.indexOf(b);
    if (at < 0)
        return;
    // The bit is only ever set here: an unticked box does not lift an earlier suppression. It is
    // set whichever button was clicked.
    if (m_dontShow)
        suppression()[m_ownerIndex] |= (m_dontShow->isChecked() ? 1 : 0);
    m_clicked = b;
    m_result = m_roles.at(at);
    close();
}

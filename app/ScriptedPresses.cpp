#include "app/ScriptedPresses.h"

#include "app/TestSwitches.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace scriptedpresses {
namespace {

struct Press {
    QString title;
    QString button;
};

QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

class Presser : public QObject
{
public:
    Presser(const QList<Press> &presses, QObject *parent)
        : QObject(parent)
        , m_presses(presses)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_presses.isEmpty() && !m_pending) {
            auto *window = qobject_cast<QWidget *>(watched);
            if (window && window->isWindow() && window->windowTitle() == m_presses.first().title)
                schedule(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void schedule(QWidget *window)
    {
        m_pending = true;
        QPointer<QWidget> guard(window);
        // Pressed from the window's own event loop, once it runs.
        QTimer::singleShot(100, this, [this, guard]() { pressIn(guard); });
    }

    void pressIn(QWidget *window)
    {
        m_pending = false;
        if (!window || m_presses.isEmpty())
            return;
        const Press press = m_presses.takeFirst();
        bool pressed = false;
        // "<combo box>><item text>": the item is chosen as a user picks it.
        const int choice = press.button.indexOf(QLatin1Char('>'));
        if (choice > 0) {
            auto *box = window->findChild<QComboBox *>(press.button.left(choice));
            const int item = box ? box->findText(press.button.mid(choice + 1)) : -1;
            if (item >= 0) {
                QTextStream(stdout) << "PELLUCAST_TEST pressed=" << press.title << '=' << press.button << '\n';
                box->setCurrentIndex(item);
                pressed = true;
            }
        }
        for (QAbstractButton *b : choice > 0 ? QList<QAbstractButton *>() : window->findChildren<QAbstractButton *>()) {
            if (b->objectName() == press.button || plainText(b->text()) == press.button) {
                QTextStream(stdout) << "PELLUCAST_TEST pressed=" << press.title << '=' << press.button << '\n';
                b->click();
                pressed = true;
                break;
            }
        }
        if (!pressed)
            QTextStream(stdout) << "PELLUCAST_TEST unpressed=" << press.title << '=' << press.button << '\n';
        // The next press may be due in a window that is already open (the
        // dialog under a box that just closed).
        QTimer::singleShot(100, this, [this]() { pressInOpenWindow(); });
    }

    void pressInOpenWindow()
    {
        if (m_pending || m_presses.isEmpty())
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->windowTitle() == m_presses.first().title) {
            schedule(modal);
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == m_presses.first().title) {
                schedule(w);
                return;
            }
        }
    }

    QList<Press> m_presses;
    bool m_pending = false;
};

} // namespace

void installFromEnvironment()
{
    const QString &spec = TestSwitches::get().presses;
    if (spec.isEmpty() || !qApp)
        return;
    QList<Press> presses;
    for (const QString &entry : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int at = entry.lastIndexOf(QLatin1Char('='));
        if (at > 0)
            presses.append({entry.left(at), entry.mid(at + 1)});
    }
    if (!presses.isEmpty())
        qApp->installEventFilter(new Presser(presses, qApp));
}

} // namespace scriptedpresses

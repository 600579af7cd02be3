/*
 * Supplies dialogs with message boxes, layout clean-up, a list of free disk space and wheel
 * handling for editors inside lists. The boxes built or translated here end in execMessageBox(),
 * the one place where a responder can replace the modal run. fillDriveList() empties its layout
 * through clearLayout() and then adds rows with addDriveEntry(), so it can be called again to
 * refresh the list.
 */
#include "widgets/GuiHelpers.h"

#include "core/base/Helpers.h"
#include "core/base/UserNotice.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QLocale>
#include <QMessageBox>
#include <QStorageInfo>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <atomic>

namespace {

std::atomic<MessageBoxResponder> g_responder{nullptr};

bool onGuiThread()
{
    // The cast gives null when there is no application object or just a QCoreApplication, so the
    // answer is then false.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void setMessageBoxResponder(MessageBoxResponder responder) { g_responder.store(responder); }

int execMessageBox(QMessageBox *box)
{
    // Loaded once, so the pointer that was tested is the one called, even if another thread
    // changes it meanwhile.
    if (MessageBoxResponder responder = g_responder.load())
        return responder(box);
    return box->exec();
}

QWidget *findMainWindow(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (w->accessibleName() == QLatin1String("WYNMainWindow"))
            return w;
    return nullptr;
}

int translateMessageBoxButtons(QMessageBox *box)
{
    const struct {
        QMessageBox::StandardButton button;
        const char *text;
    } names[] = {{QMessageBox::Cancel, "Cancel"}, {QMessageBox::No, "No"},
                 {QMessageBox::Yes, "Yes"},       {QMessageBox::Save, "Save"},
                 {QMessageBox::Discard, "Discard"}, {QMessageBox::SaveAll, "SaveAll"},
                 {QMessageBox::NoToAll, "NoToAll"}};
    for (const auto &n : names)
        if (QAbstractButton *b = box->button(n.button))
            b->setText(QCoreApplication::translate("Helpers", n.text));
    box->setFont(QFont(QStringLiteral("Arial"), 10));
    return execMessageBox(box);
}

int askSaveModifiedRecord()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Protocol Analyzer"),
                    QStringLiteral("The record has been modified.\n\nDo you want to save your changes?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    return translateMessageBoxButtons(&box);
}

void clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    // takeAt() hands the item over to this loop, which must delete it. An inner layout is emptied
    // first, because deleting a layout does not delete the widgets it arranges. For layouts and
    // spacers widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item->widget();
        delete item;
    }
}

void addDriveEntry(QVBoxLayout *layout, QWidget *parent, const QFont &font, const QString &label,
                   const QStorageInfo &storage)
{
    if (!layout)
        return;
    const double gib = double(storage.bytesAvailable()) / double(1LL << 30);
    // Significant digits for format 'g': two, plus one for each power of ten, from 1 up, that the
    // size exceeds. 0.256 keeps 2 digits and gives "0.26"; 123.456 exceeds 1, 10 and 100, so it
    // gets 5 and gives "123.46". This also keeps large sizes out of exponent notation.
    int digits = 2;
    for (double p = 1; gib > p && digits < 20; p *= 10)
        ++digits;
    const QString size = QStringLiteral("%1 GB").arg(QLocale(QLocale::English).toString(gib, 'g', digits));
    auto *row = new QHBoxLayout;
    auto *name = new QLabel(label, parent);
    auto *free = new QLabel(size, parent);
    name->setFont(font);
    free->setFont(font);
    free->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name);
    row->addWidget(free);
    // The row now belongs to the layout and the labels to `parent`; clearLayout() removes both.
    layout->addLayout(row);
}

void fillDriveList(QVBoxLayout *layout, QWidget *parent, const QFont &font)
{
    if (!layout || !parent)
        return;
    clearLayout(layout);
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        QString label = QStringLiteral("Disk ");
        // A root such as "C:/" gives "Disk C"; a root such as "/home" is appended whole.
        if (root.size() >= 2 && root[0].isLetter() && root[1] == QLatin1Char(':'))
            label += root.left(1);
        else
            label += root;
        // Local disk volumes only: a block device that is not a loop image.
        const QByteArray device = volume.device();
        if (!device.startsWith("/dev/") || device.startsWith("/dev/loop") || volume.bytesTotal() <= 0)
            continue;
        addDriveEntry(layout, parent, font, label, QStorageInfo(toNativeCleanPath(root)));
    }
}

bool showNoticeBox(int level, const QString &title, const QString &text)
{
    // Widgets may be created on the GUI thread only, so this test has to come before the box is
    // built.
    if (!onGuiThread())
        return false;
    // A level other than Critical or Warning gets the information icon.
    const QMessageBox::Icon icon = level == int(NoticeLevel::Critical)  ? QMessageBox::Critical
                                   : level == int(NoticeLevel::Warning) ? QMessageBox::Warning
                                                                        : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    execMessageBox(&box);
    return true;
}

namespace {

// Hands the wheel of an unfocused editor to the viewport of the list it stands in.
class WheelToList : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(watched);
        // False lets the event go on to the editor: anything but a wheel, or a wheel while it has
        // the focus.
        if (event->type() != QEvent::Wheel || !editor || editor->hasFocus())
            return false;
        for (QWidget *w = editor->parentWidget(); w; w = w->parentWidget()) {
            if (auto *list = qobject_cast<QAbstractScrollArea *>(w)) {
                // Sent to the viewport, where a scroll area receives its wheel events. Returning
                // true then keeps the event from the editor, whose value would otherwise change.
                QCoreApplication::sendEvent(list->viewport(), event);
                return true;
            }
        }
        // No list around the editor: the ignored event is offered to the parent widget by Qt, and
        // the editor still does not see it.
        event->ignore();
        return true;
    }
};

} // namespace

void wheelOnlyWhenFocused(QWidget *editor)
{
    if (!editor)
        return;
    // StrongFocus accepts Tab and click but not the wheel; with WheelFocus, turning the wheel
    // would itself give the editor the focus and defeat the filter.
    editor->setFocusPolicy(Qt::StrongFocus);
    // One filter without state serves all editors. It is created at the first call, which
    // therefore needs an existing application object, and is owned by it.
    static WheelToList *filter = new WheelToList(qApp);
    editor->installEventFilter(filter);
}


#pragma once
// Helpers for dialogs: the message-box seam, the main window of a widget, the
// standard-button texts, the drive list. GUI thread only.

#include "widgets/FieldMark.h"

#include <QtGlobal>

class QFont;
class QLayout;
class QLineEdit;
class QMessageBox;
class QStorageInfo;
class QString;
class QVBoxLayout;
class QWidget;

// Test seam for the message boxes these helpers (and the start-up) show: when
// a responder is set, a box is handed to it instead of being run modally, and
// its result stands for the box's exec() result (a QMessageBox::StandardButton).
using MessageBoxResponder = int (*)(QMessageBox *box);
void setMessageBoxResponder(MessageBoxResponder responder);
// Runs the box modally, or hands it to the responder.
int execMessageBox(QMessageBox *box);

// Walks up from the widget (itself included) to the widget whose accessible
// name is "WYNMainWindow"; nullptr when there is none.
QWidget *findMainWindow(QWidget *widget);
// Translated texts on the standard buttons, Arial 10 pt, run modally; the exec() result.
int translateMessageBoxButtons(QMessageBox *box);
// "The record has been modified..." with Save, Discard and Cancel; the button chosen.
int askSaveModifiedRecord();

// One row per local disk volume ("Disk <mount point>", free space "%1 GB").
void fillDriveList(QVBoxLayout *layout, QWidget *parent, const QFont &font);
void addDriveEntry(QVBoxLayout *layout, QWidget *parent, const QFont &font, const QString &label,
                   const QStorageInfo &storage);
// Takes every item out of the layout and deletes it (inner layouts and their widgets too).
void clearLayout(QLayout *layout);


// An editor placed in a list (a combo or spin box in a table row) takes the
// mouse wheel only while it has the focus: otherwise the wheel scrolls the
// list it stands in, and a click gives it the focus.
void wheelOnlyWhenFocused(QWidget *editor);

// The handler of user notices (core/base/UserNotice.h) the shell installs: a
// box without parent through execMessageBox; false (not shown) off the GUI thread.
bool showNoticeBox(int level, const QString &title, const QString &text);

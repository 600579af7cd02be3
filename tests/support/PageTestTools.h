#pragma once
// Small tools of the page tests: waiting on the event loop and keeping
// screenshots for a look by eye.

#include <QFont>
#include <QString>

#include <functional>

class QWidget;

// Runs the event loop until `done` holds; false after `ms` milliseconds.
bool waitUntil(const std::function<bool()> &done, int ms);

// With PELLUCAST_TEST_SHOTS=<folder>, saves a picture of `w` there as <name>.png.
void keepShot(QWidget *w, const QString &name);

// The program's style and the font an X11 desktop gives it (Sans Serif 9 pt)
// while it lives, for a look at sizes as the user's screen has them (the
// offscreen platform's own font is wider); the earlier style and font after.
class DesktopLook {
public:
    DesktopLook();
    ~DesktopLook();
    DesktopLook(const DesktopLook &) = delete;
    DesktopLook &operator=(const DesktopLook &) = delete;

private:
    QFont m_font;
    QString m_style;
};

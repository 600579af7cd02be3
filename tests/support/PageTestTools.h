#pragma once
// Small tools of the page tests: waiting on the event loop and keeping
// screenshots for a look by eye.

#include <QString>

#include <functional>

class QWidget;

// Runs the event loop until `done` holds; false after `ms` milliseconds.
bool waitUntil(const std::function<bool()> &done, int ms);

// With PELLUCAST_TEST_SHOTS=<folder>, saves a picture of `w` there as <name>.png.
void keepShot(QWidget *w, const QString &name);

#pragma once
// The application of a benchmark that makes widgets: one per program, on the
// offscreen platform unless the environment names another.

#include <QApplication>

inline QApplication *benchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return a;
}

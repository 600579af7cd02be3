#pragma once
// Small helpers of the protocol modules' widget tests.

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// The child of `w` with the object name (a test failure when there is none).
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

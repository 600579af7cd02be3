#pragma once
// Small helpers of the protocol modules' widget tests.

#include <QLayout>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// The child of `w` with the object name (a test failure when there is none).
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Lays a settings panel out in the room the protocol dialog gives it: the
// size it needs beyond that room ("needs WxH"), else every pair of its
// visible direct children that overlap and every one that reaches outside
// the panel ("" when they all sit apart).
inline QString panelOverlaps(QWidget *panel)
{
    const QSize room(880, 600);
    panel->show();
    panel->layout()->activate();
    const QSize need = panel->minimumSizeHint();
    if (need.width() > room.width() || need.height() > room.height())
        return QStringLiteral("needs %1x%2").arg(need.width()).arg(need.height());
    panel->resize(room);
    panel->layout()->activate();
    auto name = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    QStringList out;
    QList<QWidget *> parts;
    for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->width() > 0 && w->height() > 0)
            parts << w;
    for (int i = 0; i < parts.size(); ++i) {
        if (!panel->rect().contains(parts[i]->geometry()))
            out << name(parts[i]) + QStringLiteral(" outside");
        for (int j = i + 1; j < parts.size(); ++j)
            if (parts[i]->geometry().intersects(parts[j]->geometry()))
                out << name(parts[i]) + QLatin1Char('/') + name(parts[j]);
    }
    return out.join(QStringLiteral(", "));
}

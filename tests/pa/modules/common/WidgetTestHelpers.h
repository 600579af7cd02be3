#pragma once
// Small helpers of the protocol modules' widget tests.

#include <QApplication>
#include <QFont>
#include <QGridLayout>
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

// Shows a setting dialog where the protocol dialog shows it (its 892x621
// panel area, Arial 10) and answers every visible part of it that is cut by
// the area's edge ("" when all of it is seen whole). A form's parts parked
// wholly out of view on purpose are not counted.
inline QString partsOutsideProtocolDialog(QWidget *dlg)
{
    QWidget area;
    area.setFont(QFont(QStringLiteral("Arial"), 10));
    area.setFixedSize(892, 621);
    auto *grid = new QGridLayout(&area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(dlg);
    area.show();
    QApplication::processEvents();
    QStringList out;
    for (QWidget *w : dlg->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const QRect r(w->mapTo(&area, QPoint(0, 0)), w->size());
        if (r.intersects(area.rect()) && !area.rect().contains(r))
            out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    grid->removeWidget(dlg);
    dlg->setParent(nullptr);
    return out.join(QStringLiteral(", "));
}

#include "support/PageTestTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTest>
#include <QWidget>

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

#include "support/PageTestTools.h"

#include "widgets/myStyle.h"

#include <QApplication>
#include <QStyle>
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

DesktopLook::DesktopLook() : m_font(QApplication::font()), m_style(QApplication::style()->objectName())
{
    QApplication::setStyle(new myStyle);
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

DesktopLook::~DesktopLook()
{
    QApplication::setFont(m_font);
    QApplication::setStyle(m_style);
}

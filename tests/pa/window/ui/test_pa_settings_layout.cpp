// Every protocol's setting panel in the protocol selection dialog (a fixed
// size: its default is also the smallest it allows) lays out whole: no
// control overlaps another that is not its parent or child, none sticks out
// of its parent (cut off), none is squeezed below the size its content needs
// (a label's text, a button's text or icon, a check mark's height, three quarters of another control's size), with the program's style and the
// font the desktop gives it (the X11 default, Sans Serif 9 pt). A control
// whose size its form fixes is taken as it is. With PELLUCAST_TEST_SHOTS
// each panel is kept as a picture for a look by eye.

#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PageTestTools.h"
#include "support/PaPageFixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

namespace {

bool insideScrollArea(const QWidget* w, const QWidget* top)
{
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p)
            || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

QString nameOf(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        n += QStringLiteral(" \"%1\"").arg(b->text());
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        n += QStringLiteral(" \"%1\"").arg(l->text());
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        n += QStringLiteral(" \"%1\"").arg(g->title());
    return n;
}

// A widget of our own (the channel picture, the threshold bar) paints
// what the user sees over all of its room, like a control.
bool drawsItself(const QWidget* w)
{
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass())
        if (QByteArray(m->className()).startsWith('Q'))
            return m != &QWidget::staticMetaObject && m != &QFrame::staticMetaObject ? false
                                                                                      : m != w->metaObject();
    return false;
}

// The controls of a panel that the user sees.
QList<QWidget*> controlsOf(QWidget* panel, QWidget* top)
{
    QList<QWidget*> out;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0 || insideScrollArea(w, top))
            continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && label->text().isEmpty() && !label->pixmap())
            continue;
        if (label || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w)
            || qobject_cast<QSlider*>(w) || drawsItself(w))
            out << w;
    }
    return out;
}

bool related(const QWidget* a, const QWidget* b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// Where a control draws, in `top`'s coordinates: a label or a button
// without text only where its content goes (by its alignment), not over
// the rest of the room its layout gave it.
QRect drawnRect(const QWidget* w, const QWidget* top)
{
    QRect r(w->mapTo(top, QPoint()), w->size());
    if (drawsItself(w) && w->layout())
        r = r.marginsRemoved(w->layout()->contentsMargins());   // its layout keeps the margins empty
    const auto* label = qobject_cast<const QLabel*>(w);
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if ((label && !label->wordWrap()) || (button && button->text().isEmpty())) {
        const int used = qMin(r.width(), w->sizeHint().width());
        const Qt::Alignment a = label ? label->alignment() : Qt::AlignLeft;
        if (a & Qt::AlignRight)
            r.setLeft(r.right() + 1 - used);
        else if (a & Qt::AlignHCenter)
            r = QRect(r.left() + (r.width() - used) / 2, r.top(), used, r.height());
        else
            r.setWidth(used);
    }
    return r;
}

// What is wrong with the panel's layout, one line each.
QStringList layoutFaults(QWidget* panel, QWidget* top)
{
    QStringList faults;
    const QList<QWidget*> controls = controlsOf(panel, top);
    const QRect shown = QRect(panel->mapTo(top, QPoint()), panel->size()) & top->rect();
    for (QWidget* w : controls) {
        // A pixel or two of a frame may go.
        const QRect r = drawnRect(w, top).adjusted(2, 2, -2, -2);
        if (!r.intersects(QRect(panel->mapTo(top, QPoint()), panel->size())))
            continue;   // parked outside the form, never in view
        const QRect inParent = r.translated(w->parentWidget()->mapFrom(top, QPoint()));
        if (!shown.contains(r))
            faults << QStringLiteral("%1 is cut off").arg(nameOf(w));
        else if (!w->parentWidget()->rect().contains(inParent))
            faults << QStringLiteral("%1 sticks out of %2").arg(nameOf(w), nameOf(w->parentWidget()));
        const QSize need = w->minimumSizeHint();
        if (w->minimumSize() == w->maximumSize())
            continue;   // the form fixes its size
        // A label shows its whole text; another control keeps three
        // quarters of what it asks for at least.
        // A button keeps the whole width of its text or icon, a check box
        // or radio button the height of its mark.
        const auto* label = qobject_cast<QLabel*>(w);
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const bool cut = label ? (!label->wordWrap() && w->width() < need.width() - 1)
                                     || w->height() < need.height() * 3 / 4
                       : button ? w->width() < need.width() - 1
                                      || w->height() < need.height() * (button->isCheckable() ? 1 : 3 / 4.0) - 1
                                : w->height() < need.height() * 3 / 4 || w->width() < need.width() * 3 / 4;
        if (!qobject_cast<QGroupBox*>(w) && need.isValid() && cut)
            faults << QStringLiteral("%1 is squeezed to %2 x %3 (needs %4 x %5)")
                          .arg(nameOf(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(need.width())
                          .arg(need.height());
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (related(a, b))
                continue;
            const QRect ra = drawnRect(a, top), rb = drawnRect(b, top);
            const QRect both = ra & rb;
            if (both.width() > 1 && both.height() > 1)
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(a), nameOf(b));
        }
    return faults;
}

class PaSettingsLayout : public PaPageTestBase {
protected:
    void SetUp() override
    {
        m_look.reset(new DesktopLook);
        startWindow("{\"seed\": 3}");
    }
    void TearDown() override
    {
        PaPageTestBase::TearDown();
        m_look.reset();
    }
    std::unique_ptr<DesktopLook> m_look;

    // Shows every protocol's panel of the selection dialog in turn and hands each
    // to `visit` with its name; answers how many panels there were.
    int visitPanels(PASubWindow* page, const std::function<void(const QString&, QWidget*, PAProtocolDlg*)>& visit)
    {
        int panels = 0;
        const bool picked = pickProtocol(page, page->protocolId(), [&](PAProtocolDlg* dlg) {
            auto* list = dlg->findChild<QListWidget*>(QStringLiteral("protocolList"));
            ASSERT_TRUE(list);
            for (int row = 0; row < list->count(); ++row) {
                list->setCurrentRow(row);
                QTest::qWait(30);
                QWidget* panel = dlg->settingWidget();
                if (!panel)
                    continue;
                ++panels;
                visit(list->item(row)->text(), panel, dlg);
            }
        });
        EXPECT_TRUE(picked);
        return panels;
    }
};

// Qt's warnings while a test runs, kept for a look.
QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
}

} // namespace

TEST_F(PaSettingsLayout, EveryProtocolsPanelLaysOutWhole)
{
    PASubWindow* page = openFromStartPage();
    ASSERT_TRUE(page);
    QStringList faults;
    const int panels = visitPanels(page, [&](const QString& name, QWidget* panel, PAProtocolDlg* dlg) {
        keepShot(dlg, QStringLiteral("settings-") + QString(name).simplified().replace(QLatin1Char(' '), QLatin1Char('-')));
        for (const QString& f : layoutFaults(panel, dlg))
            faults << name + QStringLiteral(": ") + f;
    });
    EXPECT_GT(panels, 15);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A panel's slots named after the controls of its form are connected when the
// form is set up; one whose control is made later in code must not be named
// so, or Qt warns on every opening ("No matching signal for ...").
TEST_F(PaSettingsLayout, EveryProtocolsPanelOpensWithoutAWarning)
{
    PASubWindow* page = openFromStartPage();
    ASSERT_TRUE(page);
    QStringList warnings;
    g_warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepWarning);
    const int panels = visitPanels(page, [&](const QString& name, QWidget*, PAProtocolDlg*) {
        for (const QString& w : qAsConst(g_warnings))
            warnings << name + QStringLiteral(": ") + w;
        g_warnings.clear();
    });
    qInstallMessageHandler(before);
    EXPECT_GT(panels, 15);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// The ribbon's view and file menus: help, language, open file with the recent
// files, move to, delete cursor, the window menus of the protocol-analyzer
// and exerciser pages, and the re-application of the computed texts after a
// language change.

#include "page/ribbon/LaToolBar.h"

#include "core/base/Helpers.h"
#include "page/ribbon/LaCursorMove.h"
#include "widgets/HintMsgWidget.h"

#include <QAction>
#include <QEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QLayout>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Window-menu values. The Ethernet tools have their own values, below those of
// the extra result windows (256 on), so clearing the extra windows never
// removes them and choosing one never reads as an extra window.
constexpr int kWindowReportList = 0;
constexpr int kEthernetExportAvtp = 128;
constexpr int kEthernetReport = 129;
constexpr int kEthernetRcp = 130;
constexpr int kFirstExtraWindow = 256;

const char *const kWindowMenuSheet = "QMenu::item:checked{   selection-color: black;   selection-background-color: rgb(100, 160, "
                                     "160);   background: rgb(141, 201, 201);}QMenu::item:selected{   background-color: "
                                     "rgb(144, 185, 183);}";

} // namespace

// ---------------------------------------------------------------- help and language

void LaToolBar::setQueries(const LaRibbonQueries &queries)
{
    m_queries = queries;
    refreshLanguagePicture();
}

// The picture follows the index the main window reports: 1 gives tw.png, 2 gives cn.png, and 0 or
// an unexpected value falls back to english.png.
void LaToolBar::refreshLanguagePicture()
{
    QToolButton *b = button("pbLanguage");
    if (!b || !m_queries.languageIndex)
        return;   // no main window: the form's picture stays
    const int index = m_queries.languageIndex();
    b->setIcon(QIcon(index == 1   ? QStringLiteral(":/image/res/tw.png")
                     : index == 2 ? QStringLiteral(":/image/res/cn.png")
                                  : QStringLiteral(":/image/res/english.png")));
}

// Entries are told apart by the number in their data, so their order and translated text do not
// matter here. An action without data reads as 0 and therefore counts as the About entry; unknown
// numbers are ignored.
void LaToolBar::on_HelpMenuTriggered(QAction *pAction)
{
    if (!pAction)
        return;
    switch (pAction->data().toInt()) {
    case 0: emit sig_bnHelpAboutTriggered(); break;
    case 1: emit sig_bnHelpSupportTriggered(); break;
    case 10: emit sig_bnHelpJXLIBTriggered(); break;
    default: break;
    }
}

// Here the position in the menu decides, not the action's data: the second action gives "zh_TW".
// The menu must keep the order of kCodes, and a separator between the languages would shift the
// positions because it counts as an action too.
void LaToolBar::onbnLanguageMenu_clicked(QAction *pAction)
{
    if (!m_languageMenu || !pAction)
        return;
    static const char *const kCodes[] = {"en", "zh_TW", "zh_CN"};
    const int position = m_languageMenu->actions().indexOf(pAction);
    if (position < 0 || position > 2)
        return;
    QString code = QLatin1String(kCodes[position]);
    emit sig_bnCh2Language(code);
}

// ---------------------------------------------------------------- open file

void LaToolBar::rebuildOpenFileMenu()
{
    if (!m_openFileMenu || !m_queries.recentFiles)
        return;
    // The list is fetched before the menu is emptied, and the first entry is put back without
    // data. That lack of data is how on_OpenFileMenuClicked tells the file dialog entry from a
    // recent file, so it must not be given any.
    const QStringList files = m_queries.recentFiles();
    m_openFileMenu->clear();
    m_openFileMenu->addAction(tr("Open File..."));
    m_openFileMenu->setToolTipsVisible(true);
    if (files.isEmpty())
        return;
    QMenu *recent = m_openFileMenu->addMenu(tr("Recent Files"));
    recent->setToolTipsVisible(true);
    for (const QString &path : files) {
        // The kind only chooses the prefix and icon. Without a fileKind query the kind is 0, and a
        // path is then listed as [Unknown] with an empty icon, but it can still be chosen.
        const int kind = m_queries.fileKind ? m_queries.fileKind(path) : 0;
        QString prefix = QStringLiteral("[Unknown] ");
        QIcon icon;
        if (kind == 1) {
            prefix = QStringLiteral("[LA] ");
            icon = QIcon(QStringLiteral(":/icon/res/RYX_LARpt.png"));
        } else if (kind == 2) {
            prefix = QStringLiteral("[PA] ");
            icon = QIcon(QStringLiteral(":/icon/res/RYX_PARpt.png"));
        }
        // The visible text is shortened and prefixed, so it cannot serve as a file name; the full
        // path travels in the data, and the tool tip shows it to the user.
        QAction *a = recent->addAction(icon, prefix + elidePath(path, 32));
        a->setToolTip(path);
        a->setData(path);
    }
}

// A choice in the Recent Files submenu arrives here as well, since a QMenu also reports the
// actions triggered in its submenus. Valid data means a path to open directly; no data means the
// user still has to pick a file.
void LaToolBar::on_OpenFileMenuClicked(QAction *pAction)
{
    if (!pAction)
        return;
    if (pAction->data().isValid())
        emit sig_bnOpenSelFile(pAction->data().toString());
    else
        emit sig_bnOpenFile_clicked();
}

void LaToolBar::on_bnOpenFile_clicked()
{
    // Rebuilt at each click, so files opened since the last click are listed. The call changes
    // nothing when the menu or the query is absent, which is the same condition that leads to the
    // direct signal below.
    rebuildOpenFileMenu();
    QToolButton *b = button("bnOpenFile");
    if (!m_openFileMenu || !m_queries.recentFiles) {
        emit sig_bnOpenFile_clicked();   // no recent-file list to offer: open at once
        return;
    }
    // popup() returns at once, unlike exec(); the choice comes later through the menu's signal.
    // The button's lower left corner is mapped to screen coordinates because popup() expects a
    // global position.
    if (b)
        m_openFileMenu->popup(b->mapToGlobal(b->rect().bottomLeft()));
}

// ---------------------------------------------------------------- move to, delete cursor

void LaToolBar::rebuildMoveToMenu()
{
    if (!m_moveToMenu)
        return;
    m_moveToMenu->clear();
    const bool la = m_pageKind == 1;
    const auto add = [this](const QString &text, int value) { m_moveToMenu->addAction(text)->setData(value); };
    add(tr("Waveform Start"), 0);
    add(tr("First Transition"), 1);
    if (la)
        add(tr("First Trans. on Selected Labels"), 2);
    add(tr("Waveform End"), 3);
    add(tr("Last Transition"), 4);
    if (la)
        add(tr("Last Trans. on Selected Labels"), 5);
    add(tr("Trigger Position"), 6);
    m_moveToMenu->addSeparator();
    // An entry is made for each cursor, on or off; the refresh below then hides those that are
    // off. Later cursor changes thus need just the refresh and no rebuild.
    for (int n = 0; n < kLaCursorCount; ++n)
        add(tr("Cursor") + QLatin1Char(' ') + CURSOR_INFO::letter(n), 4096 + n);
    refreshMoveToCursorEntries();
}

void LaToolBar::refreshMoveToCursorEntries()
{
    if (!m_moveToMenu)
        return;
    for (QAction *a : m_moveToMenu->actions()) {
        // Subtracting the base gives back the cursor number: 4098 is cursor 2. The fixed entries
        // lie below 4096 and stay visible.
        const int v = a->data().toInt();
        if (!a->isSeparator() && v >= 4096)
            a->setVisible(m_cursors.isOn(v - 4096));
    }
}

// Lists the cursors that are on, without cursor 19. The entries carry no data, so
// onbnDelCursorMenu_clicked depends on this layout: "Delete All" must stay first, and the cursor's
// letter must stay the last character of the text, in translations too.
void LaToolBar::rebuildDeleteCursorMenu()
{
    if (!m_delCursorMenu)
        return;
    m_delCursorMenu->clear();
    m_delCursorMenu->addAction(tr("Delete All"));
    for (int n = 0; n < kLaCursorCount; ++n)
        if (n != 19 && m_cursors.isOn(n))
            m_delCursorMenu->addAction(tr("Cursor") + QLatin1Char(' ') + CURSOR_INFO::letter(n));
}

void LaToolBar::onbnDelCursorMenu_clicked(QAction *pAction)
{
    if (!m_delCursorMenu || !pAction)
        return;
    // "Delete All" is recognised by its position, not its text, which changes with the language. A
    // signal goes out for each cursor number except 19, including cursors that are off, so
    // receivers must accept a number with no cursor shown.
    if (m_delCursorMenu->actions().indexOf(pAction) == 0) {
        for (int n = 0; n < kLaCursorCount; ++n)
            if (n != 19)
                emit sigDelCursor_clicked(n);
        return;
    }
    const QString text = pAction->text();
    // The number is read back from the final letter: "Cursor C" ends in 'C', and 'C' - 'A' is 2.
    if (!text.isEmpty())
        emit sigDelCursor_clicked(text.at(text.size() - 1).unicode() - 'A');
}

// ---------------------------------------------------------------- window menus

void LaToolBar::buildReportListMenu()
{
    if (!m_windowMenu)
        return;
    if (!m_windowMenu->actions().isEmpty()) {
        // Separators count as actions: index 1 is the separator after "Report List", so the three
        // report views are at 2, 3 and 4. on_ChangeWindowMenu relies on the same positions; an
        // entry inserted before them would make both write to the wrong action.
        const QList<QAction *> a = m_windowMenu->actions();
        a[0]->setText(tr("Report List"));
        a[2]->setText(tr("Show Both Report"));
        a[3]->setText(tr("Show Main Report"));
        a[4]->setText(tr("Show Secondary Report"));
        return;
    }
    const auto add = [this](const char *icon, const QString &text, int value) {
        QAction *a = m_windowMenu->addAction(QIcon(QLatin1String(icon)), text);
        a->setData(value);
        a->setCheckable(true);
        return a;
    };
    add(":/icon/res/RYX_ShowSearchResult.png", tr("Report List"), kWindowReportList)->setChecked(true);
    m_windowMenu->addSeparator();
    add(":/icon/res/RYX_ShowSplitWin.png", tr("Show Both Report"), 2);
    add(":/icon/res/RYX_ShowLeftWin.png", tr("Show Main Report"), 3);
    add(":/icon/res/RYX_ShowRightWin.png", tr("Show Secondary Report"), 4);
    m_ethernetActions.clear();
    // The separator joins the list so that it is hidden together with the tools it sets apart.
    m_ethernetActions << m_windowMenu->addSeparator();
    // The page opens the report, the media export and the endpoint settings
    // (refusing with a box where it cannot).
    const auto tool = [this](const QString &text, int value, void (LaToolBar::*sig)()) {
        QAction *a = m_windowMenu->addAction(text);
        a->setData(value);
        connect(a, &QAction::triggered, this, sig);
        m_ethernetActions << a;
    };
    tool(tr("Export AVTP Media..."), kEthernetExportAvtp, &LaToolBar::sig_bnExportAvtpMedia_clicked);
    tool(tr("Ethernet Report..."), kEthernetReport, &LaToolBar::sig_bnEthernetReport_clicked);
    tool(tr("RCP Endpoint Settings..."), kEthernetRcp, &LaToolBar::sig_bnRcpSettings_clicked);
    // Applies a visibility that may have been set before the menu existed.
    setEthernetActionsVisible(m_ethernetActionsVisible);
}

void LaToolBar::buildDisplayLayoutMenu()
{
    if (!m_windowJxMenu || !m_windowJxMenu->actions().isEmpty())
        return;
    QAction *a = m_windowJxMenu->addAction(QIcon(QStringLiteral(":/icon/res/RYX_ShowSearchResult.png")), tr("Report List"));
    a->setCheckable(true);
    a->setData(0);
    m_windowJxMenu->addSeparator();
    a = m_windowJxMenu->addAction(QIcon(QStringLiteral(":/icon/res/RYX_ShowSearchResult.png")), tr("ATE Report"));
    a->setCheckable(true);
    a->setData(768);
    QMenu *layout = m_windowJxMenu->addMenu(QIcon(QStringLiteral(":/icon/res/RYX_ShowSplitWin.png")), tr("Display Layout"));
    // QT_TR_NOOP only marks the texts for the translation tools; the lookup happens in the
    // tr(l.text) call below. The values are the multiples 1 to 6 of 4096, which
    // on_WindowJxMenuSelected passes on as layouts because they are above 4095.
    const struct { const char *text; int value; } kLayouts[] = {
        {QT_TR_NOOP("Horizontal Display"), 4096},     {QT_TR_NOOP("Horizontal Display x2"), 8192},
        {QT_TR_NOOP("Horizontal Display x3"), 12288}, {QT_TR_NOOP("Vertical Display"), 16384},
        {QT_TR_NOOP("Vertical Display x2"), 20480},   {QT_TR_NOOP("Vertical Display x3"), 24576},
    };
    for (const auto &l : kLayouts)
        layout->addAction(tr(l.text))->setData(l.value);
    layout->addSeparator();
    layout->addAction(tr("Float Protocol Analyzer Window"))->setData(1048576);
    layout->addAction(tr("Float Logic Analyzer Window"))->setData(2097152);
    layout->addAction(tr("Float Dararidad Window"))->setData(4194304);
}

// Adds one extra result window; an id already listed is ignored, so repeated calls leave a single
// entry. The id should be at least kFirstExtraWindow, since clearReportListActions and
// on_WindowMenuSelected recognise extra windows by that bound. Texts and ids are parallel lists
// and must grow together.
void LaToolBar::addReportListAction(const QIcon &icon, const QString &text, int id)
{
    if (!m_windowMenu || m_reportListIds.contains(id))
        return;
    m_reportListTexts << text;
    m_reportListIds << id;
    m_windowMenu->addAction(icon, text)->setData(id);
}

void LaToolBar::clearReportListActions()
{
    m_reportListTexts.clear();
    m_reportListIds.clear();
    if (!m_windowMenu)
        return;
    const QList<QAction *> actions = m_windowMenu->actions();
    // removeAction() takes the action out of the menu but does not destroy it, hence the delete.
    // The loop runs over a copy of the action list, so removing entries does not disturb the
    // indexes.
    for (int i = actions.size() - 1; i >= 0; --i) {
        QAction *a = actions[i];
        if (!a->isSeparator() && a->data().toInt() >= kFirstExtraWindow && !m_ethernetActions.contains(a)) {
            m_windowMenu->removeAction(a);
            delete a;
        }
    }
}

void LaToolBar::setEthernetActionsVisible(bool visible)
{
    // Remembered even while no tool actions exist, for buildReportListMenu to apply when it
    // creates them.
    m_ethernetActionsVisible = visible;
    for (QAction *a : m_ethernetActions)
        a->setVisible(visible);
}

// Carries a window's shown state into the menus: id 0 goes to the report list entry of
// m_windowMenu, ids from 512 on to the top level of m_windowJxMenu. setChecked() does not emit
// triggered(), so this causes no new menu choice.
void LaToolBar::checkWindowMenuEntry(int id, bool checked)
{
    if (m_windowMenu && id == 0)
        for (QAction *a : m_windowMenu->actions())
            if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == 0)
                a->setChecked(checked);
    if (m_windowJxMenu && id >= 512)
        for (QAction *a : m_windowJxMenu->actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                a->setChecked(checked);
}

void LaToolBar::on_WindowMenuSelected(QAction *pAction)
{
    if (!pAction || m_ethernetActions.contains(pAction))
        return;   // the Ethernet tools emit their own signals
    const int id = pAction->data().toInt();
    bool c = pAction->isChecked();
    checkWindowMenuEntry(id, c);
    // Id 0 shows or hides four panes with one flag. A negative id hides them whatever the action's
    // check mark says.
    if (id <= 0) {
        if (id < 0)
            c = false;
        emit sig_bnShowSearchResult_clicked(c);
        emit sig_bnPaShowTrigger_clicked(c);
        emit sig_bnPaShowStatistic_clicked(c);
        emit sig_bnPaShowBookmark_clicked(c);
    } else if (id >= 2 && id <= 4) {
        // The values 2, 3 and 4 become the views 0 (both), 1 (main) and 2 (secondary).
        emit sig_TableView_Show(id - 2);
    } else if (id >= kFirstExtraWindow) {
        emit sig_bnPaShowExtraRuntimeWnd_clicked(id);
    }
}

void LaToolBar::on_WindowJxMenuSelected(QAction *pAction)
{
    if (!pAction)
        return;
    const int id = pAction->data().toInt();
    const bool c = pAction->isChecked();
    checkWindowMenuEntry(id, c);
    if (id <= 0) {
        emit sig_bnShowSearchResult_clicked(c);
        emit sig_bnPaShowTrigger_clicked(c);
        emit sig_bnPaShowStatistic_clicked(c);
        emit sig_bnPaShowBookmark_clicked(c);
    } else if (id >= 2 && id <= 4) {
        // The order of the remaining tests matters: 768 and the layout values are also at least
        // 256, so they must be caught before the extra-window case, which is left with the other
        // ids from 256 to 4095.
        emit sig_TableView_Show(id - 2);
    } else if (id == 768) {
        emit sig_JxATERptWndToggle(c);
    } else if (id > 4095) {
        emit sig_JxAdjLayout(id);
    } else if (id >= 256) {
        emit sig_bnPaShowExtraRuntimeWnd_clicked(id);
    }
}

void LaToolBar::on_ChangeWindowMenu(QStringList strLst)
{
    // Five actions are needed to reach index 4; a menu not built yet is left alone.
    if (!m_windowMenu || m_windowMenu->actions().size() < 5)
        return;
    const QList<QAction *> a = m_windowMenu->actions();
    // With two names, such as "A" and "B", the entries read "Show A Report" and "Show B Report". A
    // shorter list brings the general texts back.
    if (strLst.size() >= 2) {
        a[3]->setText(QStringLiteral("Show ") + strLst[0] + QStringLiteral(" Report"));
        a[4]->setText(QStringLiteral("Show ") + strLst[1] + QStringLiteral(" Report"));
    } else {
        a[3]->setText(tr("Show Main Report"));
        a[4]->setText(tr("Show Secondary Report"));
    }
}

// ---------------------------------------------------------------- cursor-move panel, keys

void LaToolBar::buildCursorMovePanel()
{
    if (m_cursorMove)
        return;
    m_cursorMove = new LaCursorMove(this);
    if (QLayout *l = findChild<QLayout *>(QStringLiteral("vboxCursorMove")))
        l->addWidget(m_cursorMove);
    // The area may arrive before or after the panel: setWaveformArea stores it, and whichever of
    // the two comes second hands it to the panel.
    if (m_waveformArea)
        m_cursorMove->setWaveformArea(m_waveformArea);
}

void LaToolBar::setWaveformArea(WaveformArea *area)
{
    m_waveformArea = area;
    if (m_cursorMove)
        m_cursorMove->setWaveformArea(area);
}

// Enter acts on the visible tab, found by its object name, so renaming a tab in the form would
// silently disable the key there. On other tabs nothing happens.
void LaToolBar::handleEnterKey()
{
    QWidget *current = tabWidget()->currentWidget();
    if (!current)
        return;
    if (current->objectName() == QLatin1String("tbLACapture"))
        emit sig_bnStartCapture_clicked();
    else if (current->objectName() == QLatin1String("tbTag") && m_cursorMove)
        m_cursorMove->on_LeftRightClicked();
}

// ---------------------------------------------------------------- language change

void LaToolBar::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        searchEdit()->setPlaceholderText(tr("Search"));
        // An empty list or a blank first item is left as it is; otherwise the first item is
        // replaced in place, which keeps the user's selection.
        if (QComboBox *select = searchSelect(); select->count() > 0 && !select->itemText(0).isEmpty())
            select->setItemText(0, tr("Search All Field  "));
        retranslateTexts();
    }
}

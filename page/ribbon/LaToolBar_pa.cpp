// The ribbon's protocol-analyzer and exerciser controls: search boxes, packet
// box, save buttons, waveform browse group, the include-waveform mode of the
// "Waveform" button with its table menu, and the exerciser's protocol text.

#include "page/ribbon/LaToolBar.h"

#include "ui_LaToolBar.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

// Installed by eventFilter when a search box gains focus and replaced by an empty sheet when it
// loses it.
const char *const kSearchFocusSheet = "QLineEdit { background: rgb(0, 255, 255); selection-background-color: rgb(233, 99, 0); }";

} // namespace

void LaToolBar::setupPaControls()
{
    for (QLineEdit *edit : {ui->bnPaSearchEdit, ui->bnEaSearchEdit}) {
        edit->setFrame(false);
        edit->setPlaceholderText(tr("Search"));
        edit->setStyleSheet(QStringLiteral("background-color: white;"));
        // The box keeps the width it has empty: its clear button and its
        // focus look take room inside it, and nothing right of it moves.
        edit->setFixedWidth(std::max(edit->minimumWidth(), edit->sizeHint().width()));
        // The filter routes both boxes' focus and key events through eventFilter, which recolours
        // them and handles Escape.
        edit->installEventFilter(this);
    }
    connect(this, &LaToolBar::sig_setSearchFocus, this, &LaToolBar::on_setSearchFocus);
    // Search: the edits of a box and a change of its field.
    const auto wireSearch = [this](QLineEdit *edit, QComboBox *select, QToolButton *up, QToolButton *down) {
        // The field index is read when the text changes, not when the connection is made, so each
        // emission carries the field selected at that moment.
        connect(edit, &QLineEdit::textChanged, this,
                [this, select](const QString &text) { emit sig_bnSearchChange(text, nullptr, select->currentIndex()); });
        // The index becomes -1 when setPaSearchFields clears the selector, and that is not passed
        // on as a search. Adding the first field to an empty selector moves the index to 0, which
        // repeats the search if the box already holds text.
        connect(select, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, edit](int index) {
            if (!edit->text().isEmpty() && index != -1)
                emit sig_bnSearchChange(edit->text(), nullptr, index);
        });
        connect(up, &QToolButton::clicked, this, [this] { emit sig_bnSearchNext(false); });
        connect(down, &QToolButton::clicked, this, [this] { emit sig_bnSearchNext(true); });
    };
    wireSearch(ui->bnPaSearchEdit, ui->bnPaSearchSelect, ui->bnPaSearchUp, ui->bnPaSearchDown);
    wireSearch(ui->bnEaSearchEdit, ui->bnEaSearchSelect, ui->bnEaSearchUp, ui->bnEaSearchDown);

    // Packet box.
    ui->bnPaLine->setValidator(new QIntValidator(ui->bnPaLine));
    // Must exist before fitPacketBox and setPacketCount run below, as both dereference it to
    // measure text.
    m_packetMetrics = new QFontMetrics(QFont(QStringLiteral("Arial"), 9));
    ui->bnPaLine->setToolTip(tr("Current Packet"));
    // textEdited fires for typing but not for setText, so a number written by setPaLine does not
    // come back as a user request.
    connect(ui->bnPaLine, &QLineEdit::textEdited, this, &LaToolBar::on_TextEdited);
    fitPacketBox();
    // "/ 0" rather than the form's placeholder text until the page reports a count.
    setPacketCount(0);

    // Buttons with a signal of their own.
    const auto on = [this](QToolButton *b, void (LaToolBar::*sig)()) { connect(b, &QToolButton::clicked, this, sig); };
    // These signals take no argument, so Qt drops the checked flag of clicked. The two CSV buttons
    // share one signal, as do the two show-latest buttons; a receiver cannot tell from it which
    // one was pressed.
    on(ui->bnSaveAnalog, &LaToolBar::sig_bnSaveAnalogClicked);
    on(ui->bnPaProtocol, &LaToolBar::sig_bnPaProtocol_clicked);
    on(ui->bnPaMemory, &LaToolBar::sig_bnPaMemory_clicked);
    on(ui->bnPaSaveCSV, &LaToolBar::sig_bnSaveCSV_clicked);
    on(ui->bnJxSaveCSV, &LaToolBar::sig_bnSaveCSV_clicked);
    on(ui->bnPaSavePCAP, &LaToolBar::sig_bnSavePCAP_clicked);
    on(ui->bnPaShowLatest, &LaToolBar::sig_bnShowLatest_clicked);
    on(ui->bnJxShowLatest, &LaToolBar::sig_bnShowLatest_clicked);
    on(ui->bnEaDevPtc, &LaToolBar::sig_bnEaDevPtc_clicked);
    on(ui->bnEaSettings, &LaToolBar::sig_bnEaSettings_clicked);
    on(ui->bnEaRunPA, &LaToolBar::sig_bnEaRunPa_clicked);
    on(ui->bnEaStopPA, &LaToolBar::sig_bnEaStopPa_clicked);
    on(ui->bnHwEngTest, &LaToolBar::sig_bnHwEngTest_clicked);
    on(ui->bnDcOutput, &LaToolBar::sig_bnJxShowDcOutputWnd_clicked);
    on(ui->bnEaMemMap, &LaToolBar::sig_bnEaMemMap_clicked);
    on(ui->bnEaFifoMgr, &LaToolBar::sig_bnEaFifoMgr_clicked);
    on(ui->tbTunningTest, &LaToolBar::sig_bnTunning_Clicked);
    connect(ui->bnStackDSO2, &QToolButton::clicked, this, [this] { emit sig_bnCvtToLa_clicked(true); });

    // Browse group: positions are 1-based, the signal's index 0-based.
    connect(ui->bnBrowsePrev, &QToolButton::clicked, this, [this] {
        // Position 3 is index 2, so going back emits index 1. The handler leaves m_browsePosition
        // as it is; setBrowseState stores the new one.
        if (m_browseCount > 0 && m_browsePosition > 1)
            emit sig_WaveBrowseIndexChanged(m_browsePosition - 2);
    });
    connect(ui->bnBrowseNext, &QToolButton::clicked, this, [this] {
        // The 1-based position already equals the 0-based index of the next entry: at position 3
        // of 5 this emits 3, which is position 4. At position 5 nothing is sent.
        if (m_browseCount > 0 && m_browsePosition < m_browseCount)
            emit sig_WaveBrowseIndexChanged(m_browsePosition);
    });
    connect(ui->spBrowse, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        if (v >= 1 && v <= m_browseCount)
            emit sig_WaveBrowseIndexChanged(v - 1);
    });
    ui->gbBrowse->hide();
    ui->tbTunningTest->hide();
    ui->bnHwEngTest->hide();
    ui->lbViewerMode->setVisible(false);
    ui->lbMonitorMode->setVisible(false);
    setEaProtocolText(QString());
}

// Page kind 2 uses the Pa controls and every other kind the Ea ones. searchSelect makes the same
// choice, so text and field come from the same pair.
QLineEdit *LaToolBar::searchEdit() const { return m_pageKind == 2 ? ui->bnPaSearchEdit : ui->bnEaSearchEdit; }
QComboBox *LaToolBar::searchSelect() const { return m_pageKind == 2 ? ui->bnPaSearchSelect : ui->bnEaSearchSelect; }

// Fields arrive one call at a time: a non-empty name is appended, even if it is already listed,
// and an empty name wipes the list. To replace the list, call with an empty string first.
void LaToolBar::setPaSearchFields(const QString &field)
{
    QComboBox *select = searchSelect();
    if (field.isEmpty()) {
        select->clear();
        m_searchFieldsAvailable = false;
    } else {
        select->addItem(field);
        m_searchFieldsAvailable = true;
    }
    updateButtonStates();
}

// Reports an empty text with the current field while leaving what is typed in the box untouched.
void LaToolBar::emitSearchChange()
{
    emit sig_bnSearchChange(QString(), nullptr, searchSelect()->currentIndex());
}

void LaToolBar::getSearchText(QString &text, int &field) const
{
    text = searchEdit()->text();
    field = searchSelect()->currentIndex();
}

QString LaToolBar::searchText() const { return searchEdit()->text(); }

// Goes through the same signals as user input: the new text is announced with the old field first,
// then a changed field triggers a second announcement if the text is not empty.
void LaToolBar::setSearchText(const QString &text, int field)
{
    searchEdit()->setText(text);
    searchSelect()->setCurrentIndex(field);
}

// Returns the number of the picture due next, not the one just shown: after picture 3 it returns
// 0.
int LaToolBar::showSearchProgress()
{
    // One counter for every ribbon of the program: the pictures run 0, 1, 2, 3, 0 …
    static int picture = 0;
    ui->bnPaSearchLabel->setPixmap(QPixmap(QStringLiteral(":/image/res/RYX_SearchTxt_%1.png").arg(picture)));
    picture = (picture + 1) % 4;
    return picture;
}

void LaToolBar::fitPacketBox()
{
    QString text = ui->bnPaLine->text();
    // Reserves room for three digits plus one spare, so "12" is measured as "9999" and "12345" as
    // "123459". The box therefore does not shrink below four digits.
    if (text.size() < 3)
        text = QStringLiteral("999");
    text += QLatin1Char('9');
    ui->bnPaLine->setFixedSize(m_packetMetrics->horizontalAdvance(text) + 8, ui->bnPaLine->height());
}

void LaToolBar::setPaLine(int n)
{
    // Negative numbers are ignored, and rewriting an equal number is skipped because setText would
    // move the cursor while someone is editing.
    if (n < 0 || ui->bnPaLine->text() == QString::number(n))
        return;
    ui->bnPaLine->setText(QString::number(n));
    fitPacketBox();
}

void LaToolBar::on_TextEdited(const QString &txt)
{
    fitPacketBox();
    bool ok = false;
    const qlonglong v = txt.toLongLong(&ok);
    // Only packets 1 to m_packetCount are announced. With 250 packets, "250" is sent, while "251",
    // "0" or an empty box gets the red border and sends nothing. With a count of 0 no entry is
    // accepted.
    if (ok && v >= 1 && v <= m_packetCount) {
        ui->bnPaLine->setStyleSheet(QString());
        emit sig_bnPALineTextEdited(txt);
    } else {
        ui->bnPaLine->setStyleSheet(QStringLiteral("border: 1px solid red"));
    }
}

void LaToolBar::setPacketCount(int n)
{
    const QString text = QStringLiteral("/ %1").arg(n);
    ui->bnPaTotalLine->setText(text);
    ui->bnPaTotalLine->setFixedSize(m_packetMetrics->horizontalAdvance(text) + 4, ui->bnPaTotalLine->height());
    m_packetCount = n;
    updateButtonStates();
}

void LaToolBar::setSaveCsvEnabled(bool on)
{
    m_saveCsvEnabled = on;
    updateButtonStates();
}

void LaToolBar::setSavePcapEnabled(bool on)
{
    // The wish is stored apart from the button's state, since a running capture keeps the button
    // disabled whatever was asked for.
    m_savePcapEnabled = on;
    ui->bnPaSavePCAP->setEnabled(on && !m_running);
}

void LaToolBar::setBrowseState(int count, int position)
{
    // The count is clamped first because it bounds the position: count 5 with position 9 gives 5,
    // and count -1 gives 0 for both.
    m_browseCount = qMax(0, count);
    m_browsePosition = qBound(0, position, m_browseCount);
    // setRange and setValue can both emit valueChanged, which would send
    // sig_WaveBrowseIndexChanged back as if the user had browsed.
    const QSignalBlocker quiet(ui->spBrowse);
    ui->spBrowse->setRange(m_browseCount > 0 ? 1 : 0, m_browseCount);
    ui->spBrowse->setSuffix(QStringLiteral(" / %1").arg(m_browseCount));
    ui->spBrowse->setValue(m_browsePosition);
    updateButtonStates();
}

QString LaToolBar::waveformTableText(int fwKind, int mode)
{
    // Rows are indexed by fwKind, columns by mode. Entries must stay contiguous from column 0,
    // because the menu is built up to the first missing text and takes an entry's position as its
    // mode. QT_TR_NOOP only marks the strings; tr translates them on return.
    static const char *const kTexts[3][4] = {
        {QT_TR_NOOP("Hide Waveforms "), QT_TR_NOOP("Show Waveforms "), nullptr, nullptr},
        {QT_TR_NOOP("Hide Waveforms "), QT_TR_NOOP("Show All Waveforms "), QT_TR_NOOP("Show Primary Waveforms "),
         QT_TR_NOOP("Show Secondary Waveforms ")},
        {QT_TR_NOOP("No Support Waveforms "), nullptr, nullptr, nullptr},
    };
    if (fwKind < 0 || fwKind > 2 || mode < 0 || mode > 3 || !kTexts[fwKind][mode])
        return QString();
    return tr(kTexts[fwKind][mode]);
}

void LaToolBar::applyWaveformButton()
{
    ui->bnPaWaveform->setText(waveformTableText(m_fwKind, m_includeWaveformMode));
    ui->bnPaWaveform->setIcon(QIcon(m_includeWaveformMode != 0 ? QStringLiteral(":/icon/res/RYX_ProtocolWaveform.png")
                                                               : QStringLiteral(":/icon/res/RYX_ProtocolWaveformHide.png")));
}

void LaToolBar::setIncludeWaveformMode(int mode, bool labelChange, bool refreshDecode)
{
    // The mode is kept on every page kind, but only kind 2 updates the button and emits the
    // signal. The signal goes out even when the mode is unchanged.
    m_includeWaveformMode = mode;
    if (m_pageKind != 2)
        return;
    applyWaveformButton();
    updateButtonStates();
    emit sig_bnIncludeWavefrom(mode, labelChange, refreshDecode);
}

void LaToolBar::restrictIncludeWaveformMode(int fwKind, int /*firmwareId*/)
{
    // Stored before the mode is applied, since the button text is looked up by m_fwKind. The menu
    // is rebuilt last so that its check mark matches the narrowed mode.
    m_fwKind = fwKind;
    int mode = m_includeWaveformMode;
    // Kind 2 forces mode 0. Kind 0 has only modes 0 and 1, so 3 becomes 1 while 0 stays 0. Other
    // kinds keep the mode.
    if (fwKind == 2)
        mode = 0;
    else if (fwKind == 0)
        mode = mode < 2 ? mode : 1;
    setIncludeWaveformMode(mode, true, false);
    rebuildWaveformTableMenu();
}

void LaToolBar::rebuildWaveformTableMenu()
{
    if (m_pageKind != 2)
        return;
    if (m_fwKind == 2) {
        ui->bnPaWaveform->setMenu(nullptr);
        m_includeWaveformMode = 0;
        return;
    }
    // The menu is created once and refilled afterwards, so the triggered connection is not doubled
    // by later rebuilds.
    if (!m_waveformTableMenu) {
        m_waveformTableMenu = new QMenu(this);
        connect(m_waveformTableMenu, &QMenu::triggered, this, &LaToolBar::onbnWFTMenu_clicked);
    }
    m_waveformTableMenu->clear();
    // Ends at the first empty text, at mode 4 at the latest: kind 0 gives two entries, kind 1
    // four.
    for (int mode = 0;; ++mode) {
        const QString text = waveformTableText(m_fwKind, mode);
        if (text.isEmpty())
            break;
        QAction *a = m_waveformTableMenu->addAction(text);
        a->setCheckable(true);
        a->setData(mode);
        a->setChecked(mode == m_includeWaveformMode);
    }
    ui->bnPaWaveform->setMenu(m_waveformTableMenu);
    ui->bnPaWaveform->setPopupMode(QToolButton::InstantPopup);
}

void LaToolBar::onbnWFTMenu_clicked(QAction *pAction)
{
    if (!m_waveformTableMenu || !pAction)
        return;
    const QList<QAction *> entries = m_waveformTableMenu->actions();
    const int f = entries.indexOf(pAction);
    if (f < 0)
        return;
    // Clicking a checkable action toggles it, so choosing the current mode again would uncheck it.
    // The marks are therefore reset before the early return for an unchanged mode.
    for (QAction *a : entries)
        a->setChecked(a == pAction);
    const int m = m_includeWaveformMode;
    const int n = entries.size();
    if (f == m)
        return;
    // A mode other than the last shown one, or any nonzero mode while a refresh is pending, takes
    // the full path with both flags set. Otherwise the flags depend on the menu: returning from 0
    // to last shown mode 1 passes false, true with four entries and false, false with two.
    if ((m_fullWaveformRefreshPending && f != 0) || f != m_lastShownWaveformMode) {
        setIncludeWaveformMode(f, true, true);
        m_fullWaveformRefreshPending = false;
    } else {
        setIncludeWaveformMode(f, n > 2 && m != 0, n > 2);
    }
    // Mode 0 is not remembered, so hiding and then showing the same waveforms again is recognised
    // as a return. The update must follow the comparison above.
    if (f != 0)
        m_lastShownWaveformMode = f;
}

void LaToolBar::setEaProtocolText(const QString &name)
{
    // An empty name keeps the stored one and just redraws the label.
    if (!name.isEmpty())
        m_eaProtocolName = name;
    ui->bnEaDevPtc->setText(tr("Protocol") + QStringLiteral(": ") + m_eaProtocolName);
}

bool LaToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->bnPaSearchEdit || watched == ui->bnEaSearchEdit) {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn)
            edit->setStyleSheet(QLatin1String(kSearchFocusSheet));
        else if (event->type() == QEvent::FocusOut)
            edit->setStyleSheet(QString());
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            edit->clear();
    }
    // The event is passed on in all cases, so the edit still processes the focus change or key
    // itself. Clearing on Escape also announces the empty text through textChanged if there was
    // any.
    return QWidget::eventFilter(watched, event);
}

void LaToolBar::keyPressEvent(QKeyEvent *event)
{
    // Keys travel on to the page.
    event->ignore();
}

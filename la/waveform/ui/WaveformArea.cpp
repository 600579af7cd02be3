/*
 * Builds a waveform view over a capture session and moves it between its idle, captured and live
 * states. A normal capture freezes the current picture, disables the widget and ends in
 * stopCaptureCommon(), which moves the view and cursors to the new trigger, refreshes the view and
 * may start the decoders. A live capture clears the samples, runs through a helper on a thread
 * pool and is sampled by a timer, whose snapshots reach the GUI thread through a queued signal.
 * The slots share m_force, which asks for a full refresh, the display state in m_display, and
 * m_runningDecoders, which gates the label buttons. Code that reads the store takes its read lock
 * for a short block and releases it before calling a method that locks again.
 */
#include "la/waveform/ui/WaveformArea.h"

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaLiveDecodeAdapter.h"
#include "ui_WaveformArea.h"

#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaCursorOps.h"
#include "widgets/ChannelLabel.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/kVMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGestureEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWriteLocker>

namespace {
constexpr int kCustomStartDecoders = QEvent::User + 3;   // 1003

// The :!hover selector tints a button while the pointer is away from it; under the pointer the
// tint goes.
const char *const kHoverStyleLa = "QWidget:!hover{background-color:rgba(200, 229, 255, 100);}";
const char *const kHoverStylePa = "QWidget:!hover{background-color:rgba(203, 230, 230, 100);}";

QPushButton *makeOverlayButton(QWidget *parent, const QString &icon, const QString &tip, const QString &fallback,
                               const char *style)
{
    auto *b = new QPushButton(parent);
    QIcon ic(icon);
    // An icon made from a file name can be non-null although its image could not be loaded, so the
    // test asks for sizes. Without the fallback text such a button would be blank.
    if (ic.availableSizes().isEmpty())
        b->setText(fallback);
    else
        b->setIcon(ic);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString::fromLatin1(style));
    return b;
}
} // namespace

// Members are initialised in declaration order, not in the order of this list. The header declares
// m_ownSession, m_session, m_store and m_levels in that sequence because each one is read from an
// earlier one. m_levels is a reference, so the view stays bound to this session's index for its
// whole life.
WaveformArea::WaveformArea(int pageKind, int channelCount, int podCount, QWidget *parent,
                           LaCaptureSession *session)
    : QWidget(parent), ui(new Ui::WaveformArea),
      m_ownSession(session ? nullptr : std::make_unique<LaCaptureSession>()),
      m_session(session ? session : m_ownSession.get()), m_store(m_session->store()),
      m_levels(*m_session->levels()), m_zoom(std::make_unique<WaveformZoomTool>(*this)),
      m_cursor(std::make_unique<WaveformCursorTool>(*this)), m_drag(std::make_unique<WaveformDragTool>(*this)),
      m_selection(std::make_unique<WaveformSelectionTool>(*this)), m_keys(std::make_unique<WaveformKeyTool>(*this))
{
    connect(m_session, &LaCaptureSession::cleared, this, [this] {
        m_force = true;
        update();
    });
    // These pointer types are arguments of sig_LabelUpdate and sig_CursorUpdate. A queued
    // connection can carry them only when they are registered by name.
    qRegisterMetaType<LPCHINFO>("LPCHINFO");
    qRegisterMetaType<LPCURSOR_INFO>("LPCURSOR_INFO");
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WaveformArea"));
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_pageKind = pageKind;
    m_channelCount = channelCount;
    m_podCount = podCount;
    ui->wdLabelArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->wdHScrollBar->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The tint and the button set split the page kinds differently: kind 3 gets the tint of kind
    // 2, but isLaPage() is true for it, so it gets the label buttons of kind 1.
    const char *style = (pageKind == 2 || pageKind == 3) ? kHoverStylePa : kHoverStyleLa;
    m_btnZoomIn = makeOverlayButton(this, QStringLiteral(":/icon/res/ZoomIn.png"), tr("Zoom In"),
                                    QStringLiteral("+"), style);
    m_btnZoomOut = makeOverlayButton(this, QStringLiteral(":/icon/res/ZoomOut.png"), tr("Zoom Out"),
                                     QStringLiteral("-"), style);
    m_btnZoomIn->setObjectName(QStringLiteral("btnZoomIn"));
    m_btnZoomOut->setObjectName(QStringLiteral("btnZoomOut"));
    connect(m_btnZoomIn, &QPushButton::clicked, this, &WaveformArea::onZoomBtnClicked);
    connect(m_btnZoomOut, &QPushButton::clicked, this, &WaveformArea::onZoomBtnClicked);

    // isLaPage() reads m_pageKind, so the assignment above has to come first. Each branch leaves
    // the other branch's buttons null, which is why later code tests these pointers before use.
    if (!isLaPage()) {
        m_btnDecodeStop = makeOverlayButton(this, QStringLiteral(":/icon/res/BusStop.png"), tr("Stop Decoding"),
                                            QStringLiteral("S"), style);
        m_btnDecode = makeOverlayButton(this, QStringLiteral(":/icon/res/BusRefresh.png"), tr("Decode"),
                                        QStringLiteral("D"), style);
    } else {
        m_btnAddLabel = makeOverlayButton(this, QStringLiteral(":/icon/res/RYX_AddLabel.png"), QString(),
                                          QStringLiteral("+L"), style);
        m_btnDelLabel = makeOverlayButton(this, QStringLiteral(":/icon/res/RYX_DelLabel.png"), QString(),
                                          QStringLiteral("-L"), style);
        m_btnAddLabel->setObjectName(QStringLiteral("btnAddLabel"));
        m_btnDelLabel->setObjectName(QStringLiteral("btnDelLabel"));
        m_addMenu = new QMenu(this);
        // The counts double up to the channel count, with 64 as the ceiling: 16 channels give 1,
        // 2, 4, 8 and 16, and 128 channels stop at 64.
        for (int n = 1; n <= channelCount && n <= 64; n *= 2) {
            QAction *a = m_addMenu->addAction(tr("Add Label") + tr(" x %1").arg(n));
            // The data value, not the text, identifies an entry, so retranslateUi() can change the
            // wording freely.
            a->setData(n);
        }
        m_addMenu->addAction(tr("Add Parallel Bus"))->setData(20480);
        m_protocolMenu = m_addMenu->addMenu(tr("Add Protocol Decode"));
        m_labelSetMenu = m_addMenu->addMenu(tr("Label Save/Recall"));
        m_addMenu->addAction(tr("Import from CSV"))->setData(1280);
        m_btnAddLabel->setMenu(m_addMenu);
        // A menu also emits triggered for actions picked in its submenus, so this one connection
        // covers the protocol and label-set entries too.
        connect(m_addMenu, &QMenu::triggered, this, &WaveformArea::onAddMenuSelected);
        connect(m_addMenu, &QMenu::aboutToShow, this, &WaveformArea::fillAddMenuSubmenus);
        connect(m_btnDelLabel, &QPushButton::clicked, this, &WaveformArea::onDeleteBnClicked);
        m_btnLivePlay = makeOverlayButton(this, QStringLiteral(":/icon/res/LivePlayOff.png"), QString(),
                                          QStringLiteral("Live"), style);
        m_btnLivePlay->setObjectName(QStringLiteral("btnLivePlay"));
        m_btnLivePlay->setCheckable(true);
        m_btnLivePlay->setChecked(true);
        m_btnLivePlay->setIconSize(QSize(96, 32));
        m_btnLivePlay->hide();
        connect(m_btnLivePlay, &QPushButton::clicked, this, &WaveformArea::onLivePlayBnClicked);
    }
    m_btnNote = makeOverlayButton(this, QStringLiteral(":/icon/res/AddCmt_Text.png"), tr("Comment"),
                                  QStringLiteral("N"), style);
    m_btnNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_btnNote->setObjectName(QStringLiteral("btnNote"));
    {
        auto *noteMenu = new QMenu(this);
        m_btnNote->setMenu(noteMenu);
        // The menu is rebuilt at each opening and the hook is looked up then, so hooks installed
        // with setHooks() after construction take effect. Without a hook the menu is left empty.
        connect(noteMenu, &QMenu::aboutToShow, this, [this, noteMenu] {
            noteMenu->clear();
            if (m_hooks.fillNoteMenu)
                m_hooks.fillNoteMenu(*this, noteMenu);
        });
    }

    m_mainFont = QFont(QStringLiteral("Arial"), 9);
    m_rulerFont = QFont(QStringLiteral("Arial"), 7);
    m_cursorFont = QFont(QStringLiteral("Courier"), 8);
    m_cursors.reset();

    readColumnSwitches();

    m_newtonTimer = new QTimer(this);
    m_newtonTimer->setInterval(50);
    m_vScrollTimer = new QTimer(this);
    m_vScrollTimer->setInterval(100);
    connect(m_newtonTimer, &QTimer::timeout, this, &WaveformArea::onNewtonTimer);
    connect(m_vScrollTimer, &QTimer::timeout, this, &WaveformArea::onVScrollTimer);
    m_decodeTimer = new QTimer(this);
    connect(m_decodeTimer, &QTimer::timeout, this, &WaveformArea::onDecodeProgressTimer);
    if (m_btnDecodeStop)
        connect(m_btnDecodeStop, &QPushButton::clicked, this, &WaveformArea::onForceStopDecode);
    if (m_btnDecode)
        connect(m_btnDecode, &QPushButton::clicked, this, &WaveformArea::onRefreshDecode);
    // Every new view scans the decoder folder (names come from the cache).
    DecoderCatalog catalog;

    layoutArea(false);

    // The scroll bars are connected after the first layoutArea(), so whatever that layout does to
    // them does not call these slots.
    connect(ui->wdHScrollBar, &QScrollBar::sliderMoved, this, &WaveformArea::onHScrollBarDragged);
    connect(ui->wdHScrollBar, &QScrollBar::actionTriggered, this, &WaveformArea::onHScrollBarAction);
    connect(ui->wdVScrollBar, &QScrollBar::valueChanged, this, &WaveformArea::onVScroll);
    ui->wdVScrollBar->setSingleStep(50);
    ui->wdVScrollBar->setPageStep(250);
    ui->wdHScrollBar->setEnabled(false);
    ui->wdVScrollBar->setEnabled(false);

    setFocusPolicy(Qt::StrongFocus);
    m_timeDivMenu = new QMenu(this);
    connect(m_timeDivMenu, &QMenu::triggered, this, &WaveformArea::onTimeDivMenuClicked);
    grabGesture(Qt::PinchGesture);
    // takeLiveSnapshot() may run on a worker thread. The queued connection moves the view and
    // widget work to the GUI thread's event loop.
    connect(this, &WaveformArea::sig_LiveProgressUpdateSelf, this, &WaveformArea::on_LiveProgressUpdate,
            Qt::QueuedConnection);
    m_liveView = std::make_unique<LaSessionLiveView>(m_session);
    m_workers = std::make_unique<QThreadPool>();
    // With a single thread, jobs over the store run one after another.
    m_workers->setMaxThreadCount(1);
    // While a live capture runs, the sample count the workers have produced is
    // taken every 100 ms (the snapshot of the live state).
    m_liveTimer = new QTimer(this);
    m_liveTimer->setInterval(100);
    connect(m_liveTimer, &QTimer::timeout, this, [this] {
        qint64 n;
        {
            // The lock covers just the count, so the capture threads are not held up while the
            // snapshot is recorded and signalled.
            QReadLocker lock(&m_store->rwLock);
            n = m_store->count();
        }
        takeLiveSnapshot(n);
    });
}

// The order matters: jobs that read the store or report to this view end first, then the decoder
// results are dropped, and the widgets and the generated ui go last. Member destructors run after
// this body, so a view with a session of its own still has it here.
WaveformArea::~WaveformArea()
{
    m_workers->waitForDone();
    m_workers.reset();
    qDeleteAll(m_parkedWidgets);
    if (m_liveHelper)
        m_liveHelper->abortAndWait();
    m_liveHelper.reset();
    // The decoders report to this view: they end with it.
    m_session->dropDecodeResults();
    for (int i = 0; i < kLaMaxRows; ++i) {
        delete m_rowWidgets[size_t(i)];
        m_rowWidgets[size_t(i)] = nullptr;
    }
    // A page's session outlives the view, and QObject would break the connection only after the
    // members are gone. Breaking it here keeps a late cleared signal from touching them.
    disconnect(m_session, nullptr, this, nullptr);
    delete ui;
}

LaBlockSummary *WaveformArea::blockSummary() const
{
    return m_session->blockSummary();
}

void WaveformArea::ReallocateWfmList(bool fileMapped)
{
    m_session->resetStore(fileMapped);
}

// Walks up the parents looking for the accessible name that marks a sub-window. The result is
// never null: with no such ancestor the area itself is returned.
QWidget *WaveformArea::parentSubWindow()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (w->accessibleName() == QLatin1String("VirtualSubWindow"))
            return w;
    return this;
}

// ---- Capture lock -------------------------------------------------------------

void WaveformArea::lockAndWait()
{
    // From here until unlock(), isCapturing() answers true and a posted decoder start is dropped
    // by event().
    m_display.setLocked(true);
    // The painter runs on this (the GUI) thread, so a paint in progress can only
    // be one that called us; there is nothing to wait for then.
    while (m_painting && QThread::currentThread() != thread())
        QThread::msleep(100);
}

void WaveformArea::unlock()
{
    m_display.setLocked(false);
}

// True for either the view's own lock or the page's flag. The query is optional, so a view without
// one relies on its lock alone.
bool WaveformArea::isCapturing() const
{
    return m_display.locked() || (m_pageCapturing && m_pageCapturing());
}

// Tests a channel against the connected-pod masks; with no device connected, or outside 0 to 127,
// the answer is true. Pod B mapping shifts the number by 32 before the lookup: channel 5 then
// tests bit 37 of the low word, and channel 40 becomes 72, bit 8 of the high word.
bool WaveformArea::channelPresent(int c) const
{
    if (!m_deviceConnected)
        return true;
    if (m_podB)
        c += 32;
    if (c < 0 || c > 127)
        return true;
    return c <= 63 ? (m_podMaskL >> c) & 1 : (m_podMaskH >> (c % 64)) & 1;
}

// Unlike channelPresent(), this takes the number as it is, with no pod B shift, and rejects
// negative ones. Numbers above 4095 are accepted while 128 to 4095 are refused, so the 4095 test
// has to stand before the 127 test.
bool WaveformArea::channelInSetting(int c) const
{
    if (c < 0)
        return false;
    if (c > 4095)
        return true;
    if (c > 127)
        return false;
    return c <= 63 ? (m_settingMaskL >> c) & 1 : (m_settingMaskH >> (c % 64)) & 1;
}

void WaveformArea::decodeHeldSamplesLater()
{
    // The event queue takes ownership of the event, so it is allocated here and not deleted by
    // this class.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kCustomStartDecoders)));
}

bool WaveformArea::event(QEvent *e)
{
    if (e->type() == QEvent::Type(kCustomStartDecoders)) {
        // A loaded capture's decoders start from the event loop, unless a
        // capture has started meanwhile; the event is handled either way.
        if (!m_display.locked()) {
            startDecodersBySelf();
            update();
        }
        return true;
    }
    if (e->type() == QEvent::Gesture) {
        m_zoom->pinch(static_cast<QGestureEvent *>(e));
        return true;
    }
    // A resize only marks the view for a full refresh; the event still goes on to QWidget for its
    // normal handling.
    if (e->type() == QEvent::Resize)
        m_force = true;
    return QWidget::event(e);
}

// ---- Capture and live display ----------------------------------------------------

void WaveformArea::renderFrozenPixmap()
{
    // The layout is forced first so that the picture is drawn with the current geometry.
    layoutArea(true);
    m_frozen = QPixmap::fromImage(renderToImage());
}

void WaveformArea::endPointerMeasurement()
{
    m_drag->endMeasurement();
}

// Returns true only when the notes were really removed. The callers ignore the result, so a No
// keeps the notes but does not stop the capture.
bool WaveformArea::askRemoveNotes()
{
    // A capture started by a remote client is not held up by a question: its
    // notes stay.
    if (m_quietCapture || !m_hooks.noteCount || !m_hooks.removeAllNotes || m_hooks.noteCount(*this) == 0)
        return false;
    // The answer is the index of the chosen button: 0 is Yes, and anything else keeps the notes.
    if (KvBoxResponder::ask(this, QMessageBox::Question, tr("User Notes"), tr("Remove all the User Notes?"),
                            {tr("Yes"), tr("No")}, 1) != 0)
        return false;
    m_hooks.removeAllNotes(*this);
    return true;
}

void WaveformArea::onStartCapture()
{
    askRemoveNotes();
    m_podBShown = m_podB;   // the new capture is taken with the current mapping
    // The picture is taken before startCapture() changes the display state, so it shows the view
    // as it was before the capture.
    renderFrozenPixmap();
    m_display.startCapture();
    // A null pixmap, as from an area with no size, is reported as not valid so that it is not
    // counted on as the frozen picture.
    m_display.setFrozenValid(!m_frozen.isNull());
    endPointerMeasurement();
    m_captureTime = 0;
    m_display.setAbsoluteTimeBase(0);
    if (m_btnLivePlay)
        m_btnLivePlay->hide();
    emitLabelUpdate();
    emit sig_CloseChSetting();
    // Input stays off for the whole capture; stopCaptureCommon() turns it on again.
    setEnabled(false);
    update();
}

// Shared end of a capture. The view start is settled first, then the trigger shift is applied,
// then onDataUpdate() refreshes the view at that place, and only after that do the decoders start.
void WaveformArea::stopCaptureCommon(bool dropFrozen, bool runDecode)
{
    m_force = true;
    m_liveTimer->stop();
    m_display.stopCapture(!dropFrozen);
    endPointerMeasurement();
    if (dropFrozen)
        m_frozen = QPixmap();
    {
        // The lock ends with this block because onDataUpdate() below takes it again. The count is
        // tested since timeAt(n - 1) needs at least one sample.
        QReadLocker lock(&m_store->rwLock);
        const qint64 n = m_store->count();
        if (n > 0)
            m_view.setViewStart(
                LaDisplayState::stopCaptureStart(m_view.viewStart(), m_view.span(), m_store->timeAt(n - 1)));
    }
    // Runs only when a valid trigger has moved between two known positions; -1 means that there
    // was no earlier one.
    if (m_trigValid && m_prevTrigPos >= 0 && m_prevTrigPos != m_trigPos && m_trigPos >= 0) {
        const quint64 d = quint64(m_trigPos), e = quint64(m_prevTrigPos);
        const bool inView = e >= m_view.viewStart() && e <= m_view.viewEnd();
        // The cursors are shifted with the trigger. Whether the old trigger was visible is decided
        // beforehand, from the view before it moves.
        LaCursors::shiftForNewTrigger(m_cursors, e, d);
        if (inView) {
            // Keeps the trigger at the same place on the screen. With the view at 800, the old
            // trigger at 1000 and the new one at 1600, the start becomes 1400 and the trigger is
            // still 200 from the left edge. A new trigger at 100 would give -100, which is held at
            // 0.
            const qint64 ns = qint64(m_view.viewStart()) + (qint64(d) - qint64(e));
            m_view.setViewStart(ns < 0 ? 0 : quint64(ns));
        } else {
            ensureVisible(d, false);
        }
        m_prevTrigPos = m_trigPos;   // shifted once per new trigger
    }
    onDataUpdate();
    computeMaxZoomIndex();
    // The protocol rows decode the new samples (an exerciser page decodes on request).
    if (runDecode && m_pageKind != 3)
        startDecodersBySelf();
    // Evaluated after the decoders were started, so the buttons stay disabled while some run;
    // onDecodeProgressUpdate() enables them later.
    setLabelButtonsEnabled(m_runningDecoders == 0 && !isCapturing());
    setEnabled(true);
    update();
    setFocus();
}

void WaveformArea::onStopCapture()
{
    stopCaptureCommon(true, true);
}

// Unlike onStopCapture(), this keeps the frozen picture and lets the caller decide about decoding.
void WaveformArea::onStopCaptureEx(bool fRunDecode)
{
    stopCaptureCommon(false, fRunDecode);
}

void WaveformArea::onClearWaveform()
{
    // The decoders read the samples: they end before the samples go, and
    // their results of those samples go with them.
    for (LaDecodeHandler *h : decoders()) {
        // Rows without a decoder have a null entry. Each decoder is aborted before its results are
        // cleared, so it cannot add to them afterwards.
        if (h) {
            h->abortDecode();
            h->clearResults();
        }
    }
    // Zeroed at once rather than counted down; a finish notice that still arrives is absorbed by
    // the clamp in onDecodeProgressUpdate().
    m_runningDecoders = 0;
    m_decodeTimer->stop();
    m_session->clear();
    m_force = true;
    update();
}

void WaveformArea::onClearWaveformEx()
{
    onClearWaveform();
}

// The store is reset last, after prepareLiveCommon() has ended the decoders that read it. The
// exerciser variant skips this reset.
void WaveformArea::onPrepareLiveCapture()
{
    prepareLiveCommon();
    ReallocateWfmList(false);
}

// Puts the view into live mode with an empty store. No frozen picture is kept, the view returns to
// time 0 and follows the newest samples, and the controls are disabled except for the live-play
// button.
void WaveformArea::prepareLiveCommon()
{
    askRemoveNotes();
    m_podBShown = m_podB;
    m_frozen = QPixmap();
    m_display.prepareLive();
    m_display.resetLiveCounters();
    on_SetLivePlay(true);
    endPointerMeasurement();
    m_captureTime = 0;
    emitLabelUpdate();
    emit sig_CloseChSetting();
    setLabelButtonsEnabled(false);
    // on_LiveFwCvtFinished() enables this same list again, so the two have to be changed together.
    // Which pointers are null depends on the page kind.
    for (QPushButton *b : {m_btnZoomIn, m_btnZoomOut, m_btnDecodeStop, m_btnDecode})
        if (b)
            b->setEnabled(false);
    if (m_btnLivePlay) {
        m_btnLivePlay->setEnabled(true);
        m_btnLivePlay->show();
    }
    onClearWaveform();
    m_view.setViewStart(0);
    m_view.setMaxIndex(51);
}

void WaveformArea::onPrepareExerciserLiveCapture()
{
    prepareLiveCommon();
}

// Does nothing without a pool or a capture object. An earlier helper is aborted and waited for
// before it is replaced, so two runs never write to the session at once.
void WaveformArea::onStartLiveCapture(QThreadPool *pool, LaCapture *pLaCapture)
{
    if (!pool || !pLaCapture)
        return;
    if (m_liveHelper)
        m_liveHelper->abortAndWait();
    m_liveHelper = std::make_unique<LiveModeThreadHelper>(pool);
    // Connected before start() so that even a very short run cannot finish unnoticed.
    connect(m_liveHelper.get(), &LiveModeThreadHelper::sig_ThFwCvtFinished, this, &WaveformArea::on_LiveFwCvtFinished,
            Qt::QueuedConnection);
    m_display.resetLiveCounters(0);
    // Protocol rows join the live run with their live decoders.
    m_liveHelper->start(m_liveView.get(), pLaCapture, liveDecoders());
    m_captureTime = quint64(QDateTime::currentMSecsSinceEpoch());
    m_liveTimer->start();
    update();
}

// Only asks the helper to stop. The timer and the buttons are put back when its finished signal
// reaches on_LiveFwCvtFinished().
void WaveformArea::onStopLiveCapture()
{
    if (m_display.locked() && m_liveHelper)
        m_liveHelper->stop();
}

void WaveformArea::takeLiveSnapshot(qint64 producedCount)
{
    m_display.takeLiveSnapshot(producedCount);
    emit sig_LiveProgressUpdateSelf();
}

// Runs on the GUI thread after each snapshot. A progress of 0 leaves the view where it is, and so
// does followStart() when it returns false; the repaint and the outgoing signal happen either way.
void WaveformArea::on_LiveProgressUpdate()
{
    const qint64 viewCount = m_display.takeLiveProgress();
    update();
    if (viewCount != 0) {
        QReadLocker lock(&m_store->rwLock);
        quint64 start = 0;
        if (m_display.followStart(*m_store, m_view.span(), &start)) {
            m_view.setViewStart(start);
            m_force = true;
        }
    }
    emit sig_LiveProgressUpdate();
}

void WaveformArea::on_LiveFwCvtFinished()
{
    m_liveTimer->stop();
    emit sig_UpdateDecodeProgress(0.0, 4);
    emit sig_LiveThFinished();
    setLabelButtonsEnabled(true);
    for (QPushButton *b : {m_btnZoomIn, m_btnZoomOut, m_btnDecodeStop, m_btnDecode})
        if (b)
            b->setEnabled(true);
    if (m_btnLivePlay) {
        m_btnLivePlay->setEnabled(false);
        // While the display is still in live mode the button stays visible but disabled; otherwise
        // it is hidden.
        m_btnLivePlay->setVisible(m_display.liveMode());
    }
}

// The button is checkable, so isChecked() already gives the new state when clicked arrives.
// Turning live play on also forces a refresh so that the view catches up.
void WaveformArea::onLivePlayBnClicked()
{
    const bool on = m_btnLivePlay && m_btnLivePlay->isChecked();
    m_display.setLivePlay(on);
    if (on) {
        m_force = true;
        update();
    }
    on_SetLivePlay(on);
    emit sig_SetLivePlay(on);
}

// Sets the state without emitting sig_SetLivePlay, so a page may call this slot in answer to that
// signal without starting a loop.
void WaveformArea::on_SetLivePlay(bool fOn)
{
    m_display.setLivePlay(fOn);
    if (m_btnLivePlay) {
        // A programmatic setChecked() does not emit clicked, so onLivePlayBnClicked() is not
        // entered from here.
        m_btnLivePlay->setChecked(fOn);
        QIcon ic(fOn ? QStringLiteral(":/icon/res/LivePlay.png") : QStringLiteral(":/icon/res/LivePlayOff.png"));
        if (!ic.availableSizes().isEmpty())
            m_btnLivePlay->setIcon(ic);
        else
            m_btnLivePlay->setText(fOn ? tr("Live") : tr("Paused"));
    }
}

// Brings the view in line with the store. The waveform rectangle is set first because the pixel
// columns depend on it, and the summary levels are synced before the view update that reads them.
// Scroll bars and signals wait until the lock is released.
void WaveformArea::onDataUpdate()
{
    bool redraw = false;
    {
        QReadLocker lock(&m_store->rwLock);
        m_view.setWaveformRect(m_rcWave.left(), m_rcWave.right());
        if (m_force)
            m_view.setForce();
        m_levels.sync(*m_store);
        redraw = m_view.update(*m_store, &m_levels);
    }
    updateScrollBars(false);
    // During live play the start time changes constantly, so no time stamp notice is sent then.
    if (redraw && !m_display.livePlay())
        emit sig_UpdateTimeStamp(m_view.viewStart(), false);
    if (redraw)
        m_force = true;   // the row layers follow the view
}

// ---- Status slots -----------------------------------------------------------------

void WaveformArea::onTrigCursorPosChanged(qint64 i64TrigPos, bool fTrigValid)
{
    {
        QReadLocker lock(&m_store->rwLock);
        const qint64 n = m_store->count();
        // A negative position is raised to 0 before the unsigned conversion, which would otherwise
        // turn it into a huge time. The call also receives both trigger positions to update;
        // stopCaptureCommon() compares them later.
        LaCursors::placeTrigger(m_cursors, quint64(qMax<qint64>(0, i64TrigPos)), fTrigValid, n == 0,
                                n > 0 ? m_store->timeAt(n - 1) : 0, &m_trigPos, &m_prevTrigPos);
    }
    m_trigValid = fTrigValid;
    update();
}

void WaveformArea::onAddNewCursor()
{
    // A negative result means no cursor was added, so nothing is announced.
    if (LaCursors::addNew(m_cursors, m_view, m_view.dataEnd()) >= 0) {
        emit sig_CursorUpdate(&m_cursors);
        update();
    }
}

void WaveformArea::onDelCursor(int i)
{
    if (LaCursors::remove(m_cursors, i, m_cursor->placedSlot())) {
        emit sig_CursorUpdate(&m_cursors);
        update();
    }
}

// ensureVisible() is asked to place a cursor at the error, so it has to run before the search
// below, which looks for a switched-on cursor at exactly that time. If none is found, the message
// leaves out the cursor line.
void WaveformArea::onWaveErrorOccur(qint64 i64Timestamp, int iCount)
{
    ensureVisible(quint64(qMax<qint64>(0, i64Timestamp)), true);
    int found = -1;
    for (int i = 0; i < kLaCursorCount && found < 0; ++i)
        if (m_cursors.fCursorOn[i] && m_cursors.ui64CursorPos[i] == quint64(i64Timestamp))
            found = i;
    QString text = tr("Detecting waveform acquisition timeout error") + QStringLiteral(": ") + QString::number(iCount);
    if (found >= 0)
        text += QStringLiteral("\r\n") + tr("Please see waveform at Cursor") + QStringLiteral(" ") +
                CURSOR_INFO::letter(found);
    m_lastHint = text;
    // A quiet capture must not wait for a person to close a box; its text remains available
    // through lastHint().
    if (!m_quietCapture)
        QMessageBox::warning(this, tr("Acquisition Error"), text, QMessageBox::Ok);
    update();
}

void WaveformArea::onDecodeProgressUpdate(int iProgress, int iFlag)
{
    // Flag 6 means that a decoder has finished; other flags are plain progress. Progress comes in
    // thousandths, so 250 is passed on as 0.25.
    if (iFlag != 6) {
        setLabelButtonsEnabled(false);
        emit sig_UpdateDecodeProgress(iProgress / 1000.0, iFlag);
        return;
    }
    // The finished decoder's row (row 0 when it is in none); a report row
    // whose decoding is suspended is no longer the report row.
    auto *finished = qobject_cast<LaDecodeHandler *>(sender());
    int row = 0;
    for (int j = 0; j < m_table.count() && j < kLaMaxRows; ++j) {
        if (j == m_reportRow && (m_table.row(j).uFlags & kLaRowFlagDecodeSuspended))
            m_reportRow = -1;
        if (finished && decoderAt(j) == finished) {
            row = j;
            break;
        }
    }
    emit sig_UpdateDecodeProgress(iProgress / 1000.0, 6);
    // Its report is shown when no report row is chosen or it is the chosen one.
    LaDecodeHandler *h = decoderAt(row);
    if (h && h->reportModel() && row < m_table.count() && (m_reportRow < 0 || m_reportRow == row)) {
        emit sig_UpdateDecodeReport(decodeReportName(row), h->reportModel());
    }
    // The count can already be 0 here, since onClearWaveform() zeroes it. The clamp matters
    // because isDecodeBusy() tests for non-zero, and a count of -1 would look busy for good.
    if (--m_runningDecoders <= 0) {
        m_runningDecoders = 0;
        emit sig_SetToolbarDisable(false);
        emit sig_ShowLastSelectedReport();
        emitLabelUpdate();
    }
    update();
    if (!isCapturing())
        setLabelButtonsEnabled(true);
}

void WaveformArea::onDecodeException(QString strException)
{
    // The row shows what went wrong (its state box); the page gets the hint.
    showHint(strException);
    m_force = true;
    update();
}

void WaveformArea::onDsoWfmRelease()
{
    // The analog rows draw from the session's records, which are replaced.
    m_force = true;
    update();
}

void WaveformArea::on_ResetDsoPhase()
{
    m_dsoDelay = 0;
    m_force = true;
    update();
}

void WaveformArea::on_SetDsoPhase(qint64 i64DelayPs)
{
    // Negative delays are stored as 0, and the signal reports the stored value, not the requested
    // one.
    m_dsoDelay = qMax<qint64>(0, i64DelayPs);
    m_force = true;
    emit sig_UpdateDsoStackInfo(m_dsoDelay);
    update();
}

void WaveformArea::onUpdateCaptureTime(quint64 t)
{
    m_captureTime = t;
    update();
}

void WaveformArea::onUpdateChActivity(qulonglong zl, qulonglong zh, qulonglong ol, qulonglong oh)
{
    m_actZeroL = zl;
    m_actZeroH = zh;
    m_actOneL = ol;
    m_actOneH = oh;
    update();
}

void WaveformArea::onUpdateChGlitchFilter(quint8 *pi8FilterOnOff, int iSize, int iValue)
{
    // Cleared first, so a zero iValue or a null pointer switches the filter display off
    // everywhere. At most 16 bytes are copied, the size of the array.
    m_glitchFilter.fill(0);
    if (iValue && pi8FilterOnOff)
        for (int i = 0; i < qMin(iSize, 16); ++i)
            m_glitchFilter[size_t(i)] = pi8FilterOnOff[i];
    for (int i = 0; i < m_table.count(); ++i)
        refreshRowWidget(i);
}

void WaveformArea::onUpdatePodConnectMask(quint64 l, quint64 h)
{
    // Read by channelPresent(): bit n of the low word is channel n, and bit n of the high word is
    // channel 64 + n.
    m_podMaskL = l;
    m_podMaskH = h;
    m_force = true;
    update();
}

void WaveformArea::on_setFwDataWidth(quint64 l, quint64 h)
{
    // Read by channelInSetting(), with the same split between the two words.
    m_settingMaskL = l;
    m_settingMaskH = h;
    m_force = true;
    update();
}

void WaveformArea::retranslateUi()
{
    setWindowTitle(tr("Form"));
    if (m_addMenu) {
        for (QAction *a : m_addMenu->actions()) {
            const int d = a->data().toInt();
            // The order of these tests matters. The last one takes values with no bits in 0xF000
            // for label counts; 20480 (0x5000) fails it, but 1280 (0x500) would pass and read as a
            // count, so it is matched earlier. Submenu entries carry no data, read as 0 and are
            // told apart by their menu.
            if (d == 20480)
                a->setText(tr("Add Parallel Bus"));
            else if (d == 1280)
                a->setText(tr("Import from CSV"));
            else if (a->menu() == m_protocolMenu)
                a->setText(tr("Add Protocol Decode"));
            else if (a->menu() == m_labelSetMenu)
                a->setText(tr("Label Save/Recall"));
            else if (d > 0 && !(d & 0xF000))
                a->setText(tr("Add Label") + tr(" x %1").arg(d));
        }
    }
    if (m_btnDecodeStop)
        m_btnDecodeStop->setToolTip(tr("Stop Decoding"));
    if (m_btnDecode)
        m_btnDecode->setToolTip(tr("Decode"));
    m_btnNote->setToolTip(tr("Comment"));
    m_btnZoomIn->setToolTip(tr("Zoom In"));
    m_btnZoomOut->setToolTip(tr("Zoom Out"));
}

void WaveformArea::updateAddMenus(int channelCount, int podCount, bool mixedSignal)
{
    m_channelCount = channelCount;
    m_podCount = podCount;
    m_mixedSignal = mixedSignal;
    // The values above are stored on whichever thread calls, but the menu texts belong to the GUI
    // thread and are left alone elsewhere.
    if (m_addMenu && QThread::currentThread() == thread())
        retranslateUi();
}

void WaveformArea::armNoteRubberBand()
{
    // Choosing the command again while armed cancels it and restores the normal pointer.
    if (m_noteState == 1) {
        m_noteState = 0;
        unsetCursor();
        update();
        return;
    }
    m_noteState = 1;
    setCursor(Qt::CrossCursor);
    // Nothing shows until the drag: the user is told what to do.
    showHint(tr("Drag over the waveform to mark the place of the note."));
    update();
}

void WaveformArea::on_ShowMsgHint(QString strText)
{
    showHint(strText);
}

// The text is kept for lastHint() and signalled even when there is no main window to show it on.
void WaveformArea::showHint(const QString &text)
{
    m_lastHint = text;
    emit sig_ShowMsgHint(text);
    // The hint bar shows on the main window (none without one: a bare area).
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (w->accessibleName() == QLatin1String("WYNMainWindow")) {
            HintMsgWidget::showNotice(w, text);
            return;
        }
    }
}

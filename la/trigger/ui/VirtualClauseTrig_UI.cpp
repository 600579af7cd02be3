#include "la/trigger/ui/VirtualClauseTrig_UI.h"

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/ui/ClauseAdvSetting.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigObjEditors.h"
#include "widgets/kVMessageBox.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <cstring>
#include <memory>

namespace {
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 35;
constexpr int kButtonPitch = 50;
constexpr int kColumnLeft = 10;
constexpr int kTriggerGap = 70;   // between the column and the Trigger button (room for the flow lines)

const QColor kTriggerColor(200, 0, 0);
const QColor kFalseColor(0, 125, 0);
const QColor kTrueColor(0, 0, 255);
const QColor kPreviewColor(10, 100, 250);
const QColor kHoverFrame(255, 100, 39);
const QColor kActionColor(236, 128, 9);

QFont editorFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    return f;
}

QSize textButtonSize(const QFontMetrics& fm, const QString& text)
{
    const QRect r = fm.boundingRect(text);
    return QSize(r.width() >= 100 ? r.width() + 10 : 100, r.height() >= 35 ? r.height() + 10 : 35);
}
} // namespace

VirtualClauseTrig_UI::VirtualClauseTrig_UI(TRIG_RECORD* record, QWidget* parent)
    : QDialog(parent), m_record(record)
{
    setFont(editorFont());
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    registerClauseObjectEditors();
}

VirtualClauseTrig_UI::~VirtualClauseTrig_UI()
{
    // The objects own their editors, which sit in the tab control: take them out
    // before the widgets go.
    if (m_tabs) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
    }
    if (m_clause) {
        for (int i = 0; i < m_clause->objectCount(); ++i) {
            if (cTrigObj* o = m_clause->object(i)) {
                if (o->editor() && o->editor()->widget())
                    o->editor()->widget()->setParent(nullptr);
            }
        }
    }
    m_model.reset();
    m_clause.reset();
}

void VirtualClauseTrig_UI::setClause(cClauseTrig_Virtual* clause)
{
    m_model.reset();
    m_clause.reset(clause);
}

void VirtualClauseTrig_UI::setRecord(TRIG_RECORD* record)
{
    m_record = record;
    if (m_model)
        m_model->setDialogRecord(record);
}

void VirtualClauseTrig_UI::syncTimingRate(bool keep, TRIG_RECORD* record)
{
    if (!keep && record)
        trigSetTimingRate(*record, record->u64SampleRate);
}

bool VirtualClauseTrig_UI::transferUi(bool toClause)
{
    if (!m_clause)
        return false;
    if (toClause) {
        transferStates(true);
        transferFamilyWidgets(true);
        m_clause->setFormatWord(kTrigFormatClause);
        m_clause->transferProtocol(true);
        m_clause->setProgramPresent(true);
        m_clause->copyRecord(m_record);
        syncTimingRate(false, m_record);
        return true;
    }
    m_clause->transferProtocol(false);
    transferStates(false);
    transferFamilyWidgets(false);
    return true;
}

void VirtualClauseTrig_UI::defaultRecord(TRIG_RECORD* record, bool protocolPort)
{
    if (!record)
        return;
    const quint64 rate = record->u64SampleRate;
    trigRecordClearToDefault(*record);
    record->u64SampleRate = rate;
    familyDefaults(record, protocolPort);
}

quint8* VirtualClauseTrig_UI::packFamilyBuffer(const QList<int>& signalChannels, bool onProtocolPort, qint32 trigType)
{
    const ClauseFamilyLayout* layout = clauseFamilyLayout(trigType);
    const int length = fwBufferLength();
    if (!m_record || length <= 0)
        return nullptr;
    auto* buf = new quint8[size_t(length)];
    std::memset(buf, 0, size_t(length));
    m_usedChannels = writeFwTrigChannelHeader(buf, signalChannels, onProtocolPort);
    if (layout && layout->bufferLength <= length)
        packClauseFamily(*m_record, *layout, buf);
    else
        PackClauseTrigInfo(m_record->programBytes(), buf + kFwTrigHeaderSize);
    return buf;
}

quint8* VirtualClauseTrig_UI::buildFromRecord(const ClauseFwBuilder& builder, const TRIG_RECORD* from)
{
    m_fwBufferError.clear();
    if (!from)
        from = m_record;
    if (!from || !builder)
        return nullptr;
    FwTrigBuffer buffer;
    if (!builder(*from, &buffer, &m_usedChannels, &m_fwBufferError))
        return nullptr;
    return buffer.release();
}

QString VirtualClauseTrig_UI::bufferRefusal()
{
    if (!m_record)
        return QString();
    TRIG_RECORD* const real = m_record;
    const QList<int> used = m_usedChannels;
    auto trial = std::make_unique<TRIG_RECORD>(*real);
    m_record = trial.get();
    m_fwBufferError.clear();
    std::unique_ptr<quint8[]> buffer(buildFwBuffer());
    m_record = real;
    m_usedChannels = used;
    if (buffer)
        return QString();
    return m_fwBufferError.isEmpty() ? tr("The trigger cannot be sent to the instrument as it stands.")
                                     : m_fwBufferError;
}

QString VirtualClauseTrig_UI::eventFieldProblem()
{
    if (!m_model || !m_clause)
        return QString();
    for (int b = 0; b < kClauseStateButtons && m_model->button(b).inUse; ++b) {
        const ClauseEditorButton& btn = m_model->button(b);
        for (int place = 0; place < btn.objectCount(); ++place) {
            const int i = btn.objectAt(place);
            cTrigObj* o = i >= 0 && i < kTrigFirstCounterObj ? m_clause->object(i) : nullptr;
            if (!o || !o->editor() || o->editor()->invalidField().isEmpty())
                continue;
            // The event's editor in view, then the box marked in it.
            if (m_tabs) {
                m_model->setCurrent(b);
                refreshObjectTabs();
                m_tabs->setCurrentIndex(place);
                showCurrentObjectEditor();
            }
            return tr("Event %1, %2.").arg(i + 1).arg(o->editor()->invalidField());
        }
    }
    return QString();
}

bool VirtualClauseTrig_UI::acceptProgram(const QString& ownProblem, QLabel* message)
{
    QString problem = ownProblem;
    if (problem.isEmpty())
        problem = eventFieldProblem();
    if (problem.isEmpty() && m_record) {
        const auto before = std::make_unique<TRIG_RECORD>(*m_record);
        rebuildProgramFromObjects();
        problem = bufferRefusal();
        if (!problem.isEmpty())
            *m_record = *before;   // Cancel still leaves the record as it came
    }
    if (message)
        message->setText(problem);
    else if (!problem.isEmpty())
        KvBoxResponder::ask(this, QMessageBox::Warning, windowTitle(), problem);
    if (!problem.isEmpty())
        return false;
    accept();
    return true;
}

void VirtualClauseTrig_UI::transferStates(bool toClause)
{
    if (!m_model)
        return;
    m_model->transferStates(toClause);
    if (!toClause) {
        refreshButtonBar();
        m_model->setLoading(false);
    }
}

void VirtualClauseTrig_UI::rebuildProgramFromObjects()
{
    if (m_model)
        m_model->rebuildProgramFromObjects();
}

// ---------------------------------------------------------------------------
void VirtualClauseTrig_UI::buildProgramEditor(QWidget* host, int maxEvents, QSize editorSize, int familyValue,
                                              bool showAndOr)
{
    if (!host || !m_clause)
        return;
    m_host = host;
    m_editorSize = editorSize;
    m_familyValue = familyValue;
    m_model.reset(new ClauseEditorModel(m_clause.get(), m_record, maxEvents));
    m_model->setTransferUi([this](bool toClause) { return transferUi(toClause); });
    m_model->setLoading(true);

    const QFont font = editorFont();
    const QFontMetrics fm(font);
    m_lbRun = new QLabel(QStringLiteral("Run"), host);
    m_lbRun->setFont(font);
    m_lbRun->setAlignment(Qt::AlignCenter);
    const QSize runSize = textButtonSize(fm, m_lbRun->text());
    const int top = qMax(0, fm.height()) + 5;
    m_lbRun->setGeometry(kColumnLeft, top, kButtonWidth, runSize.height() - 10);

    for (int i = 0; i < kClauseButtons; ++i) {
        auto* b = new cClauseObjBtn(host);
        b->setFont(font);
        b->setText(QStringLiteral("State %1").arg(i + 1));
        b->setGeometry(kColumnLeft, top + kButtonPitch * (i + 1), kButtonWidth, kButtonHeight);
        b->hide();
        m_buttons[i] = b;
        connect(b, &cClauseObjBtn::sig_Clicked, this, &VirtualClauseTrig_UI::on_BtnClicked);
        connect(b, &cClauseObjBtn::sig_CloseClicked, this, &VirtualClauseTrig_UI::on_BtnCrossClick);
        connect(b, &cClauseObjBtn::sig_Touched, this, &VirtualClauseTrig_UI::on_BtnTouch);
    }
    for (int t = 0; t < 2; ++t) {
        cClauseObjBtn* b = m_buttons[kClauseStateButtons + t];
        b->setText(QStringLiteral("Timer %1").arg(t + 1));
        b->setLook(false, false, -1, 0, 0);
    }

    int sideWidth = 100, sideHeight = 35;
    for (const QString& t : {QStringLiteral("Timer 1"), QStringLiteral("Counter x 1"), QStringLiteral("State x 1"),
                             QStringLiteral("Trigger")}) {
        const QRect r = fm.boundingRect(t);
        if (r.width() >= 84)
            sideWidth = qMax(sideWidth, r.width() + 26);
        if (r.height() >= 35)
            sideHeight = qMax(sideHeight, r.height() + 10);
    }
    // The add buttons carry a 16-px icon before their text, and the counter
    // text reaches "Counter x 2": leave room for icon, gap and margins.
    for (const QString& t : {QStringLiteral("Counter x 2"), QStringLiteral("State x 99")})
        sideWidth = qMax(sideWidth, fm.horizontalAdvance(t) + 16 + 6 + 18);
    const int sideLeft = kColumnLeft + kButtonWidth + kTriggerGap;
    m_btnTrigger = new cKvClosableBtn(QStringLiteral(":/icon/res/RYX_BTN_TRIGGER.png"), 16, 16, host);
    m_btnTrigger->setFont(font);
    m_btnTrigger->setText(QStringLiteral("Trigger"));
    m_btnTrigger->setGeometry(sideLeft, top + kButtonPitch, sideWidth, sideHeight);
    m_btnAddState = new QPushButton(QIcon(QStringLiteral(":/icon/res/AddCross.png")), QStringLiteral("State"), host);
    m_btnAddCounter = new QPushButton(QIcon(QStringLiteral(":/icon/res/AddCross.png")), QStringLiteral("Counter"), host);
    int y = top + kButtonPitch * 3;
    for (QPushButton* b : {m_btnAddState, m_btnAddCounter}) {
        b->setFont(font);
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        b->setIconSize(QSize(16, 16));
        b->setGeometry(sideLeft, y, sideWidth, sideHeight);
        y += kButtonPitch;
    }

    const int columnWidth = sideLeft + sideWidth + 10;
    const int columnHeight = top + kButtonPitch * (kClauseButtons + 1);
    host->setFixedSize(columnWidth + editorSize.width() + 50, qMax(editorSize.height() + 120, columnHeight));
    m_group = new QGroupBox(host);
    m_group->setFont(font);
    m_group->setGeometry(columnWidth + 30 - 20, top + 15, editorSize.width() + 14, editorSize.height() + 80);
    m_tabs = new cKvTabCtrl(m_group);
    m_tabs->setFont(font);
    int tabTop = 32;
    if (showAndOr) {
        m_btnAnd = new QPushButton(QStringLiteral("Logic AND"), m_group);
        m_btnOr = new QPushButton(QStringLiteral("Logic OR"), m_group);
        int x = m_group->width() - 5;
        for (QPushButton* b : {m_btnOr, m_btnAnd}) {
            b->setCheckable(true);
            const QSize s = b->sizeHint();
            x -= s.width();
            b->setGeometry(x, 18, s.width(), s.height());
            b->hide();
            connect(b, &QPushButton::clicked, this, &VirtualClauseTrig_UI::onBnClickedAndORCondition);
        }
        tabTop += m_btnAnd->sizeHint().height() + 2;
    }
    m_tabs->setGeometry(5, tabTop, editorSize.width() + 4, editorSize.height() + 40);
    m_btnCorner = new QPushButton(QIcon(QStringLiteral(":/icon/res/AddCross.png")), QStringLiteral("OR"), m_tabs);
    m_btnCorner->setFont(font);
    m_tabs->setCornerWidget(m_btnCorner, Qt::TopRightCorner);
    m_btnCorner->hide();
    connect(m_btnCorner, &QPushButton::clicked, this, &VirtualClauseTrig_UI::OnBnClickedBnAddevent);

    connect(m_btnTrigger, &QPushButton::clicked, this, &VirtualClauseTrig_UI::OnBnClickedTrigger);
    connect(m_btnTrigger, &cKvClosableBtn::sig_Touched, this, &VirtualClauseTrig_UI::on_BtnTouch);
    connect(m_btnAddState, &QPushButton::clicked, this, &VirtualClauseTrig_UI::OnBnClickedBnAddstate);
    connect(m_btnAddCounter, &QPushButton::clicked, this, &VirtualClauseTrig_UI::OnBnClickedBnAddcnter);

    m_model->setLoading(false);
    addAdvancedPanel();
    refreshButtonBar();
    fitHostGroup();
}

void VirtualClauseTrig_UI::fitHostGroup()
{
    // A form's "Clause Trigger" group of a set size may be narrower than the
    // editor it holds (a wide event editor, the advanced panel, another
    // style or font): it takes the editor's width, and its own size again
    // when the editor narrows. (A set minimum also stands above what the
    // group's layout asks for.)
    QWidget* group = m_host ? m_host->parentWidget() : nullptr;
    if (!group || group == this)
        return;
    int need = m_host->minimumWidth() + group->contentsMargins().left() + group->contentsMargins().right();
    if (group->layout())
        need += group->layout()->contentsMargins().left() + group->layout()->contentsMargins().right();
    if (!group->property("designWidth").isValid()) {
        group->setProperty("designWidth", group->minimumWidth());
        group->setProperty("designFixed", group->minimumWidth() == group->maximumWidth());
    }
    const int width = qMax(need, group->property("designWidth").toInt());
    group->setMinimumWidth(width);
    if (group->property("designFixed").toBool() || group->maximumWidth() < width)
        group->setMaximumWidth(width);
}

void VirtualClauseTrig_UI::addAdvancedPanel()
{
    m_btnAdvanced = new QPushButton(QStringLiteral("Advanced Setting >>"), m_group);
    m_btnAdvanced->setFont(editorFont());
    const QSize s = m_btnAdvanced->sizeHint();
    m_btnAdvanced->setGeometry(m_group->width() - s.width() - 5, 0, s.width(), s.height());
    m_btnAdvanced->setEnabled(false);
    connect(m_btnAdvanced, &QPushButton::clicked, this, &VirtualClauseTrig_UI::onBnClickedAdvSetting);
    m_advPanel = new ClauseAdvSetting(m_record ? m_record->programBytes() : nullptr, 0,
                                      m_record ? m_record->u64SampleRate : kTrigDefaultSampleRate, m_group);
    m_advPanel->hide();
    connect(m_advPanel, &ClauseAdvSetting::sigUpdateAdvSetting, this, &VirtualClauseTrig_UI::onAdvSettingUpdate);
    m_advAvailable = true;
    for (int t = 0; t < 2; ++t)
        m_buttons[kClauseStateButtons + t]->show();
}

int VirtualClauseTrig_UI::buttonIndexOf(QWidget* w) const
{
    for (int i = 0; i < kClauseButtons; ++i) {
        if (m_buttons[i] == w)
            return i;
    }
    return -1;
}

void VirtualClauseTrig_UI::refreshButtonBar()
{
    if (!m_model || !m_host)
        return;
    const int current = m_model->current();
    for (int i = 0; i < kClauseStateButtons; ++i) {
        const ClauseEditorButton& b = m_model->button(i);
        m_buttons[i]->setVisible(i < m_model->buttonsInUse());
        m_buttons[i]->setText(m_model->buttonText(i));
        m_buttons[i]->setChecked(false);
        m_buttons[i]->setLook(i == current, b.closable, b.stateIndex, b.timer1Mark, b.timer2Mark);
    }
    for (int t = kClauseStateButtons; t < kClauseButtons; ++t)
        m_buttons[t]->setLook(t == current, false, -1, 0, 0);
    m_btnAddState->setText(m_model->stateAddText());
    m_btnAddState->setEnabled(m_model->stateAddEnabled());
    m_btnAddCounter->setText(m_model->counterAddText());
    m_btnAddCounter->setEnabled(m_model->counterAddEnabled());
    m_btnCorner->setEnabled(m_model->stateAddEnabled());
    update();
}

void VirtualClauseTrig_UI::hideEventEditors()
{
    for (int i = 0; i < kTrigFirstCounterObj && m_clause && i < m_clause->objectCount(); ++i) {
        if (cTrigObj* o = m_clause->object(i))
            o->hideEditor();
    }
}

void VirtualClauseTrig_UI::refreshObjectTabs()
{
    if (!m_model || !m_tabs)
        return;
    const int c = m_model->current();
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    if (c < 0) {
        m_group->setTitle(QString());
        m_btnCorner->hide();
        if (m_btnAnd) {
            m_btnAnd->hide();
            m_btnOr->hide();
        }
        m_btnAdvanced->setEnabled(false);
        return;
    }
    const ClauseEditorButton& btn = m_model->button(c);
    const int n = btn.objectCount();
    int eventPlace = 0;
    for (int k = 0; k < n; ++k) {
        cTrigObj* o = m_clause->object(btn.objects[k]);
        if (!o)
            continue;
        QWidget* page = o->editor() ? o->editor()->widget() : nullptr;
        if (!page)
            page = new QWidget;   // an object without editor still gets its tab
        QString title;
        if (o->kind() == TrigObjCounter)
            title = QStringLiteral("Counter Setting");
        else if (o->kind() == TrigObjTimer)
            title = QStringLiteral("Timer Setting");
        else
            title = (n > 1 ? QStringLiteral("%1 %2   ") : QStringLiteral("%1 %2"))
                        .arg(QStringLiteral("Event")).arg(++eventPlace);
        const int tab = m_tabs->addTab(page, title);
        if (n > 1) {
            auto* close = new QToolButton(m_tabs);
            close->setStyleSheet(QStringLiteral("QToolButton {background-color: rgb(0, 0, 0, 0);} "
                                                "QToolButton:hover {background-color: rgb(202, 221, 220);}"));
            close->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
            close->setIconSize(QSize(15, 15));
            close->setProperty("tabPlace", k);
            connect(close, &QToolButton::clicked, this, &VirtualClauseTrig_UI::onTabClickCloseEvent);
            m_tabs->tabBar()->setTabButton(tab, QTabBar::RightSide, close);
        }
    }
    const bool isTimer = c >= kClauseStateButtons;
    const bool isCounter = !isTimer && btn.kind == ClauseButtonCounter;
    if (!isTimer && !isCounter) {
        m_btnCorner->setText(btn.andFlag ? QStringLiteral("AND") : QStringLiteral("OR"));
        m_btnCorner->show();
    } else {
        m_btnCorner->hide();
    }
    if (isTimer)
        m_group->setTitle(QStringLiteral("Timer %1").arg(c - kClauseStateButtons + 1));
    else if (isCounter)
        m_group->setTitle(QStringLiteral("Counter %1").arg(btn.stateIndex - 7));
    else
        m_group->setTitle(QStringLiteral("State %1").arg(btn.stateIndex + 1));
    if (m_btnAnd) {
        m_btnAnd->setVisible(!isTimer && !isCounter);
        m_btnOr->setVisible(!isTimer && !isCounter);
        m_btnAnd->setChecked(btn.andFlag);
        m_btnOr->setChecked(!btn.andFlag);
    }
    m_btnAdvanced->setEnabled(!isTimer);
    if (!isTimer && !isCounter && m_advAvailable && btn.stateIndex >= 0 && btn.stateIndex < kTrigCondStates) {
        // The panel reads the program with the timers as they stand, from a
        // copy: the caller's record changes only on OK.
        auto scratch = std::make_unique<TRIG_RECORD>(*m_record);
        m_clause->storeTimers(scratch.get());
        m_advPanel->load(scratch->programBytes(), btn.stateIndex);
        m_advPanel->setVisible(m_advExpanded);
    } else if (m_advPanel) {
        m_advPanel->hide();
    }
    m_btnCorner->setEnabled(m_model->stateAddEnabled());
}

void VirtualClauseTrig_UI::showCurrentObjectEditor()
{
    const int c = m_model ? m_model->current() : -1;
    if (c < 0) {
        for (int i = 0; i < kClauseStateButtons; ++i)
            m_buttons[i]->setLook(false, m_model ? m_model->button(i).closable : true,
                                  m_model ? m_model->button(i).stateIndex : -1, 0, 0);
        hideEventEditors();
        return;
    }
    const ClauseEditorButton& btn = m_model->button(c);
    const int tab = qMax(0, m_tabs->currentIndex());
    const int current = btn.objectAt(tab);
    for (int i = 0; i < m_clause->objectCount(); ++i) {
        cTrigObj* o = m_clause->object(i);
        if (!o)
            continue;
        if (i == current) {
            o->setContext(this);
            o->showEditor();
            if (o->editor() && o->editor()->widget())
                o->editor()->widget()->setFocus();
        } else if (o->isShown()) {
            o->hideEditor();
        }
    }
    refreshButtonBar();
}

// ---------------------------------------------------------------------------
void VirtualClauseTrig_UI::OnBnClickedBnAddstate()
{
    if (!m_model)
        return;
    const bool hadSelection = m_model->selected() >= 0;
    const int b = m_model->addState();
    if (b < 0)
        return;
    if (!m_model->isLoading()) {
        refreshButtonBar();
        emit sig_CollectUIData(quint64(quintptr(m_buttons[b])));
        if (hadSelection)
            refreshObjectTabs();
    }
}

void VirtualClauseTrig_UI::OnBnClickedBnAddcnter()
{
    if (!m_model)
        return;
    const int b = m_model->addCounter();
    if (b < 0 || m_model->isLoading())
        return;
    refreshButtonBar();
    emit sig_CollectUIData(quint64(quintptr(m_buttons[b])));
}

void VirtualClauseTrig_UI::OnBnClickedBnAddevent()
{
    if (!m_model || !m_model->addEvent() || m_model->isLoading())
        return;
    refreshButtonBar();
    emit sig_CollectUIData(quint64(quintptr(m_buttons[m_model->current()])));
    refreshObjectTabs();
    showCurrentObjectEditor();
}

void VirtualClauseTrig_UI::OnBnClickedBnDelete()
{
    if (!m_model)
        return;
    const bool wasCurrent = m_model->current() >= 0
                            && (m_model->current() == (m_model->selected() >= 0 ? m_model->selected()
                                                                               : m_model->buttonsInUse() - 1));
    if (!m_model->deleteButton())
        return;
    if (wasCurrent)
        hideEventEditors();
    if (!m_model->isLoading()) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        refreshButtonBar();
        refreshObjectTabs();
    }
}

void VirtualClauseTrig_UI::on_BtnCrossClick(QWidget* pWidget)
{
    const int b = buttonIndexOf(pWidget);
    if (b < 0 || b >= kClauseStateButtons || !m_model)
        return;
    m_model->setSelected(b);
    OnBnClickedBnDelete();
}

void VirtualClauseTrig_UI::on_BtnClicked(QWidget* pWidget)
{
    const int b = buttonIndexOf(pWidget);
    if (b < 0 || b >= kClauseStateButtons || !m_model)
        return;
    if (m_model->clickButton(b))
        emit sig_CollectUIData(quint64(quintptr(pWidget)));
    for (int i = 0; i < kClauseStateButtons; ++i)
        m_buttons[i]->setCheckable(true), m_buttons[i]->setChecked(i == m_model->selected());
    m_model->setHoverTarget(-1);
    m_model->setTriggerHover(false);
    update();
}

void VirtualClauseTrig_UI::OnBnClickedTrigger()
{
    if (!m_model)
        return;
    const QPoint pos = m_btnTrigger->lastReleasePos();
    const bool onCross = m_btnTrigger->crossRect().adjusted(0, 0, 1, 1).contains(pos);
    if (!m_model->clickTrigger(onCross))
        return;
    m_model->setTriggerHover(false);
    for (int i = 0; i < kClauseStateButtons; ++i)
        m_buttons[i]->setChecked(false);
    refreshButtonBar();
    emit sig_CollectUIData(quint64(quintptr(m_btnTrigger)));
}

void VirtualClauseTrig_UI::on_BtnTouch(QWidget* pWidget)
{
    if (!m_model)
        return;
    if (m_model->selected() >= 0) {
        if (pWidget == m_btnTrigger) {
            m_model->setTriggerHover(true);
        } else {
            const int b = buttonIndexOf(pWidget);
            if (b >= 0 && b < kClauseStateButtons) {
                m_model->setHoverTarget(b);
                m_model->setTriggerHover(false);
            }
        }
        update();
    }
    const int b = buttonIndexOf(pWidget);
    if (b < 0)
        return;
    if (b < kClauseStateButtons && !m_model->button(b).inUse)
        return;
    if (b != m_model->current()) {
        m_model->setCurrent(b);
        refreshObjectTabs();
        showCurrentObjectEditor();
    }
}

void VirtualClauseTrig_UI::onTabClickCloseEvent()
{
    const QObject* s = sender();
    const int place = s ? s->property("tabPlace").toInt() : -1;
    if (!m_model || m_model->current() < 0)
        return;
    const int obj = m_model->button(m_model->current()).objectAt(place);
    if (!m_model->removeObjectOfCurrent(place))
        return;
    if (cTrigObj* o = m_clause->object(obj))
        o->hideEditor();
    refreshObjectTabs();
    refreshButtonBar();
    showCurrentObjectEditor();
}

void VirtualClauseTrig_UI::onBnClickedAndORCondition()
{
    if (!m_model || !m_btnAnd)
        return;
    const bool andLogic = sender() == m_btnAnd;
    m_btnAnd->setChecked(andLogic);
    m_btnOr->setChecked(!andLogic);
    m_model->setCurrentAnd(andLogic);
    m_btnCorner->setText(andLogic ? QStringLiteral("AND") : QStringLiteral("OR"));
}

void VirtualClauseTrig_UI::onBnClickedAdvSetting()
{
    if (!m_advPanel)
        return;
    m_advExpanded = !m_advExpanded;
    const int w = m_advPanel->sizeHint().width();
    if (m_advExpanded) {
        const int grow = w + 11;
        m_host->setFixedWidth(m_host->width() + grow);
        m_group->resize(m_group->width() + grow, m_group->height());
        setFixedWidth(width() + grow);
        m_advPanel->setGeometry(m_tabs->geometry().right() + 6, m_tabs->y(), w,
                                qMin(m_advPanel->sizeHint().height(), m_group->height() - m_tabs->y()));
        m_advPanel->setVisible(m_model && m_model->current() >= 0);
        m_btnAdvanced->setText(QStringLiteral("<< Advanced Setting"));
    } else {
        const int shrink = w + 11;
        m_host->setFixedWidth(m_host->width() - shrink);
        m_group->resize(m_group->width() - shrink, m_group->height());
        setFixedWidth(width() - shrink);
        m_advPanel->hide();
        m_btnAdvanced->setText(QStringLiteral("Advanced Setting >>"));
    }
    const QSize s = m_btnAdvanced->sizeHint();
    m_btnAdvanced->setGeometry(m_group->width() - s.width() - 5, 0, s.width(), s.height());
    fitHostGroup();
}

void VirtualClauseTrig_UI::onAdvSettingUpdate(int t1, int t2, int flags)
{
    if (m_model && m_model->advancedSettingUpdate(t1, t2, flags)) {
        refreshButtonBar();
        update();
    }
}

void VirtualClauseTrig_UI::onEditValueErr(QObject*, bool) {}

void VirtualClauseTrig_UI::OnBnClickedClear()
{
    if (!m_model)
        return;
    m_model->clearProgram();
    while (m_tabs && m_tabs->count() > 0)
        m_tabs->removeTab(0);
    refreshButtonBar();
    emit sig_CollectUIData(quint64(quintptr(sender())));
}

void VirtualClauseTrig_UI::resetProgram()
{
    if (!m_model)
        return;
    m_model->resetProgram();
    hideEventEditors();
    if (m_tabs) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
    }
    refreshButtonBar();
}

// ---------------------------------------------------------------------------
void VirtualClauseTrig_UI::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    paintStateFlow(&p);
}

QRectF VirtualClauseTrig_UI::buttonRect(int i) const
{
    QWidget* w = i < 0 ? static_cast<QWidget*>(m_btnTrigger) : static_cast<QWidget*>(m_buttons[i]);
    return QRectF(w->mapTo(const_cast<VirtualClauseTrig_UI*>(this), QPoint(0, 0)), QSizeF(w->size()));
}

void VirtualClauseTrig_UI::drawArrowHead(QPainter* p, QPointF tip, int direction, const QColor& color)
{
    // direction: 0 right, 1 left, 2 down, 3 up.
    QPainterPath head;
    const qreal a = 6, b = 4;
    head.moveTo(tip);
    switch (direction) {
    case 0: head.lineTo(tip + QPointF(-a, -b)); head.lineTo(tip + QPointF(-a, b)); break;
    case 1: head.lineTo(tip + QPointF(a, -b)); head.lineTo(tip + QPointF(a, b)); break;
    case 2: head.lineTo(tip + QPointF(-b, -a)); head.lineTo(tip + QPointF(b, -a)); break;
    default: head.lineTo(tip + QPointF(-b, a)); head.lineTo(tip + QPointF(b, a)); break;
    }
    head.closeSubpath();
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawPath(head);
    p->restore();
}

void VirtualClauseTrig_UI::drawLegendArrow(QPainter* p, QPointF at, const QColor& color, const QString& label,
                                           Qt::PenStyle style)
{
    QPen pen(color, 2, style, Qt::SquareCap, Qt::BevelJoin);
    p->setPen(pen);
    p->drawLine(at, at + QPointF(24, 0));
    drawArrowHead(p, at + QPointF(30, 0), 0, color);
    p->setPen(Qt::black);
    p->setFont(editorFont());
    p->drawText(QRectF(at.x() + 36, at.y() - 8, 80, 16), Qt::AlignLeft | Qt::AlignVCenter, label);
}

void VirtualClauseTrig_UI::drawActionMarks(QPainter* p)
{
    if (!m_record || !m_model)
        return;
    p->setPen(kActionColor);
    p->setFont(editorFont());
    for (int i = 0; i < 8; ++i) {
        if (!m_buttons[i]->isVisible())
            continue;
        const int s = m_model->button(i).stateIndex;
        if (s < 0 || s >= kTrigCondStates)
            continue;
        const quint16 w = trigReadU16(*m_record, kTrigProgramOffset + TrigProg::wordA(s));
        const QRectF r = buttonRect(i);
        const QRectF left(r.left() + 2, r.bottom() - 14, r.width() / 3, 13);
        const QRectF right(r.right() - r.width() / 3 - 12, r.bottom() - 14, r.width() / 3, 13);
        if (w & TrigCtl::StartTimer1)
            p->drawText(left, Qt::AlignLeft, QStringLiteral("T1"));
        if (w & TrigCtl::StartTimer2)
            p->drawText(left, Qt::AlignRight, QStringLiteral("T2"));
        if (w & TrigCtl::ResetCounter1)
            p->drawText(right, Qt::AlignLeft, QStringLiteral("C1"));
        if (w & TrigCtl::ResetCounter2)
            p->drawText(right, Qt::AlignRight, QStringLiteral("C2"));
    }
}

void VirtualClauseTrig_UI::paintStateFlow(QPainter* p)
{
    if (!m_host || !m_host->isVisible() || !m_model)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const int inUse = m_model->buttonsInUse();
    const QRectF trig = buttonRect(-1);

    // Legend, below the add buttons.
    const QRectF lastAdd(m_btnAddCounter->mapTo(this, QPoint(0, 0)), QSizeF(m_btnAddCounter->size()));
    QPointF legend(lastAdd.left(), lastAdd.bottom() + 25);
    drawLegendArrow(p, legend, kTriggerColor, QStringLiteral("Trigger"), Qt::SolidLine);
    drawLegendArrow(p, legend + QPointF(0, 22), kFalseColor, QStringLiteral("False"), Qt::SolidLine);
    drawLegendArrow(p, legend + QPointF(0, 44), kTrueColor, QStringLiteral("True"), Qt::SolidLine);

    // 1. Trigger arrows.
    for (int i = 0; i < inUse; ++i) {
        if (!m_model->button(i).trigger)
            continue;
        const QRectF r = buttonRect(i);
        p->setPen(QPen(kTriggerColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const QPointF from(r.right(), r.center().y() - 6);
        const QPointF to(trig.left() - 1, trig.center().y());
        if (qAbs(from.y() - to.y()) < 1) {
            p->drawLine(from, to - QPointF(6, 0));
            drawArrowHead(p, to, 0, kTriggerColor);
        } else {
            const qreal midX = trig.left() - 20;
            p->drawLine(from, QPointF(midX, from.y()));
            p->drawLine(QPointF(midX, from.y()), QPointF(midX, to.y()));
            p->drawLine(QPointF(midX, to.y()), to - QPointF(6, 0));
            drawArrowHead(p, to, 0, kTriggerColor);
        }
    }
    // 2. False branches.
    for (int i = 0; i < inUse; ++i) {
        const int e = m_model->button(i).elseTarget;
        if (e < 0 || e >= inUse)
            continue;
        const QRectF r = buttonRect(i);
        p->setPen(QPen(kFalseColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p->setBrush(Qt::NoBrush);
        if (e == i) {
            const QRectF circle(r.right() + 2, r.center().y() - 9, 18, 18);
            p->drawArc(circle, -90 * 16, 270 * 16);
            drawArrowHead(p, QPointF(circle.center().x(), circle.bottom()), 1, kFalseColor);
            continue;
        }
        const QRectF t = buttonRect(e);
        const qreal off = 10 + 3 * i;
        if (e < i) {
            const qreal x = r.left() - off;
            p->drawLine(QPointF(r.left(), r.center().y() + 4), QPointF(x, r.center().y() + 4));
            p->drawLine(QPointF(x, r.center().y() + 4), QPointF(x, t.center().y() + 4));
            p->drawLine(QPointF(x, t.center().y() + 4), QPointF(t.left() - 6, t.center().y() + 4));
            drawArrowHead(p, QPointF(t.left(), t.center().y() + 4), 0, kFalseColor);
        } else {
            const qreal x = r.right() + off + 20;
            p->drawLine(QPointF(r.right(), r.center().y() + 4), QPointF(x, r.center().y() + 4));
            p->drawLine(QPointF(x, r.center().y() + 4), QPointF(x, t.center().y() + 4));
            p->drawLine(QPointF(x, t.center().y() + 4), QPointF(t.right() + 6, t.center().y() + 4));
            drawArrowHead(p, QPointF(t.right(), t.center().y() + 4), 1, kFalseColor);
        }
    }
    // 3. True: from Run through the buttons in use.
    p->setPen(QPen(kTrueColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QRectF prev(m_lbRun->mapTo(this, QPoint(0, 0)), QSizeF(m_lbRun->size()));
    for (int i = 0; i < inUse; ++i) {
        const QRectF r = buttonRect(i);
        const QPointF a(r.center().x(), prev.bottom() + 1);
        const QPointF b(r.center().x(), r.top() - 1);
        p->drawLine(a, b - QPointF(0, 6));
        drawArrowHead(p, b, 2, kTrueColor);
        prev = r;
    }
    // 4. The link being made.
    const int sel = m_model->selected();
    if (sel >= 0 && sel < inUse) {
        const QRectF r = buttonRect(sel);
        p->setPen(QPen(kPreviewColor, 2, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        p->setBrush(Qt::NoBrush);
        if (m_model->triggerHover()) {
            p->drawLine(QPointF(r.right(), r.center().y()), QPointF(trig.left(), trig.center().y()));
            p->setPen(kHoverFrame);
            p->drawRect(trig.adjusted(-1, -1, 1, 1));
        } else if (m_model->hoverTarget() >= 0) {
            const int h = m_model->hoverTarget();
            const QRectF t = buttonRect(h);
            if (h == sel)
                p->drawArc(QRectF(r.right() + 2, r.center().y() - 9, 18, 18), -90 * 16, 270 * 16);
            else
                p->drawLine(QPointF(r.left(), r.center().y()), QPointF(t.left(), t.center().y()));
            p->setPen(kHoverFrame);
            p->drawRect(t.adjusted(-1, -1, 1, 1));
        }
    }
    // 5. Actions of the condition states.
    drawActionMarks(p);
    p->restore();
}

#include "la/trigger/ui/TrigObjEditors.h"

#include "ui_cCnterObjDlg.h"
#include "ui_cTimerObjDlg.h"

#include "la/trigger/TrigObjValues.h"

cCnterObjDlg::cCnterObjDlg(cCounterObj* counter, QWidget* parent)
    : QWidget(parent), m_counter(counter), ui(new Ui::cCnterObjDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->spinBox->setRange(kCounterMinLoops, kCounterMaxLoops);
    if (m_counter && m_counter->isConfigured()) {
        m_cache = m_counter->count();
        ui->spinBox->setValue(counterLoopsOf(m_cache));
    } else {
        ui->spinBox->setValue(1);
        m_cache = 0;
    }
    hide();
}

cCnterObjDlg::~cCnterObjDlg() = default;

int cCnterObjDlg::shownLoops() const { return ui->spinBox->value(); }
void cCnterObjDlg::setShownLoops(int loops) { ui->spinBox->setValue(loops); }

void cCnterObjDlg::applyCount()
{
    m_cache = counterCountOf(ui->spinBox->value());
    if (m_counter) {
        m_counter->setCount(m_cache);
        m_counter->setConfigured(true);
    }
}

void cCnterObjDlg::resetEditor()
{
    m_cache = 0;
    ui->spinBox->setValue(1);
}

void cCnterObjDlg::refreshFromObject()
{
    if (!m_counter)
        return;
    m_cache = m_counter->count();
    ui->spinBox->setValue(counterLoopsOf(m_cache));
}

// ---------------------------------------------------------------------------
cTimerObjDlg::cTimerObjDlg(cTimerObj* timer, QWidget* parent)
    : QWidget(parent), m_timer(timer), ui(new Ui::cTimerObjDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_cache = m_timer ? m_timer->timeNs() : 5;
    m_unit = timerUnitOf(m_cache);
    show(m_cache);
    if (!m_timer || !m_timer->isConfigured()) {
        m_cache = 5;
        m_unit = 0;
        show(m_cache);
    }
    connect(ui->pbTimeUnit, &QPushButton::clicked, this, &cTimerObjDlg::onTimeUnitClicked);
    hide();
}

cTimerObjDlg::~cTimerObjDlg() = default;

QString cTimerObjDlg::fieldText() const { return ui->edTime->text(); }
void cTimerObjDlg::setFieldText(const QString& text) { ui->edTime->setText(text); }
QString cTimerObjDlg::unitText() const { return ui->pbTimeUnit->text(); }
QString cTimerObjDlg::minText() const { return ui->lbMin->text(); }
QString cTimerObjDlg::stepText() const { return ui->lbStep->text(); }

void cTimerObjDlg::show(quint64 ns)
{
    ui->edTime->setText(timerValueText(ns, m_unit));
    ui->pbTimeUnit->setText(timerUnitName(m_unit));
    mark(false);
}

void cTimerObjDlg::mark(bool on)
{
    m_marked = on;
    ui->edTime->setStyleSheet(on ? QStringLiteral("color:red") : QString());
}

quint64 cTimerObjDlg::parseField()
{
    const quint64 rate = m_timer ? quint64(1e9 / qMax(m_timer->tickNs(), 1e-3) + 0.5) : 200000000ull;
    quint64 ns = m_cache;
    const TimerParse r = parseTimerValue(ui->edTime->text(), m_unit, timerMaxNs(rate), &ns);
    // A value that is not a time keeps the previous one; one beyond what the
    // timer holds is limited to it. Both are marked.
    mark(r != TimerParse::Ok);
    return ns;
}

void cTimerObjDlg::OnBnClickedOk()
{
    m_cache = parseField();
}

void cTimerObjDlg::on_edTime_editingFinished()
{
    m_cache = parseField();
    if (m_timer) {
        m_timer->setTimeNs(m_cache);
        m_timer->setConfigured(true);
    }
}

void cTimerObjDlg::onTimeUnitClicked()
{
    m_unit = (m_unit + 1) % 4;
    show(m_cache);
    on_edTime_editingFinished();
}

void cTimerObjDlg::resetEditor()
{
    m_cache = 5;
    m_unit = 0;
    show(m_cache);
}

void cTimerObjDlg::refreshFromObject()
{
    if (!m_timer)
        return;
    m_cache = m_timer->timeNs();
    m_tick = m_timer->tickNs();
    if (m_timer->isConfigured()) {
        m_unit = timerUnitOf(m_cache);
    } else {
        m_cache = 5;
        m_unit = 0;
    }
    show(m_cache);
    ui->lbMin->setText(QStringLiteral("Minimum ") + formatTick(3 * m_tick) + QStringLiteral(" ns"));
    ui->lbStep->setText(QStringLiteral("Step ") + formatTick(m_tick) + QStringLiteral(" ns"));
}

namespace {
cTrigObjEditor* makeCounterEditor(cCounterObj* counter) { return new cCnterObjDlg(counter); }
cTrigObjEditor* makeTimerEditor(cTimerObj* timer) { return new cTimerObjDlg(timer); }
}

void registerClauseObjectEditors()
{
    setTrigObjEditorMakers(makeCounterEditor, makeTimerEditor);
}

#include "page/ribbon/LaCursorMeas.h"

#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "core/storage/cBinStream.h"
#include "ui_LaCursorMeas.h"
#include "ui_LaCursorMeas_Unit.h"

#include <QMenu>

#include <cmath>

namespace {

bool cursorExists(LPCURSOR_INFO info, int i)
{
    return info && i >= 0 && i < kLaCursorCount && info->fCursorOn[i];
}

} // namespace

// ---------------------------------------------------------------- one pair

LaCursorMeas_Unit::LaCursorMeas_Unit(int row, QWidget *parent)
    : QWidget(parent), ui(new Ui::LaCursorMeas_Unit), m_menu(new QMenu(this))
{
    ui->setupUi(this);
    // Until the page hands over its cursors the value reads as for a missing
    // cursor (the form's placeholder text showed on pages without cursors).
    ui->lbValue->setText(QStringLiteral("---"));
    if (row == 1) {
        m_cursorA = 1;
        m_cursorB = 2;
    } else if (row >= 2) {
        m_cursorA = 2;
        m_cursorB = 3;
    }
    styleButtons();
}

LaCursorMeas_Unit::~LaCursorMeas_Unit()
{
    delete ui;
}

void LaCursorMeas_Unit::setCursorInfo(LPCURSOR_INFO info)
{
    m_info = info;
    m_menu->clear();
    for (int i = 0; i < kLaCursorCount; ++i)
        if (cursorExists(info, i))
            m_menu->addAction(QStringLiteral("Cursor %1").arg(CURSOR_INFO::letter(i)));
    styleButtons();
    recompute();
}

void LaCursorMeas_Unit::setCursors(int a, int b)
{
    m_cursorA = qBound(0, a, kLaCursorCount - 1);
    m_cursorB = qBound(0, b, kLaCursorCount - 1);
    styleButtons();
    recompute();
}

void LaCursorMeas_Unit::setMode(int mode)
{
    m_mode = mode;
    recompute();
}

void LaCursorMeas_Unit::setSampleRate(quint64 hertz)
{
    m_sampleRate = hertz;
    recompute();
}

void LaCursorMeas_Unit::setValueFont(const QFont &font)
{
    ui->lbValue->setFont(font);
    recompute();
}

QString LaCursorMeas_Unit::valueText() const
{
    return ui->lbValue->text();
}

void LaCursorMeas_Unit::recompute()
{
    if (!m_info)
        return;
    if (!cursorExists(m_info, m_cursorA) || !cursorExists(m_info, m_cursorB)) {
        ui->lbValue->setText(QStringLiteral("---"));
        return;
    }
    const qint64 d = qint64(m_info->ui64CursorPos[m_cursorB] - m_info->ui64CursorPos[m_cursorA]);
    QString text;
    switch (m_mode) {
    case 1:
        text = formatTimePs(double(d), 6, true);
        break;
    case 0:
        text = d == 0 ? QStringLiteral("---") : formatFrequency(std::fabs(1e12 / double(d)), 3);
        break;
    case 2: {
        // Integer arithmetic: the count of whole sample periods, exact for any capture length.
        const unsigned __int128 product = static_cast<unsigned __int128>(m_sampleRate) *
                                          static_cast<unsigned __int128>(d < 0 ? -static_cast<__int128>(d) : d);
        text = QString::number(quint64(product / 1000000000000ull));
        break;
    }
    default:
        break;
    }
    ui->lbValue->setText(text);
}

void LaCursorMeas_Unit::styleButtons()
{
    const auto style = [](QToolButton *b, int i) {
        const QColor bg = laPaletteColor(laCursorColorIndex(i));
        const QColor fg = laPaletteColor(laCursorTextColorIndex(i));
        b->setText(QString(CURSOR_INFO::letter(i)));
        b->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);  color: rgb(%4, %5, %6);")
                             .arg(bg.red()).arg(bg.green()).arg(bg.blue()).arg(fg.red()).arg(fg.green()).arg(fg.blue()));
    };
    style(ui->pbCursorA, m_cursorA);
    style(ui->pbCursorB, m_cursorB);
}

void LaCursorMeas_Unit::chooseFrom(QAction *action, int *target)
{
    const QString text = action ? action->text() : QString();
    if (!text.startsWith(QLatin1String("Cursor ")) || text.size() < 8)
        return;
    const QChar c = text.at(7).toUpper();
    if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
        return;
    *target = c.unicode() - 'A';
    styleButtons();
    recompute();
}

void LaCursorMeas_Unit::popMenu(QWidget *button, bool forA)
{
    // The choice applies to the button that opened the menu only.
    QMetaObject::Connection c = connect(m_menu, &QMenu::triggered, this,
                                        forA ? &LaCursorMeas_Unit::onCursorMenuASelected
                                             : &LaCursorMeas_Unit::onCursorMenuBSelected);
    const QPoint at = button->mapToGlobal(QPoint(0, 0)) - QPoint(0, m_menu->sizeHint().height());
    m_menu->exec(at);
    disconnect(c);
}

void LaCursorMeas_Unit::on_pbCursorA_clicked()
{
    popMenu(ui->pbCursorA, true);
}

void LaCursorMeas_Unit::on_pbCursorB_clicked()
{
    popMenu(ui->pbCursorB, false);
}

void LaCursorMeas_Unit::onCursorMenuASelected(QAction *pAction)
{
    chooseFrom(pAction, &m_cursorA);
}

void LaCursorMeas_Unit::onCursorMenuBSelected(QAction *pAction)
{
    chooseFrom(pAction, &m_cursorB);
}

// ---------------------------------------------------------------- the strip

LaCursorMeas::LaCursorMeas(QWidget *parent) : QWidget(parent), ui(new Ui::LaCursorMeas)
{
    ui->setupUi(this);
    for (int i = 0; i < kUnits; ++i) {
        m_units[size_t(i)] = new LaCursorMeas_Unit(i, ui->frCursorMeas);
        ui->hlFrame->addWidget(m_units[size_t(i)]);
    }
    ui->pbTime->setChecked(true);
    updateVisibleUnits();
}

LaCursorMeas::~LaCursorMeas()
{
    delete ui;
}

int LaCursorMeas::visibleUnitCount() const
{
    bool ok = false;
    int n = EnvSetting::value(EnvSetting::MaxCursorMeasurementTabCount).toInt(&ok);
    if (!ok || n == 0)
        n = 3;
    return qBound(3, n, kUnits);
}

void LaCursorMeas::updateVisibleUnits()
{
    const int n = visibleUnitCount();
    for (int i = 0; i < kUnits; ++i)
        m_units[size_t(i)]->setVisible(i < n);
}

void LaCursorMeas::setValueFont(const QFont &font)
{
    for (LaCursorMeas_Unit *u : m_units)
        u->setValueFont(font);
}

void LaCursorMeas::onCursorUpdate(LPCURSOR_INFO pCursorInfo)
{
    for (LaCursorMeas_Unit *u : m_units)
        u->setCursorInfo(pCursorInfo);
}

void LaCursorMeas::onCursorMoved()
{
    for (LaCursorMeas_Unit *u : m_units)
        u->recompute();
}

void LaCursorMeas::SampleRateChanged(quint64 i64SampleRate)
{
    for (LaCursorMeas_Unit *u : m_units)
        u->setSampleRate(i64SampleRate);
}

void LaCursorMeas::setModeAll(int mode)
{
    m_mode = mode;
    ui->pbTime->setChecked(mode == 1);
    ui->pbFreq->setChecked(mode == 0);
    ui->pbTrans->setChecked(mode == 2);
    for (LaCursorMeas_Unit *u : m_units)
        u->setMode(mode);
}

void LaCursorMeas::on_pbTime_clicked()
{
    setModeAll(1);
}

void LaCursorMeas::on_pbFreq_clicked()
{
    setModeAll(0);
}

void LaCursorMeas::on_pbTrans_clicked()
{
    setModeAll(2);
}

void LaCursorMeas::saveSettings(cBinStream &stream) const
{
    stream << qint32(m_mode) << qint32(kUnits);
    for (LaCursorMeas_Unit *u : m_units) {
        const auto pair = u->getCursors();
        stream << qint32(pair.first) << qint32(pair.second);
    }
}

bool LaCursorMeas::loadSettings(cBinStream &stream)
{
    qint32 mode = 1, count = 0;
    stream >> mode >> count;
    m_mode = mode;
    count = qBound(0, count, kUnits);
    for (int i = 0; i < count; ++i) {
        qint32 a = 0, b = 0;
        stream >> a >> b;
        m_pending[size_t(i)] = {quint32(a) < quint32(kLaCursorCount) ? a : 0, quint32(b) < quint32(kLaCursorCount) ? b : 0};
    }
    m_pendingCount = count;
    m_loaded = true;
    return true;
}

void LaCursorMeas::applyLoadedSettings()
{
    if (!m_loaded)
        return;
    for (int j = 0; j < m_pendingCount; ++j)
        m_units[size_t(j)]->setCursors(m_pending[size_t(j)].first, m_pending[size_t(j)].second);
    setModeAll(m_mode);
    m_loaded = false;
}

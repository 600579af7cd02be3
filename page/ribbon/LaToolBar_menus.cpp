// The ribbon's capture menus: sample rate, trigger, clock mode (with its rules
// against the trigger), zoom window, phase delay and QuickSet, and the texts
// the capture information puts on the capture buttons.

#include "page/ribbon/LaToolBar.h"

#include "core/base/Helpers.h"
#include "core/base/PageTables.h"
#include "page/ribbon/LaQuickSet.h"
#include "page/ribbon/LaThreshold.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/ProtocolPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// One icon per picture for the buttons whose icon follows a setting: the
// settings are applied again and again (every device check), and a new
// QIcon each time would give every repaint of a disabled button a new
// entry in the pixmap cache.
const QIcon &settingIcon(const QString &path)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.find(path);
    if (it == icons.end())
        it = icons.insert(path, QIcon(path));
    return *it;
}

// Gives the button the icon of that picture; the same icon again changes
// nothing (and asks for no repaint).
void setSettingIcon(QToolButton *b, const QString &path)
{
    const QIcon &icon = settingIcon(path);
    if (b->icon().cacheKey() != icon.cacheKey())
        b->setIcon(icon);
}

const LaQuickSetRow kQuickSetRows[] = {
    {0, 2, "", 1600, 0},
    {1, 2, "BiSS-C", 1600, 0},
    {2, 8, "CAN", 1600, 2},
    {3, 31, "DALI2", 1600, 1},
    {4, 34, "DP_AuxCh", 1600, 64},
    {6, 2, "HIDoverI2C", 1600, 0},
    {7, 9, "I2C", 1600, 4},
    {8, 2, "I2S", 1600, 0},
    {9, 2, "MIPI I3C", 900, 0},
    {10, 11, "LIN", 1600, 0},
    {11, 12, "MDIO", 1600, 0},
    {12, 33, "Modbus", 1600, 1},
    {13, 28, "PMBus", 1600, 0},
    {14, 13, "ProfiBus", 1600, 0},
    {15, 2, "PWM", 1600, 0},
    {16, 2, "Smart Card", 1600, 0},
    {17, 27, "SMBus", 1600, 0},
    {18, 14, "SPI", 1600, 0},
    {19, 15, "UART(RS232)", 1600, 1},
    {20, 16, "USB1.1", 1600, 0},
    {21, 25, "USB PD", 500, 0},
    {25, 48, "10BASE-T1S", 1600, 64},
};

// Program-wide clock-mode names (long: menu entries, short: button texts).
QStringList &clockLongNames()
{
    static QStringList names;
    return names;
}

QStringList &clockShortNames()
{
    static QStringList names;
    return names;
}

void fillClockNames()
{
    clockLongNames() = QStringList{
        LaToolBar::tr("Async. Mode (Default)"),
        LaToolBar::tr("Async. Mode (Record When Clock = 1)"),
        LaToolBar::tr("Async. Mode (Record When Clock = 0)"),
        LaToolBar::tr("Sync. Mode (Latch on Clock Rising)"),
        LaToolBar::tr("Sync. Mode (Latch on Clock Falling)"),
        LaToolBar::tr("Sync. Mode (Latch on Clock Changing)"),
    };
    clockShortNames() = QStringList{
        LaToolBar::tr("Async. Mode\n(Default) "), LaToolBar::tr("Async. Mode\n(Clock = 1) "),
        LaToolBar::tr("Async. Mode\n(Clock = 0) "), LaToolBar::tr("Sync. Mode\n(Rising) "),
        LaToolBar::tr("Sync. Mode\n(Falling) "),   LaToolBar::tr("Sync. Mode\n(Changing) "),
    };
}

} // namespace

void LaToolBar::refreshClockNames()
{
    fillClockNames();
    if (!m_clockMenu)
        return;
    const QList<QAction *> a = m_clockMenu->actions();
    for (int i = 0; i < a.size() && i < clockLongNames().size(); ++i)
        a[i]->setText(clockLongNames()[i]);
}

QString LaToolBar::clockShortName(int mode)
{
    if (clockShortNames().isEmpty())
        fillClockNames();
    return clockShortNames().value(mode);
}

namespace {

bool isSyncMode(int mode)
{
    return mode >= 3 && mode <= 5;
}

// Sort key of a trigger mode in the trigger menu (protocol triggers 0).
int triggerSortKey(int mode)
{
    switch (mode) {
    case 0: return 11;
    case 2: return 10;
    case 3: return 9;
    case 4: return 8;
    case 5: return 7;
    case 6: return 6;
    case 42: return 5;
    case 7: return 4;
    case 1: return 3;
    case 41: return 2;
    case 43: return 1;
    default: return 0;
    }
}

QString volts(int millivolts)
{
    return QString::number(millivolts / 1000.0, 'g', 6);
}

bool isSeparatorLike(const QAction *a)
{
    return a->isSeparator() || qobject_cast<const MySeparateAction *>(a) != nullptr;
}

} // namespace

// ---------------------------------------------------------------- tables

const LaQuickSetRow *laQuickSetRows(int *count)
{
    if (count)
        *count = int(sizeof kQuickSetRows / sizeof kQuickSetRows[0]);
    return kQuickSetRows;
}

const LaQuickSetRow *laQuickSetRow(int index)
{
    for (const LaQuickSetRow &r : kQuickSetRows)
        if (r.index == index)
            return &r;
    return nullptr;
}

int laQuickSetResultCode(bool accepted, int flags)
{
    if (!accepted)
        return 0;
    const bool trans = flags & QuickSetFlags::TransitionalStorage;
    const bool overwrite = flags & QuickSetFlags::OverwriteLabels;
    int result = trans && overwrite ? 131 : trans ? 133 : overwrite ? 3 : 5;
    if (flags & QuickSetFlags::AnalogRecording)
        result |= 0x100;
    return result;
}

const QList<qint64> &laRibbonSampleRates()
{
    static const QList<qint64> rates{800000000, 400000000, 200000000, 100000000, 50000000, 20000000,
                                     10000000,  5000000,   2000000,   1000000,   500000,   200000,
                                     100000,    50000,     20000,     10000};
    return rates;
}

QString laRibbonRateText(qint64 rate)
{
    return (rate >= 800000000 ? QStringLiteral("8CH@") : QStringLiteral("16CH@")) + formatFrequency(double(rate), 1);
}

QString laRibbonPeriodText(qint64 rate)
{
    return QStringLiteral("(") + formatTimePs(rate > 0 ? 1e12 / double(rate) : 0.0, 3, false) + QStringLiteral(")");
}

// ---------------------------------------------------------------- titled separator

MySeparateAction::MySeparateAction(const QString &title, QObject *parent) : QWidgetAction(parent), m_title(title)
{
    setSeparator(true);
}

MySeparateAction::~MySeparateAction() = default;

QWidget *MySeparateAction::createWidget(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(m_title, w);
    QFont f(QStringLiteral("Arial"), 9);
    f.setWeight(63);
    label->setFont(f);
    auto *line = new QFrame(w);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(label, 0);
    layout->addWidget(line, 1);
    return w;
}

// ---------------------------------------------------------------- menus created by buildPageMenus

void LaToolBar::buildClockModeMenu()
{
    if (m_clockMenu)
        return;
    m_clockMenu = new QMenu(this);
    fillClockNames();
    for (const QString &name : clockLongNames()) {
        QAction *a = m_clockMenu->addAction(name);
        a->setCheckable(true);
    }
    if (QToolButton *b = button("pbExtClkMode")) {
        b->setMenu(m_clockMenu);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setText(clockShortNames().value(0));
    }
    connect(m_clockMenu, &QMenu::triggered, this, &LaToolBar::on_ClkModeSelected);
}

void LaToolBar::buildZoomWindowMenu()
{
    if (m_zoomMenu)
        return;
    m_zoomMenu = new QMenu(this);
    const auto add = [this](const QString &text, int value) { m_zoomMenu->addAction(text)->setData(value); };
    add(tr("Disable"), -1);
    m_zoomMenu->addSeparator();
    add(tr("1 Label"), 1);
    add(tr("2 Labels"), 2);
    add(tr("3 Labels"), 3);
    add(tr("4 Labels"), 4);
    add(tr("Selected Labels"), 0);
    m_zoomMenu->addSeparator();
    add(tr("Overlapped All Waveform"), -2);
    for (QAction *a : m_zoomMenu->actions()) {
        a->setCheckable(true);
        a->setChecked(!a->isSeparator() && a->data().toInt() == 4);
    }
    if (QToolButton *b = button("tbZoomWnd")) {
        b->setMenu(m_zoomMenu);
        b->setPopupMode(QToolButton::InstantPopup);
    }
    connect(m_zoomMenu, &QMenu::triggered, this, &LaToolBar::on_ZoomWndMenuSelected);
}

void LaToolBar::buildPhaseDelayMenu()
{
    if (m_phaseMenu)
        return;
    m_phaseMenu = new QMenu(this);
    m_phaseMenu->addAction(tr("Reset Phase"));
    m_phaseMenu->addAction(tr("Set Phase Delay..."));
    if (QToolButton *b = button("pbPhaseDelay")) {
        b->setMenu(m_phaseMenu);
        b->setPopupMode(QToolButton::InstantPopup);
    }
    connect(m_phaseMenu, &QMenu::triggered, this, &LaToolBar::on_PhaseDelayMenuClicked);
}

// ---------------------------------------------------------------- sample rate

void LaToolBar::rebuildSampleRateMenu()
{
    const QList<qint64> &table = laRibbonSampleRates();
    qint64 current = m_sampleRateIndex >= 0 && m_sampleRateIndex < table.size() ? table[m_sampleRateIndex] : 200000000;
    if (!m_sampleRateMenu) {
        m_sampleRateMenu = new QMenu(this);
        if (QToolButton *b = button("bnSampleRate")) {
            b->setMenu(m_sampleRateMenu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        connect(m_sampleRateMenu, &QMenu::triggered, this, &LaToolBar::onbnSampleRateMenu_clicked);
        current = 200000000;
    }
    m_sampleRateMenu->clear();
    qint64 highest = m_queries.maxSampleRate ? m_queries.maxSampleRate() : 200000000;
    if (highest <= 0)
        highest = 200000000;
    if (highest >= 50000000 && (m_deviceMode == 1 || m_deviceMode == 2))
        highest = 50000000;
    const qint64 lowest = m_queries.minSampleRate ? m_queries.minSampleRate() : (m_pageKind == 1 ? 10000000 : 10000);
    const bool chooseNew = current > highest || current < lowest || m_sampleRateIndex == -1;
    QList<qint64> offered;
    for (qint64 r : table) {
        if (r < lowest || r > highest)
            continue;
        auto *a = new MyWidgetAction(laRibbonRateText(r), laRibbonPeriodText(r), m_sampleRateMenu);
        a->setText(laRibbonRateText(r) + QLatin1Char(' ') + laRibbonPeriodText(r));
        a->setData(r);
        m_sampleRateMenu->addAction(a);
        offered << r;
    }
    if (chooseNew && !offered.isEmpty()) {
        QAction *pick = m_sampleRateMenu->actions().first();
        for (QAction *a : m_sampleRateMenu->actions())
            if (a->data().toLongLong() >= current)
                pick = a;   // the rates fall: the last one at or above is the smallest
        onbnSampleRateMenu_clicked(pick);
    }
    m_sampleRates = offered;
}

QList<qint64> LaToolBar::sampleRateList(bool refresh)
{
    if (refresh)
        rebuildSampleRateMenu();
    return m_sampleRates;
}

void LaToolBar::onbnSampleRateMenu_clicked(QAction *pAction)
{
    if (!pAction)
        return;
    const qint64 rate = pAction->data().toLongLong();
    if (QToolButton *b = button("bnSampleRate"))
        b->setText(laRibbonRateText(rate) + QLatin1Char(' ') + laRibbonPeriodText(rate));
    emit sig_SampleRateChanged(rate);
    m_sampleRateIndex = laRibbonSampleRates().indexOf(rate);
    updateButtonStates();
}

// ---------------------------------------------------------------- trigger

void LaToolBar::setTriggerText(const QString &name)
{
    if (QToolButton *b = button("bnTrigger")) {
        b->setText(tr("Trigger") + QLatin1Char('\n') + name);
        b->setVisible(m_laWorkMode != 3);
    }
    if (QToolButton *b = button("bnLiveMode"))
        b->setVisible(m_laWorkMode == 3);
}

void LaToolBar::rebuildTriggerMenu()
{
    if (!m_triggerMenu || !m_queries.shownTriggers || !m_queries.enabledTriggers)
        return;
    const QList<qint32> shown = m_queries.shownTriggers();
    const QList<qint32> enabled = m_queries.enabledTriggers();
    if (shown.isEmpty() || enabled.isEmpty())
        return;
    const QStringList names = triggerModeNames();
    QList<int> order;
    for (int m = 0; m < names.size(); ++m)
        order << m;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int ka = triggerSortKey(a), kb = triggerSortKey(b);
        if (ka != kb)
            return ka > kb;
        return names[a].compare(names[b], Qt::CaseInsensitive) < 0;
    });
    const bool stacked = m_queries.deviceCount && m_queries.deviceCount() > 1;
    if (stacked)
        order.erase(std::remove_if(order.begin(), order.end(), [](int m) { return m != 0 && m != 2 && m != 7 && m != 41; }),
                    order.end());
    const QList<QAction *> old = m_triggerMenu->actions();
    const int remembered = m_triggerMenuIndex >= 0 && m_triggerMenuIndex < old.size() ? old[m_triggerMenuIndex]->data().toInt() : 0;
    m_triggerMenu->clear();
    QString text = names.value(order.value(0));
    bool protocolHeading = false;
    for (int m : order) {
        if (m == 51)
            continue;
        const bool always = m == 49 || m == 50;
        if (!always && !isTriggerModeSupported(shown, m))
            continue;
        if (m == 41)
            m_triggerMenu->addAction(new MySeparateAction(tr("Analog"), m_triggerMenu));
        if (triggerSortKey(m) == 0 && !protocolHeading) {
            m_triggerMenu->addAction(new MySeparateAction(tr("Protocol"), m_triggerMenu));
            protocolHeading = true;
        }
        QAction *a = m_triggerMenu->addAction(names[m]);
        a->setCheckable(true);
        a->setData(m);
        a->setEnabled(always || isTriggerModeSupported(enabled, m));
        if (m == remembered) {
            a->setChecked(true);
            text = names[m];
            m_triggerMenuIndex = m_triggerMenu->actions().indexOf(a);
        }
    }
    setTriggerText(text);
}

bool LaToolBar::selectTriggerMenuEntry(int type) const
{
    if (!m_triggerMenu || m_triggerMenu->actions().isEmpty())
        return true;
    for (QAction *a : m_triggerMenu->actions())
        if (!isSeparatorLike(a) && a->data().toInt() == type)
            return a->isEnabled();
    return false;
}

void LaToolBar::on_TrigMenuClicked(QAction *pAction)
{
    if (!pAction || !m_triggerMenu)
        return;
    for (QAction *a : m_triggerMenu->actions())
        a->setChecked(false);
    pAction->setChecked(true);
    m_triggerMenuIndex = m_triggerMenu->actions().indexOf(pAction);
    setTriggerText(pAction->text());
    const int mode = pAction->data().toInt();
    if (mode > 3 && mode != 7 && isSyncMode(checkedClockMode())) {
        on_ClkModeSelected(nullptr);
        emit sig_ShowMsgHintOnWfmArea(tr("Sync. Mode doesn't support current trigger function, changed to Async. Mode") +
                                      QStringLiteral("!"));
    }
    emit sig_TrigTypeSelected(mode);
    rebuildSampleRateMenu();
}

void LaToolBar::on_bnTrigger_clicked()
{
    QToolButton *b = button("bnTrigger");
    if (!m_triggerMenu || !b)
        return;
    const QPoint at = m_triggerMenu->actions().size() <= 10 ? b->rect().bottomLeft() : b->rect().topRight();
    m_triggerMenu->popup(b->mapToGlobal(at));
}

// ---------------------------------------------------------------- clock mode

int LaToolBar::checkedClockMode() const
{
    if (!m_clockMenu)
        return -1;
    const QList<QAction *> actions = m_clockMenu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isChecked())
            return i;
    return -1;
}

void LaToolBar::applyClockModeButton(int mode)
{
    QToolButton *b = button("pbExtClkMode");
    if (!b)
        return;
    if (mode >= 0 && mode < clockShortNames().size())
        b->setText(clockShortNames()[mode]);
    setSettingIcon(b, (isSyncMode(mode) ? QStringLiteral(":/icon/res/RYX_CLK_EXT.png") : QStringLiteral(":/icon/res/RYX_CLK_INT.png")));
}

void LaToolBar::on_ClkModeSelected(QAction *pAction)
{
    if (!m_clockMenu)
        return;
    const int mode = pAction ? m_clockMenu->actions().indexOf(pAction) : 0;
    applyClockModeButton(mode);
    const bool sync = isSyncMode(mode);
    bool checkedDisabled = false;
    QAction *firstTrigger = nullptr;
    if (m_triggerMenu) {
        for (QAction *a : m_triggerMenu->actions()) {
            if (isSeparatorLike(a))
                continue;
            if (!firstTrigger)
                firstTrigger = a;
            if (a->data().toInt() >= 8) {
                a->setEnabled(!sync);
                if (sync && a->isChecked())
                    checkedDisabled = true;
            }
        }
    }
    const QList<QAction *> modes = m_clockMenu->actions();
    for (int i = 0; i < modes.size(); ++i)
        modes[i]->setChecked(i == mode);
    if (pAction && sync && firstTrigger) {
        bool incompatible = false;
        for (QAction *a : m_triggerMenu->actions())
            if (!isSeparatorLike(a) && a->isChecked() && a->data().toInt() > 3 && a->data().toInt() != 7)
                incompatible = true;
        if (incompatible) {
            on_TrigMenuClicked(firstTrigger);
            emit sig_ShowMsgHintOnWfmArea(tr("Previous selected Trigger function doesn't supported in Sync. Mode, "
                                             "Trigger function will now changed to Free Run") +
                                          QStringLiteral("!"));
            checkedDisabled = false;   // already back on the first entry
        }
    }
    emit sig_UpdateClkMode(mode);
    if (checkedDisabled && firstTrigger)
        on_TrigMenuClicked(firstTrigger);
    rebuildSampleRateMenu();
}

// ---------------------------------------------------------------- zoom window, phase delay

void LaToolBar::on_ZoomWndMenuSelected(QAction *pAction)
{
    if (!pAction || !m_zoomMenu)
        return;
    for (QAction *a : m_zoomMenu->actions())
        a->setChecked(a == pAction);
    emit sig_UpdateZoomWnd(pAction->data().toInt());
}

void LaToolBar::on_UpdateZoomWnd(int i32ZoomSel)
{
    if (!m_zoomMenu)
        return;
    for (QAction *a : m_zoomMenu->actions())
        a->setChecked(!a->isSeparator() && a->data().toInt() == i32ZoomSel);
}

void LaToolBar::warn(const QString &text)
{
    if (m_warning) {
        m_warning(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Phase Delay"), text, QMessageBox::Ok, this);
    QFont f = box.font();
    f.setFamily(QStringLiteral("Arial"));
    box.setFont(f);
    box.exec();
}

void LaToolBar::on_PhaseDelayMenuClicked(QAction *pAction)
{
    if (!pAction || !m_phaseMenu)
        return;
    const int position = m_phaseMenu->actions().indexOf(pAction);
    if (position == 0) {
        if (QToolButton *b = button("pbPhaseDelay"))
            b->setText(QStringLiteral("0 ps"));
        m_stackDelayPs = 0;
        emit sigResetDsoPhase();
        return;
    }
    if (position != 1)
        return;
    QString text = QString::number(m_stackDelayPs);
    bool accepted = false;
    if (m_phaseInput) {
        accepted = m_phaseInput(text);
    } else {
        QInputDialog dialog(this);
        QFont f = dialog.font();
        f.setFamily(QStringLiteral("Arial"));
        dialog.setFont(f);
        dialog.setObjectName(QStringLiteral("PhaseDelayInput"));
        dialog.setWindowTitle(tr("Phase Delay"));
        dialog.setLabelText(tr("Phase delay (ps):"));
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(text);
        accepted = dialog.exec() == QDialog::Accepted;
        text = dialog.textValue();
    }
    if (!accepted)
        return;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < 0) {
        warn(tr("Enter the delay in ps, zero or above."));
        return;
    }
    emit sigSetDsoPhase(value);
}

void LaToolBar::on_DsoStackInfoUpdate(qlonglong i64StackDelay)
{
    m_stackDelayPs = i64StackDelay;
    if (QToolButton *b = button("pbPhaseDelay"))
        b->setText(QStringLiteral("%1 ps").arg(i64StackDelay));
}

// ---------------------------------------------------------------- QuickSet

void LaToolBar::rebuildQuickSetMenu()
{
    if (!m_quickSetMenu)
        return;
    m_quickSetMenu->clear();
    const int family = m_queries.deviceFamily ? m_queries.deviceFamily() : 0;
    if (family == 2 || family == 3 || family == 4 || family == 11) {
        m_quickSetMenu->addAction(tr("Default (LA)"))->setData(0);
        const QStringList names = m_queries.decoderNames ? m_queries.decoderNames() : QStringList();
        if (ProtocolPickerWidget *picker = ProtocolPickerWidget::attachToMenu(m_quickSetMenu, names))
            connect(picker, &ProtocolPickerWidget::sig_ProtocolSelected, this, &LaToolBar::on_QuickSetProtocolPicked);
        return;
    }
    int count = 0;
    const LaQuickSetRow *rows = laQuickSetRows(&count);
    for (int i = 0; i < count; ++i) {
        const LaQuickSetRow &r = rows[i];
        const QString name = QString::fromLatin1(r.decoderName);
        if (name.isEmpty()) {
            m_quickSetMenu->addAction(tr("Default (LA)"))->setData(r.index);
        } else if (r.portBits) {
            QMenu *sub = m_quickSetMenu->addMenu(name);
            const bool rs485 = r.protocolCode == 15 || r.protocolCode == 31 || r.protocolCode == 33;
            sub->addAction(rs485 ? tr("RS485 Port") : name + tr(" Port"))->setData(r.index + 256);
            sub->addAction(tr("LA Port"))->setData(r.index);
        } else {
            m_quickSetMenu->addAction(name)->setData(r.index);
        }
    }
    refreshQuickSetAvailability();
}

void LaToolBar::refreshQuickSetAvailability()
{
    if (!m_quickSetMenu || !m_queries.enabledTriggers)
        return;
    const int family = m_queries.deviceFamily ? m_queries.deviceFamily() : 0;
    if (family == 2 || family == 3 || family == 4 || family == 11)
        return;
    const QList<qint32> enabled = m_queries.enabledTriggers();
    const quint32 caps = m_queries.portCapabilities ? m_queries.portCapabilities() : 0;
    QList<QAction *> actions;
    for (QAction *a : m_quickSetMenu->actions()) {
        actions << a;
        if (a->menu())
            actions << a->menu()->actions();
    }
    for (QAction *a : actions) {
        if (a->menu() || a->isSeparator())
            continue;
        const int v = a->data().isValid() ? a->data().toInt() : 0;
        const LaQuickSetRow *row = laQuickSetRow(v & 0xFF);
        const int t = row ? row->protocolCode : -1;
        const bool port = v & 0x100;
        bool on = false;
        switch (t) {
        case -1: on = false; break;
        case 8: on = caps & 0x2; break;
        case 9: case 27: case 28: case 29: case 32: case 49: case 50: on = !port || (caps & 0x4); break;
        case 13: case 15: case 33: on = !port || (caps & 0x1); break;
        default:
            on = isTriggerModeSupported(enabled, t) || ((t == 34 || t == 48) && (caps & 0x40));
            break;
        }
        a->setEnabled(on);
    }
}

void LaToolBar::on_QuickSetSelected(QAction *pAction)
{
    if (!pAction || pAction->menu() || !pAction->data().isValid())
        return;   // the protocol picker's own action carries no value
    const int v = pAction->data().toInt();
    emit sig_QuickEnvSelect(v & 0xFF, (v & 0x100) != 0);
}

void LaToolBar::on_QuickSetProtocolPicked(QString strDisplayName)
{
    if (strDisplayName.isEmpty())
        return;
    if (m_quickSetMenu)
        m_quickSetMenu->close();
    addRecentProtocol(strDisplayName);
    emit sig_QuickEnvSelectLA(strDisplayName);
}

// ---------------------------------------------------------------- capture information

void LaToolBar::refreshThresholdText()
{
    QToolButton *b = button("bnLaThreshold");
    if (!b)
        return;
    if (m_podCount != 1) {
        b->setText(tr("Threshold"));
        return;
    }
    if (m_thresholdsMv[0] == m_thresholdsMv[1])
        b->setText(QStringLiteral("%1\n%2 V").arg(tr("Threshold"), volts(m_thresholdsMv[0])));
    else
        b->setText(QStringLiteral("%1\n%2 V, %3 V").arg(tr("Threshold"), volts(m_thresholdsMv[0]), volts(m_thresholdsMv[1])));
}

void LaToolBar::on_LaCaptureInfoUpdate(LPTRIG lpTrig, uint iUniqueID, const qint32 *piThreshold, int i32ClkMode,
                                       int i32LaWorkMode, int iChMode, bool fSchimitt, bool fThresByTip)
{
    Q_UNUSED(iUniqueID);
    Q_UNUSED(iChMode);
    m_laWorkMode = i32LaWorkMode;
    rebuildTriggerMenu();
    if (lpTrig && lpTrig->i32TrigType >= 0 && m_triggerMenu) {
        m_triggerMenuIndex = 0;
        const QList<QAction *> actions = m_triggerMenu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            QAction *a = actions[i];
            if (isSeparatorLike(a))
                continue;
            if (a->data().toInt() != lpTrig->i32TrigType) {
                a->setChecked(false);
            } else {
                a->setChecked(true);
                if (QToolButton *b = button("bnTrigger"))
                    b->setText(tr("Trigger") + QLatin1Char('\n') + a->text());
                m_triggerMenuIndex = i;
            }
        }
    }
    if (QToolButton *b = button("bnLiveMode"))
        b->setVisible(m_laWorkMode == 3);
    if (QToolButton *b = button("bnTrigger"))
        b->setVisible(m_laWorkMode != 3);
    if (lpTrig && lpTrig->u64SampleRate > 0 && qint32(lpTrig->u32Flags) >= 0) {
        const qint64 rate = qint64(lpTrig->u64SampleRate);
        if (QToolButton *b = button("bnSampleRate"))
            b->setText(laRibbonRateText(rate) + QLatin1Char(' ') + laRibbonPeriodText(rate));
        const int index = laRibbonSampleRates().indexOf(rate);
        if (index >= 0)
            m_sampleRateIndex = index;
    }
    m_schmittOn = fSchimitt;
    m_thresByTip = fThresByTip;
    if (QToolButton *b = button("bnLaThreshold"))
        setSettingIcon(b, (fSchimitt ? QStringLiteral(":/icon/res/RYX_Threshold_Schmitt.png")
                                   : QStringLiteral(":/icon/res/RYX_Threshold.png")));
    if (piThreshold) {
        m_thresholdsMv[0] = piThreshold[0];
        m_thresholdsMv[1] = piThreshold[1];
        if (QToolButton *b = button("bnLaThreshold")) {
            if (m_thresholdsMv[0] == m_thresholdsMv[1])
                b->setText(QStringLiteral("%1\n%2 V").arg(tr("Threshold"), volts(m_thresholdsMv[0])));
            else
                b->setText(QStringLiteral("%1\n%2 V, %3 V")
                               .arg(tr("Threshold"), volts(m_thresholdsMv[0]), volts(m_thresholdsMv[1])));
        }
    }
    if (m_clockMenu) {
        const int mode = i32ClkMode >= 0 && i32ClkMode < clockShortNames().size() ? i32ClkMode : 0;
        if (QToolButton *b = button("pbExtClkMode"))
            b->setText(clockShortNames().value(mode));
        const QList<QAction *> modes = m_clockMenu->actions();
        for (int i = 0; i < modes.size(); ++i) {
            modes[i]->setChecked(i == i32ClkMode);
            modes[i]->setEnabled(true);
        }
        if (QToolButton *b = button("pbExtClkMode"))
            setSettingIcon(b, (isSyncMode(i32ClkMode) ? QStringLiteral(":/icon/res/RYX_CLK_EXT.png")
                                                    : QStringLiteral(":/icon/res/RYX_CLK_INT.png")));
    }
    refreshQuickSetAvailability();
    rebuildTriggerMenu();
    refreshStartStopButtons();
    updateButtonStates();
}

void LaToolBar::on_LaRecLengthUpdate(QString strMemory, QString strCh, QString strIcon)
{
    m_memoryText = strMemory;
    m_channelText = strCh;
    QToolButton *b = button("bnLaMemory");
    if (!b)
        return;
    QString text = tr("Memory") + QLatin1Char('\n') + (strMemory.isEmpty() ? tr("Logger") : strMemory);
    if (!strCh.isEmpty())
        text += QStringLiteral(" - %1CH").arg(strCh);
    b->setText(text);
    if (!strIcon.isEmpty())
        setSettingIcon(b, (strIcon));
    b->adjustSize();
}

void LaToolBar::on_DeviceTypeChanged(int iMaxCh, int iPodCount)
{
    m_maxChannels = iMaxCh;
    m_podCount = iPodCount;
    QToolButton *b = button("bnLaThreshold");
    if (!b)
        return;
    if (iPodCount == 1)
        b->setText(QStringLiteral("%1\n%2 V").arg(tr("Threshold"), volts(m_thresholdsMv[0])));
    else
        b->setText(tr("Threshold"));
}

void LaToolBar::setDeviceMode(int mode, bool force)
{
    if (mode == m_deviceMode && !force)
        return;
    refreshQuickSetAvailability();
    rebuildTriggerMenu();
    const qint64 memory = m_queries.memoryBytes ? m_queries.memoryBytes() : 0;
    m_deviceMode = mode;
    if (memory <= 0)
        rebuildSampleRateMenu();
}

void LaToolBar::setCvtToLaEnabled(bool on)
{
    m_cvtToLaEnabled = on;
    updateButtonStates();
}

// ---------------------------------------------------------------- filters, oscilloscope stack, external clock

void LaToolBar::on_UpdateGlitchFilter(QString strText, bool fDisabled)
{
    if (QToolButton *b = button("bnGlitchFilter"))
        b->setText(tr("Glitch Filter") + QLatin1Char('\n') + (fDisabled ? QString() : QStringLiteral("< ")) + strText);
}

void LaToolBar::onSWFilterDisplayUpdate(QString str)
{
    QToolButton *b = button("bnSWGlitchFilter");
    if (!b)
        return;
    setSettingIcon(b, (QStringLiteral(":/icon/res/HOV/HOV_GlitchFilter.png")));
    QString digits;
    for (const QChar c : str)
        if (c.isDigit() || c == QLatin1Char('.'))
            digits += c;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    if (ok && v != 0)
        b->setText(QStringLiteral("%1\n< %2").arg(tr("SWFilter"), str));
    else
        b->setText(tr("SWFilter") + QLatin1Char('\n') + tr("OFF"));
}

void LaToolBar::on_DsoDataUpdate(QString strSN, int iChNum)
{
    QToolButton *connectDso = button("pbConnectDSO");
    auto *serial = findChild<QLabel *>(QStringLiteral("lbDSO_SN"));
    if (strSN.isEmpty()) {
        if (connectDso)
            connectDso->setChecked(false);
        if (serial)
            serial->setText(tr("Demo"));
        return;
    }
    if (iChNum != 0) {
        for (int i = 0; i < tabWidget()->count(); ++i)
            if (tabWidget()->widget(i)->objectName() == QLatin1String("tbLACapture"))
                tabWidget()->setCurrentIndex(i);
        if (connectDso)
            connectDso->setChecked(true);
        if (serial)
            serial->setText(strSN);
        return;
    }
    if (connectDso)
        connectDso->setChecked(false);
    if (serial)
        serial->setText(tr("Demo") + (strSN.trimmed().isEmpty() ? QString() : QStringLiteral("(") + strSN + QStringLiteral(")")));
}

void LaToolBar::on_LaCaptureInfoPicUpdate(QPixmap pixmap)
{
    if (QToolButton *b = button("bnMsoConfig")) {
        b->setIcon(QIcon(pixmap));
        b->setIconSize(pixmap.size());
        b->setMinimumSize(b->sizeHint());
    }
}

void LaToolBar::setupExternalClock()
{
    auto *unit = findChild<QComboBox *>(QStringLiteral("cbExtClkSpeed"));
    auto *speed = findChild<QDoubleSpinBox *>(QStringLiteral("spExtClkSpeed"));
    if (!unit || !speed)
        return;
    unit->addItems({QStringLiteral("Hz"), QStringLiteral("KHz"), QStringLiteral("MHz")});
    unit->setCurrentIndex(2);
    applyExtClkRange(2);
    speed->setValue(200.0);
    // Connected only now: the defaults reach no slot.
    connect(unit, qOverload<int>(&QComboBox::currentIndexChanged), this, &LaToolBar::on_ExtClkSpeedUnitChanged);
    connect(speed, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &LaToolBar::on_ExtClkSpeedValueChanged);
    if (QWidget *w = findChild<QWidget *>(QStringLiteral("wdExtClkSpeed")))
        w->setVisible(false);
}

void LaToolBar::applyExtClkRange(int unit)
{
    auto *speed = findChild<QDoubleSpinBox *>(QStringLiteral("spExtClkSpeed"));
    if (!speed)
        return;
    const QSignalBlocker block(speed);
    if (unit <= 0) {
        speed->setDecimals(0);
        speed->setRange(1, 500000000);
    } else {
        speed->setDecimals(3);
        speed->setRange(0.001, 500000000.0 / std::pow(1000.0, qMin(unit, 2)));
    }
}

void LaToolBar::on_ExtClkSpeedUnitChanged(int iIdx)
{
    applyExtClkRange(iIdx);
    if (auto *speed = findChild<QDoubleSpinBox *>(QStringLiteral("spExtClkSpeed")))
        emit sig_ExtClkSpeedChanged(speed->value(), iIdx);
}

void LaToolBar::on_ExtClkSpeedValueChanged(double dbValue)
{
    auto *unit = findChild<QComboBox *>(QStringLiteral("cbExtClkSpeed"));
    emit sig_ExtClkSpeedChanged(dbValue, unit ? unit->currentIndex() : 2);
}

void LaToolBar::on_ExtClkUpdated(double dbValue, int iUnit)
{
    auto *unit = findChild<QComboBox *>(QStringLiteral("cbExtClkSpeed"));
    auto *speed = findChild<QDoubleSpinBox *>(QStringLiteral("spExtClkSpeed"));
    if (!unit || !speed)
        return;
    {
        const QSignalBlocker blockUnit(unit);
        unit->setCurrentIndex(qBound(0, iUnit, 2));
    }
    applyExtClkRange(unit->currentIndex());
    const QSignalBlocker blockSpeed(speed);
    speed->setValue(dbValue);
}

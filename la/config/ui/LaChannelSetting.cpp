/*
 * Edits one row record in a frameless popup. The constructor builds the menus, then loadRow()
 * copies the caller's record into m_rec and sets the widgets from it. An edit changes m_rec first
 * and then calls announce(), which emits a pointer to that same record. Switching between signal,
 * bus and decode goes through laSwitchRowKind(), which is also given the remembered records in
 * m_memory. Closing is driven by the pointer, the focus, a timer and Escape: m_holdOpen blocks it
 * while a dialog or receiver is busy, and m_closeSilently drops the final announcement.
 */
#include "la/config/ui/LaChannelSetting.h"

#include "ui_LaChannelSetting.h"

#include "core/base/Helpers.h"
#include "la/config/LaLabelOps.h"
#include "la/config/ui/LaBusSetting.h"
#include "la/decode/DecoderCatalog.h"
#include "widgets/KvInputDlg.h"
#include "widgets/ProtocolPicker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cstring>
#include <functional>

namespace {

// Grace period after the pointer leaves. The timer is not single-shot, so it is also the interval
// at which on_CloseTimer() tries again after deciding to stay open.
constexpr int kCloseDelayMs = 500;
// Number of entries in the colour menu and the modulus showColor() applies to a stored index.
constexpr int kLabelColours = 16;

const char *kStyle =
    "QPushButton, QToolButton { background-color: white; padding: 2px; border-radius: 3px; border: 1px solid rgb(180,180,180); }"
    "QPushButton:hover, QToolButton:hover { background-color: rgb(180,180,180); }"
    "QPushButton:pressed, QPushButton:checked, QToolButton:pressed, QToolButton:checked { background-color: rgb(160,160,160); }"
    "QToolButton[autoRaise=\"true\"] { border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 rgb(230,230,230)); }"
    "LaChannelSetting { background-color: white; }"
    "QListView, QComboBox, QMenu { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(235,235,235), stop:1 white);"
    " border: 1px solid grey; border-radius: 3px; }"
    "QLineEdit { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(235,235,235), stop:1 white);"
    " border: 1px solid grey; border-radius: 3px; min-height: 18px; }"
    "QComboBox QAbstractItemView::item:hover, QMenu::item:selected, QToolTip, QHeaderView::section, QScrollBar,"
    " QProgressBar { background-color: rgb(160,160,160); }";

// The frame is inset by one pixel on each side: on the 80 pixel width, drawRect(1, 1, 77, ...)
// puts its outline at x = 1 and x = 78.
QPixmap colourSwatch(int index)
{
    QPixmap pm(80, 20);
    pm.fill(laPaletteColor(index));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(1, 1, pm.width() - 3, pm.height() - 3);
    return pm;
}

// Offsets are stored in tenths of a division: 15 gives "1.50 Div", or "+1.50 Div" with the sign
// asked for. Zero never gets a plus, and negative values carry their own minus.
QString offsetText(qint32 offset, bool withSign)
{
    const double div = offset / 10.0;
    return (withSign && div > 0 ? QStringLiteral("+") : QString()) + QStringLiteral("%1 Div").arg(div, 0, 'f', 2);
}

} // namespace

// The stored value is not the menu position: "Analog" is the sixth entry but stores 6, and 5 is
// not offered. Code that maps between the two must go through the pair.
QList<QPair<QString, int>> LaChannelSetting::valueTypes()
{
    return {{QStringLiteral("Hex"), 0},    {QStringLiteral("Dec"), 1},    {QStringLiteral("Oct"), 2},
            {QStringLiteral("Bin"), 3},    {QStringLiteral("ASCII"), 4},  {QStringLiteral("Analog"), 6},
            {QStringLiteral("Analog(2' Comp.)"), 7}, {QStringLiteral("Value(2' Comp.)"), 8}};
}

// lpKindMemory is kept as a pointer and read again on later kind switches, so the caller's records
// must outlive the popup. lpChInfo is used only during construction.
LaChannelSetting::LaChannelSetting(LPCHINFO lpChInfo, LPCHINFO lpKindMemory, int iChannelCount, int iPodCount,
                                   bool fPodBMapping, bool fDeviceDsoChannels, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui::LaChannelSetting), m_memory(lpKindMemory), m_channelCount(iChannelCount), m_podCount(iPodCount),
      m_podB(fPodBMapping), m_deviceDso(fDeviceDsoChannels)
{
    // buildChannelMenu() reads the kind and channel count before loadRow() has filled the record,
    // so they need defined values. With a null lpChInfo the record simply stays zero.
    std::memset(static_cast<void *>(&m_rec), 0, sizeof m_rec);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_StyledBackground, true);
    ui->setupUi(this);
    setStyleSheet(QString::fromLatin1(kStyle));

    m_valueMenu = new QMenu(this);
    m_valueMenu->setFont(ui->bnValueType->font());
    // The action carries the stored value, which on_ValueTypeChanged() writes to the record
    // unchanged.
    for (const auto &t : valueTypes())
        m_valueMenu->addAction(t.first)->setData(t.second);
    ui->bnValueType->setMenu(m_valueMenu);
    connect(m_valueMenu, &QMenu::triggered, this, &LaChannelSetting::on_ValueTypeChanged);

    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, &QTimer::timeout, this, &LaChannelSetting::on_CloseTimer);
    // Lets eventFilter() see the wheel over these two buttons.
    ui->bnVoltDiv->installEventFilter(this);
    ui->bnVoltOfs->installEventFilter(this);

    m_colorMenu = new QMenu(this);
    m_colorMenu->setStyleSheet(QStringLiteral("icon-size: 80px 20px; height: 432px; width: 84px;"));
    // The position of an action is its colour index, see onbnColorMenu_clicked(). A separator or
    // an extra entry placed before a swatch would shift the stored colours.
    for (int i = 0; i < kLabelColours; ++i)
        m_colorMenu->addAction(QIcon(colourSwatch(i)), QString());
    ui->bnLabelColor->setMenu(m_colorMenu);
    connect(m_colorMenu, &QMenu::triggered, this, &LaChannelSetting::onbnColorMenu_clicked);

    ui->cbDecode->setMinimumContentsLength(10);
    {
        // Filling an empty combo box selects its first item and emits currentIndexChanged, which
        // would run on_cbDecode_currentIndexChanged() during set-up. The "---" at index 0 means
        // "no decoder" and shifts catalogue entry i to index i + 1.
        const QSignalBlocker quiet(ui->cbDecode);
        ui->cbDecode->addItem(QStringLiteral("---"));
        ui->cbDecode->addItems(DecoderCatalog::displayNames());
    }

    m_channelMenu = new QMenu(this);
    buildChannelMenu(false, {}, 0);
    ui->bnSignalChannel->setMenu(m_channelMenu);
    connect(m_channelMenu, &QMenu::triggered, this, &LaChannelSetting::onbnChannelMenu_clicked);

    m_voltDivMenu = new QMenu(ui->bnVoltDiv);
    const QVector<qint64> &steps = laVoltDivSteps();
    // Listed from the last step to the first. The exact step travels as the action's data, so the
    // formatted text is never parsed back.
    for (int i = steps.size() - 1; i >= 0; --i)
        m_voltDivMenu->addAction(formatVoltage(double(steps[i]), 0))->setData(steps[i]);
    m_voltDivMenu->addSeparator();
    // Having no data is what marks this entry: the handler then opens the input dialog.
    m_voltDivMenu->addAction(tr("Customize") + QStringLiteral("..."));
    ui->bnVoltDiv->setMenu(m_voltDivMenu);
    connect(m_voltDivMenu, &QMenu::triggered, this, &LaChannelSetting::onbnVoltDivMenu_clicked);

    m_voltOfsMenu = new QMenu(ui->bnVoltOfs);
    // n counts tenths of a division, as iVoltOffset does: 100 is shown as "+10 Div" and -100 as
    // "-10 Div". The steps of 10 keep n / 10 exact.
    for (int n = 100; n >= -100; n -= 10)
        m_voltOfsMenu->addAction(QStringLiteral("%1%2 Div").arg(n > 0 ? QStringLiteral("+") : QString()).arg(n / 10))
            ->setData(n);
    m_voltOfsMenu->addSeparator();
    m_voltOfsMenu->addAction(tr("Customize") + QStringLiteral("..."));
    ui->bnVoltOfs->setMenu(m_voltOfsMenu);
    connect(m_voltOfsMenu, &QMenu::triggered, this, &LaChannelSetting::onbnVoltOfsMenu_clicked);

    // Has to follow the menus, because showColor() and channelMenuText() look up their actions.
    loadRow(lpChInfo);
    m_holdOpen = false;
    m_closeSilently = false;
    adjustSize();
}

// Defined here, where Ui::LaChannelSetting is a complete type, as the unique_ptr needs that to
// delete it.
LaChannelSetting::~LaChannelSetting()
{
    m_rec.clear();
}

// Entries 0 to 15 are the logic channels and 16 to 19 the external oscilloscope ones. Names
// replace only the text; the data keeps the channel number, so choosing a renamed entry still
// selects the same channel. With firstIndex 14 and two names, CH 14 and CH 15 are renamed.
void LaChannelSetting::buildChannelMenu(bool fHasNames, const QStringList &names, int firstIndex)
{
    m_channelMenu->clear();
    for (int c = 0; c < 16; ++c) {
        QAction *a = m_channelMenu->addAction(QStringLiteral("CH %1").arg(c));
        a->setData(c);
    }
    for (int n = 1; n <= 4; ++n)
        m_channelMenu->addAction(QStringLiteral("EXT DSO CH %1").arg(n))->setData(kLaExtDsoChannelBase + n - 1);
    if (fHasNames) {
        const QList<QAction *> entries = m_channelMenu->actions();
        for (int i = 0; i < names.size(); ++i) {
            // value() gives null outside the list, so names running past the last entry are
            // dropped: four names from index 18 rename entries 18 and 19 only.
            QAction *a = entries.value(firstIndex + i);
            if (!a)
                continue;
            a->setText(names[i]);
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
    }
    if ((m_rec.iLabelType == kLaRowChannel || m_rec.iLabelType == kLaRowExtDso || m_rec.iLabelType == kLaRowMsoAnalog)
        && m_rec.iChCount > 0)
        ui->bnSignalChannel->setText(channelText(m_rec.firstChannel()));
}

// Names a channel by number, independent of the menu; channelMenuText() instead returns what the
// menu shows, including port names.
QString LaChannelSetting::channelText(int channel) const
{
    return m_deviceDso ? dsoChannelName2(channel) : dsoChannelName(channel);
}

QString LaChannelSetting::channelMenuText(int channel) const
{
    // The isValid() test matters because an action without data converts to 0 and would pass for
    // channel 0.
    for (QAction *a : m_channelMenu->actions())
        if (a->data().isValid() && a->data().toInt() == channel)
            return a->text();
    return QString();
}

// Sets the widgets without announcing anything. setChecked() does not emit clicked, so the
// on_..._clicked() handlers stay quiet; the combo box needs its signals blocked instead.
void LaChannelSetting::loadRow(LPCHINFO row)
{
    m_decoders = !DecoderCatalog::pluginNames().isEmpty();
    if (row)
        m_rec.assign(*row);
    ui->raDecode->setEnabled(m_decoders);
    // A stored value missing from valueTypes() is shown as the first entry, "Hex", while the
    // record keeps it.
    QString valueText = valueTypes().first().first;
    for (const auto &t : valueTypes())
        if (t.second == m_rec.iValueType)
            valueText = t.first;
    ui->bnValueType->setText(valueText);
    // Without decoders a protocol row cannot be edited as one. The caller's row is changed along
    // with the copy so that both hold the same kind.
    if (m_rec.iLabelType == kLaRowProtocol && !m_decoders) {
        m_rec.iLabelType = kLaRowBus;
        if (row)
            row->iLabelType = kLaRowBus;
    }
    const quint32 k = m_rec.iLabelType;
    const bool signal = k == kLaRowChannel || k == kLaRowExtDso || k == kLaRowMsoAnalog;
    ui->enLabelName->setText(m_rec.name());
    ui->raDecode->setChecked(k == kLaRowProtocol);
    ui->raParaBus->setChecked(k == kLaRowBus);
    ui->raSignal->setChecked(signal);
    // Shown only for a logic channel row; the flag itself stays in the record for other kinds.
    ui->ckInverseDisplay->setChecked((m_rec.uFlags & kLaRowFlagInverted) && k == kLaRowChannel);
    ui->ckSyncHwSetting->setChecked(m_rec.uFlags & kLaRowFlagSyncCapture);
    showColor();
    if (signal) {
        // A bus or decode row shows, greyed out, the channel of its remembered signal record. The
        // tests on kind, count and pointer must all pass before the list is read.
        ui->bnSignalChannel->setText(channelText(m_rec.firstChannel()));
    } else if (m_memory && m_memory[0].iLabelType == kLaRowChannel && m_memory[0].iChCount > 0
               && m_memory[0].piChList) {
        ui->bnSignalChannel->setText(channelMenuText(m_memory[0].piChList[0]));
    } else {
        ui->bnSignalChannel->setText(QString());
    }
    ui->bnSignalChannel->setEnabled(signal);
    ui->bnBusSetting->setEnabled(k == kLaRowBus);
    ui->cbDecode->setEnabled(k == kLaRowProtocol && m_decoders);
    // iDecodeIdx is -1 while "---" is selected, and then there is no decoder to set up.
    ui->bnProtocolSetting->setEnabled(k == kLaRowProtocol && m_decoders && m_rec.iDecodeIdx != -1);
    ui->ckInverseDisplay->setEnabled(k == kLaRowChannel);
    ui->lbInverse->setEnabled(k == kLaRowChannel);
    ui->ckSuspendDecode->setEnabled(k == kLaRowProtocol);
    ui->ckSuspendDecode->setChecked(k == kLaRowProtocol && (m_rec.uFlags & kLaRowFlagDecodeSuspended));
    {
        // Otherwise the index change would rewrite the decoder names in the record and announce it
        // while it is still being loaded. A decoder that is not in the list falls back to index 0.
        const QSignalBlocker quiet(ui->cbDecode);
        int index = 0;
        if (k == kLaRowProtocol) {
            const QString shown = DecoderCatalog::displayName(QString::fromLatin1(m_rec.szDecodeName));
            index = qMax(0, ui->cbDecode->findText(shown));
        }
        ui->cbDecode->setCurrentIndex(index);
    }
    showDsoControls();
}

// A stored index beyond the palette wraps for display only: 17 shows swatch 1 and the record keeps
// 17.
void LaChannelSetting::showColor()
{
    const int i = int(m_rec.iColorIdx) % kLabelColours;
    QAction *a = m_colorMenu->actions().value(i);
    ui->bnLabelColor->setIcon(a ? a->icon() : QIcon(colourSwatch(i)));
    ui->bnLabelColor->setText((a ? a->text() : QString()) + QStringLiteral("  "));
}

void LaChannelSetting::showVoltDiv()
{
    ui->bnVoltDiv->setText(formatVoltage(double(m_rec.i64VoltDiv), 0));
}

// Loading a row or changing its kind shows the offset without a plus; a menu choice or the wheel
// shows it with one.
void LaChannelSetting::showVoltOffset(bool withSign)
{
    ui->bnVoltOfs->setText(offsetText(m_rec.iVoltOffset, withSign));
}

// Changes visibility only. Callers follow it with adjustSize() so that the popup shrinks or grows
// to fit.
void LaChannelSetting::showDsoControls()
{
    const quint32 k = m_rec.iLabelType;
    const bool dso = k == kLaRowExtDso || k == kLaRowMsoAnalog;
    ui->wdDSOCtrl->setVisible(dso);
    ui->lineDsoDisplay->setVisible(dso);
    if (dso) {
        showVoltDiv();
        showVoltOffset(false);
    }
    ui->wdSyncHwSetting->setVisible(k == kLaRowMsoAnalog && m_deviceDso);
}

void LaChannelSetting::announce()
{
    // Receivers get the address of the live record, not a copy. It lasts only as long as the
    // popup, so whatever must be kept has to be copied.
    emit sig_OnChInfoChanged(&m_rec);
}

// ---- kind -------------------------------------------------------------------------------

void LaChannelSetting::switchKind(quint32 kind)
{
    // The decoder names are filled in for a protocol row only. A text the catalogue does not know,
    // such as "---", serves as its own plugin name.
    QString shown, plugin;
    if (kind == kLaRowProtocol) {
        shown = ui->cbDecode->currentText();
        const int idx = DecoderCatalog::indexOf(shown);
        plugin = idx >= 0 ? DecoderCatalog::pluginNames().value(idx) : shown;
    }
    // When the switch reports false, nothing is announced.
    if (!laSwitchRowKind(m_rec, kind, m_memory, m_channelCount, ui->ckSuspendDecode->isChecked(), shown.toLatin1(),
                         plugin.toLatin1()))
        return;
    announce();
}

// The channel number carries the signal's sort as a base bit, with the MSO bit tested first. The c
// >= 0 test is needed because a negative "no channel" number has its high bits set and could match
// either mask; it ends up as a plain logic channel.
void LaChannelSetting::on_raSignal_clicked()
{
    const int c = m_rec.firstChannel();
    ui->bnSignalChannel->setText(channelText(c));
    const quint32 kind = c >= 0 && (c & kLaMsoChannelBase) ? kLaRowMsoAnalog
                         : c >= 0 && (c & kLaExtDsoChannelBase) ? kLaRowExtDso
                                                                : kLaRowChannel;
    // Runs before the suspend box is cleared below, so laSwitchRowKind() receives the state the
    // box had until now.
    switchKind(kind);
    // Read back from the record after the switch, as are the channel text below and the inverse
    // flag, so the widgets show what the record really holds.
    const quint32 k = m_rec.iLabelType;
    ui->bnSignalChannel->setText(channelText(m_rec.firstChannel()));
    ui->bnSignalChannel->setEnabled(true);
    ui->bnBusSetting->setEnabled(false);
    ui->bnProtocolSetting->setEnabled(false);
    ui->cbDecode->setEnabled(false);
    ui->ckSuspendDecode->setEnabled(false);
    ui->ckSuspendDecode->setChecked(false);
    ui->ckInverseDisplay->setEnabled(k == kLaRowChannel);
    ui->lbInverse->setEnabled(k == kLaRowChannel);
    ui->ckInverseDisplay->setChecked(k == kLaRowChannel && (m_rec.uFlags & kLaRowFlagInverted));
    showDsoControls();
    adjustSize();
}

void LaChannelSetting::on_raParaBus_clicked()
{
    ui->bnSignalChannel->setEnabled(false);
    ui->bnProtocolSetting->setEnabled(false);
    ui->cbDecode->setEnabled(false);
    ui->ckInverseDisplay->setEnabled(false);
    ui->lbInverse->setEnabled(false);
    ui->ckSuspendDecode->setEnabled(false);
    ui->bnBusSetting->setEnabled(true);
    ui->ckInverseDisplay->setChecked(false);
    // Cleared before switchKind(), which reads this box and so passes on false.
    ui->ckSuspendDecode->setChecked(false);
    switchKind(kLaRowBus);
    showDsoControls();
    adjustSize();
}

void LaChannelSetting::on_raDecode_clicked()
{
    // Combo index 0 is "---", so it becomes -1 and index 3 becomes decoder 2. This is set before
    // the switch because the enabling of bnProtocolSetting below and the record handed to
    // laSwitchRowKind() depend on it.
    m_rec.iDecodeIdx = ui->cbDecode->currentIndex() - 1;
    ui->bnSignalChannel->setEnabled(false);
    ui->bnBusSetting->setEnabled(false);
    ui->ckInverseDisplay->setEnabled(false);
    ui->lbInverse->setEnabled(false);
    ui->ckInverseDisplay->setChecked(false);
    ui->cbDecode->setEnabled(true);
    ui->ckSuspendDecode->setEnabled(true);
    ui->bnProtocolSetting->setEnabled(m_rec.iDecodeIdx != -1);
    switchKind(kLaRowProtocol);
    showDsoControls();
    adjustSize();
}

// ---- other edits ---------------------------------------------------------------------------

void LaChannelSetting::onLabelNameChanged()
{
    // An empty field is refused by putting the current name back. Return makes a line edit emit
    // both returnPressed and editingFinished, so this can run twice for one edit; the comparison
    // with the current name stops the second announcement.
    const QString text = ui->enLabelName->text();
    if (text.isEmpty()) {
        ui->enLabelName->setText(m_rec.name());
        return;
    }
    const QString fitted = laFitRowName(text);
    if (fitted == m_rec.name())
        return;
    m_rec.setName(fitted);
    announce();
}

void LaChannelSetting::on_enLabelName_editingFinished()
{
    onLabelNameChanged();
}

void LaChannelSetting::on_enLabelName_returnPressed()
{
    onLabelNameChanged();
}

void LaChannelSetting::onbnColorMenu_clicked(QAction *pAction)
{
    // indexOf() gives -1 for an action that is not in the menu, and the record stays as it was.
    const int i = m_colorMenu->actions().indexOf(pAction);
    if (i < 0)
        return;
    m_rec.iColorIdx = quint32(i);
    announce();
    showColor();
}

void LaChannelSetting::on_ValueTypeChanged(QAction *pAction)
{
    if (!pAction)
        return;
    m_rec.iValueType = pAction->data().toInt();
    ui->bnValueType->setText(pAction->text());
    announce();
}

void LaChannelSetting::on_ckInverseDisplay_clicked()
{
    if (ui->ckInverseDisplay->isChecked())
        m_rec.uFlags |= kLaRowFlagInverted;
    else
        m_rec.uFlags &= ~quint32(kLaRowFlagInverted);
    announce();
}

void LaChannelSetting::on_ckSyncHwSetting_clicked()
{
    if (ui->ckSyncHwSetting->isChecked())
        m_rec.uFlags |= kLaRowFlagSyncCapture;
    else
        m_rec.uFlags &= ~quint32(kLaRowFlagSyncCapture);
    announce();
}

// Suspending only sets the flag. Resuming clears it, announces that, and then asks for the
// protocol settings, so receivers already see the decoder active. The popup is held meanwhile,
// since a directly connected receiver runs inside the emit.
void LaChannelSetting::on_ckSuspendDecode_clicked()
{
    if (ui->ckSuspendDecode->isChecked()) {
        m_rec.uFlags |= kLaRowFlagDecodeSuspended;
        announce();
        return;
    }
    m_rec.uFlags &= ~quint32(kLaRowFlagDecodeSuspended);
    announce();
    m_holdOpen = true;
    emit sig_bnLaProtocolSetting_clicked();
    m_holdOpen = false;
}

// Sets the kind directly from the channel's base bit instead of calling switchKind(), so the
// remembered records are not consulted.
void LaChannelSetting::onbnChannelMenu_clicked(QAction *pAction)
{
    if (!pAction || !pAction->data().isValid())
        return;
    const qint32 c = pAction->data().toInt();
    const quint32 kind = (c & kLaMsoChannelBase) ? kLaRowMsoAnalog : (c & kLaExtDsoChannelBase) ? kLaRowExtDso : kLaRowChannel;
    m_rec.iLabelType = kind;
    // An oscilloscope row needs a scale above zero; one that already has a scale keeps it.
    if (kind != kLaRowChannel && m_rec.i64VoltDiv == 0)
        m_rec.i64VoltDiv = 1000000;
    // Replaces the first channel in place when a list exists; otherwise a list of one is created.
    if (m_rec.iChCount > 0 && m_rec.piChList)
        m_rec.piChList[0] = c;
    else
        m_rec.setChannels(&c, 1);
    announce();
    ui->bnSignalChannel->setText(channelText(c));
    showDsoControls();
    adjustSize();
}

// Runs on code changes as well as user choices unless signals are blocked. The index is stored for
// every kind, the decoder names only while the row is a protocol row.
void LaChannelSetting::on_cbDecode_currentIndexChanged(int index)
{
    m_rec.iDecodeIdx = index - 1;
    if (m_rec.iLabelType == kLaRowProtocol) {
        const QString shown = ui->cbDecode->itemText(index);
        const int idx = DecoderCatalog::indexOf(shown);
        const QByteArray plugin = idx >= 0 ? DecoderCatalog::pluginNames().value(idx).toLatin1() : QByteArray("---");
        const QByteArray display = shown.toLatin1();
        // Clearing the fields and copying at most their size minus one keeps both names
        // terminated, with longer ones cut.
        std::memset(m_rec.szDisplayName, 0, sizeof m_rec.szDisplayName);
        std::memset(m_rec.szDecodeName, 0, sizeof m_rec.szDecodeName);
        std::memcpy(m_rec.szDisplayName, display.constData(),
                    size_t(qMin<int>(display.size(), int(sizeof m_rec.szDisplayName) - 1)));
        std::memcpy(m_rec.szDecodeName, plugin.constData(),
                    size_t(qMin<int>(plugin.size(), int(sizeof m_rec.szDecodeName) - 1)));
        // While the flag is set, closeEvent() refuses and on_CloseTimer() does nothing, so a
        // receiver that shifts the focus or closes popups does not hide this one in the middle of
        // a choice.
        m_holdOpen = true;
        announce();
        m_holdOpen = false;
    }
    ui->bnProtocolSetting->setEnabled(m_rec.iDecodeIdx != -1);
}

// activated comes from the user alone, so loading a row adds nothing to the recent protocols.
// Index 0 is not a protocol.
void LaChannelSetting::on_cbDecode_activated(int index)
{
    if (index > 0 && m_rec.iLabelType == kLaRowProtocol)
        addRecentProtocol(ui->cbDecode->itemText(index));
}

void LaChannelSetting::on_bnProtocolSetting_clicked()
{
    // Closing first makes closeEvent() announce the record before the settings are asked for. The
    // object is only hidden here, not deleted, so emitting afterwards is still valid.
    close();
    emit sig_bnLaProtocolSetting_clicked();
}

void LaChannelSetting::on_bnBusSetting_clicked()
{
    m_holdOpen = true;
    // exec() runs its own event loop, in which the timer would go on firing.
    m_closeTimer->stop();
    hide();
    // The dialog is handed the record itself. Its parent is the popup's parent, because the popup
    // is hidden by now.
    LaBusSetting dlg(&m_rec, m_channelCount, m_podCount, m_podB, parentWidget());
    if (dlg.exec() == QDialog::Accepted)
        announce();
    // Hidden and held open until the view closes its popups.
    m_closeTimer->start(kCloseDelayMs);
}

// Used by the buttons and the wheel; the menu handler writes the scale itself and announces even
// an unchanged value.
void LaChannelSetting::setVoltDiv(qint64 microvolts)
{
    if (microvolts == m_rec.i64VoltDiv)
        return;   // past either end of the steps
    m_rec.i64VoltDiv = microvolts;
    showVoltDiv();
    announce();
}

void LaChannelSetting::on_bnVDivL_clicked()
{
    setVoltDiv(laVoltDivLarger(m_rec.i64VoltDiv));
}

void LaChannelSetting::on_bnVDivS_clicked()
{
    setVoltDiv(laVoltDivSmaller(m_rec.i64VoltDiv));
}

void LaChannelSetting::onbnVoltDivMenu_clicked(QAction *pAction)
{
    if (!pAction)
        return;
    qint64 v = 0;
    if (pAction->data().isValid()) {
        v = pAction->data().toLongLong();
    } else {
        // The dialog takes focus and pointer away from the popup, which would otherwise count as
        // leaving it. A cancelled dialog changes and announces nothing.
        m_holdOpen = true;
        bool ok = false;
        v = KvInputDialog::getVoltDiv(this, QStringLiteral("VOLT Div"), QStringLiteral("Input VOLT Div Value"), QPixmap(),
                                      m_rec.i64VoltDiv, 1000, 1000000000, &ok);
        m_holdOpen = false;
        if (!ok)
            return;
    }
    m_rec.i64VoltDiv = v;
    showVoltDiv();
    announce();
}

void LaChannelSetting::onbnVoltOfsMenu_clicked(QAction *pAction)
{
    if (!pAction)
        return;
    if (pAction->data().isValid()) {
        m_rec.iVoltOffset = pAction->data().toInt();
    } else {
        m_holdOpen = true;
        bool ok = false;
        const double div = KvInputDialog::getVoltOffset(this, QStringLiteral("Voltage Offset"),
                                                        QStringLiteral("Input Voltage Offset Value"), QPixmap(),
                                                        m_rec.iVoltOffset / 10.0, -100.0, 100.0, 1, &ok);
        m_holdOpen = false;
        if (!ok)
            return;
        // The dialog works in divisions and the record in tenths: 2.5 is stored as 25.
        m_rec.iVoltOffset = qint32(div * 10);
    }
    showVoltOffset(true);
    announce();
}

// ---- closing -------------------------------------------------------------------------------

bool LaChannelSetting::eventFilter(QObject *watched, QEvent *event)
{
    // Only the sign of the delta counts, so a wheel event moves the scale by one step or the
    // offset by a tenth of a division, however far it turned. The event is not consumed.
    if (event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (watched == ui->bnVoltDiv) {
            if (delta > 0)
                on_bnVDivL_clicked();
            else
                on_bnVDivS_clicked();
        } else if (watched == ui->bnVoltOfs) {
            m_rec.iVoltOffset += delta > 0 ? 1 : -1;
            showVoltOffset(true);
            announce();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// close() runs closeEvent() at once, while deleteLater() waits for the event loop, so the key or
// timer handler that called this can still return into a live object.
void LaChannelSetting::closeAndDelete()
{
    m_closeTimer->stop();
    close();
    deleteLater();
}

void LaChannelSetting::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Skips the closing announcement only; edits announced earlier are not taken back.
        m_closeSilently = true;
        closeAndDelete();
        return;
    }
    if (event->key() == Qt::Key_Delete && parentWidget()) {
        // sendEvent() delivers immediately and takes no ownership, so a copy on the stack is
        // enough.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(parentWidget(), &copy);
        return;
    }
    event->ignore();
}

// Losing the focus closes the popup only while the pointer is outside it, so using its menus or
// lists does not end it.
void LaChannelSetting::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Focus moving to one of the popup's own controls (Tab) is not leaving it.
    if (!m_mouseInside && !isAncestorOf(QApplication::focusWidget())) {
        close();
        deleteLater();
    }
}

void LaChannelSetting::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    m_mouseInside = true;
    m_closeTimer->stop();
}

void LaChannelSetting::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_mouseInside = false;
    // Starting a running timer restarts it, so the full delay counts from the latest leave.
    m_closeTimer->start(kCloseDelayMs);
}

void LaChannelSetting::on_CloseTimer()
{
    // Returning here only postpones the decision, because the timer keeps repeating until
    // closeAndDelete() or enterEvent() stops it.
    if (m_mouseInside || m_holdOpen)
        return;
    // Walks from the focused widget up through its parents, so focus in a child of a widget with
    // this accessible name keeps the popup open too.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->accessibleName() == QLatin1String("LaChannelSetting"))
            return;
    closeAndDelete();
}

void LaChannelSetting::on_ForceClose()
{
    m_closeSilently = true;
    closeAndDelete();
}

void LaChannelSetting::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(160, 160, 160));
    // drawRect() outlines one pixel beyond the given size; the adjustment keeps the right and
    // bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace {

// A frameless popup is not given the keyboard by every window manager:
// Escape closes it from the window it was opened over as well (unless a
// dialog or a menu is open over both).
class PopupEscapeWatcher : public QObject
{
public:
    // Owned by the popup and so destroyed with it, which keeps both m_popup and the captured
    // pointer in m_close valid.
    PopupEscapeWatcher(QWidget *popup, std::function<void()> close)
        : QObject(popup), m_popup(popup), m_close(std::move(close))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, this sees events for every object, so the type is tested
        // before the cast to a key event.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        // An open menu or modal dialog gets Escape first.
        if (!m_popup->isVisible() || !m_popup->isEnabled() || QApplication::activeModalWidget()
            || QApplication::activePopupWidget())
            return false;
        // Objects that are not widgets are passed over. The key counts only in the popup's window
        // or in the window of its parent.
        auto *w = qobject_cast<QWidget *>(watched);
        QWidget *over = m_popup->parentWidget() ? m_popup->parentWidget()->window() : nullptr;
        if (!w || (w->window() != m_popup->window() && w->window() != over))
            return false;
        // The callback merely schedules deletion, so this object still exists on return. Returning
        // true keeps Escape from also acting on the window underneath.
        m_close();
        return true;
    }

private:
    QWidget *m_popup;
    std::function<void()> m_close;
};

} // namespace

void LaChannelSetting::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Created on the first show and reused. hideEvent() takes the filter off again, so it watches
    // the application only while the popup is shown.
    if (!m_escapeWatcher)
        m_escapeWatcher = new PopupEscapeWatcher(this, [this] {
            m_closeSilently = true;
            closeAndDelete();
        });
    qApp->installEventFilter(m_escapeWatcher);
}

void LaChannelSetting::hideEvent(QHideEvent *event)
{
    if (m_escapeWatcher)
        qApp->removeEventFilter(m_escapeWatcher);
    QWidget::hideEvent(event);
}

void LaChannelSetting::closeEvent(QCloseEvent *event)
{
    // Refusing the event makes close() leave the popup visible.
    if (m_holdOpen) {
        event->ignore();
        return;
    }
    if (!m_closeSilently)
        announce();
    event->accept();
}

/*
 * Lets the user choose where a capture is stored, how much memory and how many channels it uses
 * and when it stops. The constructor fills the widgets from the copy in m_config, hides those that
 * are not offered and connects the signals last. From then on the widgets hold the choice: the
 * selected...() methods derive store mode, width and memory from them, and the refresh...()
 * methods update labels and ranges. The channel slider is an index into one of two width lists, so
 * it must be refreshed after the mode or ckTrMode changes and before its width is read. OK writes
 * the result back to m_config.
 */
#include "la/config/ui/LaConfigDlg.h"

#include "ui_LaConfigDlg.h"

#include "core/settings/EnvSetting.h"

#include <QFileDialog>
#include <QPainter>
#include <QToolTip>

namespace {

struct PortEntry {
    // Stored in portMapping and found again with findData(), so the order of the table is free.
    int data;
    const char *text;
    quint32 flag;   // 0: always offered
};
// An entry with a flag is offered only if that bit is set in protocolPortFlags: with 0x2 the list
// is None, CAN and I2C.
const PortEntry kPorts[] = {
    {-1, "None", 0},          {1, "CAN (Ch15)", 0x2},           {3, "DP Aux (Ch15)", 0x40},
    {0, "I2C (Ch14, 15)", 0}, {2, "RS485/422 (Ch14, 15)", 0x1}, {4, "10BASE-T1S (Ch15)", 0x40},
};

} // namespace

LaConfigDlg::LaConfigDlg(const LaCaptureConfig &config, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaConfigDlg), m_config(config)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->bnStreamRAMInfo->setToolTip(tr("Waveform data will be buffered in device RAM and then stream to PC RAM through USB"));
    ui->bnStreamHDDInfo->setToolTip(tr("Waveform data will be buffered in device RAM and then stream to PC HDD through USB"));
    ui->bnSSDUtility->setToolTip(tr("Open SSD Utility"));
    // The user's own choice, kept apart from the box because some store modes force the box on.
    m_savedTrMode = m_config.captureFlags & 2;

    ui->spStopCaptureTime->setRange(0, 100000);
    ui->spStopCaptureTime->setSingleStep(100);
    // Limited while still unsigned; a very large value could turn negative in the cast.
    ui->spStopCaptureTime->setValue(int(qMin<quint32>(m_config.stopTimeMs, 100000)));
    (m_config.stopWithTime ? ui->raStopWithTime : ui->raStopWhenFull)->setChecked(true);

    // Store mode and memory percentage.
    int percent = 100;
    // Stays 0 for modes 2 and 4, which leaves the percentage at 100. The avail > 0 test below also
    // prevents a division by zero.
    qint64 avail = 0;
    switch (m_config.storeMode) {
    case 0: ui->raPCRAM->setChecked(true); avail = m_config.freePcMemoryMB; break;
    case 1: ui->raDeviceRAM->setChecked(true); avail = m_config.deviceMemoryMB; break;
    case 2: ui->raPCHDD->setChecked(true); break;
    case 3: ui->raLiveMode->setChecked(true); avail = m_config.freePcMemoryMB; break;
    case 4: ui->raPCSSD->setChecked(true); break;
    default: break;
    }
    // Adding 0.5 rounds to the nearest percent: 1500 of 4000 MB is 37.5 and becomes 38.
    if (avail > 0 && (m_config.storeMode == 0 || m_config.storeMode == 1 || m_config.storeMode == 3))
        percent = int(double(m_config.memorySizeMB) * 100 / double(avail) + 0.5);
    ui->pbMemory->setRange(0, 100);
    ui->slMemory->setRange(1, 100);
    // A progress bar ignores a value outside its range, so it is bounded here; a slider limits the
    // value itself.
    ui->pbMemory->setValue(qBound(0, percent, 100));
    ui->slMemory->setValue(percent);

    // Trigger position entries.
    for (int k = 0; k <= 100; k += 10) {
        // The ends are offered as 1 and 99 in place of 0 and 100, giving 1, 10, 20 up to 90, 99.
        const int v = k == 0 ? 1 : k == 100 ? 99 : k;
        ui->cbTrigPos->addItem(QStringLiteral("< %1%").arg(v), v);
    }
    if (m_config.triggerPosition < 1)
        m_config.triggerPosition = 1;
    // A position without an entry of its own, such as 25, selects the first one.
    const int tp = ui->cbTrigPos->findText(QStringLiteral("< %1%").arg(m_config.triggerPosition));
    ui->cbTrigPos->setCurrentIndex(tp >= 0 ? tp : 0);
    ui->lbTrigPos->setVisible(m_config.storeMode != 3);
    ui->cbTrigPos->setVisible(m_config.storeMode != 3);

    ui->lbLoggerDir->setText(m_config.storeMode == 2 ? m_config.loggerDirectory : EnvSetting::workingDirectory());
    ui->ckTrMode->setChecked(m_config.captureFlags & 2);

    // Gives the index of the first width that is large enough, or the last index if none is. With
    // 8, 16, 32, a width of 12 gives 1 and 64 gives 2. An empty list gives -1, which
    // refreshChannelSlider() raises to 0.
    auto firstAtLeast = [](const QList<qint32> &list, int width) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i] >= width)
                return i;
        return list.size() - 1;
    };
    // Only the index of the list in use is derived from the width; the other keeps the value it
    // came with.
    if (m_config.captureFlags & 2)
        m_config.trChannelWidthIndex = firstAtLeast(m_config.trChannelWidthChoices, m_config.channelWidth);
    else
        m_config.channelWidthIndex = firstAtLeast(m_config.channelWidthChoices, m_config.channelWidth);

    ui->raUseSlotA->setEnabled(m_config.slotSelectable);
    ui->raUseSlotB->setEnabled(m_config.slotSelectable);
    if (m_config.slotSelectable)
        (m_config.useSecondSlot ? ui->raUseSlotB : ui->raUseSlotA)->setChecked(true);
    (m_config.useLaSlot ? ui->raUseLaSlot : ui->raUseJxSlot)->setChecked(true);

    if (m_config.portMappingAvailable) {
        for (const PortEntry &p : kPorts)
            if (!p.flag || (m_config.protocolPortFlags & p.flag))
                ui->cbMapping->addItem(QString::fromLatin1(p.text), p.data);
        // An unknown mapping selects the first entry, "None". If mapping is not available the
        // combo box stays empty, which on_okButton_clicked() checks for.
        const int at = ui->cbMapping->findData(m_config.portMapping);
        ui->cbMapping->setCurrentIndex(at >= 0 ? at : 0);
    } else {
        ui->lbExtPort->hide();
        ui->cbMapping->hide();
    }

    // Hidden widgets still count: ckTrMode and slChannel are read by the selected...() methods and
    // refreshed like the visible ones. Of the store modes, only PC RAM and live mode stay on
    // offer, and a stored mode other than 0 is turned into live mode right after this loop.
    for (QWidget *w : {static_cast<QWidget *>(ui->pbChannel), static_cast<QWidget *>(ui->slChannel),
                       static_cast<QWidget *>(ui->lbMemoryPerCh), static_cast<QWidget *>(ui->lbMemPerChTitle),
                       static_cast<QWidget *>(ui->line_ChMode), static_cast<QWidget *>(ui->ckTrMode),
                       static_cast<QWidget *>(ui->raUseJxSlot), static_cast<QWidget *>(ui->raUseLaSlot),
                       static_cast<QWidget *>(ui->wdJxLaSlotSel), static_cast<QWidget *>(ui->raUseSlotA),
                       static_cast<QWidget *>(ui->raUseSlotB), static_cast<QWidget *>(ui->wdSlotBSel),
                       static_cast<QWidget *>(ui->raPCHDD), static_cast<QWidget *>(ui->raPCSSD),
                       static_cast<QWidget *>(ui->bnSSDUtility), static_cast<QWidget *>(ui->wdSSD),
                       static_cast<QWidget *>(ui->raDeviceRAM), static_cast<QWidget *>(ui->wdChannel),
                       static_cast<QWidget *>(ui->bnStreamHDDInfo), static_cast<QWidget *>(ui->bnStreamRAMInfo)})
        w->hide();
    (m_config.storeMode != 0 ? ui->raLiveMode : ui->raPCRAM)->setChecked(true);

    // Connected only now, so that filling in the widgets above does not run the handlers on a
    // half-prepared dialog.
    connect(ui->slMemory, &QSlider::valueChanged, this, &LaConfigDlg::on_MemorySliderChange);
    connect(ui->slChannel, &QSlider::valueChanged, this, &LaConfigDlg::on_ChannelSliderChange);
    connect(ui->ckTrMode, &QCheckBox::clicked, this, &LaConfigDlg::on_ckTrModeClicked);
    connect(ui->raStopWhenFull, &QRadioButton::clicked, this, &LaConfigDlg::on_raStopCondChanged);
    connect(ui->raStopWithTime, &QRadioButton::clicked, this, &LaConfigDlg::on_raStopCondChanged);
    connect(ui->cbTrigPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LaConfigDlg::on_cbTrigPosChanged);
    connect(ui->spStopCaptureTime, QOverload<int>::of(&QSpinBox::valueChanged), this, &LaConfigDlg::on_spStopTimeChanged);
    // clicked rather than toggled, so a button checked by code does not start
    // on_raStoreModeChanged().
    for (QRadioButton *r : {ui->raPCRAM, ui->raDeviceRAM, ui->raPCHDD, ui->raLiveMode, ui->raPCSSD})
        connect(r, &QRadioButton::clicked, this, &LaConfigDlg::on_raStoreModeChanged);
    connect(ui->bnStreamRAMInfo, &QToolButton::clicked, this, &LaConfigDlg::on_bnStreamRAMInfoClicked);
    connect(ui->bnStreamHDDInfo, &QToolButton::clicked, this, &LaConfigDlg::on_bnStreamHDDInfoClicked);

    // Only device RAM and live mode leave this box to the user; in the other modes it is forced
    // on, as on_raStoreModeChanged() does later.
    const bool trFree = ui->raDeviceRAM->isChecked() || ui->raLiveMode->isChecked();
    ui->ckTrMode->setChecked(trFree ? m_savedTrMode : true);
    ui->ckTrMode->setEnabled(trFree);

    refreshStorePanels();
    refreshMemoryBar();
    refreshChannelInfo();
    refreshChannelSlider();
    refreshStopCondition();
    // Gives the HDD panel at least the space of the RAM panel it replaces.
    ui->wdHDD->setMinimumSize(ui->wdRAM->sizeHint());
    if (m_config.hideRecordTime) {
        ui->lbRecordTime->hide();
        ui->lbRecordTimeLabel->hide();
    }
}

LaConfigDlg::~LaConfigDlg() = default;

// Drops trailing zeros and then a bare point: 12.50 becomes "12.5" and 100.00 becomes "100". The
// point ends the loop, so zeros of the whole part survive.
QString LaConfigDlg::numberText(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// The numbers are those of storeMode in the configuration. PC RAM, 0, is also the answer when none
// of the tested buttons is checked.
int LaConfigDlg::selectedStoreMode() const
{
    if (ui->raDeviceRAM->isChecked())
        return 1;
    if (ui->raPCHDD->isChecked())
        return 2;
    if (ui->raPCSSD->isChecked())
        return 4;
    if (ui->raLiveMode->isChecked())
        return 3;
    return 0;
}

// Modes 0, 2 and 4 use the trChannelWidthChoices list whatever the box says; modes 1 and 3 use it
// only while the box is checked.
bool LaConfigDlg::streamingList() const
{
    const int m = selectedStoreMode();
    return ui->ckTrMode->isChecked() || m == 0 || m == 2 || m == 4;
}

const QList<qint32> &LaConfigDlg::widthList() const
{
    return streamingList() ? m_config.trChannelWidthChoices : m_config.channelWidthChoices;
}

// An empty list falls back to the configured width, at least 1, so that callers can divide by it.
// The bound covers a slider that has not yet been adapted to a shorter list.
int LaConfigDlg::selectedChannelWidth() const
{
    const QList<qint32> &list = widthList();
    if (list.isEmpty())
        return qMax(1, m_config.channelWidth);
    return list[qBound(0, ui->slChannel->value(), list.size() - 1)];
}

// The slider is a percentage of the memory the mode draws on: 50 of 4096 MB gives 2048. Anything
// below 16.4 MB becomes 16, and that includes modes 2 and 4, whose available memory counts as 0
// here.
qint64 LaConfigDlg::selectedMemoryMB() const
{
    const int m = selectedStoreMode();
    const qint64 avail = (m == 0 || m == 3) ? m_config.freePcMemoryMB : m == 1 ? m_config.deviceMemoryMB : 0;
    const double mb = double(qMax(1, ui->slMemory->value())) / 100.0 * double(avail);
    return mb < 16.4 ? 16 : qint64(mb);
}

qint64 LaConfigDlg::recordableTimePs() const
{
    if (ui->ckTrMode->isChecked() || m_config.sampleRate <= 0)
        return -1;
    // Megabytes become bits, which are divided by the width and the sample rate and scaled to
    // picoseconds. 16 MB at width 8 holds 16777216 samples; at a rate of 1000000 that is about
    // 16.8 s, or 1.68e13. The arithmetic is done in double because the product would not fit in 64
    // bits.
    return qint64(double(selectedMemoryMB()) / double(selectedChannelWidth()) * 1024 * 1024 * 1e12 /
                  double(m_config.sampleRate) * 8);
}

void LaConfigDlg::refreshStorePanels()
{
    const int m = selectedStoreMode();
    ui->wdSSD->setVisible(m == 4);
    ui->wdHDD->setVisible(m == 2);
    ui->wdRAM->setVisible(m != 2 && m != 4);
    const bool logger = m == 2 || m == 4;
    ui->raStopWhenFull->setText(logger ? tr("Manual stop") : tr("Stop when device memory full"));
    ui->raStopWithTime->setText(logger ? tr("Stop after") : tr("Stop"));
    ui->lbStopTimeText->setText(logger ? QString() : tr("after Triggered"));
    // Entering a logger mode raises a shorter time to 100. In the other modes the minimum is 0,
    // and a spin box shows its special text at the minimum, so 0 reads "immediately".
    ui->spStopCaptureTime->setMinimum(logger ? 100 : 0);
    ui->spStopCaptureTime->setSpecialValueText(logger ? QString() : tr("immediately"));
    adjustSize();
}

// The bar repeats the slider, and the progress bar itself replaces %v with its value. Device
// memory is given in megabits: 512 MB reads "4096 Mb".
void LaConfigDlg::refreshMemoryBar()
{
    const int m = selectedStoreMode();
    if (m == 2 || m == 4) {
        ui->pbMemory->setValue(100);
        ui->pbMemory->setFormat(QStringLiteral("---"));
        return;
    }
    ui->pbMemory->setValue(ui->slMemory->value());
    if (m == 1)
        ui->pbMemory->setFormat(numberText(double(selectedMemoryMB()) * 8) + QStringLiteral(" Mb (%v%)"));
    else
        ui->pbMemory->setFormat(numberText(double(selectedMemoryMB())) + QStringLiteral(" MB (%v%)"));
}

void LaConfigDlg::refreshChannelInfo()
{
    const int m = selectedStoreMode();
    const int width = selectedChannelWidth();
    // The label never claims more channels than the instrument has, even if the chosen width is
    // larger.
    ui->pbChannel->setFormat(QStringLiteral("%1-").arg(qMin(m_config.channelCount, width)) + tr("Channel"));
    // Capped because a value above the maximum would be ignored and leave the old one standing.
    ui->pbChannel->setValue(qMin(width, ui->pbChannel->maximum()));
    if (m == 2 || m == 4)
        ui->lbMemoryPerCh->setText(QStringLiteral("---"));
    else if (m == 1)
        ui->lbMemoryPerCh->setText(numberText(double(selectedMemoryMB()) * 8 / width) + QStringLiteral(" Mb"));
    else
        ui->lbMemoryPerCh->setText(numberText(double(selectedMemoryMB()) / width) + QStringLiteral(" MB "));
    if (m == 1 || m == 4) {
        ui->lbStreamSpeedWarning->hide();
    } else {
        // The width is rounded up to a power of two before the data rate is estimated: 12 channels
        // count as 16, so a sample rate of 25000000 gives 400000000 and shows the warning, while
        // 10000000 gives 160000000 and does not.
        qint64 p = 1;
        while (p < width)
            p *= 2;
        ui->lbStreamSpeedWarning->setVisible(double(p) * double(m_config.sampleRate) > 300000000.0);
    }
    // Leads on to refreshStopCondition(), whose time limit depends on the same width and memory.
    refreshRecordTime();
}

void LaConfigDlg::refreshChannelSlider()
{
    const QList<qint32> &list = widthList();
    const int last = qMax(0, list.size() - 1);
    // Changing the range or value would otherwise run on_ChannelSliderChange(), which would
    // overwrite the remembered index with one limited to the new list.
    ui->slChannel->blockSignals(true);
    ui->slChannel->setRange(0, last);
    if (streamingList())
        ui->slChannel->setValue(qMax(0, m_config.trChannelWidthIndex));
    else
        ui->slChannel->setValue(qBound(0, m_config.channelWidthIndex, last));
    ui->slChannel->blockSignals(false);
    ui->pbChannel->setRange(0, list.isEmpty() ? 0 : list.last());
    ui->slChannel->setEnabled(list.size() > 1);
    ui->pbChannel->setEnabled(list.size() > 1);
    // The tick marks are painted by the dialog, not the slider, so the dialog needs a repaint when
    // their number changes.
    update();
}

void LaConfigDlg::refreshRecordTime()
{
    const int m = selectedStoreMode();
    if (m == 2 || m == 3 || m == 4) {
        ui->lbRecordTime->setEnabled(false);
        ui->lbRecordTime->setText(QStringLiteral("---"));
        ui->lbRecordTimeLabel->setEnabled(false);
    } else {
        ui->lbRecordTime->hide();
        ui->lbRecordTimeLabel->hide();
    }
    refreshStopCondition();
}

void LaConfigDlg::refreshStopCondition()
{
    const int m = selectedStoreMode();
    // Live mode has no stop condition to set, so the whole group goes; other modes bring it back.
    if (m == 3) {
        for (QWidget *w : {static_cast<QWidget *>(ui->horizontalFrame), static_cast<QWidget *>(ui->lbStopCondIcon),
                           static_cast<QWidget *>(ui->lbStopCond), static_cast<QWidget *>(ui->line_StopCond),
                           static_cast<QWidget *>(ui->line_StopCond_2)})
            w->hide();
        ui->lbStopTimeWarning->hide();
    } else {
        for (QWidget *w : {static_cast<QWidget *>(ui->horizontalFrame), static_cast<QWidget *>(ui->lbStopCondIcon),
                           static_cast<QWidget *>(ui->lbStopCond), static_cast<QWidget *>(ui->line_StopCond)})
            w->show();
        ui->line_StopCond_2->hide();
        const bool withTime = ui->raStopWithTime->isChecked();
        ui->spStopCaptureTime->setEnabled(withTime);
        ui->lbStopTimeText->setEnabled(withTime);
        const double pos = ui->cbTrigPos->currentData().toDouble();
        // The share of the recording after the trigger, from picoseconds to milliseconds. With the
        // trigger at 50% and 16.8 s recordable, 8400 ms remain, so a stop time of 9000 shows the
        // warning. It applies only to device RAM with ckTrMode off.
        const double leftMs = (100 - pos) / 100 * double(recordableTimePs()) / 1e9;
        ui->lbStopTimeWarning->setVisible(m == 1 && withTime && !ui->ckTrMode->isChecked() &&
                                          ui->spStopCaptureTime->value() > leftMs);
    }
    adjustSize();
}

void LaConfigDlg::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    // One tick per choice takes n gaps. A single choice gives n = 0, which must not reach the
    // division below.
    const int n = ui->slChannel->maximum() - ui->slChannel->minimum();
    if (n <= 0 || !ui->slChannel->isVisible())
        return;
    const QRect g = ui->slChannel->geometry();
    // geometry() is relative to the slider's parent, while the painter works in dialog
    // coordinates.
    const QPoint origin = ui->slChannel->parentWidget()->mapTo(this, g.topLeft());
    // Ticks start 12 pixels in, and 24 are left out of the width in total. A slider 224 wide with
    // five choices has n = 4 and a spacing of 50, so its ticks lie at 12, 62 and on to 212.
    const int spacing = (g.width() - 1 - 23) / n;
    QPainter p(this);
    for (int k = 0; k <= n; ++k) {
        const int x = origin.x() + 12 + k * spacing;
        p.drawLine(x, origin.y() + 2, x, origin.y() + 5);
    }
}

void LaConfigDlg::on_okButton_clicked()
{
    // The result is gathered in a copy and stored before accept() ends the dialog, so m_config is
    // complete by the time exec() returns.
    LaCaptureConfig c = m_config;
    c.storeMode = selectedStoreMode();
    c.loggerDirectory = ui->lbLoggerDir->text();
    c.channelWidth = selectedChannelWidth();
    c.memorySizeMB = selectedMemoryMB();
    c.triggerPosition = qMax(1, ui->cbTrigPos->currentData().toInt());
    // The field is written as a whole, either 2 or 0. The three modes named here set it regardless
    // of the box.
    c.captureFlags = (ui->ckTrMode->isChecked() || ui->raPCHDD->isChecked() || ui->raPCSSD->isChecked() ||
                      ui->raPCRAM->isChecked())
                         ? 2u
                         : 0u;
    if (c.slotSelectable)
        c.useSecondSlot = ui->raUseSlotB->isChecked();
    c.useLaSlot = ui->raUseLaSlot->isChecked();
    c.portMapping = ui->cbMapping->count() ? ui->cbMapping->currentData().toInt() : 0;
    c.stopWithTime = ui->raStopWithTime->isChecked();
    c.stopTimeMs = quint32(ui->spStopCaptureTime->value());
    m_config = c;
    accept();
}

void LaConfigDlg::on_cancelButton_clicked()
{
    reject();
}

void LaConfigDlg::on_MemorySliderChange(int)
{
    // Both read the slider: the first for the total, the second for the share per channel and the
    // stop time.
    refreshMemoryBar();
    refreshChannelInfo();
}

void LaConfigDlg::on_ChannelSliderChange(int value)
{
    // Each list has its own index, so switching ckTrMode back and forth returns to the position
    // last used with that list.
    if (streamingList())
        m_config.trChannelWidthIndex = value;
    else
        m_config.channelWidthIndex = value;
    refreshChannelInfo();
}

void LaConfigDlg::on_ckTrModeClicked()
{
    // Only a choice the user was free to make is remembered.
    if (ui->ckTrMode->isEnabled())
        m_savedTrMode = ui->ckTrMode->isChecked();
    // Comes first because the channel info takes its width from the slider's new position.
    refreshChannelSlider();
    refreshChannelInfo();
    refreshRecordTime();
}

void LaConfigDlg::on_raUseSlotA_clicked() { refreshChannelInfo(); }
void LaConfigDlg::on_raUseSlotB_clicked() { refreshChannelInfo(); }

void LaConfigDlg::on_raUseJxSlot_clicked()
{
    refreshChannelSlider();
    refreshChannelInfo();
}

void LaConfigDlg::on_raUseLaSlot_clicked()
{
    refreshChannelSlider();
    refreshChannelInfo();
}

void LaConfigDlg::on_raStopCondChanged() { refreshStopCondition(); }
void LaConfigDlg::on_cbTrigPosChanged(int) { refreshStopCondition(); }
void LaConfigDlg::on_spStopTimeChanged(int) { refreshStopCondition(); }

void LaConfigDlg::on_raStoreModeChanged()
{
    const int m = selectedStoreMode();
    ui->slMemory->setEnabled(m != 2 && m != 4);
    // The box is settled before the refreshes since it decides which width list applies.
    // setChecked() does not emit clicked, so forcing it on leaves m_savedTrMode untouched and the
    // user's choice returns with mode 1 or 3.
    if (m == 1 || m == 3) {
        ui->ckTrMode->setChecked(m_savedTrMode);
        ui->ckTrMode->setEnabled(true);
    } else {
        ui->ckTrMode->setChecked(true);
        ui->ckTrMode->setEnabled(false);
    }
    ui->lbTrigPos->setVisible(m != 3);
    ui->cbTrigPos->setVisible(m != 3);
    refreshChannelSlider();
    refreshMemoryBar();
    refreshChannelInfo();
    refreshStorePanels();
    refreshStopCondition();
}

void LaConfigDlg::on_bnBrowseLoggerDir_clicked()
{
    QString dir = QFileDialog::getExistingDirectory(this, tr("Select Logger save directory"), ui->lbLoggerDir->text(),
                                                    QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, and the directory stays as it was.
    if (dir.isEmpty())
        return;
    // The directory is kept with a trailing separator: "D:/logs" becomes "D:/logs/", while a root
    // such as "D:/" already has one. It reaches the configuration only through OK.
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    ui->lbLoggerDir->setText(dir);
}

void LaConfigDlg::on_bnSSDUtility_clicked() {}

void LaConfigDlg::on_bnStreamRAMInfoClicked()
{
    // Shows on a click the same text that hovering gives, placed at the button's top left corner.
    QToolTip::showText(ui->bnStreamRAMInfo->mapToGlobal(QPoint()), ui->bnStreamRAMInfo->toolTip(), ui->bnStreamRAMInfo);
}

void LaConfigDlg::on_bnStreamHDDInfoClicked()
{
    QToolTip::showText(ui->bnStreamHDDInfo->mapToGlobal(QPoint()), ui->bnStreamHDDInfo->toolTip(), ui->bnStreamHDDInfo);
}

void LaConfigDlg::on_cbMapping_currentIndexChanged(int) {}

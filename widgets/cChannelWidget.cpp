/*
 * Runs the channel panel: it creates the rows of check box, name and spin box, draws the connector
 * picture with its markers and drives the data-rate detection. Spin box and threshold changes go
 * through one settle timer; when it expires, the picture is redrawn and the detection restarted,
 * while a click on a port button does this at once. The checked state of the LA port button
 * decides which channel is measured. A single shared cDetectDataRate instance reports back through
 * a queued signal, on which the panel shows the measured rate.
 */
#include "widgets/cChannelWidget.h"
#include "ui_cChannelWidget.h"

#include "core/device/DrvLib.h"
#include "pa/framework/PAServices.h"
#include "widgets/KvSpinBox.h"
#include "widgets/cDetectDataRate.h"
#include "widgets/cThresWidget.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace {

// The table is indexed by connector. Index 0 is also the picture shown while the LA port is
// selected and the fallback for an index out of range.
struct ConnectorKind {
    const char *picture;
    int laChannel;     // LA channel that carries the signal on the protocol port
    int externalPin;   // pin kind sent to the instrument
};
const ConnectorKind kConnectors[] = {
    {":/image/res/PA_LA_CH.png", 0, -1},    {":/image/res/PA_I2C.png", 14, 0},
    {":/image/res/PA_CAN.png", 15, 1},      {":/image/res/PA_RS485.png", 14, 2},
    {":/image/res/PA_RS485_Tx.png", 14, 2}, {":/image/res/PA_DP_AUX.png", 15, 3},
};
constexpr int kConnectorCount = int(sizeof(kConnectors) / sizeof(kConnectors[0]));
// One past the last table index, so setup() must test for it before clamping, which would turn it
// into 5.
constexpr int kNoConnectorPicture = 6;
constexpr int kSettleMs = 200;
constexpr int kLaChannels = 16;
const char kRowStyle[] = "font-family: Arial;font-style: normal;font-size: 10pt;";

} // namespace

// ---- connector view -------------------------------------------------------------

ChannelConnectorView::ChannelConnectorView(QGraphicsView *view, QObject *sceneParent, int channelCount)
    : m_view(view), m_scene(new QGraphicsScene(sceneParent)), m_channelCount(channelCount)
{
    m_view->setScene(m_scene);
}

ChannelConnectorView::~ChannelConnectorView()
{
    delete m_scene;
}

QPoint ChannelConnectorView::pinPosition(int channel)
{
    // Even channels lie at y 50, odd ones at y 12, in columns 31 pixels apart with one extra pixel
    // per four channels. Channel 5 gives x = 2 * 31 + 37 + 1 = 100 and y = 12.
    return QPoint((channel / 2) * 31 + 37 + channel / 4, (channel % 2) ? 12 : 50);
}

void ChannelConnectorView::addMarker(const QString &path, int channel)
{
    const QPixmap marker(path);
    if (marker.isNull())
        return;
    QGraphicsPixmapItem *item = m_scene->addPixmap(marker);
    item->setPos(pinPosition(channel));
    item->setZValue(1);
    ++m_markers;
}

void ChannelConnectorView::showPicture(int index)
{
    // clear() deletes the markers too, so in-use markers must be added again after each call.
    m_scene->clear();
    m_markers = 0;
    if (index < 0 || index >= kConnectorCount)
        index = 0;
    m_scene->addPixmap(QPixmap(QString::fromLatin1(kConnectors[index].picture)));
    m_scene->setSceneRect(0, 0, m_view->width() - 2, m_view->height() - 2);
    if (index == 0) {
        // Marks the LA channels the device does not have: with 8 channels, 08 to 15. With 16 or
        // more the loop does not run.
        for (int ch = std::max(0, m_channelCount); ch < kLaChannels; ++ch)
            addMarker(QStringLiteral(":/image/res/PA_LA_D%1.png").arg(ch, 2, 10, QLatin1Char('0')), ch);
    }
}

void ChannelConnectorView::addInUseMarker(int channel)
{
    if (channel < 0 || channel >= kLaChannels)
        return;
    addMarker(QStringLiteral(":/image/res/PA_LA_R%1.png").arg(channel, 2, 10, QLatin1Char('0')), channel);
}

// ---- panel ----------------------------------------------------------------------

cChannelWidget::cChannelWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::cChannelWidget)
{
    ui->setupUi(this);
    // The form places its children at fixed positions: keep its whole area.
    setMinimumSize(size());
    ui->m_Version->clear();
    ui->m_DataRateName->hide();
    ui->m_DataRateEdit->hide();
    ui->m_DataRateNameUnit->hide();
    ui->m_DataRateCombo->hide();
    ui->m_GetBitrateBtn->hide();
    ui->m_GetBitrateBtn->setEnabled(false);
}

cChannelWidget::~cChannelWidget()
{
    // The detection was given the preview widget and this panel, so it is stopped before any
    // widget goes.
    cDetectDataRate::stopInstance();
    delete m_settleTimer;
    delete m_connectorView;
    deleteRows();
    delete ui;
}

int cChannelWidget::connectorChannel() const
{
    return kConnectors[std::clamp(m_connectorIndex, 0, kConnectorCount - 1)].laChannel;
}

bool cChannelWidget::isLaPortSelected() const
{
    return ui->m_LA_Port_Btn->isChecked();
}

void cChannelWidget::deleteRows()
{
    // Goes over all kMaxRows, not m_rowCount: setup() has already stored the new count when it
    // gets here, and a smaller one would leave old rows behind.
    for (int i = 0; i < kMaxRows; ++i) {
        delete m_checks[i];
        delete m_names[i];
        delete m_spins[i];
        m_checks[i] = nullptr;
        m_names[i] = nullptr;
        m_spins[i] = nullptr;
    }
}

// Can be called again: the old view and rows are deleted and the unique connections are not
// doubled. Nothing is measured here; the last call only arms the settle timer, so settings made
// before control returns to the event loop, such as optional rows or the port button, are in
// effect when the first update runs.
void cChannelWidget::setup(int channelCount, int rowCount, int connectorIndex, cThresWidget *thresholdPanel,
                           bool protocolPort, bool compactLayout)
{
    delete m_connectorView;
    m_connectorView = nullptr;
    channelCount = std::clamp(channelCount, 1, 32);
    m_rowCount = std::clamp(rowCount, 0, kMaxRows);

    if (thresholdPanel) {
        m_thresholdPanel = thresholdPanel;
        connect(thresholdPanel, &cThresWidget::sig_m_ThresSlider_valueChanged, this, &cChannelWidget::on_ThresChange,
                Qt::UniqueConnection);
    }

    if (connectorIndex == kNoConnectorPicture) {
        ui->m_ConnectorObj->hide();
        m_connectorIndex = 0;
    } else {
        m_connectorIndex = std::clamp(connectorIndex, 0, kConnectorCount - 1);
        ui->m_ConnectorObj->show();
        m_connectorView = new ChannelConnectorView(ui->m_ConnectorObj, this, channelCount);
        m_connectorView->showPicture(m_connectorIndex);
    }

    deleteRows();
    QWidget *box = ui->Channel_Box;
    for (int row = 0; row < m_rowCount; ++row) {
        m_checks[row] = new QCheckBox(box);
        m_checks[row]->setStyleSheet(QString::fromLatin1(kRowStyle));
        m_checks[row]->hide();
        m_names[row] = new QLabel(box);
        m_names[row]->setStyleSheet(QString::fromLatin1(kRowStyle));
        m_spins[row] = new KvSpinBox(box);
        m_spins[row]->setStyleSheet(QString::fromLatin1(kRowStyle));
        m_spins[row]->setMinimum(0);
        m_spins[row]->setMaximum(channelCount - 1);
        // Set before the signals are connected, so the start value announces no change. Each row
        // starts on the highest channel.
        m_spins[row]->setValue(channelCount - 1);
        m_names[row]->show();
        m_spins[row]->show();
        connect(m_spins[row], QOverload<int>::of(&QSpinBox::valueChanged), this, &cChannelWidget::on_SpinValueChanged);
        connect(m_checks[row], &QCheckBox::toggled, this, &cChannelWidget::on_CheckStateChanged);
    }
    layoutRows(compactLayout);

    // Tests the parameter, not m_connectorIndex: without a picture the member is 0, but the port
    // buttons must still be shown.
    ui->m_ExtnedPort_Btn->setVisible(connectorIndex != 0);
    ui->m_LA_Port_Btn->setVisible(connectorIndex != 0);
    selectExtPort(protocolPort);

    // Queued, so the timer is replaced after the spin box has finished its own signal, not inside
    // it.
    connect(this, &cChannelWidget::sig_ResetDetect, this, &cChannelWidget::on_ThresChange,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    on_ThresChange();
}

void cChannelWidget::layoutRows(bool compact)
{
    if (m_rowCount == 0)
        return;
    const int lineTop = ui->line->geometry().top();
    // isHidden() follows the explicit show() and hide() calls in setup(), so it is right even
    // before the panel is on screen, when isVisible() would be false.
    const bool withPort = m_connectorIndex >= 1 && !ui->m_ConnectorObj->isHidden();
    int top, pitch, height, checkLeft, labelLeft, labelRight, spinLeft, spinWidth;
    if (withPort) {
        const QRect la = ui->m_LA_Port_Btn->geometry();
        top = la.bottom() + 14;
        pitch = la.height() + 6;
        height = pitch;
        if (m_rowCount * pitch + top > lineTop) {
            pitch = (lineTop - top) / m_rowCount;
            height = std::max(pitch, 20);
        }
        checkLeft = la.left() + 30;
        labelLeft = la.left() + 50;
        labelRight = la.right() + 30;
        spinLeft = la.right() + 30;
        spinWidth = (2 * (la.right() - la.left()) - 38) / 3;
    } else {
        const int upper = ui->m_ConnectorObj->geometry().top() + 14;
        pitch = ui->m_ExtnedPort_Btn->height();
        // Rows that fit are centred between upper and the line: three rows of 30 in 150 pixels
        // start 30 below upper. Otherwise they start at upper and share the space.
        if (m_rowCount * pitch <= lineTop - upper) {
            top = upper + (lineTop - upper - m_rowCount * pitch) / 2;
        } else {
            top = upper;
            pitch = std::min(pitch, (lineTop - upper) / m_rowCount);
        }
        height = pitch;
        checkLeft = 20;
        labelLeft = 40;
        labelRight = 94;
        spinLeft = 101;
        spinWidth = 162 - 101 + 1;
        const int pictureLeft = ui->m_ConnectorObj->geometry().left();
        // Keeps the 62 pixel wide spin box 4 pixels clear of the picture. At 167 this gives 101,
        // the default, so the position does not jump.
        if (pictureLeft < 167)
            spinLeft = pictureLeft - 66;
    }
    for (int row = 0; row < m_rowCount; ++row) {
        const int y = top + row * pitch;
        m_checks[row]->setGeometry(QRect(QPoint(checkLeft, y), QPoint(labelRight, y + height - 1)));
        m_names[row]->setGeometry(QRect(QPoint(labelLeft, y), QPoint(labelRight, y + height - 1)));
        m_spins[row]->setGeometry(spinLeft, y, spinWidth, height);
    }
    if (compact) {
        const QRect spin = m_spins[0]->geometry();
        const int left = spin.right() + 5;
        QRect preview = ui->m_DetectDataRateWft->geometry();
        const QRect name = ui->m_ChName->geometry();
        const QRect freq = ui->m_Freq->geometry();
        ui->m_ChName->move(left, spin.top());
        ui->m_Freq->move(left + name.width(), spin.top());
        ui->m_DataRateName->move(left, spin.top() + name.height());
        ui->m_DetectDataRateWft->setGeometry(left, spin.top() + std::max(name.height(), freq.height()),
                                             preview.width(), preview.height());
        ui->line->hide();
    }
}

void cChannelWidget::setExtPortButton(const QString &text, bool thresholdOnPort, bool i2cPort)
{
    ui->m_ExtnedPort_Btn->setText(text);
    m_thresholdOnPort = thresholdOnPort;
    m_i2cPort = i2cPort;
}

void cChannelWidget::setInfoText(const QString &text)
{
    ui->m_Version->setText(text);
}

void cChannelWidget::setChannelName(int row, const QString &name)
{
    if (validRow(row))
        m_names[row]->setText(name);
}

void cChannelWidget::setChannel(int row, int channel)
{
    if (validRow(row))
        m_spins[row]->setValue(channel);   // the spin box keeps it within the device's channels
}

int cChannelWidget::channel(int row) const
{
    return validRow(row) ? m_spins[row]->value() : 0;
}

void cChannelWidget::setChannelEnabled(int row, bool enabled)
{
    if (validRow(row))
        m_spins[row]->setEnabled(enabled);
}

void cChannelWidget::setOptionalRowCount(int count)
{
    // The optional rows are the last ones: with 4 rows and a count of 1, row 3. UpdateUI() applies
    // a new count.
    m_optionalRows = std::clamp(count, 0, kMaxRows);
}

void cChannelWidget::setRowChecked(int row, bool checked)
{
    if (validRow(row))
        m_checks[row]->setChecked(checked);
}

// Looks at the optional rows only and is true when there are none. Their check boxes are created
// hidden and shown by UpdateUI(), so with optional rows the result is false until that has run.
bool cChannelWidget::areVisibleRowsChecked() const
{
    const int firstOptional = std::max(0, m_rowCount - m_optionalRows);
    for (int row = firstOptional; row < m_rowCount; ++row) {
        if (m_checks[row]->isHidden() || !m_checks[row]->isChecked())
            return false;
    }
    return true;
}

// ---- data rate --------------------------------------------------------------------

void cChannelWidget::setupDataRate(const QString &caption, bool useEdit, int unitMode)
{
    ui->m_DataRateName->setText(caption);
    ui->m_DataRateName->show();
    ui->m_DataRateNameUnit->show();
    ui->m_GetBitrateBtn->show();
    m_unitMode = std::clamp(unitMode, 0, 5);
    if (useEdit) {
        ui->m_DataRateEdit->show();
        ui->m_DataRateCombo->hide();
    } else {
        // The combo box takes the place of the edit field. Just one of the two stays shown, and
        // setDataRate() and dataRate() tell by that which one is in use.
        ui->m_DataRateCombo->setGeometry(ui->m_DataRateEdit->geometry());
        ui->m_DataRateCombo->show();
        ui->m_DataRateEdit->hide();
    }
    placeRatePreview();
}

void cChannelWidget::placeRatePreview()
{
    // The rate-detection box starts beside the data-rate fields, or at the
    // left edge without them: placed again whenever either side changes, so
    // the order the dialog sets the panel up in does not matter.
    QRect preview = ui->m_DetectDataRateWft->geometry();
    preview.setLeft(ui->m_DataRateName->isHidden() ? ui->m_DataRateName->x() : ui->m_ChName->x());
    ui->m_DetectDataRateWft->setGeometry(preview);
}

QList<QLineEdit *> cChannelWidget::dataRateBoxes() const
{
    return {ui->m_DataRateEdit, ui->m_DataRateCombo->lineEdit()};
}

QString cChannelWidget::dataRateCaption() const { return ui->m_DataRateName->text(); }

void cChannelWidget::addDataRateItem(const QString &item)
{
    if (ui->m_DataRateEdit->isHidden())
        ui->m_DataRateCombo->addItem(item);
}

// Turns a rate in bps into the number and unit of m_unitMode. Integer division drops the rest:
// 1500 in mode 2 shows 1, and dataRate() then returns 1000. In mode 0 the unit depends on the
// field: 500000 appears as 500 Kbps in the edit field and as 500000 bps in the combo box.
void cChannelWidget::setDataRate(int rate)
{
    const bool edit = ui->m_DataRateCombo->isHidden();
    int value = rate;
    QString unit;
    switch (m_unitMode) {
    case 0:
        value = edit ? rate / 1000 : rate;
        unit = edit ? QStringLiteral("Kbps") : QStringLiteral("bps");
        break;
    case 1: value = rate; unit = QStringLiteral("bps"); break;
    case 2: value = rate / 1000; unit = QStringLiteral("Kbps"); break;
    case 3:
    case 4: value = rate / 2000; unit = QStringLiteral("Kbps"); break;
    case 5: value = rate / 1000; unit = QStringLiteral("KHz"); break;
    default: return;
    }
    if (edit)
        ui->m_DataRateEdit->setText(QString::number(value));
    else
        ui->m_DataRateCombo->setCurrentText(QString::number(value));
    ui->m_DataRateNameUnit->setText(unit);
}

int cChannelWidget::dataRate() const
{
    const bool edit = ui->m_DataRateCombo->isHidden();
    // toInt() gives 0 for empty or unreadable text, so the rate is 0 then. In mode 4, 1000000 is
    // shown as 500 and read back as 500 * 2000.
    const int value = (edit ? ui->m_DataRateEdit->text() : ui->m_DataRateCombo->currentText()).trimmed().toInt();
    switch (m_unitMode) {
    case 0: return edit ? value * 1000 : value;
    case 1: return value;
    case 2:
    case 3:
    case 5: return value * 1000;
    case 4: return value * 2000;
    default: return 0;
    }
}

// ---- ports ------------------------------------------------------------------------

void cChannelWidget::selectExtPort(bool external)
{
    // setChecked() does not emit clicked(), so the port slots do not run and no detection starts
    // from here.
    ui->m_ExtnedPort_Btn->setChecked(external);
    ui->m_LA_Port_Btn->setChecked(!external);
}

bool cChannelWidget::isExtPortSelected() const
{
    return !ui->m_LA_Port_Btn->isChecked();
}

void cChannelWidget::setThresholdPanelEnabled(bool enabled)
{
    if (m_thresholdPanel)
        m_thresholdPanel->setPanelEnabled(enabled);
}

void cChannelWidget::restartFromPort()
{
    const bool la = isLaPortSelected();
    startDetection(quint16(la ? channel(0) : connectorChannel()), !la);
}

// Brings picture, rows, title and a running detection in line with the selected port. The port
// signal goes out before the rows are updated, so a directly connected slot still sees their old
// enabled states.
void cChannelWidget::UpdateUI()
{
    const bool la = isLaPortSelected();
    if (m_connectorView)
        m_connectorView->showPicture(la ? 0 : m_connectorIndex);
    if (la)
        emit sig_LAPortSelect();
    else
        emit sig_ExtPortSelect();

    const int firstOptional = std::max(0, m_rowCount - m_optionalRows);
    for (int row = 0; row < m_rowCount; ++row) {
        const bool optional = row >= firstOptional;
        // Optional rows stay usable on both ports. The others can be edited, and get a marker, on
        // the LA port only, because the protocol port uses the fixed channel of its connector.
        if (optional) {
            m_checks[row]->show();
            m_names[row]->setEnabled(true);
            m_spins[row]->setEnabled(true);
        } else {
            m_checks[row]->hide();
            m_names[row]->setEnabled(la);
            m_spins[row]->setEnabled(la);
        }
        if (m_connectorView && (optional || la))
            m_connectorView->addInUseMarker(m_spins[row]->value());
    }

    if (m_rowCount > 1) {
        ui->m_ChName->setText(QStringLiteral("%1 [%2]").arg(m_names[0]->text(), m_spins[0]->text()));
        ui->m_ChName->show();
    } else {
        ui->m_ChName->hide();
    }

    placeRatePreview();

    if (cDetectDataRate *detection = cDetectDataRate::instance()) {
        const int ch = la ? channel(0) : connectorChannel();
        // Moves a running detection to the new channel at once; the clamp keeps it within the 16
        // channels that startDetection() accepts.
        detection->setChannel(quint16(std::clamp(ch, 0, kLaChannels - 1)));
    }
}

void cChannelWidget::on_CheckStateChanged(bool)
{
    for (int row = 0; row < m_rowCount; ++row) {
        const bool disabled = !m_checks[row]->isHidden() && !m_checks[row]->isChecked();
        m_names[row]->setEnabled(!disabled);
        m_spins[row]->setEnabled(!disabled);
    }
}

void cChannelWidget::on_ThresChange()
{
    // Deleting the timer cancels a pending update, so a dragged slider or a turned spin box leads
    // to one restart, 200 ms after the last change.
    delete m_settleTimer;
    m_settleTimer = new QTimer(this);
    m_settleTimer->setSingleShot(true);
    connect(m_settleTimer, &QTimer::timeout, this, &cChannelWidget::onTimeOut);
    m_settleTimer->start(kSettleMs);
}

void cChannelWidget::on_SpinValueChanged(int)
{
    // Reaches on_ThresChange(), so picture and detection follow after the settle time, while
    // sig_ChUpdate goes out without that delay.
    emit sig_ResetDetect();
    emit sig_ChUpdate();
}

void cChannelWidget::onTimeOut()
{
    // Let go of the timer first: what follows may arm a new one.
    if (m_settleTimer) {
        // deleteLater(), because this slot runs inside the timer's own timeout signal.
        m_settleTimer->deleteLater();
        m_settleTimer = nullptr;
    }
    UpdateUI();
    restartFromPort();
    setThresholdPanelEnabled(isLaPortSelected() || m_thresholdOnPort);
}

void cChannelWidget::on_m_LA_Port_Btn_clicked(bool)
{
    UpdateUI();
    restartFromPort();
    setThresholdPanelEnabled(true);
}

void cChannelWidget::on_m_ExtnedPort_Btn_clicked(bool)
{
    UpdateUI();
    restartFromPort();
    setThresholdPanelEnabled(m_thresholdOnPort);
}

void cChannelWidget::restartDetection()
{
    UpdateUI();
    restartFromPort();
}

void cChannelWidget::on_m_GetBitrateBtn_clicked()
{
    if (cDetectDataRate *detection = cDetectDataRate::instance())
        setDataRate(detection->lastMeasurement());
}

// ---- detection ------------------------------------------------------------------

void cChannelWidget::startDetection(quint16 channel, bool externalPort)
{
    if (DrvLib::paIsConnectDev(m_device) < 0)
        return;
    // The channel becomes a bit of 16-bit masks: anything above 15 is refused.
    if (channel >= kLaChannels)
        return;
    // One detection is registered at a time, so the old one is stopped first. The refusals above
    // come before this: a refused start does not stop a running detection.
    cDetectDataRate::stopInstance();
    auto *detection = new cDetectDataRate(ui->m_DetectDataRateWft, this, m_protocolTag, m_device);
    cDetectDataRate::setInstance(detection);
    // Without a threshold panel 1600 mV is used. Both thresholds get the same value and, like
    // channel and ports, are set before start(), where the thread begins to run.
    const int mV = m_thresholdPanel ? m_thresholdPanel->threshold() : 1600;
    detection->setThresholds(qint16(mV), qint16(mV));
    detection->setChannel(channel);
    detection->setPorts(externalPort, externalPort == m_i2cPort,
                        externalPort ? kConnectors[std::clamp(m_connectorIndex, 0, kConnectorCount - 1)].externalPin
                                     : -1);
    // Queued, so the slot runs later from this panel's event loop. The instance may be gone by
    // then, which is why the slot looks it up again.
    connect(detection, &cDetectDataRate::sig_UpdateWaveformUI, this, &cChannelWidget::On_UpdateWaveformUI,
            Qt::QueuedConnection);
    detection->start(QThread::InheritPriority);
}

// The frequency is half the rate r: 1200 gives 600 Hz (1200 bps), and 9600 gives 4 KHz (9600 bps),
// as the division drops the rest. Above 100000 the rate is written in Kbps: 1000000 gives 500 KHz
// (1000 Kbps).
QString cChannelWidget::rateText(int r, bool frequencyOnly, int unitMode)
{
    if (r <= 0)
        return QStringLiteral("--- KHz");
    if (frequencyOnly)
        return r >= 2000 ? QStringLiteral("%1 KHz").arg(r / 2000) : QStringLiteral("%1 Hz").arg(r / 2);
    // Mode 4 swaps the two numbers and must be tested before the general case: 1000000 gives 1000
    // KHz (500 Kbps).
    if (r > 100000 && unitMode == 4)
        return QStringLiteral("%1 KHz (%2 Kbps)").arg(r / 1000).arg(r / 2000);
    if (r > 100000)
        return QStringLiteral("%1 KHz (%2 Kbps)").arg(r / 2000).arg(r / 1000);
    if (r >= 2000)
        return QStringLiteral("%1 KHz (%2 bps)").arg(r / 2000).arg(r);
    return QStringLiteral("%1 Hz (%2 bps)").arg(r / 2).arg(r);
}

void cChannelWidget::On_UpdateWaveformUI()
{
    cDetectDataRate *detection = cDetectDataRate::instance();
    if (!detection)
        return;
    const int r = detection->publishedMeasurement();
    detection->paintPreview(r, 10);

    if (r <= 0) {
        ui->m_Freq->setText(QStringLiteral("--- KHz"));
        ui->m_Freq->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
        // Disabled, so that a missing measurement cannot be taken over into the data-rate field.
        ui->m_GetBitrateBtn->setEnabled(false);
        ui->m_GetBitrateBtn->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: 10px; border: 2px solid lightgray; }"));
    } else {
        // The button stays hidden until setupDataRate() is called, so a panel without data-rate
        // fields shows the frequency alone.
        const QString text = rateText(r, ui->m_GetBitrateBtn->isHidden(), m_unitMode);
        ui->m_Freq->setStyleSheet(QString());
        ui->m_Freq->setText(text);
        ui->m_GetBitrateBtn->setEnabled(true);
        ui->m_GetBitrateBtn->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: 10px; border: 2px solid blue; }"));
    }
    detection->clearHandOver();
}

void cChannelWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

#pragma once
// cChannelWidget: the "Channel" panel at the top of every protocol-analyzer
// setting dialog. It chooses where the protocol's signals enter the
// instrument (the logic-analyzer channels or the protocol connector), the LA
// channel of each signal and the data rate, and keeps a data-rate detection
// (cDetectDataRate) running on the chosen channel while the dialog is open.

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QTimer;
class KvSpinBox;
class cThresWidget;

class QLineEdit;

namespace Ui { class cChannelWidget; }

// The connector picture of the panel with its in-use pin markers.
class ChannelConnectorView
{
public:
    ChannelConnectorView(QGraphicsView *view, QObject *sceneParent, int channelCount);
    ~ChannelConnectorView();
    ChannelConnectorView(const ChannelConnectorView &) = delete;
    ChannelConnectorView &operator=(const ChannelConnectorView &) = delete;

    // Shows connector picture `index` (0..5); the LA picture also marks the
    // channels the device lacks.
    void showPicture(int index);
    // Marks an LA channel (0..15) as in use; other numbers are ignored.
    void addInUseMarker(int channel);
    static QPoint pinPosition(int channel);
    QGraphicsScene *scene() const { return m_scene; }
    int markerCount() const { return m_markers; }

private:
    void addMarker(const QString &path, int channel);

    QGraphicsView *m_view;
    QGraphicsScene *m_scene;
    int m_channelCount;
    int m_markers = 0;
};

class cChannelWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 16;

    explicit cChannelWidget(QWidget *parent = nullptr);
    ~cChannelWidget() override;

    // Protocol tag handed to each detection; written by the dialog before setup.
    int m_protocolTag = 32;

    void setup(int channelCount, int rowCount, int connectorIndex, cThresWidget *thresholdPanel, bool protocolPort,
               bool compactLayout);
    void setExtPortButton(const QString &text, bool thresholdOnPort, bool i2cPort);
    void setInfoText(const QString &text);
    // The device slot of the page (0..31; 32, the default, is none) that the
    // data-rate detection drives.
    void setDevice(int slot) { m_device = slot; }
    int device() const { return m_device; }

    void setChannelName(int row, const QString &name);
    void setChannel(int row, int channel);
    int channel(int row) const;
    void setChannelEnabled(int row, bool enabled);

    void setOptionalRowCount(int count);
    void setRowChecked(int row, bool checked);
    bool areVisibleRowsChecked() const;

    void setupDataRate(const QString &caption, bool useEdit, int unitMode);
    void addDataRateItem(const QString &item);
    void setDataRate(int bitsPerSecond);
    // The boxes the data rate is typed in (the plain box and the combo box's
    // text), only the one setupDataRate chose shown; its caption.
    QList<QLineEdit *> dataRateBoxes() const;
    QString dataRateCaption() const;
    int dataRate() const;

    void selectExtPort(bool external);
    bool isExtPortSelected() const;

    void restartDetection();
    // Starts a new detection on `channel` (LA port) or the connector's fixed
    // channel (protocol port); nothing happens when the device is not connected.
    void startDetection(quint16 channel, bool externalPort);

    // The LA channel that carries the signal when the protocol port is used.
    int connectorChannel() const;
    ChannelConnectorView *connectorView() const { return m_connectorView; }
    // The rate label's text for a measurement R (bit/s): "--- KHz" for R <= 0;
    // the frequency alone when the panel has no data-rate field.
    static QString rateText(int r, bool frequencyOnly, int unitMode);

signals:
    void sig_LAPortSelect();
    void sig_ExtPortSelect();
    void sig_ResetDetect();
    void sig_ChUpdate();

public slots:
    void UpdateUI();
    void onTimeOut();
    void On_UpdateWaveformUI();
    void on_m_LA_Port_Btn_clicked(bool checked);
    void on_m_ExtnedPort_Btn_clicked(bool checked);
    void on_m_GetBitrateBtn_clicked();
    void on_ThresChange();
    void on_SpinValueChanged(int iValue);
    void on_CheckStateChanged(bool fChecked);

protected:
    void changeEvent(QEvent *event) override;

private:
    int m_device = 32;
    bool validRow(int row) const { return row >= 0 && row < m_rowCount; }
    bool isLaPortSelected() const;
    void deleteRows();
    void layoutRows(bool compact);
    // Places the rate-detection box beside the data-rate fields (or at the left edge without them).
    void placeRatePreview();
    void restartFromPort();
    void setThresholdPanelEnabled(bool enabled);

    Ui::cChannelWidget *ui;
    ChannelConnectorView *m_connectorView = nullptr;
    cThresWidget *m_thresholdPanel = nullptr;
    QTimer *m_settleTimer = nullptr;
    int m_unitMode = 0;
    bool m_thresholdOnPort = false;
    bool m_i2cPort = false;
    int m_rowCount = 0;
    int m_optionalRows = 0;
    int m_connectorIndex = 0;
    QCheckBox *m_checks[kMaxRows] = {};
    QLabel *m_names[kMaxRows] = {};
    KvSpinBox *m_spins[kMaxRows] = {};
};

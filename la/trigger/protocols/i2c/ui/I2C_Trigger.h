#pragma once
// The I2C trigger dialog (trigger type 9): where SCL and SDA come from (two
// LA channels or the instrument's I2C port), the simple triggers (start,
// repeat start, stop, ACK, NACK), the clock-stretching and timing-violation
// checks, and the program of up to eight I2C events with counters and timers.
// It works on a copy of the record; OK writes the copy back.

#include "la/trigger/ui/VirtualClauseTrig_UI.h"

#include <memory>

class I2C_ClauseStruct;

namespace Ui {
class I2C_Trigger;
}

class I2C_Trigger : public VirtualClauseTrig_UI
{
    Q_OBJECT
public:
    // The second argument is not used; channels: the page's LA channels.
    I2C_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~I2C_Trigger() override;

    int fwBufferLength() override;
    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    QStringList* portSignalNames(QStringList* out) override;
    int firstMappedChannel() override { return 14; }
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;

    // Whether the instrument offers its I2C port (otherwise only LA channels).
    void setPortAvailable(bool available);
    I2C_ClauseStruct* i2cClause() const;

public slots:
    void on_bnDefault_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_raLaPort_clicked();
    void on_raI2CPort_clicked();
    void on_bnTimingViolation_clicked();
    void on_ckClkStretching_clicked(bool checked);
    void on_bnClkStretching_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void updatePortControls();
    void clearStretchOptions();

    std::unique_ptr<Ui::I2C_Trigger> ui;
    int m_channels;
};

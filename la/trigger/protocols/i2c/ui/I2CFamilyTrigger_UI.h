#pragma once
// What the trigger dialogs of the I2C family (I2C, SMBus, PMBus, HID over I2C)
// share: where SCL and SDA come from (two LA channels or the instrument's I2C
// port), the five simple triggers, the Clock Stretching box with its
// settings dialog (the families with clock stretching), the firmware buffer of
// 279 bytes and the buttons. Each family's dialog builds its form, creates its
// clause with the event editors and hands the shared controls over with
// setUpBus; it adds its own controls through the hooks. OK is refused, with
// a message naming the box, while a box of an event of the program cannot
// be read.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

class I2CFamilyClause;
struct I2CBusFields;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class I2CFamilyTrigger_UI : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;

    // Whether the instrument offers its I2C port (otherwise only LA channels).
    void setPortAvailable(bool available);

public slots:
    void on_bnDefault_clicked();
    void on_raLaPort_clicked();
    void on_raI2CPort_clicked();
    void on_ckClkStretching_clicked(bool checked);
    void on_bnClkStretching_clicked();

protected:
    // The family's form's shared controls; the clock-stretching pair is null
    // for a family without clock stretching.
    struct BusControls {
        QRadioButton* laPort = nullptr;
        QRadioButton* i2cPort = nullptr;
        QSpinBox* scl = nullptr;
        QSpinBox* sda = nullptr;
        QLabel* sclLabel = nullptr;
        QLabel* sdaLabel = nullptr;
        QCheckBox* start = nullptr;
        QCheckBox* repeatStart = nullptr;
        QCheckBox* stop = nullptr;
        QCheckBox* ack = nullptr;
        QCheckBox* nack = nullptr;
        QCheckBox* clkStretching = nullptr;
        QAbstractButton* clkStretchingButton = nullptr;
        QPushButton* ok = nullptr;
        QWidget* clauseHost = nullptr;
    };

    I2CFamilyTrigger_UI(TRIG_RECORD* record, qint32 trigType, QWidget* parent);

    // After the form and the clause (set with setClause, its events with their
    // editors): the program editor, the channel ranges (only the channels the
    // 16-bit masks of the buffer can name), the clause read into the form, and
    // the defaults when the record holds no program of this family (see
    // holdsProgram). `stretch`: the clause's clock-stretching part, or null;
    // `stretchKind` the kind of the clock-stretching dialog.
    void setUpBus(const BusControls& controls, I2CBusFields* fields, I2CFamilyClause* stretch, int stretchKind,
                  int channels);

    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

    // The family's own controls: to or from the clause, their part of the
    // Default button, their state after a port or protocol change.
    virtual void transferOwnWidgets(bool) {}
    // Whether the record read into the clause holds this family's program.
    virtual bool holdsProgram() const;
    virtual void defaultOwnWidgets() {}
    virtual void updateOwnControls() {}

    void updatePortControls();
    void clearStretchOptions();

private:
    BusControls m_bus;
    I2CBusFields* m_fieldCheck = nullptr;
    I2CFamilyClause* m_stretch = nullptr;
    int m_stretchKind = 0;
};

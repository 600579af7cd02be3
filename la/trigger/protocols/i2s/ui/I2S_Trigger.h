#pragma once
// The I2S trigger dialog (trigger type 10): the SCK, WS and SD channels, the
// sample width and full-scale voltage, the method (a data match, a level
// crossing, a glitch, mute or clipping on the chosen channels, or a timing
// violation) with its pattern or level, and the timing limits (Master and
// Slave presets or Custom values). It works on a copy of the record; OK
// writes it back. Custom limits are kept in full (also above 255 ns); a
// limit outside 0 .. 1275 ns is refused with a message, whatever the method
// (the limits go to the instrument with every method), and OK leaves the
// dialog open. So is a box whose text cannot be read: a pattern that is not
// a value of the data bits (or, in mV or dB, not a number), a duration, a
// full scale or a limit that is not a whole number of its range.

#include "la/trigger/protocols/i2s/I2STrig.h"
#include "la/trigger/ui/VirtualSimpleTrig_UI.h"

#include <QPointer>
#include <QTimer>

#include <memory>

class TrigFieldCheck;

namespace Ui {
class I2S_Trigger;
}

class I2S_Trigger : public VirtualSimpleTrig_UI
{
    Q_OBJECT
public:
    // The second argument is not used.
    I2S_Trigger(TRIG_RECORD* record, int unused, int channelCount, QWidget* parent = nullptr);
    ~I2S_Trigger() override;

    int fwBufferLength() override;
    quint8* buildFwBuffer() override;
    bool storeSettings(TRIG_RECORD* record) override;
    void setDefaultRecordForChannels(TRIG_RECORD* record, const quint16* channels) override;

    void loadFromRecord();
    void saveToRecord();
    void updateControls();
    // The settings the form holds.
    I2STrig::Settings formSettings() const;
    const TRIG_RECORD& recordCopy() const { return *m_copy; }
    Ui::I2S_Trigger* form() const { return ui.get(); }
    // The refusal OK showed last (empty: none).
    QString message() const;

public slots:
    void on_cbMethod_currentIndexChanged(int index);
    void on_raPUValue_clicked();
    void on_raPUVoltage_clicked();
    void on_raPUdB_clicked();
    void on_cbCompare_currentIndexChanged(int index);
    void on_cbDataBit_currentIndexChanged(int index);
    void on_raCustom_clicked();
    void onResizeTimer();
    void on_pbOK_clicked();
    void on_pbCancel_clicked();
    void on_pbDefault_clicked();
    void on_raMaster_clicked();
    void on_raSlave_clicked();

private:
    void showTiming(const I2STrig::Timing& t);
    // The pattern boxes as the unit and the data bits read them.
    void checkPatternsAs(int unit, int bits);
    std::unique_ptr<Ui::I2S_Trigger> ui;
    std::unique_ptr<TRIG_RECORD> m_copy;
    TRIG_RECORD* m_record;
    QTimer m_resizeTimer;
    TrigFieldCheck* m_fieldCheck;
    QPointer<TrigFieldCheck> m_patternFields;
};

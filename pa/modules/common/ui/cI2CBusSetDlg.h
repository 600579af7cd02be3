#pragma once
// The settings panel of a bus on the two I2C lines (I2C, SMBus, PMBus, HID
// over I2C): the I2C port or the SCL/SDA channels, the threshold, the
// addressing mode and, where the form has them, the clock-stretching checks.
// It edits the module's settings blob in place: the clock-stretching
// sub-dialog and the immediate clears take effect before SettingOK. A module's
// dialog lays out its form, hands its controls over and adds its own fields.

#include "pa/framework/ui/cCommonSetDlg.h"

#include <QtGlobal>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QAbstractButton;

namespace pa::modules::common::ui {

class cI2CBusSetDlg : public cCommonSetDlg
{
    Q_OBJECT
public:
    // Where the settings blob keeps the clock-stretching fields (byte offsets).
    struct StretchFields {
        int enabled, check, timeoutCheck, timeoutNs, violationCheck;
    };
    // The form's controls the panel fills.
    struct Controls {
        QGridLayout *channels;
        QGridLayout *thresholds;
        QComboBox *addressMode;
        QCheckBox *stretch = nullptr;            // with stretchSettings: the clock-stretching checks
        QAbstractButton *stretchSettings = nullptr;
    };
protected:
    // A blob with the I2C family's channel fields (SCL 124, SDA 128, the
    // addressing mode 132, the firmware option 120); `stretch` null without
    // clock-stretching controls.
    cI2CBusSetDlg(quint8 *blob, const StretchFields *stretch, int stretchKind, QWidget *parent);

    // Puts the panels in the form and shows the blob: the version text, the
    // port button (its threshold and I2C-port options) and the addressing
    // modes offered (2: 7-bit and 8-bit, 3: also 10-bit).
    void ShowBus(const Controls &controls, const QString &info, bool portOptions, int addressModes);
    // Writes the port, the channels (as given), their mask, the firmware
    // option and the threshold into the blob, and the clock-stretching switch.
    void StoreBus(int scl, int sda);
    // The channels as the panel shows them, brought into the 16 the masks can name.
    int BoundChannel(int index) const;
    // The panel's defaults: the port, channels 0 and 1, 1600 mV, 7-bit, no clock stretching.
    void DefaultBus();
    // The clock-stretching dialog's kind (cSetClkStretchingDlg::Kind).
    void SetStretchKind(int kind) { m_stretchKind = kind; }

private:
    void stretchClicked(bool checked);
    void editStretching();
    void clearStretchChecks();

    quint8 *m_blob;   // the module's settings blob, borrowed
    const StretchFields *m_stretch;
    int m_stretchKind;
    Controls m_controls{};
};

} // namespace pa::modules::common::ui

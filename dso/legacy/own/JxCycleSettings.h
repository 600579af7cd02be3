#pragma once
// The explicit oscilloscope settings of one arming of the own-brand
// oscilloscope: validated, sent (channels on and off, resolution, record
// length, horizontal scale from the rate, trigger position, vertical scales
// and positions), read back with their units and tolerances into the
// device's read-back record, then the driver armed for the stacked capture.
// Also the readers of the oscilloscope's replies with unit suffixes.
//
// Threads: runs inside TavikDsoDevice::configure, which holds the driver's
// call lock.

#include "dso/DsoRecords.h"
#include "dso/legacy/own/TavikDsoDevice.h"

#include <QByteArray>
#include <QString>

namespace DsoStackV2 {

// The unit tables of the replies: resolution in bits, time in picoseconds,
// frequency in hertz, voltage in microvolts.
enum TavikUnitTable : int {
    TavikUnitResolution = 0,
    TavikUnitTime = 1,
    TavikUnitFrequency = 2,
    TavikUnitVoltage = 3,
};

// A reply with a unit suffix (the first suffix of the table that ends it,
// any letter case) in the table's base unit; a reply without a suffix is a
// number in the base unit. False when the rest is no (finite) number.
bool parseUnitReply(const QByteArray &reply, TavikUnitTable table, double &value);
// "ON" / "1" on, "OFF" / "0" off (any letter case); false for anything else.
bool parseOnOffReply(const QByteArray &reply, bool &on);
// A number with one optional trailing "%".
bool parsePercentReply(const QByteArray &reply, double &value);
// The number in fixed notation with two decimals.
QString twoDecimals(double x);
// The vertical position of a channel (0-based) for its offset: -offset / scale.
QString positionText(const DsoCaptureSetup &setup, int channel);
QString setMismatchMessage(const QString &query, const QString &set, const QString &reply);
QString readFailMessage(const QString &query, const QString &reply);

class JxCycleSettings : public ITavikCycleSettings
{
public:
    JxCycleSettings(TavikDsoDevice &device, const DsoCaptureSetup &setup);
    bool apply(QString &errorText) override;
    bool failed() const { return m_failed; }

    // Sends a command; a refused one sets the device's message and is false.
    static bool sendChecked(TavikDsoDevice &device, const QString &command);
    static bool applyExplicitSettings(TavikDsoDevice &device, const DsoCaptureSetup &setup);
    static void verifySettings(TavikDsoDevice &device, const DsoCaptureSetup &setup, qint64 expectedScalePs);
    static void verifyTriggerPosition(TavikDsoDevice &device, const DsoCaptureSetup &setup, bool resent);

private:
    TavikDsoDevice &m_device;
    const DsoCaptureSetup &m_setup;
    bool m_failed = false;
};

} // namespace DsoStackV2

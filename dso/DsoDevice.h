#pragma once
// The one interface the generic stack drives an oscilloscope through.

#include "dso/DsoConnectReport.h"
#include "dso/DsoInterrupt.h"
#include "dso/DsoRecords.h"

#include <QList>

#include <QString>

namespace DsoStackV2 {

enum DsoDeviceState : int {
    StateIdle = 0,
    StateConfigured = 1,
    StateArmed = 2,
    StateRunning = 3,
    StateComplete = 4,
    StateError = 5,
};

// A device serves one session and honours its interrupt (bindInterrupt),
// passing it on to its transport or driver.
class IDsoDevice : public DsoInterruptible
{
public:
    virtual ~IDsoDevice() = default;
    virtual bool connect(const DsoConnectParams &params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString identity() const = 0;
    virtual int channelCount() const = 0;
    virtual int probedChannelCount() const { return channelCount(); }
    virtual int brandId() const = 0;
    virtual bool configure(const DsoCaptureSetup &setup) = 0;
    virtual int poll() = 0;
    virtual bool stop() = 0;
    virtual bool readWaveforms(DsoWaveformSet &set) = 0;
    virtual qint64 sampleRate() const = 0;
    virtual void runUserFlow(int phase) { Q_UNUSED(phase); }
    virtual void endCycle() {}
    virtual bool isConfigured() const { return false; }
    virtual bool arm() { return true; }
    virtual bool hasReadback() const { return false; }
    virtual bool readback(DsoSetupReadback &rb)
    {
        rb = DsoSetupReadback();
        return false;
    }
    virtual int errorCode() const = 0;
    virtual QString errorText() const = 0;
    // What a failed connect tried, instrument by instrument (the dedicated
    // VISA drivers; the connect report shows it); empty for the others.
    virtual QList<StackConnectRecord> connectRecords() const { return {}; }
};

// The device class of a brand (the factory's table), null for an id without one.
IDsoDevice *createDevice(int brandId);

// A brand's device module registers its class for each of its brand ids
// (from its registerModule(), at start); false for an id the brand table
// does not have.
using DsoDeviceCreate = IDsoDevice *(*)(qint32 brandId);
bool registerDsoDevice(qint32 brandId, DsoDeviceCreate create);

// The dedicated route's table: the device that presents a brand's dedicated
// driver (dso/legacy registers one per driver module), null for an id
// without a driver.
bool registerDedicatedDso(qint32 brandId, DsoDeviceCreate create);
IDsoDevice *createDedicatedDevice(int brandId);
// The device of a route: the generic device or the dedicated one.
IDsoDevice *createRouteDevice(int brandId, bool generic);

} // namespace DsoStackV2

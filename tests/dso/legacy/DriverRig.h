#pragma once
// The dedicated drivers' test rig: a simulated instrument of a brand with
// its resources published to the stand-in VISA library, the driver opened
// at the local address, the connect parameters of either route and the
// analog rows of a read in millivolts as the rows draw them.

#include "../DsoSimRig.h"

#include "dso/DsoDevice.h"
#include "dso/DsoRecords.h"
#include "dso/legacy/StackDso.h"

#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dsotest {

// A simulated instrument of the brand: a 2000-point record at 100 MSa/s.
inline dsosim::ScopeOptions driverScope(int brand, const char *line, int channels, const char *identity = "")
{
    dsosim::ScopeOptions o;
    o.brand = brand;
    o.modelLine = line;
    o.identity = identity;
    o.channels = channels;
    o.recordLength = 2000;
    o.sampleRate = 1e8;
    return o;
}

// The simulator reachable through the given resources (ok false when its
// server did not start).
class DriverRig : public SimRig
{
public:
    DriverRig(const dsosim::ScopeOptions &options, const QStringList &resources, dsosim::Wire wire = dsosim::Wire::Framed)
        : SimRig(options, wire)
    {
        if (ok)
            publish(resources);
    }

    // A driver opened by TCP/IP at 127.0.0.1.
    static bool openLocal(DsoStackV2::StackDso &driver)
    {
        return driver.openAt(DsoStackV2::packStackIpv4(127, 0, 0, 1), DsoStackV2::StackTcpip);
    }
};

// The connect parameters of a device at 127.0.0.1.
inline DsoStackV2::DsoConnectParams localParams(qint32 brand, qint32 kind)
{
    DsoStackV2::DsoConnectParams p;
    p.brandId = brand;
    p.resource.kind = kind;
    const qint32 ip[4] = {127, 0, 0, 1};
    std::copy(ip, ip + 4, p.resource.ip);
    return p;
}

// A sample of an 8-bit analog row in millivolts, as the rows draw it.
inline double drawnMv(const DsoStackV2::DsoChannelInfo &ch, quint8 code)
{
    return ch.gain * (double(code) - ch.zeroCode - 128.0) + ch.offset;
}

// A read's analog rows in millivolts, as the rows draw them.
inline std::vector<std::vector<double>> rowsMv(const DsoStackV2::DsoWaveformSet &set)
{
    std::vector<std::vector<double>> rows;
    for (int c = 0; c < set.channelCount; ++c) {
        std::vector<double> r;
        for (qint64 i = 0; i < set.bytesPerChannel; ++i)
            r.push_back(drawnMv(set.channels[c], quint8(set.data[c][i])));
        rows.push_back(r);
    }
    return rows;
}

// One acquisition of the simulator read through a device of the generic
// stack (until complete) or through the dedicated driver's adapter. The
// trigger comes once the arming reached the simulator (its commands have no
// reply): a trigger before it is lost.
inline bool readThrough(DsoStackV2::IDsoDevice &device, const SimRig &rig, qint32 brand, qint32 kind, DsoStackV2::DsoWaveformSet &set)
{
    if (!device.connect(localParams(brand, kind)) || !device.configure(DsoStackV2::DsoCaptureSetup()))
        return false;
    rig.reachesAcquisitionState(1);
    rig.scope->fireTrigger();
    for (int i = 0; i < 100 && device.poll() != DsoStackV2::StateComplete; ++i)
        QThread::msleep(10);
    return device.readWaveforms(set);
}

// The same acquisition read through both routes: the same trigger, sample
// interval and rows, every sample's millivolts.
inline void expectSameReads(const DsoStackV2::DsoWaveformSet &generic, const DsoStackV2::DsoWaveformSet &dedicated)
{
    EXPECT_EQ(dedicated.triggerIndex, generic.triggerIndex);
    EXPECT_EQ(dedicated.sampleIntervalPs, generic.sampleIntervalPs);
    const auto a = rowsMv(generic), b = rowsMv(dedicated);
    ASSERT_EQ(a.size(), b.size());
    for (size_t ch = 0; ch < a.size(); ++ch) {
        ASSERT_EQ(a[ch].size(), b[ch].size());
        for (size_t i = 0; i < a[ch].size(); ++i)
            ASSERT_NEAR(a[ch][i], b[ch][i], 1e-6) << "channel " << ch + 1 << " sample " << i;
    }
}

} // namespace dsotest

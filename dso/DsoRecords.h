#pragma once
// The vocabulary of the oscilloscope stack: brand ids, connection kinds, the
// constant brand table, the connection parameters a device connects with, the
// per-capture setup, the waveform set a device fills and the read-back record.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace DsoStackV2 {

enum DsoBrand : qint32 {
    BrandTavik = 1,
    BrandAgilent = 2,
    BrandGwInstek = 3,
    BrandHameg = 4,
    BrandKeysight = 5,
    BrandLeCroy = 6,
    BrandRohdeSchwarz = 7,
    BrandTektronix = 8,
};

enum DsoConnectionKind : qint32 {
    Usb = 1,
    TcpipInstr = 2,
    TcpipSocket = 3,
    Serial = 4,
    ComPort = 5,
    OwnClient = 6,
};

constexpr int kDsoMaxChannels = 12;

struct DsoBrandInfo {
    qint32 id;
    const char *name;
    qint32 allowedKinds;          // bit k-1: kind k allowed
    qint32 defaultKind;
    const char *const *visaLibraries;   // null-terminated
    bool scanSerialAfterUsb;
};

// The brand table in its row order, and its length.
const DsoBrandInfo *dsoBrandTable(int *count);
const DsoBrandInfo *dsoBrandInfo(qint32 brandId);
qint32 dsoBrandConnectionKind(qint32 brandId, qint32 askedKind);
// The table's display name, empty for an unknown id.
QString dsoBrandName(qint32 brandId);

struct DsoResource {
    qint32 kind = 0;
    qint32 ip[4] = {0, 0, 0, 0};
    quint16 port = 0;
    qint32 board = -1;
    QString deviceName;
    qint32 serialPort = 0;
    QString resourceString;
};

struct DsoConnectParams {
    qint32 brandId = 0;
    DsoResource resource;
    qint64 legacySetting = 65000;
    bool allowOtherOwnModels = true;
};

struct DsoCaptureSetup {
    qint32 triggerType = 0;
    qint64 sampleRate = 0;
    double triggerPosition = 50.0;
    qint64 recordLength = 0;
    qint64 dsoSampleRate = 0;
    qint32 voltsPerDiv[kDsoMaxChannels] = {};
    qint32 offsetMv[kDsoMaxChannels] = {};
    qint32 channelMask = 0;
    qint32 resolutionBits = 0;
};

// A sample's value in millivolts is (code - zeroCode) x gain + offset.
struct DsoChannelInfo {
    double gain = 0.0;
    double zeroCode = 0.0;
    double offset = 0.0;
    qint32 probe = 1;
    qint16 probeIsDivider = 0;
    qint16 flags = 0;
};

struct DsoWaveformSet {
    qint32 channelCount = 0;
    qint64 sampleIntervalPs = 0;
    qint64 bytesPerChannel = 0;
    qint32 triggerIndex = 0;
    DsoChannelInfo channels[kDsoMaxChannels];
    const char *data[kDsoMaxChannels] = {};
    qint64 dataLength[kDsoMaxChannels] = {};

    void reset() { *this = DsoWaveformSet(); }
};

struct DsoSetupReadback {
    bool valid = false;
    qint32 mismatchFlags = 0;
    qint32 readFailFlags = 0;
    qint64 recordLength = -1;
    qint64 horizontalScalePs = -1;
    qint64 sampleRate = -1;
    qint64 voltsPerDivUv[kDsoMaxChannels];
    double position[kDsoMaxChannels] = {};
    bool positionValid[kDsoMaxChannels] = {};
    qint32 channelMismatchMask = 0;
    qint32 channelReadFailMask = 0;
    qint64 channelsOnMask = -1;
    qint32 resolutionBits = -1;
    double triggerPosition = -1.0;
    QStringList messages;

    DsoSetupReadback()
    {
        for (qint64 &v : voltsPerDivUv)
            v = -1;
    }
};

bool hasExplicitSettings(const DsoCaptureSetup &setup);
QString dsoBoardText(qint32 board);
QString dsoIpText(const qint32 ip[4]);
QString dsoResourceString(const DsoResource &resource);
QString dsoScanPattern(qint32 kind);

} // namespace DsoStackV2

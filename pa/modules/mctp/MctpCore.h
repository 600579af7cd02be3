#pragma once
// The transport core of the MCTP modules over I3C and SMBus/I2C: the event
// words of the bus (START, repeated START, STOP, address, CCC, data and HDR
// parts) into one bus segment at a time in a frame accumulator, with the I3C
// transfer checks (T-bit parity, broadcast-address lookalikes, ENTDAA rules,
// the direction of direct CCCs); at every segment end EmitFrame() hands the
// segment to the packet decoder. The helpers the decoder uses on a finished
// segment: the transfer record of its raw cell, the ENTDAA round and device
// table, and the HDR-DDR parity and CRC-5 check.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/I3cFrameBuffer.h"
#include "pa/modules/common/I3cFrameWalk.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

namespace pa::modules::mctp {

using common::i3c::I3cFrameBuffer;

// One device an ENTDAA round assigned a dynamic address to.
struct EntdaaDevice {
    quint8 valid = 0;
    quint8 pid[6] = {0, 0, 0, 0, 0, 0};
    quint8 bcr = 0;
    quint8 dcr = 0;
    qint32 round = 0;
};

// Whether a frame holds enough to be shown as a row.
bool IsFrameWorthRow(const I3cFrameBuffer &f);
// The transfer record of a frame (without the endpoint byte the decoder appends).
QByteArray BuildTransferRecord(const I3cFrameBuffer &f);
// The same record's length, and the record written to `out` (that many bytes).
int TransferRecordSize(const I3cFrameBuffer &f);
void WriteTransferRecord(const I3cFrameBuffer &f, quint8 *out);
// The row flag value of a frame state.
quint8 RowKindOfState(int state);
// The error name of a code ("" for none and codes above 15).
QString MctpI3cErrorName(int code);
// The CCC name of the code's low byte followed by "(HH)".
QString CccNameWithCode(int code);
// The name of a frame state or frame class (entry 256 + s of the I3C name table).
QString I3cStateName(int s);
// Odd parity of the 7-bit address and bit 0.
bool AddressParityOk(quint8 byte);
// The nine bytes of an ENTDAA round (PID, BCR, DCR, assigned address): the
// bits of values 1..8, each followed by its T bit. False without nine values.
bool DecodeEntdaaRound(const I3cFrameBuffer &f, quint8 out[9]);

class cPAMctpI3cCore_FWData : public common::i3c::cI3cFrameWalker {
public:
    cPAMctpI3cCore_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPAMctpI3cCore_FWData() override;

    bool OnEvent() final;   // the event machine
    // OnEvent's steps for a START and for a STOP (the walk takes them so).
    void TakeStart();
    void TakeStop();
    void EmitRow() override {}
    // Ends the segment in the lane: the packet decoder's work.
    virtual void EmitFrame() = 0;
    virtual void StartCapture(int bytes, bool trace) = 0;
    // At the end of WalkBlockEvents, the tables still held.
    virtual void BlockWalked() {}

    void WalkBlockEvents();
    void BeginDecode(int bytes, bool trace) { StartCapture(bytes, trace); }
    void FinishDecode() { RunEventCallback(); }
    bool CaptureStarted() const { return m_started; }

    // A copy of the device table entry of a 7-bit address, taken under the
    // table's lock (the capture thread writes the table).
    EntdaaDevice DeviceEntry(int address) const;
    int EntdaaRoundCount() const { return m_entdaaRound; }
    const I3cFrameBuffer &Lane() const { return m_lane; }

protected:
    void ResetCore(int bytes, bool trace, int startupMode);
    void AddSymbol(int symbol, int newState);
    // AddSymbol for a value symbol the lane takes in SDR mode (AddSdrValue).
    void AddSdrValue(int symbol, int newState);
    void StoreEntdaaDevice(int address, const quint8 out[9]);
    void CheckEntdaaAddressParity(I3cFrameBuffer &f, const quint8 out[9]);
    void CheckHdrDdrFrame(I3cFrameBuffer &f);

    I3cFrameBuffer m_lane;
    qint32 m_entdaaRound = 0;
    mutable QMutex m_deviceLock;
    EntdaaDevice m_devices[128];
    quint8 m_pendingMark = 0;
    bool m_started = false;
    // The bus is SMBus/I2C (the SMBus binding's module), not I3C.
    bool m_smbusBinding = false;
    // Nonzero for a 7-bit address listed in the address map (entries 128.. stay 0).
    // The settings replace it (and the decoder's other address tables) under
    // m_tableLock while the capture reads it.
    quint8 m_addressTable[256];
    mutable QMutex m_tableLock;
    // The block walk holds m_tableLock (the capture thread's steps take it no further).
    bool m_tablesHeld = false;

    qint32 m_evAck = 0, m_evStop = 0, m_evRestart = 0, m_evStart = 0, m_evByteDone = 0, m_evData = 0, m_evType = 0;

public:
    static constexpr PAEventField<cPAMctpI3cCore_FWData> kEventFields[] = {
        {&cPAMctpI3cCore_FWData::m_evAck, 0, 1},      {&cPAMctpI3cCore_FWData::m_evStop, 9, 1},
        {&cPAMctpI3cCore_FWData::m_evRestart, 10, 1}, {&cPAMctpI3cCore_FWData::m_evStart, 11, 1},
        {&cPAMctpI3cCore_FWData::m_evByteDone, 12, 1}, {&cPAMctpI3cCore_FWData::m_evData, 8, 8},
        {&cPAMctpI3cCore_FWData::m_evType, 16, 4},    {&cPAMctpI3cCore_FWData::m_lineLevels, 27, 11},
    };
};

} // namespace pa::modules::mctp

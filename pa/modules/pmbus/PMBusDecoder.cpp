// The PMBus decoder: transactions from the I2C event words, one row per
// part, emitted when the next START or repeated START (or the end of the
// capture) closes it; the PEC register runs from START to START.

#include "pa/modules/pmbus/PMBusModule.h"

#include "pa/modules/pmbus/PMBusRowFields.h"

namespace pa::modules::pmbus {

using namespace PMBusFields;

// Null until a context is set, so callers test the result before they use it.
inline cPMBusParam *cPAPMBus_FWData::param() const
{
    return m_ctx ? static_cast<cPMBusParam *>(m_ctx->param) : nullptr;
}

inline cPMBusStat *cPAPMBus_FWData::stat() const
{
    return m_ctx ? static_cast<cPMBusStat *>(m_ctx->stat) : nullptr;
}

void cPAPMBus_FWData::WalkBlockEvents()
{
    // The setting is read once here, so m_walkPec holds one value for the whole walk.
    const cPMBusParam *pr = param();
    m_walkPec = pr && pr->PecOn();
    WalkByteRuns<cPAPMBus_FWData, kEventFields>(*this);
}

void cPAPMBus_FWData::checkPec()
{
    // The last byte is the PEC of every byte before it since the START.
    m_pecError = !(m_crcBytes && m_crc == 0);
    // Code 1 goes in only when no earlier condition holds m_errorText. A register that took no
    // bytes also counts as an error.
    if (m_pecError && m_errorText == 0)
        m_errorText = 1;
}

// A word that starts a new part first closes the open row, then resets the row state, and only
// then is its own byte taken. Another order would put that byte in the wrong row.
bool cPAPMBus_FWData::OnEvent()
{
    cPMBusParam *pr = param();
    if (!pr || !stat())
        return false;
    const bool pec = pr->PecOn();

    if (m_start || m_restart) {
        if (m_count > 0) {
            // Checked before emitRow, which copies m_errorText into the row. A repeated START
            // skips it because the PEC comes at the end of the whole transaction.
            if (m_start && pec)
                checkPec();
            CountSegment(true);
            emitRow(m_start != 0);
            m_inTransaction = m_repeatedStart = m_stopSeen = false;
            m_count = 0;
        }
        // A repeated START leaves the register running, so the PEC of a write-then-read covers
        // both parts. m_command also stays, which gives the read part its command.
        if (m_start) {
            m_crc = 0;
            m_crcBytes = false;
        }
        m_inTransaction = true;
        m_stopSeen = false;
        m_errorText = 0;
        m_repeatedStart = m_restart != 0;
        m_rowStart = m_runningTime;
    }

    // A STOP only leaves a mark; emitRow uses it to decide whether a PEC verdict is due.
    if (m_stop && m_inTransaction)
        m_stopSeen = true;

    TakeCondition(pec, m_pendingCondition, m_errorText);

    // Tested before TakeByte, so a full row takes no further byte.
    if (m_count >= PMBusMaxTransaction) {
        // Dropped without a row; what its bytes counted stays counted.
        CountSegment(false);
        ++m_dropped;
        m_inTransaction = m_repeatedStart = m_stopSeen = false;
        m_count = 0;
        return false;
    }

    if (m_byteDone)
        TakeByte(pec);
    return true;
}

// Packs the row's facts into the bits of f, which unpack and compactCell read back. It leaves
// m_count alone, so the caller must clear it.
void cPAPMBus_FWData::emitRow(bool closedByStart)
{
    cPMBusParam *pr = param();
    const int count = m_count;
    if (!pr || count <= 0)
        return;
    const bool pec = pr->PecOn();
    const quint8 b0 = m_bytes[0];
    const bool read = b0 & 1;
    // Bit 0 of the address byte is the direction: 0x81 is a read, shown as 0x81 in mode 1 and as
    // 0x40 otherwise.
    quint64 f = quint64(pr->AddressMode() == 1 ? b0 : (b0 >> 1)) << AddressShift;
    if (m_repeatedStart)
        f |= RepeatStart;
    if (read)
        f |= Read;
    if (m_acks[0])
        f |= Nack;
    quint8 colour = read ? 2 : 3;
    int error = 0, info = 0;
    // A pending condition is cleared once a row has taken it, so it marks one row only.
    if (m_pendingCondition == 12 || m_pendingCondition == 14) {
        error = m_errorText;
        colour = 0;
        m_pendingCondition = 0;
    } else if (m_pendingCondition == 13) {
        info = m_errorText;
        m_pendingCondition = 0;
    }

    if (count == 1) {
        AddAckedRow(PMBusCompactLayout(), f | AddressOnly, m_rowStart, colour, 0, 0);
        PendRows();
        return;
    }

    // Index of the first data byte: 1 for a read, 2 for a write, 3 for an extended write.
    int e = 1;
    bool extended = false;
    if (!read) {
        const quint8 cmd = m_bytes[1];
        // The extended form: the prefix FEh/FFh in the command byte, the extended code after it.
        extended = (cmd == 0xFE || cmd == 0xFF) && count >= 3;
        e = extended ? 3 : 2;
        m_command = cmd;
        f |= CommandShown;
        if (extended)
            f |= Extended;
    }
    const int pecByte = (pec && closedByStart) ? 1 : 0;
    // A write of address, command, two data bytes and PEC has count 5, e 2 and pecByte 1, so n is
    // 2.
    const int n = count - e - pecByte;
    if (count - e > 0 && n > 0) {
        if (m_command < 0) {
            f |= quint64(DataRaw) << DataKindShift;
        } else {
            // Later output voltage rows need this format. A byte of 0x17 gives mode 0 and exponent
            // 0x17, which is -9 in five-bit two's complement.
            if (m_command == 0x20) {
                m_voutMode = (m_bytes[e] >> 5) & 3;
                if (m_voutMode == 0)
                    m_voutExponent = m_bytes[e] & 0x1F;
            }
            f |= quint64(DataBlob) << DataKindShift | quint64(m_command & 0xFF) << CommandShift;
            // 7 and 63 stand for "not seen yet"; real values end at 3 and 31.
            f |= quint64(m_voutMode < 0 ? 7 : m_voutMode) << ModeShift;
            f |= quint64(m_voutExponent < 0 ? 63 : m_voutExponent) << ExponentShift;
        }
    }
    // The stored bytes leave out the address byte, hence one less than e.
    f |= quint64(e - 1) << DataStartShift;
    if (pecByte)
        f |= PecByte;
    if (!closedByStart)
        f |= ClosedByRepeat;

    // The verdict replaces any condition taken above, so the row shows m_errorText and no
    // information.
    if (pec && closedByStart && count > 2 && (m_stopSeen || (m_repeatedStart && !extended))) {
        f |= HasPec;
        error = m_errorText;
        if (m_errorText)
            colour = 0;
        info = 0;
    }
    f |= quint64(error & 0xF) << ErrorShift | quint64(info & 0xF) << InfoShift;

    AddAckedRow(PMBusCompactLayout(), f, m_rowStart, colour, 1, count - 1);
    PendRows();
}

void cPAPMBus_FWData::BeginDecode(int bytes, bool trace)
{
    if (m_started)
        FinishDecode();
    cPMBusParam *pr = param();
    if (pr) {
        pr->Validate();
        PMBusSelectColumnLayout(m_ctx, pr->AddressMode());
    }
    StartCapture(bytes, trace);
    m_inTransaction = m_repeatedStart = m_stopSeen = false;
    m_count = 0;
    m_crc = 0;
    m_crcBytes = false;
    m_pecError = false;
    m_errorText = 0;
    m_pendingCondition = 0;
    // -1 means none seen yet: a read before any write gets raw data without a command.
    m_command = -1;
    m_voutMode = -1;
    m_voutExponent = -1;
    m_dropped = 0;
}

void cPAPMBus_FWData::FinishDecode()
{
    if (!m_started)
        return;
    // Runs before m_count is tested, so the last row includes whatever it adds.
    RunEventCallback();
    if (m_count > 0) {
        // The row open at the end of the capture counts as closed by a START.
        cPMBusParam *pr = param();
        if (pr && pr->PecOn())
            checkPec();
        CountSegment(true);
        emitRow(true);
        m_count = 0;
    }
    EndCapture("PMBus: %1 transaction(s) of 1,024 bytes dropped");
}

} // namespace pa::modules::pmbus

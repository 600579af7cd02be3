#pragma once
// The PMBus protocol module (protocol id 119): the I2C event words collected
// into transactions (a row for each part, emitted at the next START or
// repeated START), the PEC checked in software over the transaction, the
// command of every write named and kept with VOUT_MODE for the rows after it,
// the detail text of a row's data (status bits, LINEAR11 readings, the output
// voltage in the VOUT_MODE format). Settings (the SMBus layout), statistics
// per address, the row filter and the registry entry.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/I2CFamilyStat.h"
#include "pa/modules/smbus/SMBusModule.h"

namespace pa::modules::pmbus {

constexpr qint32 PMBusProtocolId = 119;
constexpr int PMBusParamBlobSize = smbus::SMBusParamBlobSize;
constexpr int PMBusFwParamSize = smbus::SMBusFwParamSize;
constexpr int PMBusFilterBlobSize = 76;
constexpr int PMBusMaxTransaction = common::cSmbusFamilyDecoder::MaxTransfer;   // bytes; a transaction that reaches it is dropped
constexpr int PMBusTriggerType = 28;

void registerModule();

// The settings blob has the SMBus layout.
namespace PMBusParamField = smbus::SMBusParamField;

namespace PMBusFilterField {
enum : int {
    Enabled = 4,        // i32
    AddressValue = 40,  // i32
    AddressNot = 44,    // i32 0/1
    AddressOn = 48,     // u8
    CommandValue = 52,  // i32
    CommandNot = 56,    // i32 0/1
    HideWrite = 60,     // i32 3 hides write rows
    HideRead = 64,      // i32 2 hides read rows
    CommandOn = 68,     // u8
    HideValidPec = 69,  // u8
    HideInvalidPec = 70,      // u8
    HideAckedAddress = 71,    // u8
    HideNackedAddress = 72,   // u8
};
}

namespace PMBusCell {
enum : int {
    Status = 0, Address = 1, RW = 2, Extended = 3, Command = 4, Data = 5, Ascii = 6, Pec = 7, Error = 8,
    Information = 9
};
}
enum PMBusStatusCode { PMBusStart = 0, PMBusRepeatStart = 1, PMBusRead = 2, PMBusWrite = 3 };

// A decoder row read without making its cells (filter, tests); false for a
// row it did not build compact.
struct PMBusRowView {
    bool read = false;
    quint32 address = 0;      // the Address cell's number (NACK in bit 24)
    bool hasCommand = false;  // the Command cell names a command
    quint8 command = 0;
    bool hasPec = false;
    bool pecError = false;
};
bool PMBusCompactRowView(const PAReportRecord &row, PMBusRowView &out);

// ---- settings -------------------------------------------------------------------

class cPMBusParam : public smbus::cSMBusParam {
public:
    cPMBusParam() : cSMBusParam(PMBusTriggerType) {}
    void BuildLaConfig(quint8 *out) const override;

protected:
    const char *BusLabel() const override { return "PMBus"; }
};

void PMBusSelectColumnLayout(PAModuleCtx *ctx, int addressMode);

// ---- statistics -----------------------------------------------------------------

class cPMBusStat : public common::cI2CFamilyStat {
public:
    explicit cPMBusStat(PAModuleCtx *ctx) : cI2CFamilyStat(ctx, "PMBus Bus") {}
};

// ---- filter ---------------------------------------------------------------------

class cPMBusFilter : public cFieldFilterBase {
public:
    enum Field { FieldAddress = 0, FieldNack = 1, FieldCommand = 2, FieldRW = 3, FieldPec = 4, FieldFirstRow = 5 };
    enum PecVerdict { PecValid = 1, PecInvalid = 2 };
    explicit cPMBusFilter(PAModuleCtx *ctx);

    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[PMBusFilterBlobSize];
};

// ---- decoder --------------------------------------------------------------------

class cPAPMBus_FWData : public common::cSmbusFamilyDecoder {
public:
    cPAPMBus_FWData(PAModuleCtx *ctx, int columnCount) : cSmbusFamilyDecoder(ctx, columnCount) {}

    bool OnEvent() override;
    void EmitRow() override {}
    void WalkBlockEvents();

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    qint64 DroppedTransactions() const { return m_dropped; }

    // The block walk's bytes alone (cI2CByteWalker::WalkByteRuns): taken
    // with room left in the transaction, inside one or not.
    int ByteRoom() const { return PMBusMaxTransaction - m_count; }

private:
    inline cPMBusParam *param() const;
    inline cPMBusStat *stat() const;
    void checkPec();
    void emitRow(bool closedByStart);

    int m_errorText = 0;   // condition code of the error text, 0 empty
    int m_pendingCondition = 0;
    int m_command = -1;
    int m_voutMode = -1;
    int m_voutExponent = -1;
};

struct PMBusTraits {
    static constexpr qint32 Id = PMBusProtocolId;
    using Decoder = cPAPMBus_FWData;
    using Param = cPMBusParam;
    using Stat = cPMBusStat;
    using Filter = cPMBusFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {7, 0, 1, 2, 3, 4, 5, 6};
    static constexpr int FwParamSize = PMBusFwParamSize;
    static constexpr const char *StatusTexts[] = {"Start", "Repeat Start", "Rd", "Wr", "S", "RS", "P"};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::pmbus

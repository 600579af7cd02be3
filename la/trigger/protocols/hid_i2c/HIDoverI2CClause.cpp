#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace I2CFamily;

namespace {

// The report-descriptor item prefixes of the pattern list, in its order.
struct ItemPrefix {
    const char* name;
    quint8 prefix;
};
const ItemPrefix kItems[] = {
    {"USAGE_PAGE", 0x05},         {"USAGE_PAGE", 0x06},         {"USAGE", 0x09},
    {"USAGE_MINIMUM", 0x19},      {"USAGE_MAXIMUM", 0x29},      {"DESIGNATOR_INDEX", 0x39},
    {"DESIGNATOR_INDEX", 0x3A},   {"DESIGNATOR_INDEX", 0x3B},   {"DESIGNATOR_MINIMUM", 0x49},
    {"DESIGNATOR_MINIMUM", 0x4A}, {"DESIGNATOR_MINIMUM", 0x4B}, {"DESIGNATOR_MAXIMUM", 0x59},
    {"DESIGNATOR_MAXIMUM", 0x5A}, {"DESIGNATOR_MAXIMUM", 0x5B}, {"STRING_INDEX", 0x69},
    {"STRING_INDEX", 0x6A},       {"STRING_INDEX", 0x6B},       {"STRING_MINIMUM", 0x79},
    {"STRING_MINIMUM", 0x7A},     {"STRING_MINIMUM", 0x7B},     {"STRING_MAXIMUM", 0x89},
    {"STRING_MAXIMUM", 0x8A},     {"STRING_MAXIMUM", 0x8B},     {"COLLECTION", 0xA1},
    {"END_COLLECTION", 0xC0},     {"INPUT", 0x81},              {"INPUT", 0x82},
    {"OUTPUT", 0x91},             {"OUTPUT", 0x92},             {"FEATURE", 0xB1},
    {"FEATURE", 0xB2},            {"LOGICAL_MINIMUM", 0x15},    {"LOGICAL_MINIMUM", 0x16},
    {"LOGICAL_MINIMUM", 0x17},    {"LOGICAL_MAXIMUM", 0x25},    {"LOGICAL_MAXIMUM", 0x26},
    {"LOGICAL_MAXIMUM", 0x27},    {"PHYSICAL_MINIMUM", 0x35},   {"PHYSICAL_MINIMUM", 0x36},
    {"PHYSICAL_MINIMUM", 0x37},   {"PHYSICAL_MAXIMUM", 0x45},   {"PHYSICAL_MAXIMUM", 0x46},
    {"PHYSICAL_MAXIMUM", 0x47},   {"UNIT_EXPONENT", 0x55},      {"UNIT", 0x65},
    {"UNIT", 0x66},               {"UNIT", 0x67},               {"REPORT_SIZE", 0x75},
    {"REPORT_SIZE", 0x76},        {"REPORT_SIZE", 0x77},        {"REPORT_ID", 0x85},
    {"REPORT_COUNT", 0x95},       {"REPORT_COUNT", 0x96},       {"REPORT_COUNT", 0x97},
    {"PUSH", 0xA4},               {"POP", 0xB4},                {"DELIMITER", 0xA9},
};
static_assert(3 + sizeof kItems / sizeof kItems[0] == kHidDataPatterns, "the pattern list has 60 entries");

const std::vector<HidDataPattern>& patterns()
{
    static const std::vector<HidDataPattern> table = [] {
        std::vector<HidDataPattern> t;
        t.push_back({QStringLiteral("XXh"), 0, 0, false, 0});
        t.push_back({QStringLiteral("wHIDDescLength:HID Desc(001Eh)"), 0x001E, 0xFFFF, true, 0});
        t.push_back({QStringLiteral("--- Report Descriptor ---"), 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0});
        for (const ItemPrefix& item : kItems)
            t.push_back({QStringLiteral("%1 (%2h)")
                             .arg(QLatin1String(item.name),
                                  QStringLiteral("%1").arg(item.prefix, 2, 16, QLatin1Char('0')).toUpper()),
                         item.prefix, 0xFF, false, 0});
        return t;
    }();
    return table;
}

} // namespace

const HidDataPattern& HidDataPatternTable(int index)
{
    const std::vector<HidDataPattern>& t = patterns();
    return t[size_t(index >= 0 && index < kHidDataPatterns ? index : 0)];
}

void HIDoverI2C_TrigObj::applyPattern(int index)
{
    if (index < 0 || index >= kHidDataPatterns)
        return;
    const HidDataPattern& p = HidDataPatternTable(index);
    for (int k = 0; k < 4; ++k) {
        aucDataValue[k] = quint8(p.value >> (8 * k));
        aucDataMask[k] = quint8(p.mask >> (8 * k));
    }
    fFixedOffset = p.fixedOffset ? 1 : 0;
    ucOffset = p.fixedOffset ? p.offset : 0;
    ucDescriptorIndex = quint8(index);
}

bool HIDoverI2C_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    if (toRecord) {
        // Byte 0 keeps bits 2..4 as read; only the data masks count the data.
        writeSlot(s, 0, 0x1C, false);
        eventByte(record, HidTrigRec::AddrMode) = ucAddrMode;
        eventByte(record, HidTrigRec::DescriptorIndex) = ucDescriptorIndex;
        eventByte(record, HidTrigRec::Offset) = ucOffset;
        return true;
    }
    readSlot(s, eventByte(record, HidTrigRec::Offset));
    ucAddrMode = eventByte(record, HidTrigRec::AddrMode);
    ucDescriptorIndex = eventByte(record, HidTrigRec::DescriptorIndex);
    return true;
}

// ---------------------------------------------------------------------------
bool HIDoverI2C_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // The family bytes this trigger does not write travel unchanged:
            // 337..343 and 345 (bits 0..4), 346..362.
            for (int o = Rec::Params; o < Rec::Slots; ++o)
                rec[o] = m_loaded[o - kTrigProtocolOffset];
            rec[Rec::Simple] = quint8((rec[Rec::Simple] & 0x81) | (fStartOfFrame ? Simple::Start : 0)
                                      | (fRepeatStart ? Simple::RepeatStart : 0) | (fStopOfFrame ? Simple::Stop : 0)
                                      | (fAck ? Simple::Ack : 0) | (fNack ? Simple::Nack : 0));
            rec[Rec::ViolationFlags] &= 0x1F;
            rec[Rec::PortFlag] = fProtocolPort ? 1 : 0;
            return;
        }
        std::memcpy(m_loaded, rec + kTrigProtocolOffset, sizeof m_loaded);
        const quint8 simple = rec[Rec::Simple];
        fStartOfFrame = (simple & Simple::Start) ? 1 : 0;
        fRepeatStart = (simple & Simple::RepeatStart) ? 1 : 0;
        fStopOfFrame = (simple & Simple::Stop) ? 1 : 0;
        fAck = (simple & Simple::Ack) ? 1 : 0;
        fNack = (simple & Simple::Nack) ? 1 : 0;
        fProtocolPort = rec[Rec::PortFlag] ? 1 : 0;
    });
}

bool buildHidTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    return I2CFamilyClause::buildSilently(rec, out, usedChannels, false, [](TRIG_RECORD* copy) {
        // As the dialog opens on a record without settings.
        HIDoverI2C_ClauseStruct clause(copy);
        clause.transferProtocol(false);
        clause.clearBusFields();
        TrigKit::writeDefaultProgram(clause, copy, kEvents);
    });
}

/*
 * Generates the I2C traffic of a simulated HID touch device, episode by episode. planOf picks the
 * kinds and time offsets, make builds the bytes of each transaction, and HidTouchTransactions
 * places them in time and keeps those that fit the episode and start in the requested range.
 * Episode 0 holds the start-up exchange, episode 1 the report descriptor read, and later ones
 * mostly input reports. One generator per episode feeds both planning and contents, so the order
 * of its draws is part of the result.
 */
#include "sim/pa/HidI2CDevice.h"

namespace simpa {

namespace {

constexpr uint64_t kUs = sim::kPsPerUs;

struct Rng {
    uint64_t s;
    // SplitMix64: a fixed step on the state and a mix of the result, so a zero state works as
    // well. n in below() must not be 0.
    uint64_t next()
    {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return unsigned(next() % n); }
};

std::vector<sim::I2cByte> bytesOf(std::initializer_list<int> list)
{
    // Values are cut to 8 bits, and bytes start out acknowledged; readSegment changes the last one
    // for reads.
    std::vector<sim::I2cByte> out;
    for (int b : list)
        out.push_back(sim::I2cByte{uint8_t(b), true, 0});
    return out;
}

void append(std::vector<sim::I2cByte> &out, const std::vector<uint8_t> &bytes)
{
    for (uint8_t b : bytes)
        out.push_back(sim::I2cByte{b, true, 0});
}

sim::I2cSegment writeSegment(std::vector<sim::I2cByte> data)
{
    sim::I2cSegment s;
    s.address = kHidTouchAddress;
    s.data = std::move(data);
    return s;
}

// A read: the master acknowledges every byte but the last.
sim::I2cSegment readSegment(std::vector<sim::I2cByte> data, bool repeated)
{
    sim::I2cSegment s;
    s.address = kHidTouchAddress;
    s.read = true;
    s.repeatedStart = repeated;
    s.data = std::move(data);
    // The missing acknowledge is how an I2C master ends a read. The check matters because back()
    // on an empty vector is undefined.
    if (!s.data.empty())
        s.data.back().ack = false;
    return s;
}

// Registers travel low byte first.
std::vector<sim::I2cByte> registerBytes(uint16_t reg) { return bytesOf({reg & 0xFF, reg >> 8}); }

// After the command register come the report type and ID in one byte, then the opcode: command(2,
// 3, 2) adds 32 02.
std::vector<sim::I2cByte> command(int opcode, int type, int id)
{
    std::vector<sim::I2cByte> out = registerBytes(HidTouchRegister::Command);
    const auto more = bytesOf({(type << 4) | (id & 0xF), opcode});
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

sim::I2cTransaction make(HidTxKind kind, Rng &r)
{
    sim::I2cTransaction tx;
    switch (kind) {
    case HidTxKind::SetPower:
        tx.segments.push_back(writeSegment(command(8, 0, 0)));   // SET_POWER, ON
        break;
    case HidTxKind::HidDescriptor:
    case HidTxKind::ReportDescriptor: {
        const bool hid = kind == HidTxKind::HidDescriptor;
        tx.segments.push_back(
            writeSegment(registerBytes(hid ? HidTouchRegister::HidDescriptor : HidTouchRegister::ReportDescriptor)));
        std::vector<sim::I2cByte> content;
        append(content, hid ? HidTouchHidDescriptor() : HidTouchReportDescriptor());
        // A repeated start joins the read to the register write before it, so both belong to one
        // transaction.
        tx.segments.push_back(readSegment(std::move(content), true));
        break;
    }
    case HidTxKind::Reset:
        tx.segments.push_back(writeSegment(command(1, 0, 0)));
        break;
    case HidTxKind::ResetResponse:
        // Two zero bytes, a length of 0, are how a HID over I2C device reports that its reset is
        // done. The read stands alone, with no register write ahead of it.
        tx.segments.push_back(readSegment(bytesOf({0x00, 0x00}), false));
        break;
    case HidTxKind::GetFeature: {
        // GET_REPORT (Feature, report ID 2): the contact count maximum.
        std::vector<sim::I2cByte> w = command(2, 3, 2);
        const auto data = registerBytes(HidTouchRegister::Data);
        w.insert(w.end(), data.begin(), data.end());
        tx.segments.push_back(writeSegment(std::move(w)));
        // The length 0004 counts its own two bytes, the report ID 2 and the value, here 10
        // contacts.
        tx.segments.push_back(readSegment(bytesOf({0x04, 0x00, 0x02, 0x0A}), true));
        break;
    }
    case HidTxKind::InputReport: {
        // Report ID 1: tip switch, contact identifier, X and Y (12 bits each).
        const int tip = int(r.below(2));
        const int id = int(r.below(10));
        const int x = int(r.below(4096)), y = int(r.below(4096));
        tx.segments.push_back(
            readSegment(bytesOf({0x09, 0x00, 0x01, tip, id, x & 0xFF, x >> 8, y & 0xFF, y >> 8}), false));
        break;
    }
    case HidTxKind::OutputReport: {
        // Report ID 4: one vendor byte, to the output register.
        std::vector<sim::I2cByte> w = registerBytes(HidTouchRegister::Output);
        const auto body = bytesOf({0x04, 0x00, 0x04, int(r.below(256))});
        w.insert(w.end(), body.begin(), body.end());
        tx.segments.push_back(writeSegment(std::move(w)));
        break;
    }
    case HidTxKind::SetIdle: {
        std::vector<sim::I2cByte> w = command(5, 0, 0);
        const auto rest = bytesOf({0x06, 0x00, 0x04, 0x00});
        w.insert(w.end(), rest.begin(), rest.end());
        tx.segments.push_back(writeSegment(std::move(w)));
        break;
    }
    case HidTxKind::AddressNack: {
        sim::I2cSegment s;
        s.address = kHidTouchAddress;
        s.read = true;
        // The device does not answer its address, so the segment carries no data.
        s.addressAck = false;
        tx.segments.push_back(s);
        break;
    }
    }
    return tx;
}

struct Slot {
    uint64_t offsetPs;
    HidTxKind kind;
};

// Returns the whole plan before any contents are made, so in an episode the planning draws precede
// those of make().
std::vector<Slot> planOf(uint64_t seed, uint64_t episode, Rng &r)
{
    if (episode == 0)
        return {{200 * kUs, HidTxKind::SetPower},   {1000 * kUs, HidTxKind::HidDescriptor},
                {5000 * kUs, HidTxKind::Reset},     {6000 * kUs, HidTxKind::ResetResponse},
                {7000 * kUs, HidTxKind::GetFeature}};
    if (episode == 1)
        return {{200 * kUs, HidTxKind::ReportDescriptor}};
    std::vector<Slot> plan;
    (void)seed;
    for (int k = 0; k < 7; ++k) {
        HidTxKind kind = HidTxKind::InputReport;
        // Episodes 2, 6, 10 and so on get an output report in slot 3, and 3, 8, 13 and so on a
        // SET_IDLE in slot 5. These fixed choices skip the draw below; the other slots have a one
        // in eight chance of an address NACK.
        if (k == 3 && episode % 4 == 2)
            kind = HidTxKind::OutputReport;
        else if (k == 5 && episode % 5 == 3)
            kind = HidTxKind::SetIdle;
        else if (r.below(8) == 0)
            kind = HidTxKind::AddressNack;
        // Slots are 1.3 ms apart, from 0.2 ms for k = 0 to 8 ms for k = 6.
        plan.push_back({200 * kUs + uint64_t(k) * 1300 * kUs, kind});
    }
    return plan;
}

} // namespace

const std::vector<uint8_t> &HidTouchHidDescriptor()
{
    static const std::vector<uint8_t> d = [] {
        // Taken from the descriptor itself, so the announced length follows edits to it; the
        // present 82 bytes are sent as 52 00.
        const uint16_t reportLength = uint16_t(HidTouchReportDescriptor().size());
        // 13 words and the 4 reserved bytes make the 30 announced in the first field. The 9 and 4
        // are the lengths of the input and output reports that make() builds, so they have to
        // change together.
        const uint16_t fields[] = {30, 0x0100, reportLength, HidTouchRegister::ReportDescriptor,
                                   HidTouchRegister::Input, 9, HidTouchRegister::Output, 4,
                                   HidTouchRegister::Command, HidTouchRegister::Data, 0x1234, 0x5678, 0x0100};
        std::vector<uint8_t> out;
        for (uint16_t f : fields) {
            out.push_back(uint8_t(f & 0xFF));
            out.push_back(uint8_t(f >> 8));
        }
        out.insert(out.end(), {0, 0, 0, 0});
        return out;
    }();
    return d;
}

const std::vector<uint8_t> &HidTouchReportDescriptor()
{
    static const std::vector<uint8_t> d = {
        0x05, 0x0D,             // USAGE_PAGE (Digitizers)
        0x09, 0x04,             // USAGE (Touch Screen)
        0xA1, 0x01,             // COLLECTION (Application)
        0x85, 0x01,             //   REPORT_ID (1)
        0x09, 0x22,             //   USAGE (Finger)
        0xA1, 0x02,             //   COLLECTION (Logical)
        0x09, 0x42,             //     USAGE (Tip Switch)
        0x15, 0x00,             //     LOGICAL_MINIMUM (0)
        0x25, 0x01,             //     LOGICAL_MAXIMUM (1)
        0x75, 0x01,             //     REPORT_SIZE (1)
        0x95, 0x01,             //     REPORT_COUNT (1)
        0x81, 0x02,             //     INPUT (Data,Var,Abs)
        0x95, 0x07,             //     REPORT_COUNT (7)
        0x81, 0x03,             //     INPUT (Cnst,Var,Abs)
        0x75, 0x08,             //     REPORT_SIZE (8)
        0x09, 0x51,             //     USAGE (Contact Identifier)
        0x81, 0x02,             //     INPUT (Data,Var,Abs)
        0x05, 0x01,             //     USAGE_PAGE (Generic Desktop)
        0x75, 0x10,             //     REPORT_SIZE (16)
        0x55, 0x0E,             //     UNIT_EXPONENT (-2)
        0x65, 0x11,             //     UNIT (SI Lin:Distance)
        0x09, 0x30,             //     USAGE (X)
        0x26, 0xFF, 0x0F,       //     LOGICAL_MAXIMUM (4095)
        0x35, 0x00,             //     PHYSICAL_MINIMUM (0)
        0x46, 0xB5, 0x04,       //     PHYSICAL_MAXIMUM (1205)
        0x81, 0x02,             //     INPUT (Data,Var,Abs)
        0x09, 0x31,             //     USAGE (Y)
        0x46, 0x8A, 0x03,       //     PHYSICAL_MAXIMUM (906)
        0x81, 0x02,             //     INPUT (Data,Var,Abs)
        0xC0,                   //   END_COLLECTION
        0x05, 0x0D,             //   USAGE_PAGE (Digitizers)
        0x85, 0x02,             //   REPORT_ID (2)
        0x09, 0x55,             //   USAGE (Contact Count Maximum)
        0x25, 0x0A,             //   LOGICAL_MAXIMUM (10)
        0xB1, 0x02,             //   FEATURE (Data,Var,Abs)
        0x06, 0x00, 0xFF,       //   USAGE_PAGE (Vendor Defined Page 1)
        0x85, 0x04,             //   REPORT_ID (4)
        0x09, 0xC6,             //   USAGE (vendor)
        0x91, 0x02,             //   OUTPUT (Data,Var,Abs)
        0xC0,                   // END_COLLECTION
    };
    return d;
}

std::vector<HidTransaction> HidTouchTransactions(uint64_t seed, const sim::ScenarioParams &params, uint64_t fromPs,
                                                 uint64_t toPs)
{
    std::vector<HidTransaction> out;
    if (toPs <= fromPs)
        return out;
    for (uint64_t e = fromPs / sim::kEpisodePs; e * sim::kEpisodePs < toPs; ++e) {
        // Seeding from the seed and the episode number makes an episode come out the same whatever
        // range is asked for. Without the + 1, the second term would vanish for episode 0.
        Rng r{seed * 0x2545F4914F6CDD1Dull ^ (e + 1) * 0xD1B54A32D192ED03ull};
        const uint64_t base = e * sim::kEpisodePs;
        for (const Slot &slot : planOf(seed, e, r)) {
            HidTransaction h{slot.kind, make(slot.kind, r)};
            // The start has to be set before the render call, because the stop time read after it
            // depends on where the transaction begins.
            h.tx.startPs = base + slot.offsetPs;
            sim::RenderI2cTransaction(params, h.tx, nullptr);
            // The test comes after the contents are drawn, so a slow bus drops a transaction
            // without altering the bytes of those that follow.
            if (h.tx.stopPs + params.i2cBitPs() >= base + sim::kEpisodePs)
                continue;   // past the episode's end at this bus rate
            // Episodes are built whole and filtered by start time: a transaction already running
            // at fromPs is left out, and adjoining ranges neither repeat nor lose one.
            if (h.tx.startPs >= fromPs && h.tx.startPs < toPs)
                out.push_back(std::move(h));
        }
    }
    return out;
}

} // namespace simpa

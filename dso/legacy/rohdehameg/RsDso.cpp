// The dedicated Rohde & Schwarz driver: identification by order number, the
// trigger set-up and status polling of each family, the scaling queries of
// the read. The module registers both drivers of the folder.

#include "dso/legacy/rohdehameg/RohdeHamegDso.h"
#include "dso/legacy/DedicatedDso.h"

#include "dso/DsoRecords.h"


namespace DsoStackV2 {

namespace {

// Identifies a Rohde & Schwarz oscilloscope by the order number in its identity answer and then
// adapts the dialogue to the family of the selected model row. The family number decides the
// trigger commands, the status bits, the source of the sample interval and whether blocks arrive
// signed or unsigned. Reading waveforms works through callbacks handed to the shared
// readDisplayedChannels, which owns the channel loop and the buffer. A model therefore has to be
// matched before arming, polling or reading. The end of the file registers factories for both
// drivers of the folder.
constexpr qint64 MHz = 1000000;

#define RS_ROW(name, bw, rate, points, channels, family, word4)                                                              \
    {name, (bw) * MHz, rate, points, channels, family, 0, word4, 0, 0, 7}

// name, bandwidth, max rate, max points, channels, family (word2), word4 (1;
// 4 in the RTM3000 rows).
const DsoModelRecord kRsDsoModels[] = {
    RS_ROW("RTO1002", 600, 10000000000, 20000000, 2, 0, 1),
    RS_ROW("RTO1004", 600, 10000000000, 20000000, 4, 0, 1),
    RS_ROW("RTO1012", 1000, 10000000000, 20000000, 2, 0, 1),
    RS_ROW("RTO1014", 1000, 10000000000, 20000000, 4, 0, 1),
    RS_ROW("RTO1022", 2000, 10000000000, 20000000, 2, 0, 1),
    RS_ROW("RTO1024", 2000, 10000000000, 20000000, 4, 0, 1),
    RS_ROW("RTO1044", 4000, 10000000000, 20000000, 4, 0, 1),
    RS_ROW("RTE1022", 200, 5000000000, 10000000, 2, 1, 1),
    RS_ROW("RTE1024", 200, 5000000000, 10000000, 4, 1, 1),
    RS_ROW("RTE1032", 350, 5000000000, 10000000, 2, 1, 1),
    RS_ROW("RTE1034", 350, 5000000000, 10000000, 4, 1, 1),
    RS_ROW("RTE1052", 500, 5000000000, 10000000, 2, 1, 1),
    RS_ROW("RTE1054", 500, 5000000000, 10000000, 4, 1, 1),
    RS_ROW("RTE1102", 1000, 5000000000, 10000000, 2, 1, 1),
    RS_ROW("RTE1104", 1000, 5000000000, 10000000, 4, 1, 1),
    RS_ROW("RTE1152", 1500, 5000000000, 10000000, 2, 1, 1),
    RS_ROW("RTE1154", 1500, 5000000000, 10000000, 4, 1, 1),
    RS_ROW("RTE1202", 2000, 5000000000, 10000000, 2, 1, 1),
    RS_ROW("RTE1204", 2000, 5000000000, 10000000, 4, 1, 1),
    RS_ROW("RTO2002", 600, 10000000000, 2000000000, 2, 2, 1),
    RS_ROW("RTO2004", 600, 10000000000, 2000000000, 4, 2, 1),
    RS_ROW("RTO2012", 1000, 10000000000, 2000000000, 2, 2, 1),
    RS_ROW("RTO2014", 1000, 10000000000, 2000000000, 4, 2, 1),
    RS_ROW("RTO2022", 2000, 10000000000, 2000000000, 2, 2, 1),
    RS_ROW("RTO2024", 2000, 10000000000, 2000000000, 4, 2, 1),
    RS_ROW("RTO2032", 3000, 10000000000, 2000000000, 2, 2, 1),
    RS_ROW("RTO2034", 3000, 10000000000, 2000000000, 4, 2, 1),
    RS_ROW("RTO2044", 4000, 20000000000, 2000000000, 4, 2, 1),
    RS_ROW("RTO2064", 6000, 20000000000, 2000000000, 4, 2, 1),
    RS_ROW("RTP044", 4000, 40000000000, 2000000000, 4, 3, 1),
    RS_ROW("RTP064", 6000, 40000000000, 2000000000, 4, 3, 1),
    RS_ROW("RTP084", 8000, 40000000000, 2000000000, 4, 3, 1),
    RS_ROW("RTP134", 8000, 40000000000, 2000000000, 4, 3, 1),
    RS_ROW("RTP164", 8000, 40000000000, 2000000000, 4, 3, 1),
    RS_ROW("RTO64", 6000, 20000000000, 2000000000, 4, 4, 1),
    RS_ROW("RTB2002", 70, 2500000000, 20000000, 2, 5, 1),
    RS_ROW("RTB2004", 70, 2500000000, 20000000, 4, 5, 1),
    RS_ROW("RTM3002", 100, 5000000000, 80000000, 2, 6, 4),
    RS_ROW("RTM3002+RTM-B222", 200, 5000000000, 80000000, 2, 6, 4),
    RS_ROW("RTM3002+RTM-B223", 350, 5000000000, 80000000, 2, 6, 4),
    RS_ROW("RTM3002+RTM-B225", 500, 5000000000, 80000000, 2, 6, 4),
    RS_ROW("RTM3002+RTM-B2210", 1000, 5000000000, 80000000, 2, 6, 4),
    RS_ROW("RTM3004", 100, 5000000000, 80000000, 4, 6, 4),
    RS_ROW("RTM3004+RTM-B242", 200, 5000000000, 80000000, 4, 6, 4),
    RS_ROW("RTM3004+RTM-B243", 350, 5000000000, 80000000, 4, 6, 4),
    RS_ROW("RTM3004+RTM-B245", 500, 5000000000, 80000000, 4, 6, 4),
    RS_ROW("RTM3004+RTM-B2410", 1000, 5000000000, 80000000, 4, 6, 4),
    RS_ROW("RTH1002", 500, 5000000000, 2000000, 2, 7, 1),
    RS_ROW("RTH1004", 500, 5000000000, 2000000, 4, 7, 1),
    RS_ROW("RTH1002", 500, 5000000000, 2000000, 2, 7, 1),
    RS_ROW("RTH1004", 500, 5000000000, 2000000, 4, 7, 1),
    RS_ROW("MXO54", 2000, 5000000000, 1000000000, 4, 8, 1),
    RS_ROW("MXO58", 2000, 5000000000, 1000000000, 8, 8, 1),
    RS_ROW("MXO44", 1500, 2500000000, 200000000, 4, 9, 1),
    {"End", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

#undef RS_ROW

// Searched from the top as plain substrings, so the first hit with a usable row wins and a new
// entry must not be contained in another model's number. Several numbers may lead to one model.
// The second column has to match a name in the model table exactly, and the null row ends the loop
// in matchModel.
const RsOrderNumber kRsOrderNumbers[] = {
    {"1000k02", "RTO1002"},
    {"1000k04", "RTO1004"},
    {"1000k12", "RTO1012"},
    {"1000k14", "RTO1014"},
    {"1000k22", "RTO1022"},
    {"1000k24", "RTO1024"},
    {"1000k44", "RTO1044"},
    {"1326.2000k22", "RTE1022"},
    {"1317.2500k22", "RTE1022"},
    {"1326.2000k24", "RTE1024"},
    {"1317.2500k24", "RTE1024"},
    {"1326.2000k32", "RTE1032"},
    {"1317.2500k32", "RTE1032"},
    {"1326.2000k34", "RTE1034"},
    {"1317.2500k34", "RTE1034"},
    {"1326.2000k52", "RTE1052"},
    {"1317.2500k52", "RTE1052"},
    {"1326.2000k54", "RTE1054"},
    {"1317.2500k54", "RTE1054"},
    {"1326.2000k62", "RTE1102"},
    {"1317.2500k02", "RTE1102"},
    {"1326.2000k64", "RTE1104"},
    {"1317.2500k04", "RTE1104"},
    {"1326.2000k72", "RTE1152"},
    {"1326.2000k74", "RTE1154"},
    {"1326.2000k82", "RTE1202"},
    {"1326.2000k84", "RTE1204"},
    {"1329.7002k02", "RTO2002"},
    {"1329.7002k04", "RTO2004"},
    {"1329.7002k12", "RTO2012"},
    {"1329.7002k14", "RTO2014"},
    {"1329.7002k22", "RTO2022"},
    {"1329.7002k24", "RTO2024"},
    {"1329.7002k32", "RTO2032"},
    {"1329.7002k34", "RTO2034"},
    {"1329.7002k44", "RTO2044"},
    {"1329.7002k64", "RTO2064"},
    {"1803.7000k04", "RTP044"},
    {"1803.7000k06", "RTP064"},
    {"1803.7000k08", "RTP084"},
    {"1803.7000k13", "RTP134"},
    {"1803.7000k16", "RTP164"},
    {"1802.0001k04", "RTO64"},
    {"1333.1005k02", "RTB2002"},
    {"1333.1005k04", "RTB2004"},
    {"1335.8794k02", "RTM3002"},
    {"1335.8794k22", "RTM3002+RTM-B222"},
    {"1335.8794k32", "RTM3002+RTM-B223"},
    {"1335.8794k52", "RTM3002+RTM-B225"},
    {"1335.8794k62", "RTM3002+RTM-B2210"},
    {"1335.8794k04", "RTM3004"},
    {"1335.8794k24", "RTM3004+RTM-B242"},
    {"1335.8794k34", "RTM3004+RTM-B243"},
    {"1335.8794k54", "RTM3004+RTM-B245"},
    {"1335.8794k64", "RTM3004+RTM-B2410"},
    {"1317.5000k02", "RTH1002"},
    {"1317.5000k04", "RTH1004"},
    {"1802.1008k04", "MXO54"},
    {"1802.1008k08", "MXO58"},
    {"1335.5050k04", "MXO54"},
    {nullptr, nullptr},
};

// A level of the instrument's 8-bit codes per division of its screen.
constexpr double kLevelsPerDivision = 25.0;

} // namespace

const DsoModelRecord *rsDsoModels()
{
    return kRsDsoModels;
}

const RsOrderNumber *rsDsoOrderNumbers()
{
    return kRsOrderNumbers;
}

RsDso::RsDso() : RohdeHamegDso(kRsDsoModels)
{
}

RsDso::~RsDso() = default;

bool RsDso::matchModel(const QByteArray &answer)
{
    // Cleared first, so an answer without a known order number leaves no model from an earlier
    // connection selected.
    m_model = -1;
    for (const RsOrderNumber *o = kRsOrderNumbers; o->text; ++o) {
        // Both parts must hold: if the row cannot be selected, the search goes on with the next
        // number. An answer containing 1333.1005k04 selects RTB2004.
        if (answer.contains(o->text) && selectModel(o->model))
            return true;
    }
    return false;
}

bool RsDso::unsignedBlocks() const
{
    // The RTB2000 as well as the RTM3000 sends UINT,8 with the screen's
    // centre at 127.5: shifting its bytes by 128 read every trace 128
    // levels low.
    return inFamily({5, 6});
}

// Only the AC form differs from the shared command, which sends ACLimit; DC coupling is DCLimit in
// both.
QByteArray RsDso::couplingCommand(int channel, bool ac) const
{
    return stackCommand(ac ? ":CHANnel%d:COUPling AC\n" : ":CHANnel%d:COUPling DCLimit\n", channel);
}

// Families 5 and 6 leave out the HORizontal level. Both forms keep the %s that setTriggerPosition
// fills in, and readWaveforms makes the same distinction when it asks for the position.
QByteArray RsDso::positionCommand() const
{
    return inFamily({5, 6}) ? ":TIMebase:POSition %s\n" : RohdeHamegDso::positionCommand();
}

bool RsDso::setBandwidthLimit(int channel, bool on)
{
    // Family 3 is refused before any command goes out.
    if (family() == 3)
        return false;
    return RohdeHamegDso::setBandwidthLimit(channel, on);
}

int RsDso::pollStatus()
{
    const int f = family();
    // Family 7 is not asked for its status: the result rests on a wait of 3000 ms alone, so a call
    // can take that long.
    if (f == 7)
        return waitMs(3000) ? StackStatusArmed : 0;
    int v = 0;
    if (!conditionRegister(v))
        return 0;
    // Families 8 and 9 report the armed state in bit 4 (value 16), the others in bit 3 (value 8).
    // A register value of 16 is thus armed for family 8 but not for family 5. A failed query gives
    // 0, the same as not armed.
    if (inFamily({8, 9}))
        return (v & 16) ? StackStatusArmed : 0;
    return (v & 8) ? StackStatusArmed : 0;
}

bool RsDso::isCaptureDone()
{
    const int f = family();
    // The same timed wait as in pollStatus stands in for a register query.
    if (f == 7)
        return waitMs(3000);
    double d = 0;
    // A query that fails counts as not done, so the caller cannot take a lost answer for a
    // finished capture. Unlike pollStatus, this does not read the event register first.
    if (!queryNumber(":STATus:OPERation:CONDition?\n", d, 32))
        return false;
    const int v = dsoSaturated<int>(d);
    // Here a clear bit 4 is not enough, bit 5 must be set as well: 32 is done, while 48 and 0 are
    // not. For the remaining families a clear bit 3 suffices, so 0 is done.
    if (inFamily({8, 9}))
        return !(v & 16) && (v & 32);
    return !(v & 8);
}

bool RsDso::armForStack(StackTriggerRequest *)
{
    const int f = family();
    QList<QByteArray> c;
    if (inFamily({5, 6})) {
        c = {":TRIGger:A:TYPE EDGE\n",          ":TRIGger:A:SOURce EXTernanalog\n", ":TRIGger:A:LEVel5 1.4\n",
             ":TRIGger:A:COUPling DC\n",        ":TRIGger:A:EDGE:SLOPe POSitive\n", ":TRIGger:A:MODE NORMal\n",
             ":SINGle\n"};
    } else if (f == 7) {
        // Family 7 has its own start: the trigger mode itself is set to single and RUN begins the
        // acquisition, where the other families use normal mode and :SINGle.
        c = {":TRIGger:TYPE EDGE\n",           ":TRIGger:LEVel1:VALue 1.4\n", ":TRIGger1:ANEDge:COUPling DCLimit\n",
             ":TRIGger:EDGE:SLOPe POSitive\n", ":TRIGger:MODE SINGle\n",      ":TRIGger:MODE SINGle\n",
             "RUN\n"};
    } else if (inFamily({3, 4})) {
        // Families 3 and 4 share every command but the coupling, which is DC for family 3 and
        // DCLimit for family 4.
        c = {":TRIGger1:TYPE EDGE\n",
             ":TRIGger1:SOURce EXTernanalog\n",
             ":TRIGger1:LEVel5 1.4\n",
             f == 3 ? ":TRIGger1:ANEDge:COUPling DC\n" : ":TRIGger1:ANEDge:COUPling DCLimit\n",
             ":TRIGger1:EDGE:SLOPe POSitive\n",
             ":TRIGger1:MODE NORMal\n",
             ":SINGle\n"};
    } else if (inFamily({8, 9})) {
        c = {":TRIGger1:TYPE EDGE\n",
             ":TRIGger:EVENt1:SOURce EXTernanalog\n",
             ":TRIGger:ANEDge:LEVel 1.4\n",
             ":TRIGger:ANEDge:COUPling DCLimit\n",
             ":TRIGger1:EDGE:SLOPe POSitive\n",
             ":TRIGger1:MODE NORMal\n",
             ":SINGle\n"};
    } else if (inFamily({0, 1, 2})) {
        // These keep their own trigger source and level.
        c = {":TRIGger1:TYPE EDGE\n", ":TRIGger1:ANEDge:COUPling DCLimit\n", ":TRIGger1:EDGE:SLOPe POSitive\n",
             ":TRIGger1:MODE NORMal\n", ":SINGle\n"};
    } else {
        // A family without a command list fails here before anything is sent.
        return false;
    }
    // The order of the list counts: the command that starts the acquisition stands last, so the
    // trigger is set up by then. A failed write stops the loop, and the settings already sent stay
    // in the instrument.
    for (const QByteArray &command : c)
        if (!write(command))
            return false;
    return true;
}

bool RsDso::readWaveforms()
{
    m_reading = true;
    const DsoModelRecord *m = model();
    if (!m)
        return false;
    const int f = family();
    if (f == 4) {
        double range = 0, reference = 0;
        if (!queryNumber(":TIMebase:RANGe?\n", range) || !queryNumber(":TIMebase:REFerence?\n", reference))
            return false;
        // The reference is a percentage of the time range, with 50 as its centre. With a range of
        // 0.01 s, a reference of 10 and no correction, the trigger lies at -0.004 s; a reference
        // of 50 gives 0.
        m_trigger = -m_correction - (50.0 - reference) / 100.0 * range;
    } else {
        double pos = 0;
        if (!queryNumber(inFamily({5, 6}) ? ":TIMebase:POSition?\n" : ":TIMebase:HORizontal:POSition?\n", pos))
            return false;
        m_trigger = -pos - m_correction;
    }
    // Checked on the result, so one test covers both branches, including a sum that is not finite.
    if (!saneTime(m_trigger))
        return false;
    const auto scan = [&](int n, qint64 &record, int &valuesPerSample) {
        const int c = n - 1;
        if (!readHeader(n, record, valuesPerSample))
            return false;
        double v = 0;
        if (inFamily({5, 6})) {
            if (!queryNumber(":ACQuire:SRATe?\n", v))
                return false;
            // The bounds keep the rate inside a qint64 and the division below away from zero:
            // 1.25e9 samples per second give an interval of 0.8 ns. An answer outside them leaves
            // the earlier rate and interval in place.
            if (v >= 1 && v <= 1e15) {
                m_rate = dsoToIntegerOr<qint64>(v, m_rate);
                m_interval = 1.0 / double(m_rate);
            }
        } else {
            // The other families are asked for the sample spacing in seconds, so it is taken as
            // the interval directly, and m_rate is not touched.
            if (!queryNumber(":ACQuire:RESolution?\n", v))
                return false;
            if (saneInterval(v))
                m_interval = v;
        }
        if (!queryNumber(stackCommand(":CHANnel%d:SCALe?\n", n), v))
            return false;
        // Provisional: the real zero code is set by afterBlock, once position and offset have been
        // asked.
        m_offset[c] = 0;
        // The scale is in volts per division, so 0.1 V per division becomes 100000 / 25 = 4000
        // microvolts per code.
        m_scale[c] = v * 1000000.0 / kLevelsPerDivision;
        return true;
    };
    // Shared by the two callbacks below: beforeBlock fills them and afterBlock uses them for the
    // same channel. This relies on readDisplayedChannels finishing one channel before it prepares
    // the next.
    double s = 0, p = 0, o = 0;
    const auto beforeBlock = [&](int n) {
        // Format and queries have to be complete before the data request, because the block must
        // be the next thing read after it. The format has to agree with the test in afterBlock,
        // which decides whether the bytes are shifted.
        return write(unsignedBlocks() ? ":FORMat UINT, 8\n" : ":FORMat INT, 8\n") && queryNumber(stackCommand(":CHANnel%d:SCALe?\n", n), s)
               && queryNumber(stackCommand(":CHANnel%d:POSition?\n", n), p) && queryNumber(stackCommand(":CHANnel%d:OFFSet?\n", n), o);
    };
    // Runs after the block is in its area. For the zero code, a scale of 0.1 V, a position of 1
    // division and an offset of 0.2 V give -25 * (2 - 1) = -25; a scale of zero gives 0 instead of
    // a division by zero.
    const auto afterBlock = [&](int c, double) {
        if (!unsignedBlocks()) {
            char *d = m_buffer.data() + size_t(c) * size_t(m_record);
            // Signed codes become unsigned ones with their order kept: -128 turns into 0, 0 into
            // 128 and 127 into 255. The loop covers the whole record, so the zero fill behind a
            // short block becomes 128, the middle code.
            for (qint64 i = 0; i < m_record; ++i)
                d[i] = char(quint8(d[i]) - 128);
        }
        // The zero code of the stored samples: the trace sits `p`
        // divisions above the screen's centre and `o` volts are the
        // centre's value.
        m_offset[c] = s != 0 ? -kLevelsPerDivision * (o / s - p) : 0.0;
    };
    // The scan has run for every displayed channel before the first beforeBlock call, so all
    // scales are set when the blocks arrive.
    return readDisplayedChannels(scan, beforeBlock, afterBlock);
}

} // namespace DsoStackV2

namespace dso::legacy::rohdehameg {

void registerModule()
{
    using namespace DsoStackV2;
    // What is registered is a function that makes a new driver at each call, so no driver object
    // exists until one is asked for. The integer argument is ignored, since the model is found
    // from the identity answer.
    registerDedicatedStackDso(BrandHameg, [](qint32) -> StackDso * { return new HamegDso; });
    registerDedicatedStackDso(BrandRohdeSchwarz, [](qint32) -> StackDso * { return new RsDso; });
}

} // namespace dso::legacy::rohdehameg

// The built-in command flow of each brand: the steps that bring its
// oscilloscopes into the stacked-capture state and read channel 1.

#include "dso/DsoFlow.h"
#include "dso/DsoRecords.h"
#include "dso/DsoSettings.h"

namespace DsoStackV2 {

namespace {

// One table row, held as plain literals so that the tables are constant data; append() turns it
// into a DsoFlowStep.
struct StepDef {
    const char *label;
    const char *command;
    // True for commands that return a reply. In the SCPI and LeCroy syntax used here these are the
    // ones with a question mark, so the flag and the text must be changed together.
    bool query;
    // Reply text to look for, with alternatives separated by '|', as in "NORM|TRIG|SING". Only
    // query rows carry one; an empty text sets no expectation.
    const char *expect;
    bool allowSkip;
};

// Holds both spellings of the external trigger input, AUX and EXT, with their own levels (0.6 and
// 1.4), and both sweep names. applyVariant() enables one of each pair; if both are sent, the EXT
// and NORMal forms come last. The two verify rows accept either spelling, so they suit both
// variants. :SINGle stays last because the trigger must be set up before the acquisition starts.
const StepDef kKeysightInit[] = {
    {"Unlock keys", ":KEY:LOCK DISable", false, "", false},
    {"Main timebase", ":TIMebase:MODE MAIN", false, "", false},
    {"Edge trigger", ":TRIGger:MODE EDGE", false, "", false},
    {"Source AUX", ":TRIGger:EDGE:SOURce AUX", false, "", false},
    {"Source EXT", ":TRIGger:EDGE:SOURce EXT", false, "", false},
    {"Verify source", ":TRIGger:EDGE:SOURce?", true, "EXT|AUX", false},
    {"Trigger slope", ":TRIGger:EDGE:SLOPe POSITIVE", false, "", false},
    {"Trigger coupling", ":TRIGger:EDGE:COUPling DC", false, "", false},
    {"Level AUX", ":TRIGger:LEVel AUX,0.6", false, "", false},
    {"Level EXT", ":TRIGger:EDGE:LEVel 1.4, EXT", false, "", false},
    {"Sweep triggered", ":TRIGger:SWEep TRIGgered", false, "", false},
    {"Sweep normal", ":TRIGger:SWEep NORMal", false, "", false},
    {"Verify sweep", ":TRIGger:SWEep?", true, "NORM|TRIG|SING", false},
    {"Sample rate", ":ACQuire:SRATe?", true, "", false},
    {"Points", ":ACQuire:POINts?", true, "", false},
    {"Single", ":SINGle", false, "", false},
};
// The condition register shows the present state and can be read repeatedly, but reading :AER?
// clears it, so an armed event is reported once and must be remembered by whoever polls.
const StepDef kKeysightWait[] = {
    {"Operation cond", ":OPER:COND?", true, "", true},
    {"Armed event reg", ":AER?", true, "", true},
};
// The error queue is read once before the settings change, so that an error found after :UNSigned
// ON or the Y reference query can be put down to the commands in between. Source and format come
// before the preamble and the scale queries, because those replies describe the waveform currently
// selected.
const StepDef kKeysightRead[] = {
    {"Model", "*IDN?", true, "", false},
    {"Clear errors", ":SYSTem:ERRor?", true, "", true},
    {"Points", ":WAVeform:POINts?", true, "", false},
    {"Source CH1", ":WAVeform:SOURce CHAN1", false, "", false},
    {"Byte format", ":WAVeform:FORMat BYTE", false, "", false},
    {"Format read back", ":WAVeform:FORMat?", true, "", false},
    {"Unsigned data", ":WAVeform:UNSigned ON", false, "", false},
    {"Verify unsigned", ":WAVeform:UNSigned?", true, "", false},
    {"Error after that", ":SYSTem:ERRor?", true, "", true},
    {"Preamble", ":WAVeform:PREamble?", true, "", true},
    {"X increment", ":WAVeform:XINCrement?", true, "", false},
    {"X origin", ":WAVeform:XORigin?", true, "", false},
    {"Y increment", ":WAVeform:YINCrement?", true, "", false},
    {"Y origin", ":WAVeform:YORigin?", true, "", false},
    {"Y reference", ":WAVeform:YREFerence?", true, "", false},
    {"Error after YREF", ":SYSTem:ERRor?", true, "", true},
    {"CH1 volt/div", ":CHANnel1:SCALe?", true, "", false},
    {"CH1 offset", ":CHANnel1:OFFSet?", true, "", false},
    {"CH1 probe", ":CHANnel1:PROBe?", true, "", false},
    {"Waveform data", ":WAVeform:DATA?", true, "", false},
};
// Commands are written without a line ending; builtinFlow() adds "\r\n" to the three GW Instek
// tables. The record length is requested as 1000000 points and then read back, since the
// instrument may settle on another length and the reply is the one to rely on.
const StepDef kGwInit[] = {
    {"Trigger source", ":TRIG:SOUR EXT", false, "", false},
    {"Verify source", ":TRIG:SOUR?", true, "EXT", false},
    {"Trigger type", ":TRIG:TYP EDGE", false, "", false},
    {"Trigger slope", ":TRIG:EDG:SLOP RIS", false, "", false},
    {"Trigger coupling", ":TRIG:COUP DC", false, "", false},
    {"Trigger level", ":TRIG:LEV 1.4", false, "", false},
    {"Trigger mode", ":TRIG:MOD NORM", false, "", false},
    {"Verify trig mode", ":TRIG:MOD?", true, "NORM", false},
    {"Record length", ":ACQ:RECO 1000000", false, "", false},
    {"Read back length", ":ACQ:RECO?", true, "", false},
    {"Single", ":SING", false, "", false},
};
const StepDef kGwWait[] = {
    {"Acquire state", ":ACQ1:STAT?", true, "", false},
};
// There is no query for the sample interval here, unlike in the Keysight, R&S and Tektronix
// tables; the time scale and the record length are read instead.
const StepDef kGwRead[] = {
    {"Record length", ":ACQ:RECO?", true, "", false},
    {"Time scale", ":TIM:SCAL?", true, "", false},
    {"Time delay", ":TIM:DEL?", true, "", false},
    {"CH1 volt/div", ":CHAN1:SCAL?", true, "", false},
    {"CH1 offset", ":CHAN1:OFFSet?", true, "", false},
    {"CH1 probe", ":CHAN1:PROB?", true, "", false},
    {"Waveform data", ":ACQ1:MEM?", true, "", false},
};
// The source is set before slope, level and coupling so that these act on the external input.
// MAXimum asks for the whole record in the later transfer rather than a reduced set of points.
const StepDef kRsInit[] = {
    {"Trigger source", ":TRIGger1:SOURce EXTernanalog", false, "", false},
    {"Verify source", ":TRIGger1:SOURce?", true, "EXT", false},
    {"Trigger type", ":TRIGger1:TYPE EDGE", false, "", false},
    {"Trigger slope", ":TRIGger1:EDGE:SLOPe POSitive", false, "", false},
    {"Trigger mode", ":TRIGger1:MODE NORMal", false, "", false},
    {"Verify trig mode", ":TRIGger1:MODE?", true, "NORM", false},
    {"Trigger level", ":TRIGger1:LEVel 5, 1.4", false, "", false},
    {"Ext coupling", ":TRIGger:EXTern:COUPling DC", false, "", false},
    {"Max points CH1", ":CHANnel1:DATA:POINts MAXimum", false, "", false},
    {"Sample rate", ":ACQuire:SRATe?", true, "", false},
    {"Single", ":SINGle", false, "", false},
};
// A condition register, so reading it does not clear it and it can be polled as often as needed.
const StepDef kRsWait[] = {
    {"Operation cond", ":STATus:OPERation:CONDition?", true, "", false},
};
// The format is set and verified right before the data query: UINT, 8 makes one unsigned byte per
// sample, and a block left in another format would be split into wrong codes.
const StepDef kRsRead[] = {
    {"Data header", ":CHANnel1:DATA:HEADer?", true, "", false},
    {"X increment", ":CHANnel1:DATA:XINCrement?", true, "", false},
    {"X origin", ":CHANnel1:DATA:XORigin?", true, "", false},
    {"Y increment", ":CHANnel1:DATA:YINCrement?", true, "", false},
    {"Y origin", ":CHANnel1:DATA:YORigin?", true, "", false},
    {"Y resolution", ":CHANnel1:DATA:YRESolution?", true, "", false},
    {"Unsigned 8 bit", ":FORMat UINT, 8", false, "", false},
    {"Verify format", ":FORMat?", true, "UINT", false},
    {"Waveform data", ":CHANnel1:DATA?", true, "", false},
};
// CHDR OFF comes first, because otherwise replies repeat the command name in front of the value.
// TRIG_MODE SINGLE also arms the instrument, and it falls back to STOP once the shot is taken,
// which is why the check accepts STOP as well.
const StepDef kLeCroyInit[] = {
    {"Headers off", "CHDR OFF", false, "", false},
    {"Byte format", "COMM_FORMAT OFF,BYTE,BIN", false, "", false},
    {"Trigger select", "TRIG_SELECT EDGE,SR,EX10,HT,OFF", false, "", false},
    {"Trigger slope", "EX10:TRIG_SLOPE POS", false, "", false},
    {"Trigger level", "EX10:TRIG_LEVEL 1.4V", false, "", false},
    {"Trigger coupling", "EX10:TRIG_COUPLING DC1M", false, "", false},
    {"Single mode", "TRIG_MODE SINGLE", false, "", false},
    {"Verify trig mode", "TRIG_MODE?", true, "SINGLE|NORM|STOP", false},
};
// Reading INR? clears the register, so a bit seen in one poll is gone in the next and has to be
// kept by the poller.
const StepDef kLeCroyWait[] = {
    {"State change reg", "INR?", true, "", false},
};
// The INSPECT? queries fetch single fields of the waveform descriptor as text, so the binary block
// has to bring only the samples (DAT1).
const StepDef kLeCroyRead[] = {
    {"Sample count", "C1:INSPECT? \"WAVE_ARRAY_COUNT\"", true, "", false},
    {"Horiz interval", "C1:INSPECT? \"HORIZ_INTERVAL\"", true, "", false},
    {"Horiz offset", "C1:INSPECT? \"HORIZ_OFFSET\"", true, "", false},
    {"Vertical gain", "C1:INSPECT? \"VERTICAL_GAIN\"", true, "", false},
    {"Vertical offset", "C1:INSPECT? \"VERTICAL_OFFSET\"", true, "", false},
    {"Waveform data", "C1:WF? DAT1", true, "", false},
};
// After a semicolon a command continues at the same level of the tree: SLOPE RISE means
// TRIGGER:A:EDGE:SLOPE, and STATE RUN means ACQUIRE:STATE RUN. Reordering the parts of such a line
// can therefore change their meaning. STATE STOP before STATE RUN ends a running acquisition, so
// that a new single sequence begins.
const StepDef kTekInit[] = {
    {"Headers off", "HEADER OFF", false, "", false},
    {"Roll off", "HORizontal:ROLL OFF", false, "", false},
    {"Main view", "HORIZONTAL:VIEW MAIN", false, "", false},
    {"Record length", "HORIZONTAL:RECORDLENGTH?", true, "", false},
    {"Sample rate", "HORIZONTAL:SAMPLERATE?", true, "", false},
    {"Trigger source", "TRIGGER:A:EDGE:SOURCE AUX;SLOPE RISE;COUPLING DC", false, "", false},
    {"Verify source", "TRIGGER:A:EDGE:SOURCE?", true, "AUX", false},
    {"Trigger level", "TRIGGER:A:LEVEL TTL;MODE NORMAL", false, "", false},
    {"Verify trig mode", "TRIGGER:A:MODE?", true, "NORM", false},
    {"Single sequence", "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN", false, "", false},
};
// Both are needed: the first tells only whether an acquisition is running, the second whether the
// trigger is still waiting.
const StepDef kTekWait[] = {
    {"Acquire state", "ACQUIRE:STATE?", true, "", false},
    {"Trigger state", "TRIGGER:STATE?", true, "", false},
};
// RIBINARY with width 1 gives signed bytes, -128 to 127. The Y queries follow the source and
// encoding rows because WFMOutpre describes the curve that those settings select.
const StepDef kTekRead[] = {
    {"Record length", "HORIZONTAL:RECORDLENGTH?", true, "", false},
    {"X increment", "WFMOutpre:XINcr?", true, "", false},
    {"Source CH1", "DATA:SOURCE CH1", false, "", false},
    {"Encoding", "DATA:ENCDG RIBINARY;WIDTH 1", false, "", false},
    {"Y multiplier", "WFMOutpre:YMULT?", true, "", false},
    {"Y offset", "WFMOUTPRE:YOFF?", true, "", false},
    {"Y zero", "WFMOutpre:YZEro?", true, "", false},
    {"Curve", "CURVE?", true, "", false},
};

// N is deduced from the array, so a table can grow without a count to maintain. Passing a pointer
// instead of the array does not compile.
template <size_t N>
void append(QList<DsoFlowStep> &list, const StepDef (&defs)[N], const char *suffix = "")
{
    for (const StepDef &d : defs) {
        DsoFlowStep s;
        s.label = QString::fromLatin1(d.label);
        // The suffix becomes part of the stored command, so later comparisons with the command
        // text must allow for it; applyVariant() does so by using contains().
        s.command = QString::fromLatin1(d.command) + QString::fromLatin1(suffix);
        s.query = d.query;
        s.expect = QString::fromLatin1(d.expect);
        s.allowSkip = d.allowSkip;
        list.append(s);
    }
}

} // namespace

// Phase 0 sets up, phase 1 polls and phase 2 reads out. An unknown brand id gives a flow with that
// id and three empty phases, not an error.
DsoFlow builtinFlow(int brandId)
{
    DsoFlow f;
    f.brandId = brandId;
    switch (brandId) {
    case BrandAgilent:
    case BrandKeysight:
        append(f.phases[0], kKeysightInit);
        append(f.phases[1], kKeysightWait);
        append(f.phases[2], kKeysightRead);
        break;
    case BrandGwInstek:
        append(f.phases[0], kGwInit, "\r\n");
        append(f.phases[1], kGwWait, "\r\n");
        append(f.phases[2], kGwRead, "\r\n");
        break;
    case BrandHameg:
    case BrandRohdeSchwarz:
        append(f.phases[0], kRsInit);
        append(f.phases[1], kRsWait);
        append(f.phases[2], kRsRead);
        break;
    case BrandLeCroy:
        append(f.phases[0], kLeCroyInit);
        append(f.phases[1], kLeCroyWait);
        append(f.phases[2], kLeCroyRead);
        break;
    case BrandTektronix:
        append(f.phases[0], kTekInit);
        append(f.phases[1], kTekWait);
        append(f.phases[2], kTekRead);
        break;
    default:
        break;
    }
    // Runs after the switch so that it covers the set-up list of whichever brand was chosen. The
    // variant applied next touches only source, level and sweep commands, so it cannot switch a
    // :SINGle step back on.
    disableArmingSteps(f.phases[0]);
    applyVariant(f, variantSetting(brandId));
    return f;
}

// Picks between the two spellings of a trigger command: variant 1 enables the left column of
// kPairs and disables the right, variant 2 the reverse. Any other id leaves all steps as they
// were. A step's earlier enabled state is overwritten if it matches.
void applyVariant(DsoFlow &flow, int variantId)
{
    if (variantId != 1 && variantId != 2)
        return;
    // Among the built-in tables only the Keysight commands contain these texts, so a variant has
    // no effect on the other brands' flows. The verify queries end in '?' after SOURce or SWEep
    // and so match no entry.
    static const char *const kPairs[3][2] = {
        {":TRIGger:EDGE:SOURce AUX", ":TRIGger:EDGE:SOURce EXT"},
        {":TRIGger:LEVel AUX", ":TRIGger:EDGE:LEVel"},
        {":TRIGger:SWEep TRIGgered", ":TRIGger:SWEep NORMal"},
    };
    for (auto &phase : flow.phases) {
        for (DsoFlowStep &s : phase) {
            for (const auto &pair : kPairs) {
                // Matching a part of the text ignores arguments and line endings. With variant 2,
                // ":TRIGger:LEVel AUX,0.6" matches the left text of the second pair and is
                // disabled, while ":TRIGger:EDGE:LEVel 1.4, EXT" matches the right one and is
                // enabled.
                if (s.command.contains(QLatin1String(pair[0]), Qt::CaseInsensitive)) {
                    s.enabled = variantId == 1;
                    break;
                }
                if (s.command.contains(QLatin1String(pair[1]), Qt::CaseInsensitive)) {
                    s.enabled = variantId == 2;
                    break;
                }
            }
        }
    }
}

} // namespace DsoStackV2

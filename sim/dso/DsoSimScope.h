#pragma once
// A simulated bench oscilloscope of one of the brands the stack drives: it
// takes one command message at a time (what a transport delivers) and gives
// the reply bytes, with the brand's identity, channel probes, external
// trigger set-up, arming and acquisition states (armed -> triggered ->
// complete), scaling queries, error queue and waveform blocks in the brand's
// form. Thread-safe; deterministic (no clock inside a reply's bytes).
//
// Channel 1 carries an I2C clock (0 to 3.3 V, finite edges), channel 2 a
// ramp across the record, the others sines. Until the analyzer's trigger
// output has fired with a trace, the clock is a steady one; once it has, it
// is the demonstration scenario's SCL around the trigger instant.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace dsosim {

enum Brand : int {
    // The maker's own oscilloscope, reached through its client library
    // (sim/dso/kvvisa): text commands, 16-bit samples.
    Own = 1,
    Agilent = 2,
    GwInstek = 3,
    Hameg = 4,
    Keysight = 5,
    LeCroy = 6,
    RohdeSchwarz = 7,
    Tektronix = 8,
};

// The SCL the analyzer saw around its trigger: the level before the first
// edge and the edges (each one toggles the level) in picoseconds relative
// to the trigger, ascending. Its text form, which the demonstration driver
// sends, is "<level>[,<edge>]*" (level 0 or 1, edges as signed integers).
struct SclTrace {
    bool firstHigh = true;
    std::vector<int64_t> edgesPs;

    // False (trace unchanged) for a text that is not of that form.
    bool parse(const std::string &text);
    // The level at time t (ps from the trigger).
    bool highAt(int64_t t) const;
};

struct ScopeOptions {
    int brand = Tektronix;
    // Model line: Tektronix "MDO" (TRIGGER:A tree, AUX input) or "TDS"
    // (TRIGGER:MAIN, WFMPRE, EXT input); Keysight "InfiniiVision" (EXT) or
    // "Infiniium" (AUX); R&S "RTB" (:TRIGger1, UINT) or "HMO" (:TRIGger:A,
    // UINTeger). Empty: the brand's first.
    std::string modelLine;
    std::string identity;            // empty: the model table's reply
    int channels = 4;
    int recordLength = 10000;
    double sampleRate = 1e8;         // samples per second
    double triggerPositionPct = 50;
    double sclHz = 100000;           // channel 1 clock
    double sclPhaseS = 0;            // time of a rising SCL edge relative to the trigger
    double edgeS = 100e-9;           // SCL rise and fall time
    bool keysightUnsigned = true;    // :WAVeform:UNSigned ON accepted
    // Tektronix trigger sources the instrument accepts (empty: the model's).
    std::vector<std::string> triggerSources;
    int autoTriggerMs = -1;          // trigger this long after arming (-1: only fireTrigger)
    // Faults on request.
    int replyDelayMs = 0;            // every reply this late
    std::string silentQuery;         // this query is never answered (a time-out)
    bool truncateBlock = false;      // blocks declare more bytes than they carry
    bool badHashDigit = false;       // the digit after '#' is '0'
    int errorChannel = 0;            // this channel answers its scale query but queues an error
    bool neverComplete = false;      // the acquisition never completes
    bool ignoreRun = false;          // a run command leaves the acquisition stopped (never armed)
    bool keysightUnsignedAtStart = false;  // byte samples unsigned before any :WAVeform:UNSigned
    // The own brand: the client library's state query answers 9999 (still
    // starting) for this long after the scope was made (-1: for ever), or 7
    // (the oscilloscope software is too old); "*NUMCHS?" answers this text
    // when it is not empty; the run state is roll / log mode; this channel
    // (1-based) carries a current probe answering currentProbeReply.
    int busyMs = 0;
    bool tooOld = false;
    std::string numChsReply;
    bool rollMode = false;
    bool runStopIgnored = false;     // neither RUNSTOP nor SINGLE starts it (a scope stuck stopped)
    // The own brand: the scope falls into roll / log mode once set to single
    // acquisitions; while running it reports this run nibble (1 or 5: a
    // trigger mode "TRIGGER:A:MODE?" tells) instead of 2.
    bool rollAfterSingle = false;
    int runningNibble = 2;
    int currentProbeChannel = 0;
    std::string currentProbeReply = "4000";
    // HAMEG and Rohde & Schwarz model lines named after a model
    // (DsoSimLegacyLines.cpp): the operation condition register answers
    // this value (-1: the acquisition's bits).
    int conditionRegister = -1;
};

class SimScope
{
public:
    explicit SimScope(const ScopeOptions &options);

    // One command message (without framing; a line end may follow). Returns
    // false when the message holds no query, else true with the reply bytes
    // (empty for an unknown query: an error is queued instead).
    bool handle(const std::string &message, std::string &reply);
    // The analyzer's trigger output fired (with the SCL it saw, channel 1
    // then carries that trace; without, the steady clock).
    void fireTrigger();
    void fireTrigger(const SclTrace &trace);
    // The trace text of the control command (journaled as "(analyzer
    // trigger)"); false for a malformed one (ignored, the trigger still fires).
    bool fireTrigger(const std::string &traceText);
    // Acquisition state: 0 idle, 1 armed, 2 triggered, 3 complete.
    int acquisitionState();
    const ScopeOptions &options() const { return m_opt; }
    // Every message received, in order.
    std::vector<std::string> journal();
    void clearJournal();
    // The value in volts channel c (1-based) shows at sample index i of the
    // current record (what the tests compare the read records with).
    double sampleVolts(int channel, int64_t index) const;
    int triggerIndex() const;
    double sampleIntervalS() const { return 1.0 / m_sampleRate; }
    int recordLength() const { return m_record; }
    // The code each brand stores for a value (8-bit brands: the byte sent;
    // GW Instek: the 16-bit word).
    int encode(int channel, double volts) const;
    double voltsPerCode(int channel) const;
    double zeroVolts(int channel) const;

private:
    struct Channel {
        double scale = 1.0;          // volts per division
        double position = 0;         // divisions (Tektronix)
        double offset = 0;           // volts
        bool on = true;
        bool ac = false;
        bool bwLimit = false;
        double probe = 10;
    };
    bool handleOne(const std::string &header, const std::string &args, bool query, std::string &reply);
    bool tek(const std::string &h, const std::string &a, bool q, std::string &r);
    bool keysight(const std::string &h, const std::string &a, bool q, std::string &r);
    bool rohde(const std::string &h, const std::string &a, bool q, std::string &r);
    bool lecroy(const std::string &h, const std::string &a, bool q, std::string &r);
    bool gwinstek(const std::string &h, const std::string &a, bool q, std::string &r);
    // The GW Instek families the dedicated driver speaks to (DsoSimGwInstek.cpp).
    void gwInit();
    bool gwFamily(const std::string &h, const std::string &a, bool q, std::string &r);
    std::string gwMemory(int channel) const;
    int m_gwFamily = -1;
    double m_timePerDivS = 0;
    bool own(const std::string &h, const std::string &a, bool q, std::string &r);
    // Model lines named after a model of the dedicated drivers' tables
    // (DsoSimLegacyLines.cpp): their identities, families and dialogue.
    bool namedLine() const;
    int rsFamily() const;
    int rsCondition() const;
    bool rohdeNamed(const std::string &h, const std::string &a, bool q, std::string &r);
    bool lecroyNamed(const std::string &h, const std::string &a, bool q, std::string &r);
    int ownStatusByte();
    void ownRunStop();
    std::string ownMeasure(int which) const;
    void queueError(int code, const char *text);
    void arm();
    // Armed or triggered: the acquisition has not completed.
    bool acquiring() const { return m_acq == 1 || m_acq == 2; }
    // STOP: an acquisition under way ends without a record.
    void stopAcquisition()
    {
        if (acquiring())
            m_acq = 0;
    }
    void updateAcquisition();
    std::string block(const std::string &payload) const;
    std::string channelBytes(int channel) const;
    std::string number(double v) const;
    // A setting the instrument answers when asked and takes when set to a
    // positive number (any other value set leaves it).
    void answerOrTake(bool query, const std::string &arg, std::string &reply, int &value) const;
    void answerOrTake(bool query, const std::string &arg, std::string &reply, double &value) const;
    // A text setting, taken as it was sent.
    static void answerOrTake(bool query, const std::string &arg, std::string &reply, std::string &value);

    std::mutex m_mutex;
    ScopeOptions m_opt;
    std::vector<Channel> m_ch;
    std::deque<std::string> m_errors;
    std::vector<std::string> m_journal;
    int m_record;
    double m_sampleRate;
    int m_acq = 0;
    int64_t m_armedAtMs = 0;
    bool m_headerOn = true;
    void trigger();
    double sclVolts(double tS) const;
    bool m_haveTrace = false;
    SclTrace m_trace;
    int m_traceGeneration = 0;
    std::string m_trigSource;
    std::string m_trigMode = "AUTO";
    int m_dataSource = 1;
    int m_dataStart = 1;
    int m_dataStop = 0;
    bool m_unsigned = false;
    std::string m_interpolate = "1";
    std::string m_format;
    // The own brand's run state (besides m_acq): free running when true.
    bool m_ownRunning = true;
    std::string m_ownMethod = "EDGE FALLING";
    int m_ownMode = 0;               // 0 auto, 1 normal, 2 single
    std::string m_ownSource = "CH1";
    int m_ownResolution = 8;
    // "*STB?" replies that still say stopped after SINGLE started an acquisition.
    int m_ownStoppedReads = 0;
    int64_t m_bornMs = 0;
    // The last channel's bytes, kept while nothing they depend on changes.
    mutable int m_cacheChannel = 0;
    mutable std::string m_cacheKey;
    mutable std::string m_cacheBytes;
};

// The identity reply of a brand's model line.
std::string modelIdentity(int brand, const std::string &modelLine, int channels);
// The identity of a line named after a model of the HAMEG, Rohde & Schwarz
// or LeCroy tables ("RTO2044", "HMO1002", "WR44XI-A"); empty for any other.
std::string namedModelIdentity(int brand, const std::string &modelLine);

// A GW Instek model line naming one of the instruments of the dedicated
// driver's families ("GDS-2204", "GDS-1102A", "GDS-3254", "GDS-2204E" ...):
// the family (0 GDS-2000, 1 GDS-1000A, 2 GDS-3000, 3 GDS-2000E), else -1.
// Their words count volts from 0 V in steps of the channel's volts per
// division times gwInstekLevel(family).
int gwInstekFamily(const std::string &modelLine);
double gwInstekLevel(int family);

// A command header (upper case, without ':' or '?') against a pattern of
// short/long-form tokens ("CHANnel#:SCALe"); *n gets the channel number.
bool headerMatches(const std::string &header, const char *pattern, int *n = nullptr);

} // namespace dsosim

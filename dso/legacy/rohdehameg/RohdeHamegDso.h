#pragma once
// The dedicated HAMEG and Rohde & Schwarz drivers: the VISA frame with the
// instruments' SCPI dialogue (every command ends in a line feed). They share
// the object, the coupling and bandwidth commands, the trigger-position
// command and the definite-length block read; HAMEGDso identifies by model
// name, RSDso by the order number in the identity answer, and the two differ
// in the trigger set-up of each family, in the status polling and in the
// scaling queries of the read.

#include "dso/legacy/VisaStackDso.h"

#include <functional>

namespace DsoStackV2 {

const DsoModelRecord *hamegDsoModels();
const DsoModelRecord *rsDsoModels();

struct RsOrderNumber {
    const char *text;    // as the identity answer carries it
    const char *model;   // the row it selects
};
// The order numbers RSDso looks for, in order; ends with a null text.
const RsOrderNumber *rsDsoOrderNumbers();

class RohdeHamegDso : public VisaStackDso
{
public:
    explicit RohdeHamegDso(const DsoModelRecord *models);

    qint64 readSampleRate() override;
    bool setTriggerPosition(double &value) override;

protected:
    QByteArray couplingCommand(int channel, bool ac) const override;
    QByteArray bandwidthCommand(int channel, bool on) const override;
    // The stored samples are the instrument's codes offset by 128; a level
    // is the code less the channel's zero code, in the channel's scale: the
    // value the analog rows draw.
    int extentValue(int channel, int level) override;
    virtual QByteArray positionCommand() const;

    // The answer up to its line end, trimmed.
    bool queryText(const QByteArray &text, QByteArray &answer, int size = 64) override;
    // The operation condition register after the event register was read
    // (and dropped); false on a VISA error or an answer that is no number.
    bool conditionRegister(int &value);
    // Reads one ":CHANnel%d:DATA?" block of the displayed channel `index`
    // (0-based) into its area. A block longer than the record makes the
    // record that long, the channels read so far keeping their samples;
    // `grown` (may be null) gets the factor the record grew by.
    bool readChannelBlock(int index, quint32 readSoFar, double *grown);
    // The record length and values per sample of ":CHANnel%d:DATA:HEADer?".
    bool readHeader(int channel, qint64 &points, int &valuesPerSample);
    void ensureBuffer(qint64 points, int valuesPerSample);
    void clearHiddenChannels();

    // The read's channel passes, after the trigger position was read: the
    // time range is asked, then each channel's state; `scan` asks a
    // displayed channel's settings and its record (channel 1-based; false
    // ends the read). The displayed channels' blocks follow in one record:
    // `beforeBlock` prepares a channel's ":CHANnel%d:DATA?" (false ends the
    // read) and `afterBlock` takes its stored samples (channel 0-based, with
    // the factor the record grew by). The hidden channels are cleared.
    using ChannelScan = std::function<bool(int n, qint64 &record, int &valuesPerSample)>;
    using BlockStep = std::function<bool(int n)>;
    using BlockDone = std::function<void(int channel, double grown)>;
    bool readDisplayedChannels(const ChannelScan &scan, const BlockStep &beforeBlock, const BlockDone &afterBlock);

    // Whether an answer is a time the record can hold (seconds), or a
    // sample interval.
    static bool saneTime(double seconds);
    static bool saneInterval(double seconds);
};

class HamegDso : public RohdeHamegDso
{
public:
    HamegDso();
    ~HamegDso() override;

    bool isCaptureDone() override;
    int pollStatus() override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;

private:
    double m_xIncrement[kStackDsoChannels] = {};
    double m_xOrigin[kStackDsoChannels] = {};
    double m_yResolution[kStackDsoChannels] = {};
};

class RsDso : public RohdeHamegDso
{
public:
    RsDso();
    ~RsDso() override;

    bool setBandwidthLimit(int channel, bool on) override;
    bool isCaptureDone() override;
    int pollStatus() override;
    bool armForStack(StackTriggerRequest *request) override;
    bool readWaveforms() override;

protected:
    bool matchModel(const QByteArray &answer) override;
    QByteArray couplingCommand(int channel, bool ac) const override;
    QByteArray positionCommand() const override;

private:
    // The families that read their blocks as UINT,8 (the RTB2000 and the
    // RTM3000, 5 and 6): bytes with mid-scale at 128, stored as they come.
    // The others read INT,8, whose bytes are shifted by 128 to that form.
    bool unsignedBlocks() const;
};

} // namespace DsoStackV2

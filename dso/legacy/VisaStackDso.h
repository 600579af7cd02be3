#pragma once
// The frame the dedicated VISA brand drivers share: the VISA runtime binding,
// the open (USB search or TCP/IP address), identification against the
// brand's model table with the records of the connect report, the queries
// and block reads, the 8-bit sample buffer and its extents; the settings
// store and the answers of every driver come from CommonStackDso. A brand
// supplies its table, its texts and its instrument dialogue (arming,
// polling, reading). Every read waits in slices, so the interrupt of the
// session driving the driver ends a wait long before the time-out.

#include "dso/DsoConnectReport.h"
#include "dso/DsoVisaLibrary.h"
#include "dso/legacy/CommonStackDso.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

namespace DsoStackV2 {

struct VisaStackDsoTraits {
    QStringList libraries;          // tried in order (Windows names)
    QByteArray identityQuery;       // written with its exact length
    QString tcpipPrefix;            // resource = prefix + address + suffix
    QString tcpipSuffix;
    int timeoutMs = 10000;
    const DsoModelRecord *models = nullptr;
    // Kind 2 (any listed instrument) opens the first "?*INSTR" resource;
    // without it kind 2 fails.
    bool opensAnyListed = false;
};

class VisaStackDso : public CommonStackDso
{
public:
    explicit VisaStackDso(const VisaStackDsoTraits &traits);
    ~VisaStackDso() override;

    bool open(const QString &address, int connection) override;
    bool checkIdentity() override;
    qint64 setSampleRate(qint64 rate) override;
    // The shared store, then the brand's command (channels of the model).
    bool setCoupling(int channel, bool ac) override;
    bool setBandwidthLimit(int channel, bool on) override;
    char *allocateSamples(int count, int points) override;
    const char *channelSamples(int channel) override;
    quint32 channelMask(int channel) override;
    bool setChannelMask(quint32 mask) override;
    void computeExtents() override;

    // What the last failed open tried, for the connect report ("DSO Stack
    // Connection Information"); empty after a successful open.
    QList<StackConnectRecord> connectRecords() const { return m_records; }
    ViStatus lastStatus() const { return m_status; }

protected:
    // The identity answer against the table: sets the model index (-1
    // without a match) and answers whether a row matched. The default takes
    // the first row whose name, or its first three characters, a space and
    // the rest, occurs in the answer.
    virtual bool matchModel(const QByteArray &answer);
    // The first row whose name occurs in the answer (with spacedNames also
    // its first three characters, a space and the rest): sets the model
    // index, -1 without one.
    bool matchModelIn(const QByteArray &answer, bool spacedNames);
    // Selects the row of that name (exactly); false without one.
    bool selectModel(const char *name);
    // The brand's per-channel commands (channel 1-based).
    virtual QByteArray couplingCommand(int channel, bool ac) const = 0;
    virtual QByteArray bandwidthCommand(int channel, bool on) const = 0;
    // Kind 2 (any listed instrument) and a failed USB search; the defaults
    // follow the traits (kind 2) and fail with the search's record (USB).
    virtual ViStatus openListed();
    virtual ViStatus usbSearchFailed(ViStatus status);
    // Whether a USB search walks on with viFindNext after each resource.
    virtual bool shouldFindNext(ViUInt32 count) const;
    // The stored byte of a sample as a level relative to the zero code.
    virtual int sampleLevel(quint8 stored) const { return int(stored) - 128; }
    // Extents of one level value (the brand's formula).
    virtual int extentValue(int channel, int level);

    bool loadLibrary();
    // One instrument attempt on an open session: identity query, read,
    // match. Fills the record; answers the status.
    ViStatus identify(ViSession session, StackConnectRecord &record);
    bool write(const QByteArray &text);
    // Writes a query and reads up to `size` bytes of its answer (NUL-ended).
    bool query(const QByteArray &text, int size, QByteArray &answer);
    // The text answer to a query as the brand reads it (the default: as
    // read, NUL-ended) and its number (the last blank-separated word); false
    // on a VISA error or, for the number, an answer that is none.
    virtual bool queryText(const QByteArray &text, QByteArray &answer, int size = 64);
    bool queryNumber(const QByteArray &text, double &value, int size = 64);
    bool read(int size, QByteArray &answer);
    // Reads exactly n bytes (fewer when the instrument ends its message)
    // into out, in chunks of at most `chunk`; answers the count read.
    qint64 readInto(char *out, qint64 n, int chunk);
    // A "#d<digits>" block header: the byte count, -1 on failure.
    qint64 readBlockHeader();
    void closeSessions();
    bool channelOk(int channel) const;
    double answerNumber(const QByteArray &answer, bool *ok = nullptr) const;

    VisaStackDsoTraits m_traits;
    VisaLibrary m_visa;
    ViSession m_rm = 0;
    ViSession m_session = 0;
    ViStatus m_status = 0;
    ViUInt32 m_readCount = 0;
    QList<StackConnectRecord> m_records;
    std::vector<char> m_buffer;
    double m_correction = 0.0;
    // A serial instrument ends each command at a line feed, which the
    // commands themselves do not carry.
    bool m_lineFeed = false;
    // The open has set the session's time-out (reads wait that long, in
    // slices the session's interrupt can end).
    bool m_opened = false;
};

} // namespace DsoStackV2

#pragma once
// The label rows of one waveform view (headless): a table of at most 250
// CHINFO records with a backup block of three records per index, and the list
// operations the view offers: add (deep copy, unique names), the default rows
// of each kind, delete (bounded by the row count), move / reorder, unique
// names, the next free channel and the used-channel mask.
//
// Thread contract: GUI thread only (the file loader adds rows in deferred
// mode from the GUI thread as well). The table owns every channel list.

#include "la/waveform/LaWaveformRecords.h"

#include <QList>
#include <QString>
#include <QVector>

#include <functional>

class LaLabelTable {
public:
    LaLabelTable();
    ~LaLabelTable();
    LaLabelTable(const LaLabelTable &) = delete;
    LaLabelTable &operator=(const LaLabelTable &) = delete;

    int count() const { return m_count; }
    bool isFull() const { return m_count >= kLaMaxRows; }
    CHINFO *rows() { return m_rows; }                    // LPCHINFO of the table
    const CHINFO &row(int i) const { return m_rows[i]; }
    CHINFO &row(int i) { return m_rows[i]; }
    // Backup block of index i: slot 0 channel-like, 1 bus, 2 protocol.
    CHINFO *backup(int i) { return m_backup[i]; }
    static int backupSlot(quint32 kind);

    // Instrument description (for default rows).
    void setInstrument(int channelCount, bool mixedSignal);
    int channelCount() const { return m_channels; }
    // Mapped port range for flag 0x1 (first channel, number of names; -1 none).
    void setMappedPort(int firstChannel, int names);

    // Appends a deep copy of rec, its name made unique; fills the backup slot of
    // its kind. Returns the new row's index, -1 when 250 rows exist.
    int add(const CHINFO &rec);
    // Removes row i (0 <= i < count(); anything else is ignored): the rows below
    // move up, the channel list is freed. Backups stay with their index.
    bool remove(int i);
    void removeAll();
    // Moves row `from` to position `to` (both < count()).
    bool move(int from, int to);
    // Reorders the rows: order[k] is the old index of the new row k (a permutation).
    bool reorder(const QVector<int> &order);
    // Replaces row i's settings (deep copy, unique name, backup slot of the new kind).
    bool replace(int i, const CHINFO &rec);

    // Unique name rule: a trailing "(digits)" is removed, then "(n)" appended
    // (from n on) until no other row has the name; at most 31 bytes.
    void makeUniqueName(int i, int n = 0);
    bool nameTaken(const QByteArray &name, int except) const;

    // Default rows (records, not yet added).
    int nextFreeChannel() const;
    CHINFO defaultChannelRecord(int defaultHeight) const;     // "CH-%02d"
    CHINFO defaultBusRecord(int defaultHeight) const;         // 8 channels, "Bus_[%1:%2]"
    CHINFO defaultMsoRecord(int defaultHeight) const;         // "DSO CH%d", kind 5
    CHINFO specifiedChannelRecord(int channel, const QString &name, int defaultHeight) const;
    static CHINFO extDsoRecord(int i);                        // "EXT DSO CH%d", i from 1
    // Replaces all rows by one row per channel (analog n as 8192 + n). False
    // when the limit stopped it.
    bool setChannels(const QList<int> &laChannels, const QList<int> &msoChannels, int defaultHeight);
    // Adds n default channel rows; stops at the limit. Returns the number added.
    int addDefaultChannels(int n, int defaultHeight);

    // 64-bit mask of used channels (channel mod 64); protocol rows contribute
    // the channels `protocolChannels` gives for them (default: the record's list).
    // Only logic-analyzer channels (below 4096) count.
    using ProtocolChannels = std::function<QVector<int>(int row)>;
    quint64 channelMask(const ProtocolChannels &protocolChannels = {}) const;
    // Channel mask of the selected rows of kinds 0, 1, 2 into `bytes` bytes;
    // true when a row is selected.
    bool selectedChannelMask(const QVector<bool> &selected, quint8 *mask, int bytes,
                             const ProtocolChannels &protocolChannels = {}) const;
    // Glitch mark of row i: not an analog row and one of its channels has its bit
    // set in the 16 glitch-filter bytes.
    bool glitchMark(int i, const quint8 *filterFlags16, const ProtocolChannels &protocolChannels = {}) const;
    // Channels of row i (a protocol row's from protocolChannels when given).
    QVector<int> rowChannels(int i, const ProtocolChannels &protocolChannels = {}) const;

private:
    CHINFO m_rows[kLaMaxRows];
    CHINFO m_backup[kLaMaxRows][3];
    int m_count = 0;
    int m_channels = 16;
    bool m_mixed = false;
    int m_portFirst = -1, m_portNames = 0;
};

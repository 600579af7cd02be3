#pragma once
// Packet capture files of a table whose rows carry Ethernet frames (the
// module's packet capability): the classic PCAP layout and PCAPNG, written
// record by record straight to the file; no list of packets is built.
//
// PCAP (little-endian): a 24-byte file header (magic 0xA1B2C3D4, version 2.4,
// zone 0, accuracy 0, snapshot length 65535, link type 1), then per frame a
// 16-byte record header (seconds, microseconds, captured length, length on
// the wire) and the frame bytes.
// PCAPNG (little-endian): a 28-byte section header block, a 20-byte interface
// description block (link type 1, snapshot length 65535, microsecond stamps),
// then per frame an enhanced packet block of 32 + n + p bytes (n the frame
// length, p the padding to a multiple of 4).
//
// A frame is destination, source, EtherType and payload (Ethernet II without
// the frame check sequence), rebuilt from the cells of a row; frames longer
// than 65535 bytes are cut to 65535. The length on the wire is the frame's
// true length: longer than the bytes written for a frame cut here, or for
// one whose row keeps only its first bytes (a compact row that knows how
// many bytes followed the type).
//
// Threads: the writers read the rows they are given without any lock, as the
// page's other exports do (the page runs them on the GUI thread).

#include "pa/framework/PAReportRecord.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class PADataModel;

// How a row's time becomes a packet time.
struct PAPacketTime {
    // "Display Report Timestamp Information": 0 timing, 1 timing with date and
    // time, 2 sample count, 3 timing from 0 s.
    int setting = 1;
    // Setting 3: the time (ps) of the table store's second row, subtracted
    // from every row; PANoTime when the store holds fewer than two rows.
    qint64 originPs = PANoTime;
    // Setting 1: the capture start in ms since the epoch (0: not known).
    qint64 captureStartMs = 0;
};

// The time base of a table: the option read now, the second row of the
// model's store (taken under the model's mutex) and the model's capture start.
PAPacketTime PAPacketTimeOf(const PADataModel &model);

// The microseconds of a row time (ps; PANoTime gives 0): from the capture's
// time origin, since the epoch under setting 1 with a capture start.
quint64 RowTimeMicros(qint64 timePs, const PAPacketTime &time);

// The rows an export walks: a table's row store, or the rows its filter shows while a
// filter is applied, by index from 0 to Count() - 1.
class PAPacketRows {
public:
    virtual ~PAPacketRows() = default;
    virtual qint64 Count() const = 0;
    virtual const PAReportRecord &Row(qint64 i) const = 0;
};

class PAStorePacketRows final : public PAPacketRows {
public:
    // Reads the rows below the count the store has now.
    explicit PAStorePacketRows(const PARowSource &store);
    qint64 Count() const override { return m_count; }
    const PAReportRecord &Row(qint64 i) const override;

private:
    const PARowSource &m_store;
    qint64 m_count;
};

// The frame of a row: `valueColumns` is the table model's column count - 1
// (a column layout applies only when its data value lies below it). The
// layouts (destination, source, type, data values) (1, 2, 3, 4) and then
// (0, 1, 2, 7) are tried. False, with `frame` emptied, when the row holds no
// complete frame.
bool RowFrameBytes(const PAReportRecord &row, int valueColumns, QByteArray &frame);

// The bytes of an address or type text: '-', ':' and blanks removed, then
// pairs of hexadecimal digits; false unless exactly n bytes result.
bool PAHexFieldBytes(const QString &text, quint8 *out, int n);

enum class PAPacketFormat { Pcap, Pcapng };

struct PAPacketWriteResult {
    bool ok = false;
    qint64 packets = 0;
    QString error;   // why nothing was written (ok false)
};

// Writes the frames of the rows as a packet file, replacing `fileName` only
// when the whole file was written (an existing file stays as it was on any
// failure). Rows without a frame are skipped; when none has one, no file is
// made and ok is false.
PAPacketWriteResult PAWritePacketFile(const QString &fileName, PAPacketFormat format, const PAPacketRows &rows,
                                      int valueColumns, const PAPacketTime &time);

#pragma once
// I2C decoder: turns the firmware's START / repeated START / STOP / byte
// events into one row per packet.

#include "pa/framework/cPAFWData.h"

namespace pa::modules::i2c {

class cI2CParam;
class cI2CStat;

// The Address, RW and data cells of a packet row the decoder built compact,
// read without making the cells (for the row filter). False for any other row:
// read its cells.
struct I2CPacketView {
    bool hasAddress = false;
    quint32 address = 0;   // printed with three digits for a 10-bit address, else two
    bool tenBit = false;
    bool nack = false;
    qint32 rw = 0;         // the RW cell's code
    const quint8 *data = nullptr;
    int count = 0;         // data bytes
    // A continuation piece of a cut packet carries its packet's address.
    bool inherited = false;
    quint32 headAddress = 0;
    bool headTenBit = false;
    bool headNack = false;
};
bool I2CCompactPacketView(const PAReportRecord &row, I2CPacketView &out);

class cPAI2C_FWData : public cPAFWData {
public:
    cPAI2C_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;
    void EmitRow() override;

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    // Walks the whole input block (SetInput): the walker's loop with the I2C
    // event fields cut in place, each event's trace sample collected and the
    // event decoded; the trace samples go to the trace store at the end.
    void WalkBlock();
    bool CaptureStarted() const { return m_started; }

private:
    struct WalkState;
    // WalkBlock's walk of the words from i up to `end` (answers `end`), for a
    // decoder with its statistics and settings. Out of line: its loop keeps
    // its own registers.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    qint64 walkFrom(qint64 i, qint64 end, WalkState &ws);
    struct Cursor;
    // walkFrom's steps on its cursor: the held address byte's count noted,
    // a START, repeated START or STOP alone (kind), the address byte w of a
    // 7-bit or 8-bit packet (its field bits), and a (time word of ticks,
    // event word) pair's time and trace sample.
    inline void noteHeldAddress(const WalkState &ws);
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    inline void closeStep(Cursor &c, const WalkState &ws, int kind);
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    inline void addressStep(Cursor &c, const WalkState &ws, quint32 w, quint32 bits);
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    inline void takePair(Cursor &c, quint32 t, quint32 e);
    // After an address byte or a data byte, tracing: the packet's data bytes
    // and, while the words are those of bus traffic, its close and the
    // packets after it (the words up to `last` in the block).
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void packetRun(Cursor &c, const WalkState &ws, const quint32 *last);
    // The same without them: the trace samples alone.
    qint64 walkTraceOnly(qint64 i, qint64 end, WalkState &ws);
    // The taken data bytes (byte j at bit 8j) of takeDataPairs, their
    // acknowledge bits (bit j) and, at bit 8, how many were taken.
    struct DataPairs {
        quint32 bytes;
        quint32 acksAndCount;
    };
    // packetRun's run of up to four (time word, data byte) pairs at p (all
    // eight words in the block; room for four trace samples and four data
    // bytes), taken into the open piece of `count` bytes and the trace batch
    // of `traceCount` samples. Tracing; the tick is 1 .. 2^30 - 1, the running
    // time below 2^62.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    inline DataPairs takeDataPairs(const quint32 *p, qint32 count, int traceCount);
    // Data bytes the block walk may still take into the open piece.
    inline qint32 dataRoom() const;
    // Defined inline in the decoder's own source (its only user).
    inline cI2CParam *param() const;
    inline cI2CStat *stat() const;
    // The decoder's step for one event word (OnEvent with the fields the word holds).
    // Inlined into the block walk even where the compiler would not.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    inline bool decodeEvent(quint32 w, cI2CStat *st, cI2CParam *pr);
    // decodeEvent with both of them there.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    inline bool decodeStep(quint32 w, cI2CStat *st, cI2CParam *pr);
    // decodeStep out of line, for the block walk's words that take the
    // decoder's way (its own loop keeps the registers).
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void slowStep(quint32 w, cI2CStat *st, cI2CParam *pr);
    inline void closePacket();
    // A START (or repeated START) event: the open piece is emitted, a packet begins.
    inline void beginPacket(bool start, bool restart);
    // The row the packet being counted will get.
    qint32 pendingRow() const;
    // Notes an address count with the statistics.
    void noteAddress(cI2CStat *st, qint32 value, int ack, int width);
    // Hands the data bytes stored since the last call to the statistics.
    void flushDataBytes();
    // Closes the collected piece with the statistics in one step and emits its row.
    void emitPiece(bool cut);
    // emitPiece(false) for the piece the block walk holds whole: a 7-bit or
    // 8-bit packet's address byte and at most eight data bytes after it,
    // nothing counted of them yet, no condition to report, its row built in
    // the store for the current table, the statistics held. `rowBase` is the
    // row count less the staged rows; `head` holds the row's field bits of
    // the address byte; `data` the data bytes (byte k at bit 8k, zero above
    // them) and `acks` their acknowledge bits (bit k, zero above them).
    inline void emitShortPiece(cI2CStat *st, cI2CParam *pr, qint64 rowBase, quint64 head, quint64 data,
                               quint32 acks);
    // m_tableFields for the current column count.
    inline void refreshTableFields();
    // The packet's row: compact when built in the store (a block's rows),
    // plain cells otherwise. Answers how many of its data bytes (from
    // dataFrom on) were not acknowledged when it counted them (-1 when not).
    int buildRow(int &dataFrom);
    // buildRow's row of plain cells (out of line: the compact rows make no cell).
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void buildPlainRow(PAReportRecord &row, quint32 address, bool nack, bool read, int first, int n, int reserved,
                       int condition, bool conditionIsError);
    // The Address text of a row, shared between rows of the same address.
    const QString &addressText(quint32 value, bool tenBit, bool nack);

    // event fields
    qint32 m_ack = 0, m_stop = 0, m_restart = 0, m_start = 0, m_byteDone = 0, m_data = 0, m_cond = 0;

    quint8 m_bytes[65536];
    quint8 m_acks[65536];
    qint32 m_count = 0;
    qint32 m_statFrom = 0;   // first stored data byte not yet counted by the statistics
    bool m_inPacket = false;
    bool m_repeated = false;
    bool m_stopSeen = false;
    qint32 m_width = 7;
    bool m_headerPending = false;
    bool m_addressKnown = false;
    bool m_readAfterRestart = false;
    bool m_tenBitPacket = false;
    qint32 m_address10 = 0;
    qint32 m_address10Shifted = 0;
    bool m_continuation = false;
    qint32 m_firstAddress = -1;
    qint32 m_pieces = 0;
    qint32 m_pendingCondition = 0;
    // The address of the packet whose pieces are being emitted (its first piece's).
    quint32 m_headAddress = 0;
    bool m_headTenBit = false, m_headNack = false;
    bool m_started = false;
    bool m_statHeld = false;
    // The block walk's last event word (0 none yet in the block).
    quint32 m_lastEvent = 0;
    // The piece the block walk holds is one emitShortPiece may close.
    bool m_shortHeld = false;
    // The field bits of the address byte of the piece the block walk holds (emitShortPiece).
    quint64 m_shortHead = 0;

    quint8 m_reserved = 8;   // the reserved-address class of the packet's first byte
    // The compact row's bits that follow from the table (its information and
    // error cells), for the column count they were made for.
    int m_tableFieldsOf = -1;
    quint64 m_tableFields = 0;   // the statistics are held for the block being walked
    PAReportRecord m_row;
    QString m_addressTexts[2][2][1024];   // [ten-bit][nack][value]
};

} // namespace pa::modules::i2c

#pragma once
// Statistics tree of an I2C capture: one node per bus address with read and
// write counts, acknowledge counts and a packet-length histogram, plus the
// ASCII text of the piece being collected.

#include "pa/framework/ProtocolBases.h"

class cI2CStat : public cProtocolStat {
public:
    explicit cI2CStat(PAModuleCtx *ctx);
    ~cI2CStat() override;

    void ResetTree() override;
    void UpdateStat() override { EndCapture(); }

    void EndCapture();
    void AddAddress(qint32 value, int ack, int width);
    void AddAddress10Read(qint32 shifted, quint8 header, int ack);
    void AddDataByte(int ack);
    void AppendAscii(quint8 byte);
    QString AsciiText(int start);
    void ResetAscii();
    void CutPiece();
    void EndPacket();
    void SetPendingRow(qint64 row);
    qint32 PendingRow();

private:
    void commitAckRows();
    bool hasDetailList() const;
    void addRow(PTC_STAT &item);
    void countAddress(int rw, qint32 key, int ack);
    int findNode(qint32 key) const;

    qint32 m_asciiLength = 0;
    char m_ascii[65537];
    qint32 m_packetLength = 0;
    qint32 m_addressCount = 0;
    qint32 m_node = -1;
    quint8 m_rw = 0;
    quint8 m_ackData = 0;
    quint8 m_nackData = 0;
};

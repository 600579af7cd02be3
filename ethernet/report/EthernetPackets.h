#pragma once
// The frames a protocol-analyzer page hands to the Ethernet report and to the
// AVTP media export: one record per row of the page's table that holds a
// complete Ethernet frame (Ethernet II without the frame check sequence).
//
// Plain values, copied and moved freely; a vector of a million records is
// moved, never copied, between threads (the texts are implicitly shared).

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One frame for the Ethernet report.
struct EthernetReportPacket {
    QString destination;     // destination address text, as the row shows it
    QString source;          // source address text
    quint16 etherType = 0;   // EtherType or IEEE 802.3 length
    QByteArray payload;      // the frame bytes after the EtherType (a VLAN tag included)
    qint64 time = 0;         // row time in picoseconds
    qint32 row = 0;          // the row's number in its table, counted from 1
};
Q_DECLARE_TYPEINFO(EthernetReportPacket, Q_MOVABLE_TYPE);

// One frame for the media export (no row number).
struct EthernetMediaPacket {
    QString destination;
    QString source;
    quint16 etherType = 0;
    QByteArray payload;
    qint64 time = 0;         // picoseconds
};
Q_DECLARE_TYPEINFO(EthernetMediaPacket, Q_MOVABLE_TYPE);

using EthernetReportPackets = QVector<EthernetReportPacket>;
using EthernetMediaPackets = QVector<EthernetMediaPacket>;

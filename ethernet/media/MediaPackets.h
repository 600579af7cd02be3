#pragma once
// The frames the media export scans and the callbacks through which a
// protocol-analyzer page delivers them (its media packet provider and the
// identity text of the capture the frames come from).
//
// Until the hand-off of the Ethernet report is in the tree these are
// declared here with the same names and shapes; the media export only
// depends on them through this header.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// One Ethernet frame for the media export.
struct EthernetMediaPacket {
    QString destination;     // destination address text
    QString source;          // source address text
    quint16 etherType = 0;   // EtherType or IEEE 802.3 length
    QByteArray payload;      // the frame bytes after the EtherType (a VLAN tag included)
    qint64 time = 0;         // capture time in picoseconds
};
Q_DECLARE_TYPEINFO(EthernetMediaPacket, Q_MOVABLE_TYPE);

using EthProgressFunction = std::function<void(int done, int total)>;
// Fills the vector (appending) with the frames of the page's table; calls the
// progress function every 2000 rows and at the end. GUI thread.
using EthMediaPacketProvider = std::function<void(QVector<EthernetMediaPacket> &, const EthProgressFunction &)>;
// The identity text of the capture the provider reads; empty when the table
// has no rows. Two texts are only compared for equality.
using EthReportKeyFunction = std::function<QString()>;

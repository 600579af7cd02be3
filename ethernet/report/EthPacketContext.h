#pragma once
// What the analysis driver knows of one dissected frame, built once per frame
// and handed to every tracker (worker thread; no locks).

#include "ethernet/report/EthernetPackets.h"

#include <QString>
#include <QtGlobal>

class EthPacketDissector;

struct EthPacketContext {
    // The frame, or the datagram that IP reassembly rebuilt from fragments.
    const EthernetReportPacket *packet = nullptr;
    const EthPacketDissector *dissector = nullptr;
    // Frame length (payload + 14); for a rebuilt datagram its payload length.
    quint32 length = 0;
    bool reassembled = false;
    bool hasIp = false;
    QString sourceIp;          // IPv4 when present, else IPv6; empty without IP
    QString destinationIp;
    bool isUdp = false;
    bool isTcp = false;
    quint16 sourcePort = 0;    // TCP ports with TCP, else UDP ports
    quint16 destinationPort = 0;
    QString sourceEndpoint;    // formatEndpointText (with UDP or TCP only)
    QString destinationEndpoint;
};

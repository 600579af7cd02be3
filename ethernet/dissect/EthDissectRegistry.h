#pragma once
// The dispatch tables of the Ethernet dissector. Every layer decoder and
// section builder is a module below ethernet/dissect/protocols/ whose
// registerModule() adds its entries here (core/base/ModuleRegistry.h); the
// dissector only dispatches:
//
//   EtherType      after the link layer (ARP, EtherCAT, IPv4, IPv6, AVTP ...)
//   IP protocol    dissectIp (ICMP, IGMP, UDP, TCP)
//   transport      dissectTransport, in the fixed order of EthTransportOrder:
//                  DoIP, then at most one builder (DHCP, DNS, SIP, EtherCAT),
//                  then SOME/IP when no builder appended a section
//
// Registration runs at start (registerAllModules), before any frame is
// dissected; reading the tables needs no lock afterwards.

#include "core/base/ModuleRegistry.h"

#include <QtGlobal>

class EthPacketDissector;

using EthLayerDecode = void (*)(EthPacketDissector &d, const uchar *bytes, int length);

// A decoder for one EtherType (the type after a VLAN tag when there is one).
struct EthEtherTypeDecoder {
    qint32 etherType = -1;
    EthLayerDecode decode = nullptr;
    // Only appends detail sections (ARP, EtherCAT): the lean dissection skips it.
    bool sectionOnly = false;
};

// A decoder for one IP protocol number.
struct EthIpProtocolDecoder {
    qint32 protocol = -1;
    EthLayerDecode decode = nullptr;
    bool sectionOnly = false;
};

enum class EthTransportKind : qint32 {
    Layer,     // decodes into the record; a true answer ends the dispatch (DoIP)
    Builder,   // appends a section; only the first builder whose ports match is called
    Fallback,  // tried when no builder appended a section and at least 16 bytes remain (SOME/IP)
};

// Ids of the transport handlers, in the order they are tried.
enum EthTransportId : qint32 {
    EthTransportDoip = 1,
    EthTransportDhcp = 2,
    EthTransportDns = 3,
    EthTransportSip = 4,
    EthTransportEtherCat = 5,
    EthTransportSomeIp = 6,
};

struct EthTransportHandler {
    qint32 id = 0;
    EthTransportKind kind = EthTransportKind::Builder;
    // Whether the handler serves this payload, judged by its ports and transport.
    bool (*matches)(quint16 sourcePort, quint16 destinationPort, bool overTcp) = nullptr;
    // Layer: true when it took the payload. Builder and Fallback: the answer is not used.
    bool (*decode)(EthPacketDissector &d, const uchar *bytes, int length) = nullptr;
    // Builder, for the lean dissection: whether decode would append a section
    // (so SOME/IP is not tried), without building it.
    bool (*wouldAppend)(const uchar *bytes, int length, bool overTcp) = nullptr;
};

using EthEtherTypeTable = ModuleTable<EthEtherTypeDecoder, &EthEtherTypeDecoder::etherType>;
using EthIpProtocolTable = ModuleTable<EthIpProtocolDecoder, &EthIpProtocolDecoder::protocol>;
using EthTransportTable = ModuleTable<EthTransportHandler, &EthTransportHandler::id>;

EthEtherTypeTable &ethEtherTypeDecoders();
EthIpProtocolTable &ethIpProtocolDecoders();
EthTransportTable &ethTransportHandlers();

// False when the id is taken already (or, for transport, has no place).
bool registerEthEtherTypeDecoder(const EthEtherTypeDecoder &entry);
bool registerEthIpProtocolDecoder(const EthIpProtocolDecoder &entry);
bool registerEthTransportHandler(const EthTransportHandler &entry);

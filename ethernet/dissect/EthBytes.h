#pragma once
// The byte readers of the Ethernet side and its one VLAN-tag step: the
// dissector, the analysis trackers, the packet columns and the media export
// read frames with these. The readers read exactly the bytes their
// contract names and check no buffer size: the caller checks lengths first.
// Pure.

#include <QByteArray>
#include <QtGlobal>

// Big-endian (network order) reads.
inline quint16 ethRead16(const uchar *p) { return quint16((p[0] << 8) | p[1]); }
inline quint32 ethRead24(const uchar *p) { return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2]; }
inline quint32 ethRead32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
inline quint64 ethRead64(const uchar *p) { return (quint64(ethRead32(p)) << 32) | ethRead32(p + 4); }
inline const uchar *ethBytes(const QByteArray &b) { return reinterpret_cast<const uchar *>(b.constData()); }
inline quint16 ethRead16(const QByteArray &b, int offset) { return ethRead16(ethBytes(b) + offset); }
inline quint32 ethRead32(const QByteArray &b, int offset) { return ethRead32(ethBytes(b) + offset); }

// Little-endian reads (EtherCAT, RIFF).
inline quint16 ethReadLe16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 ethReadLe32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// The TPIDs of a VLAN tag: IEEE 802.1Q (0x8100) and 802.1ad (0x88A8).
inline bool ethIsVlanTag(quint16 etherType) { return etherType == 0x8100 || etherType == 0x88A8; }

// The type behind one VLAN tag and where the bytes behind it begin: a
// tagged frame with at least the tag's 4 bytes gives the tag's inner type
// and offset 4; every other frame its own type and offset 0.
struct EthInnerType {
    quint16 type = 0;
    int offset = 0;
};
inline EthInnerType ethSkipVlanTag(quint16 etherType, const uchar *payload, int size)
{
    if (ethIsVlanTag(etherType) && size >= 4)
        return {ethRead16(payload + 2), 4};
    return {etherType, 0};
}
inline EthInnerType ethSkipVlanTag(quint16 etherType, const QByteArray &payload)
{
    return ethSkipVlanTag(etherType, ethBytes(payload), payload.size());
}

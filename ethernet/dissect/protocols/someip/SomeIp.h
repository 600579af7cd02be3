#pragma once
// SOME/IP, SOME/IP-SD and SOME/IP-TP: a UDP or TCP payload that no other
// decoder took is read as a sequence of SOME/IP messages, each checked
// against the protocol rules (violations become finding texts).
//
// Pure functions of their arguments; safe on any thread.

#include "ethernet/dissect/EthPacketDissector.h"

// One message at `bytes`: false when they do not start with a SOME/IP header
// (the record is left untouched); otherwise the record is reset and filled,
// `consumed` set to its messageBytes, and true returned. `overUdp` enables the
// UDP size rule. With `detail` false only what the display filter reads is
// filled (no findings, SD entries and options, or payload copy).
bool dissectSomeIpMessage(const uchar *bytes, int length, bool overUdp, SomeIpMessage &message, int &consumed,
                          bool detail = true);

// The same on bytes reassembled elsewhere (a TCP stream).
bool parseSomeIpPayload(const uchar *bytes, int length, bool overUdp, SomeIpMessage &message, int &consumed);

// The SD options array: `bytes` after the Options Length field, `present`
// bytes there, `optionsLength` as read. Appends options and findings.
void dissectSomeIpSdOptions(const uchar *bytes, int present, quint32 optionsLength, QList<SomeIpSdOption> &options,
                            QStringList &findings);

// The messages of one payload into the dissector (someIp, moreSomeIp,
// someIpTrailingBytes); nothing when the first message is not SOME/IP.
void dissectSomeIpPayload(EthPacketDissector &d, const uchar *bytes, int length);

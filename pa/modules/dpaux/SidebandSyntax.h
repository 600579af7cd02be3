#pragma once
// The MST sideband message syntax: per request identifier the message's
// name and its field list. A field list ends with an entry whose width is
// below 1. `ref` k (1..253) repeats a field by the value of field k of the
// same list; `group` g marks a field as part of a block repeated by the value
// of field g; `ref` 254 and 255 select the fields of a repetition by its first
// field (254: when it is 0, 255: when it is not), and outside a block 255
// fills up to the next byte boundary with one-bit fields.

#include <QtGlobal>

namespace pa::modules::dpaux {

struct SidebandFieldSyntax {
    qint16 ref;
    qint16 bits;
    qint32 group;
    const char *name;
    const char *const *texts;   // value texts (DpSidebandValueCount of them) or null
};

struct SidebandMsgSyntax {
    int id;
    const char *name;
    const SidebandFieldSyntax *fields;
};

struct SidebandMsgTable {
    const SidebandMsgSyntax *entries;
    int count;
};

const SidebandMsgTable &SidebandRequests();   // DOWN_REQ and UP messages (15 entries)
const SidebandMsgTable &SidebandReplies();    // DOWN_REP messages (11 entries, the last the unnamed 0xFE)
// The last entry with the identifier; null (or, with `fallback`, the 0xFE entry) when none has it.
const SidebandMsgSyntax *SidebandFindMessage(const SidebandMsgTable &table, int id, bool fallback);
// The number of value texts of a table (the peer device types: 8, the NAK
// reasons: 16; 0 for anything else).
int DpSidebandValueCount(const char *const *texts);

} // namespace pa::modules::dpaux

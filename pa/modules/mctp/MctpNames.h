#pragma once
// The names of MCTP message types, endpoint ids and the commands of the
// message types that carry commands (MCTP Control, PLDM, NC-SI, NVMe-MI,
// SPDM, CXL FM API and CXL Type 3 CCI), and the command key and name of a
// whole message. Pure lookups: a code without a name gives the empty text.

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

QString MctpControlCommandName(int code);
QString PldmCommandName(int pldmType, int code);
QString NcsiCommandName(int command);
QString NvmeMiOpcodeName(int nmimt, int opcode);
QString SpdmCodeName(int code);
QString CxlFmApiOpcodeName(int opcode);
QString CxlCciOpcodeName(int opcode);

struct MctpCommand {
    qint32 key = -1;   // -1: the message has no named command
    QString name;
};
// The command of a message from its type (IC bit removed) and the body bytes
// after the message-type byte.
MctpCommand MctpCommandSummary(int type, const quint8 *body, int length);

// The message type as the message rows and the statistics name it.
QString MctpMessageTypeName(int type);
// The packet row's Type text of a message type; empty for an unknown type.
QString MctpPacketTypeText(int type);
// The row flag byte of a completed message of the type.
quint8 MctpMessageFlag(int type);
// The EID as two hex digits, with " (Null EID)", " (Reserved)" or (when
// allowed) " (Broadcast)" after it.
QString MctpEidText(int eid, bool broadcastAllowed);

} // namespace pa::modules::mctp

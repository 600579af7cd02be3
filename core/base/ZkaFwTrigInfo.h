#pragma once
// ZKA_FW_TRIG_INFO: a plain 1024-byte record that queued signals carry to a
// protocol-analyzer page slot (the page defines what the bytes mean). A
// default-constructed value is 1024 zero bytes; copies copy the bytes.
// The start-up registers it (and the alias "ZKA_FW_TRIG_INFO&") with
// registerZkaFwTrigInfoType().

#include <QMetaType>
#include <QtGlobal>

struct ZKA_FW_TRIG_INFO {
    quint8 bytes[1024] = {};
};
static_assert(sizeof(ZKA_FW_TRIG_INFO) == 1024, "ZKA_FW_TRIG_INFO is 1024 bytes");

Q_DECLARE_METATYPE(ZKA_FW_TRIG_INFO)

inline void registerZkaFwTrigInfoType()
{
    qRegisterMetaType<ZKA_FW_TRIG_INFO>("ZKA_FW_TRIG_INFO");
    qRegisterMetaType<ZKA_FW_TRIG_INFO>("ZKA_FW_TRIG_INFO&");
}

#pragma once
// The remote-control monitor's saved server configuration and command list in
// "UserEnv_LA.kvr" (settings folder). The main window's slots
// loadVisaServerConfig, loadVisaCommandList, on_VISAMonitorSaveCommand and
// on_VISAMonitorSaveConfig forward to these. An unusable file (no document
// folder, or one that cannot be created) reads as defaults and writes nothing.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace MonitorSettings {

constexpr quint32 HostTcp = 4;
constexpr quint32 HostGrpc = 8;

// The path of "UserEnv_LA.kvr"; empty without a document folder.
QString filePath();

// True when host, address and port were all found. "TCP" gives 4, "gRPC" 8
// (exact case); another host text leaves `hostType` as it was. Outputs are
// untouched when the file is unusable.
bool loadVisaServerConfig(quint32 &hostType, QString &address, quint16 &port);
// The saved commands in order (empty when the file is unusable).
QStringList loadVisaCommandList();
// Stores the command list (entries beyond the new count stay but are not read).
void saveVisaCommandList(const QStringList &commands);
// Stores the configuration; a host type other than 4 or 8 writes nothing.
void saveVisaServerConfig(quint32 hostType, const QString &address, quint32 port);

} // namespace MonitorSettings

/*
 * Reads and writes the monitor's host, address, port and command list as entries of one key file.
 * Each load or save opens the file anew through openFile and gives up early when that fails, so no
 * state is kept between calls. The command list is a count plus numbered items, and the count
 * alone decides how many items are read back.
 */
#include "app/MonitorSettings.h"

#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"

namespace MonitorSettings {

namespace {

const QString kHostKey = QStringLiteral("LA_KVVISA_HOST");
const QString kIpKey = QStringLiteral("LA_KVVISA_IP");
const QString kPortKey = QStringLiteral("LA_KVVISA_PORT");
const QString kCountKey = QStringLiteral("LA_KVVISA_CMD_COUNT");
constexpr int kMaxCommands = 1000;

QString itemKey(int number)
{
    // The first arg() fills in the name and the second the number: 3 gives "LA_KVVISA_CMD_ITEM#3".
    return QStringLiteral("%1#%2").arg(QStringLiteral("LA_KVVISA_CMD_ITEM")).arg(number);
}

bool openFile(cKeyFile &file)
{
    const QString path = filePath();
    return !path.isEmpty() && file.open(path) == 0;
}

} // namespace

QString filePath()
{
    if (getDocumentFolder().isEmpty())
        return QString();
    return settingsFilePath(QStringLiteral("UserEnv_LA.kvr"));
}

bool loadVisaServerConfig(quint32 &hostType, QString &address, quint16 &port)
{
    cKeyFile file;
    if (!openFile(file))
        return false;
    QString host;
    // Records that the entry was read, not that its text is a known host type.
    const bool hostFound = file.readString(kHostKey, host, QString()) == 0;
    if (host == QLatin1String("TCP"))
        hostType = HostTcp;
    else if (host == QLatin1String("gRPC"))
        hostType = HostGrpc;
    const bool ipFound = file.readString(kIpKey, address, QString()) == 0;
    quint32 value = 0;
    const bool portFound = file.readUInt(kPortKey, value, 0) == 0;
    port = quint16(value);
    return hostFound && ipFound && portFound;
}

QStringList loadVisaCommandList()
{
    QStringList commands;
    cKeyFile file;
    if (!openFile(file))
        return commands;
    int count = 0;
    file.readInt(kCountKey, count, 0);
    // A damaged count must not make the reading endless: every item read
    // reads the whole file.
    count = qMin(count, kMaxCommands);
    // Items are numbered from 1, matching the i + 1 in saveVisaCommandList. A count of 2500 reads
    // 1000 items; zero or a negative count reads none.
    for (int i = 1; i <= count; ++i) {
        QString command;
        file.readString(itemKey(i), command, QString());
        commands << command;
    }
    return commands;
}

void saveVisaCommandList(const QStringList &commands)
{
    cKeyFile file;
    if (!openFile(file))
        return;
    file.writeInt(kCountKey, commands.size());
    for (int i = 0; i < commands.size(); ++i)
        file.writeString(itemKey(i + 1), commands.at(i));
}

void saveVisaServerConfig(quint32 hostType, const QString &address, quint32 port)
{
    // The type is turned into text before the file is opened, so an unknown type returns without
    // touching the file.
    QString host;
    if (hostType == HostTcp)
        host = QStringLiteral("TCP");
    else if (hostType == HostGrpc)
        host = QStringLiteral("gRPC");
    else
        return;
    cKeyFile file;
    if (!openFile(file))
        return;
    file.writeString(kHostKey, host);
    file.writeString(kIpKey, address);
    // The cast keeps the low 16 bits, the same width loadVisaServerConfig hands back.
    file.writeUInt(kPortKey, quint16(port));
}

} // namespace MonitorSettings

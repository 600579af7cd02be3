// The protocol-analyzer settings document a remote client loads
// ("*PA:SETTING:JSON:LOAD"): the whole input is the file's content. What the
// reader accepts names its protocol, which is looked up among a settings
// store's names and numbers as the page does.

#include "fuzz/FuzzSupport.h"
#include "remote/RemoteCodes.h"
#include "remote/RemoteParams.h"

namespace {

const QStringList kNames{QStringLiteral("I2C"), QStringLiteral("SPI"), QStringLiteral("UART"), QStringLiteral("CAN"),
                         QStringLiteral("Modbus")};
const qint32 kIds[] = {100, 101, 102, 104, 117};

int indexOfId(qint32 id)
{
    for (int i = 0; i < int(sizeof kIds / sizeof kIds[0]); ++i)
        if (kIds[i] == id)
            return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const RemotePaSettings doc = remoteReadPaSettings(content);
    if (!doc.accepted) {
        FUZZ_CHECK(doc.code == RemoteCode::Done && doc.protocol.isEmpty() && !doc.channels);
        return 0;
    }
    FUZZ_CHECK(doc.code == RemoteCode::Done || doc.code == RemoteCode::JsonRejected
               || doc.code == RemoteCode::NoJsonExchange || doc.code == RemoteCode::NoStatisticsParameter);
    if (doc.code != RemoteCode::Done)
        return 0;
    FUZZ_CHECK(doc.protocol == doc.protocol.trimmed());
    const int at = remotePaSettingsProtocol(doc.protocol, kNames, indexOfId);
    FUZZ_CHECK(at >= -1 && at < kNames.size());
    if (at >= 0) {
        // The document the save writes for that protocol names it again.
        const RemotePaSettings again = remoteReadPaSettings(remotePaSettingsText(kNames.at(at)));
        FUZZ_CHECK(again.accepted && again.code == RemoteCode::Done);
        FUZZ_CHECK(remotePaSettingsProtocol(again.protocol, kNames, indexOfId) == at);
    }
    return 0;
}

#include "ethernet/dissect/EthDataFiles.h"

#include "core/base/JsonNesting.h"

#include <QFile>
#include <QFileInfo>

QString ethJsonDepthProblem(const QByteArray &json, int limit) { return jsonNestingProblem(json, limit); }

bool ethReadDataFile(const QString &path, QByteArray &bytes, QString &problem, qint64 limit)
{
    bytes.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot be read");
        return false;
    }
    bytes = f.read(limit + 1);
    if (bytes.size() > limit) {
        bytes.clear();
        problem = QStringLiteral("larger than %1 bytes").arg(limit);
        return false;
    }
    return true;
}

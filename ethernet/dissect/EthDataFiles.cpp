#include "ethernet/dissect/EthDataFiles.h"

#include <QFile>
#include <QFileInfo>

QString ethJsonDepthProblem(const QByteArray &json, int limit)
{
    int depth = 0;
    bool inString = false;
    const char *p = json.constData();
    const int n = json.size();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            if (c == '\\')
                ++i;   // the escaped character, whatever it is
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return QStringLiteral("values nested deeper than %1 levels (at byte %2)").arg(limit).arg(i + 1);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return QString();
}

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

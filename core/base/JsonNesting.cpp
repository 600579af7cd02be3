#include "core/base/JsonNesting.h"

QString jsonNestingProblem(const QByteArray &json, int limit)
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

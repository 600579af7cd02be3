/*
 * Puts the part index before the extension's dot, with either slash ending a folder name:
 * "out/log.csv" and 2 give "out/log_2.csv", "a.b/log" gives "a.b/log_2".
 */
#include "core/base/cPASaveCSVDat.h"

QString SplitFileName(const QString &fileName, int index)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < slash)
        return QStringLiteral("%1_%2").arg(fileName).arg(index);
    return QStringLiteral("%1_%2.%3").arg(fileName.left(dot)).arg(index).arg(fileName.mid(dot + 1));
}

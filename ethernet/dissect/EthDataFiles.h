#pragma once
// The bounds of the Ethernet side's JSON files ("RcpEndpoints.json",
// "SomeIpServices.json" in the data folder, the report's packet store): a
// file nests arrays and objects at most kEthJsonMaxDepth deep, and a data
// file holds at most kEthDataFileMaxBytes. Input past either is refused with
// a message before any parser sees it, so no parser or writer recurses
// deeper, and what the endpoint merge writes back grows with the file, not
// with the square of its depth.
//
// Pure; any thread.

#include <QByteArray>
#include <QString>

constexpr int kEthJsonMaxDepth = 32;
constexpr qint64 kEthDataFileMaxBytes = 4 * 1024 * 1024;

// Empty when the JSON text nests at most `limit` levels of arrays and
// objects (strings and their escapes skipped, so a bracket inside a string
// does not count); otherwise the message "values nested deeper than %1
// levels (at byte %2)" with the 1-based offset of the first bracket too deep.
QString ethJsonDepthProblem(const QByteArray &json, int limit = kEthJsonMaxDepth);

// The file's bytes when it can be read and is within the size bound; else
// false with the message ("cannot be read", "larger than %1 bytes").
bool ethReadDataFile(const QString &path, QByteArray &bytes, QString &problem,
                     qint64 limit = kEthDataFileMaxBytes);

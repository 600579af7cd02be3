#pragma once
// The Ethernet packet store: the frames of the last analysis kept on disk, so
// that a later opening of the report for the same report data reads them
// back instead of asking the page to convert its rows again.
//
// Layout below a base folder B (the page's working directory; when B is
// empty the program's own private temporary folder, never the shared system
// one):
//
//   B/EthernetReport_tmp/                          holds the store and the staging folders
//   B/EthernetReport_tmp/packets/                  the store (replaced whole by each write)
//   B/EthernetReport_tmp/packets.<hex>.part/       staging folder of a write in progress
//   packets/packets_00000.json ...                 part files (five-digit numbers)
//   packets/index.json                             {"count", "format", "key", "parts", "version"}
//
// A part file, byte for byte (no spaces):
//   {"format":"EthernetReportPackets","version":1,"part":N,"packets":[\n
//   {"row":R,"time_ps":"T","dst":"…","src":"…","ethertype":"0x0800","data":"4500…"},\n
//   …
//   {…}\n]}\n
// Texts are escaped by jsonEscape. A part is closed once its text holds at
// least 0x2000000 bytes. The index is Qt's indented JSON (keys in
// alphabetical order). A staging folder older than 3600 s is removed by
// prepareFolder; symbolic links are never followed by any removal here.
//
// Reading distrusts the folder: the index and every part must be regular
// files of sane size, part names must be the writer's names, the frame
// count must be possible for the parts' real sizes before anything is
// reserved, and no file may nest deeper than kEthJsonMaxDepth (refused
// with a line in the system log).
//
// The folder operations are thin: writeTo and readFrom do the work on any
// store of named files (the fuzz harness keeps one in memory).
//
// Threads: write and read run on an analysis worker; prepareFolder and
// storedKey on the GUI thread. Two writes under one base may run at once
// (their staging folders differ; the later rename wins). The cancel flag and
// the runner's shutdown flag are checked between parts.

#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/EthernetPackets.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

namespace EthPacketStore {

constexpr qint64 kPartLimit = 0x2000000;          // a part closes at this size
constexpr qint64 kMaxPartFileBytes = 0x4000000;   // a larger part file is refused
constexpr qint64 kMaxIndexFileBytes = 0x1000000;  // a larger index is refused
constexpr qint64 kStaleSeconds = 3600;

// The store path below the base folder (made when missing), after removing
// the staging folders last changed more than kStaleSeconds before `now`;
// empty when no private folder can be had.
QString prepareFolder(const QString &baseFolder, const QDateTime &now = QDateTime::currentDateTimeUtc());
// Writes the frames as the new store; true when it is in place.
bool write(const QString &storePath, const QString &key, const QVector<EthernetReportPacket> &frames,
           const std::atomic<int> *cancel);
// Reads the store into `frames` (cleared first); true when every frame the
// index lists was read for that key.
bool read(const QString &storePath, const QString &key, QVector<EthernetReportPacket> &frames,
          const EthProgressFunction &progress, const std::atomic<int> *cancel);
// The key of the store's index; empty when there is none.
QString storedKey(const QString &storePath);
// The top-level object of a JSON file of the store ("format"
// "EthernetReportPackets", "version" 1); empty otherwise.
QJsonObject readHeader(const QString &path);

// A store's files as readFrom takes them.
class Source
{
public:
    virtual ~Source() = default;
    // The size of the store's file `name`; -1 when it is no regular file of the store.
    virtual qint64 size(const QString &name) const = 0;
    // Its bytes when it can be read and holds at most `limit`.
    virtual bool read(const QString &name, qint64 limit, QByteArray &bytes) const = 0;
    // How messages name the file.
    virtual QString describe(const QString &name) const { return name; }
};

// write and read on named files: `put` takes each part and then the index
// (false stops the write); readFrom is read on a source.
bool writeTo(const std::function<bool(const QString &name, const QByteArray &bytes)> &put, const QString &key,
             const QVector<EthernetReportPacket> &frames, const std::atomic<int> *cancel);
bool readFrom(const Source &source, const QString &key, QVector<EthernetReportPacket> &frames,
              const EthProgressFunction &progress, const std::atomic<int> *cancel);
// The packets of one part's bytes appended to `frames`; false when they are
// no accepted part with packets (`name` names the file in messages).
bool parsePart(const QByteArray &bytes, QVector<EthernetReportPacket> &frames, const QString &name = QString());
// readHeader on bytes.
QJsonObject parseHeader(const QByteArray &bytes, const QString &name = QString());

// Removes a file, a symbolic link (not what it points to) or a folder with
// its contents; true when nothing is left at the path.
bool removeEntry(const QString &path);

} // namespace EthPacketStore

// The text as a quoted JSON string of UTF-8 bytes: '"' and '\' escaped,
// 0x00-0x1F as \u00xx, every other byte as it is.
QByteArray jsonEscape(const QString &text);

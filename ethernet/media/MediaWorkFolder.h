#pragma once
// Where the media export keeps its working files (the stream cache and the
// temporary WAV files of playback): the folder "EthernetMediaExport_tmp"
// below the folder the page names (its working folder), or below the
// process's own private temporary folder when it names none; never in the
// shared system temporary folder.
//
// The folder is made when missing and kept to its owner alone (no access for
// the group or others); a folder that is a symbolic link, or whose rights
// cannot be narrowed to the owner, is not used. Any thread.

#include <QString>
#include <QtGlobal>

// The working folder, made and checked; empty when it cannot be used.
QString mediaWorkFolder(const QString &folder);
// "<work folder>/stream_cache.bin"; empty when there is no work folder.
QString mediaStreamCachePath(const QString &folder);
// "<work folder>/stream_0x<16 upper-case hex digits>.wav"; empty when there is no work folder.
QString mediaTempWavPath(const QString &folder, quint64 streamId);
// "stream_0x<16 upper-case hex digits><extension>": the proposed export name.
QString mediaExportFileName(quint64 streamId, const QString &extension);

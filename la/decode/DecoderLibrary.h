#pragma once
// One loaded decoder library and its entry table.

#include "la/decode/LaDecoderPlugin.h"

#include <QLibrary>
#include <QString>

#include <memory>

struct LaDecoderPluginApi {
    LaGetPluginInfoFn GetPluginInfo = nullptr;
    LaConfigDialogFn ConfigDialog = nullptr;
    LaAnalysisFn Analysis = nullptr;
    LaDataConvFn DataConv = nullptr;
    LaChannelNameFn ChannelName = nullptr;
    LaDrawItQFn DrawItQ = nullptr;
    LaDeleteNotifyFn DeleteNotify = nullptr;
    LaSearchPatternFn SearchPattern = nullptr;
    LaDefaultSettingsFn DefaultSettings = nullptr;
    LaSetMsgInfoFn SetMsgInfo = nullptr;
    LaGetReportColumnStrFn GetReportColumnStr = nullptr;
    LaInitProcFn InitProc = nullptr;
    LaDecodeProcFn DecodeProc = nullptr;
    LaReportProcFn ReportProc = nullptr;
};

class DecoderLibrary
{
public:
    DecoderLibrary() = default;
    ~DecoderLibrary();
    DecoderLibrary(const DecoderLibrary &) = delete;
    DecoderLibrary &operator=(const DecoderLibrary &) = delete;

    // Loads the library at an absolute path and looks the 14 entry points up.
    // A relative path is refused, so nothing is ever searched for.
    bool load(const QString &path);
    bool isLoaded() const { return m_lib.isLoaded(); }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    const LaDecoderPluginApi &api() const { return m_api; }
    // Looks one export up (for the catalogue's extra entries).
    QFunctionPointer resolve(const char *name);

    // The information block, zeroed before the call; false without the export
    // or when it answers false. The name is cut to its buffer.
    bool pluginInfo(LaDecoderPluginInfo &info) const;

private:
    QLibrary m_lib;
    QString m_path;
    QString m_error;
    LaDecoderPluginApi m_api;
};

using DecoderLibraryPtr = std::shared_ptr<DecoderLibrary>;

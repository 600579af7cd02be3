/*
 * Opens one decoder library by absolute path and collects its exports in a table of function
 * pointers. An export that is not there stays null and load still succeeds, so callers test each
 * entry before the call. The pointers hold only while the library stays loaded, which ties them to
 * the life of this object.
 */
#include "la/decode/DecoderLibrary.h"

#include <QFileInfo>

#include <cstring>

DecoderLibrary::~DecoderLibrary()
{
    // The table is emptied before the unload, as its pointers lead into the library.
    m_api = LaDecoderPluginApi();
    if (m_lib.isLoaded())
        m_lib.unload();
}

bool DecoderLibrary::load(const QString &path)
{
    // Cleared first, so a load that fails leaves no entries from an earlier one.
    m_api = LaDecoderPluginApi();
    m_path = path;
    if (!QFileInfo(path).isAbsolute()) {
        m_error = QStringLiteral("Decoder library path is not absolute: %1").arg(path);
        return false;
    }
    m_lib.setFileName(path);
    if (!m_lib.load()) {
        m_error = m_lib.errorString();
        return false;
    }
    auto get = [this](const char *name) { return m_lib.resolve(name); };
    m_api.GetPluginInfo = reinterpret_cast<LaGetPluginInfoFn>(get("GetPluginInfo"));
    m_api.ConfigDialog = reinterpret_cast<LaConfigDialogFn>(get("ConfigDialog"));
    m_api.Analysis = reinterpret_cast<LaAnalysisFn>(get("Analysis"));
    m_api.DataConv = reinterpret_cast<LaDataConvFn>(get("DataConv"));
    m_api.ChannelName = reinterpret_cast<LaChannelNameFn>(get("ChannelName"));
    m_api.DrawItQ = reinterpret_cast<LaDrawItQFn>(get("DrawItQ"));
    m_api.DeleteNotify = reinterpret_cast<LaDeleteNotifyFn>(get("DeleteNotify"));
    m_api.SearchPattern = reinterpret_cast<LaSearchPatternFn>(get("SearchPattern"));
    m_api.DefaultSettings = reinterpret_cast<LaDefaultSettingsFn>(get("DefaultSettings"));
    m_api.SetMsgInfo = reinterpret_cast<LaSetMsgInfoFn>(get("SetMsgInfo"));
    m_api.GetReportColumnStr = reinterpret_cast<LaGetReportColumnStrFn>(get("GetReportColumnStr"));
    m_api.InitProc = reinterpret_cast<LaInitProcFn>(get("InitProc"));
    m_api.DecodeProc = reinterpret_cast<LaDecodeProcFn>(get("DecodeProc"));
    m_api.ReportProc = reinterpret_cast<LaReportProcFn>(get("ReportProc"));
    m_error.clear();
    return true;
}

// The check matters because QLibrary::resolve would itself try to load the library when it is not
// loaded.
QFunctionPointer DecoderLibrary::resolve(const char *name) { return m_lib.isLoaded() ? m_lib.resolve(name) : nullptr; }

bool DecoderLibrary::pluginInfo(LaDecoderPluginInfo &info) const
{
    std::memset(&info, 0, sizeof info);
    if (!m_api.GetPluginInfo || !m_api.GetPluginInfo(&info))
        return false;
    // The plug-in filled the name, so the last byte is forced to zero before callers treat it as a
    // string.
    info.name[sizeof info.name - 1] = 0;
    return true;
}

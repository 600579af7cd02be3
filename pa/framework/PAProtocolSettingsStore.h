#pragma once
// Per offered protocol of a page: its id and name, the saved settings blob,
// one filter blob per table and one statistics tree per table; also the
// settings part of the page's capture file.

#include "pa/framework/ProtocolBases.h"

#include <QByteArray>
#include <QString>

class cBinStream;

class PAProtocolSettingsStore {
public:
    static constexpr int Capacity = 50;
    // The largest filter blob of any module: callers copy stored filters into
    // buffers of this size.
    static constexpr int MaxFilterLength = 2048;

    PAProtocolSettingsStore(PAModuleCtx *ctx, int count);
    PAProtocolSettingsStore(PAModuleCtx *ctx, const PAProtocolSettingsStore &other);
    ~PAProtocolSettingsStore();
    PAProtocolSettingsStore(const PAProtocolSettingsStore &) = delete;
    PAProtocolSettingsStore &operator=(const PAProtocolSettingsStore &) = delete;

    void Clear();
    int Count() const { return m_count; }
    int IndexOf(qint32 id) const;
    qint32 IdAt(int index) const;
    QString NameAt(int index) const;
    void SetId(int index, qint32 id);
    void SetName(int index, const QString &name);
    void SetStamp(qint32 stamp) { m_stamp = stamp; }
    qint32 Stamp() const { return m_stamp; }

    bool HasParam(qint32 id) const;
    int ParamLength(qint32 id) const;
    const quint8 *ParamBlobOf(qint32 id) const;
    quint8 TraceFlagOf(qint32 id) const;
    const quint8 *FilterBlobOf(qint32 id, int table) const;
    int FilterLength(qint32 id, int table) const;
    int CopyFilter(qint32 id, void *destination, int table) const;

    bool SaveParam(qint32 id, const void *blob, int length);
    bool SaveFilter(qint32 id, const void *blob, int length, int table);
    void SaveStats(qint32 id, const PTC_STAT_LIST *tree, int table);
    void LoadStats(qint32 id, PTC_STAT_LIST &destination, int table) const;
    void ReleaseStats(int index);
    void EnsureBlobs(qint32 id);
    void Assign(const PAProtocolSettingsStore &other);

    bool Write(cBinStream &stream) const;
    bool Read(cBinStream &stream);

private:
    bool valid(int index) const { return index >= 0 && index < m_count; }

    PAModuleCtx *m_ctx;
    int m_count;
    qint32 m_ids[Capacity];
    QString m_names[Capacity];
    qint32 m_stamp = 0;
    QByteArray m_params[Capacity];
    QByteArray m_filters[2][Capacity];
    PTC_STAT_LIST *m_stats[2][Capacity];
};

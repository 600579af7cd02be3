#pragma once
// The transition report: one row for every change of the selected labels'
// channels (or one per sample), a time column and one value column per
// selected label. Rows hold only sample indexes; cells are formatted when asked.
//
// Thread contract: built and read on the GUI thread; saveTxt / saveCsv run on
// the report save thread while the page leaves the report unchanged.

#include "core/storage/kVList.h"
#include "la/decode/RptSaveSetting.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <memory>

struct WFM_LIST;
struct CHINFO;
struct CURSOR_INFO;
class AdvSearchCells;

class LaTransitionReport : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum { SaveOk = 0, SaveOpenFailed = 1, SaveNothing = 2 };

    explicit LaTransitionReport(QObject *parent = nullptr);
    ~LaTransitionReport() override;

    void clear();
    // labelIndexes ends with -1. The rows are collected at once.
    void setSource(const WFM_LIST *store, const CHINFO *labels, const int *labelIndexes, qint64 timeOrigin,
                   bool everySample);
    // Reads the timestamp display option; a non-zero start / rate replaces the stored one.
    void setAbsoluteTime(const qint64 *startMs, qint64 sampleRate);
    // Cursor positions, for saves bounded by cursors.
    void setCursors(const CURSOR_INFO *cursors) { m_cursors = cursors; }
    bool isBuilding() const { return m_building; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static bool saveTxt(LaTransitionReport *report, const QString &path, const RptSaveSetting &options, double *progress);
    static bool saveCsv(LaTransitionReport *report, const QString &path, const RptSaveSetting &options, double *progress);
    int saveStatus() const { return m_saveStatus; }

    // Sample index of a report row.
    qint64 rowSample(int row) const;
    // The advanced search's reader of this report: it judges a label cell by
    // the label's value and a time cell by its timestamp, with the verdicts
    // the cell texts would give.
    std::unique_ptr<AdvSearchCells> searchCells() const;

private:
    friend class TransitionSearchCells;
    bool saveToFile(const QString &path, const RptSaveSetting &o, bool csv, double *progress);
    // First / last sample and columns of a save; false when nothing lies in the range.
    bool exportRange(const RptSaveSetting &o, qint64 *first, qint64 *last, int *c0, int *c1) const;
    QString timeText(qint64 sample) const;
    QString labelValue(int column, const quint8 *sample) const;
    bool maskedDiffers(const quint8 *a, const quint8 *b) const;

    std::unique_ptr<kVListRAM<int>> m_rows;
    const WFM_LIST *m_store = nullptr;
    const CHINFO *m_labels = nullptr;
    const CURSOR_INFO *m_cursors = nullptr;
    QStringList m_headers;
    int m_columnCount = 0;
    int m_rowCount = 0;
    QVector<int> m_labelIndex;
    QByteArray m_channelMask;
    qint64 m_timeOrigin = 0;
    bool m_everySample = false;
    bool m_absoluteTime = false;
    bool m_sampleCountMode = false;
    QDateTime m_startTime;
    qint64 m_sampleRate = 200000000;
    bool m_building = false;
    int m_saveStatus = SaveOk;
};

// The report row nearest to a cursor's position, for any report whose column 0
// answers Qt::UserRole + 2 with the row's timestamp. A letter outside A..Z gives 0.
qint64 reportRowAtCursor(QAbstractItemModel *report, const CURSOR_INFO *cursors, char letter);

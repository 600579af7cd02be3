#pragma once
// The measurement report of a logic-analyzer page: up to 200 user-defined
// measurement rows (type, one or two labels, a range between cursors or the
// capture's begin and end), calculated in the background one second after the
// last change, with Minimum, Maximum, Average and Total per row.
//
// Thread contract: the model lives in the GUI thread; the calculation runs on
// a LaMeasThread, and the array handed to it is not touched until Done comes
// back (queued).

#include "la/report/LaMeasRecords.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class cBinStream;
struct WFM_LIST;
class LaBlockSummary;
struct CHINFO;
struct CURSOR_INFO;

// The choices of one in-place editor: texts, the values written back (for the
// label columns the label index in the low 16 bits and the channel index in
// the high 16 bits), channel numbers and icons (empty when none).
struct LaMeasChoiceList {
    QStringList texts;
    QList<quint32> values;
    QList<quint32> channels;
    QList<QIcon> icons;
};

class LaMeasReport : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 200;
    enum { SaveOk = 0, SaveOpenFailed = 1, SaveNothing = 2 };
    enum { PositionRole = Qt::UserRole + 2, EditorValueRole = Qt::UserRole + 10, ExportRole = Qt::UserRole + 11 };
    enum SettingsTag { TagCurrent = 0x230620, TagPrevious = 0x220629, TagOld = 0x160419 };

    explicit LaMeasReport(QObject *parent = nullptr);
    ~LaMeasReport() override;

    void setSource(const CHINFO *labels, int labelCount, const CURSOR_INFO *cursors);
    // The decoder channels of a protocol label (the waveform area's answer).
    void setDecoderChannels(std::function<std::vector<int>(int label)> fn) { m_decoderChannels = std::move(fn); }
    // The page's store and (optional) its block summary, which lets the
    // calculations pass over quiet stretches.
    void setCapture(const WFM_LIST *store, const LaBlockSummary *summary = nullptr);
    void resetResults();
    void startCalcTimer();
    // The report is shown again: rows without results are calculated.
    void calculatePending();
    void invalidateCursorRows();
    void stopOrRefresh(bool stop);
    bool isCalculating() const { return m_calculating; }
    bool isTimerActive() const { return m_timer.isActive(); }
    bool isResultValid(int row) const;
    int measRowCount() const { return m_rowCount; }
    const LaMeasItem &item(int row) const { return m_items[size_t(row)]; }
    QString userInfo(int row) const;
    void setUserInfo(int row, const QString &text);   // the accepted text of the user-info editor
    int editingRow() const { return m_editRow; }
    void setEditingCell(int row, int column);

    bool loadSettings(cBinStream &s);
    bool loadUserInfo(cBinStream &s);
    void saveSettings(cBinStream &s) const;
    int lastSettingsTag() const { return m_tag; }
    void retranslateHeader();

    bool saveCsv(const QString &fileName, double *progress);
    bool saveTxt(const QString &fileName, double *progress) { return saveCsv(fileName, progress); }
    int saveStatus() const { return m_saveStatus; }

    static QString typeName(int code);
    // The editor choices of a cell.
    LaMeasChoiceList choices(int row, int column) const;
    static LaMeasChoiceList measurementTypes();
    LaMeasChoiceList labelChoices(bool analog) const;
    LaMeasChoiceList beginChoices() const { return cursorChoices(true); }
    LaMeasChoiceList endChoices() const { return cursorChoices(false); }
    static bool needsSecondLabel(int code) { return LaMeasCodes::needsSecondLabel(code); }
    int findLabel(const char *name) const;
    QString labelText(const char *name, int k) const;
    int labelChannel(int labelIndex, int k) const;
    bool isAnalogLabel(int labelIndex) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Waits for a running calculation (tests and shutdown).
    bool waitForCalculation(int timeoutMs);

public slots:
    void StartCalcThread();
    void onCalcFinished(LA_RUNTIME_MEAS_VAR *pRunTimeVar, int iMeasCount);

signals:
    void sigForceStop();
    void sig_UserInfoBtnChange(QString strValue, int iRow);
    void sig_UserInfoEnable(bool fEnable, int iRow);
    void calculationFinished();

private:
    void clearDone();
    // Rows that lost their results are calculated again while the report is in
    // use (its calculation was asked for since the last stop).
    void recalculateLater();
    QString cursorText(int v, bool from) const;
    LaMeasChoiceList cursorChoices(bool from) const;
    std::vector<int> channelList(int labelIndex) const;

    std::vector<LaMeasItem> m_items;
    int m_rowCount = kCapacity;
    QStringList m_userInfo;
    QStringList m_headers;
    const CHINFO *m_labels = nullptr;
    int m_labelCount = 0;
    const CURSOR_INFO *m_cursors = nullptr;
    QByteArray m_cursorCopy;
    QByteArray m_labelCopy;
    const WFM_LIST *m_store = nullptr;
    const void *m_storeTimes = nullptr;
    const LaBlockSummary *m_summary = nullptr;
    bool m_inUse = false;
    std::function<std::vector<int>(int)> m_decoderChannels;
    LA_RUNTIME_MEAS_VAR *m_results = nullptr;
    int m_resultCount = 0;
    bool m_calculating = false;
    QTimer m_timer;
    int m_saveStatus = SaveOk;
    int m_tag = 0;
    int m_editRow = -1, m_editColumn = -1;
    QObject *m_thread = nullptr;
};

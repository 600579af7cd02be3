#pragma once
// The Ethernet Report window a protocol-analyzer page opens on the frames of
// its report: an analysis on a worker (the Analysis button, a 100 ms poll of
// the job's counters), then fourteen pages chosen in a navigation tree:
// the packet list with a display filter and packet detail, the capture
// properties, protocol hierarchy, conversations, endpoints and I/O graph,
// and the analysis pages (expert information and the analysis tables, left
// empty until the analysis trackers exist). Every page exports as CSV.
//
// Every table is an EthernetReportTableModel behind an
// EthernetReportFilterProxy whose columns are functions over the dialog's
// current result (bindTableView); a new result is shown by model resets.
//
// Ownership: the dialog owns the frames and the result it shows; the
// protocol-analyzer page owns the kept report (EthKeptReport) and hands a
// pointer to it. A running job is shared with its worker; closing the dialog
// sets its cancel flag and returns at once. Large containers leave through
// discardInBackground, never freed on the GUI thread.
//
// Threads: GUI thread only (the job runs on the runner's thread).

#include "ethernet/filter/DisplayFilter.h"
#include "ethernet/report/BackgroundJobRunner.h"
#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/EthernetReportTableModel.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringMatcher>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

namespace Ui {
class EthernetReportDlg;
}

class QTableView;
class QTextStream;
class QTreeWidget;
class QTreeWidgetItem;

struct EthRptTableBinding {
    QTableView *view = nullptr;
    EthernetReportTableModel *model = nullptr;
    EthernetReportFilterProxy *proxy = nullptr;
};

class EthernetReportDlg : public QDialog
{
    Q_OBJECT
public:
    explicit EthernetReportDlg(EthReportPacketProvider provider, QWidget *parent = nullptr);
    ~EthernetReportDlg() override;

    void setRowSelector(EthRowSelector selector);
    void setPacketStoreFolder(const QString &folder);
    // Attaches the page's kept report: shows it when its key is the report's,
    // else starts reading the packet store when the store holds the key.
    void showKeptReport(EthKeptReport *kept, EthReportKeyFunction keyFunction);
    void startJob(std::shared_ptr<EthRptAnalysisJob> job);
    void rebuildViews();
    void showPage(QWidget *page);
    // Shows the packet of a report row in the list and asks the page to select the row.
    void selectPacketOfRow(int reportRow);

    const EthAnalysisResult &result() const { return m_result; }
    const QVector<EthernetReportPacket> &packets() const { return m_packets; }
    bool analysisRunning() const { return bool(m_job); }
    QString storeFolder() const { return m_storeFolder; }
    const QList<EthRptTableBinding> &bindings() const { return m_bindings; }
    const EthRptTableBinding *findBinding(const QObject *view) const;
    QList<QTableView *> tableViewsOnPage(QWidget *page) const;
    // The packet filter mode: 0 none, 1 display-filter expression, 2 text search.
    int packetFilterMode() const { return m_packetFilterMode; }

    // The save dialog of "Export CSV..."; tests answer it with a file name.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;
    static void setSaveFileChooser(SaveFileChooser chooser);

    // Shared text helpers of the pages.
    static QString expertSeverityLabel(const QString &severity);
    static QString ttlText(quint32 ttl);
    static QString htmlToPlainText(const QString &html);
    static quint64 macValueFromText(const QString &text);
    static QByteArray macBytesFromText(const QString &text);
    static QColor packetRowBackground(int colorClass);
    static QColor packetRowForeground(int colorClass);
    static QString formatRatePerSecond(double value, quint64 spanPs);
    static QString propertiesStatRow(const QString &label, const QString &captured, const QString &displayed);
    // The address and port parts of an endpoint text ("[fe80::1]:5000").
    static void splitEndpointText(const QString &text, QString &address, QString &port);

public slots:
    void OnAnalyzeClicked();
    void OnExportClicked();
    void OnFilterChanged();
    void OnNavSelectionChanged();
    void OnViewDoubleClicked(const QModelIndex &index);
    void OnTreeDoubleClicked(QTreeWidgetItem *pItem, int iColumn);
    void OnPacketCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void OnPacketFilterApply();
    void OnPacketFilterClear();
    void OnTpCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void OnIoSettingsChanged();
    void OnIoIntervalClicked(int iInterval);
    void OnAnalysisTimer();

private:
    void setupNavigationTree();
    void setupPacketList();
    void setupConversationPages();
    void setupConversationTable(QTableView *view, int family);
    void setupEndpointTable(QTableView *view, int family);
    void setupAnalysisTables();
    EthernetReportTableModel *bindTableView(QTableView *view);
    void refreshPages();
    void propertiesHtml();
    void fillProtocolHierarchy();
    void fillExpertTree();
    void updateNavigationCounts();
    void updateSummaryLine();
    void showPacketDetail(int row);
    bool filterTreeItem(QTreeWidgetItem *item, const QString &text);
    void exportTreeCsv(QTextStream &out, QTreeWidget *tree);
    void exportViewCsv(QTextStream &out, QTableView *view);
    bool packetMatchesDisplayFilter(int row) const;
    bool packetMatchesSearch(int row) const;
    void processPendingEvents();
    QString askSaveFileName(const QString &caption, const QString &filter);
    std::unique_ptr<EthReportDataBundle> takeData();

    std::unique_ptr<Ui::EthernetReportDlg> ui;
    EthReportPacketProvider m_provider;
    EthRowSelector m_rowSelector;
    EthAnalysisResult m_result;
    QVector<EthernetReportPacket> m_packets;
    QHash<int, int> m_packetIndexByRow;
    QVector<int> m_conversationRows[5];
    QVector<int> m_endpointRows[5];
    QList<EthRptTableBinding> m_bindings;
    DisplayFilter m_displayFilter;
    int m_packetFilterMode = 0;
    QString m_packetSearchText;
    QStringMatcher m_packetSearch;   // the search text, case-insensitive
    EthKeptReport *m_kept = nullptr;
    EthReportKeyFunction m_keyFunction;
    std::shared_ptr<EthRptAnalysisJob> m_job;
    QTimer m_analysisTimer;
    QString m_storeFolder;
};

#pragma once
// KvGraphicContainer: the value-over-time chart of a protocol-analyzer page.
// It owns up to 8 views (two rows: the main view above when the chart was
// saved so, the others below) and the series of each view (at most 8), reads
// and writes the chart section of the capture file and rebuilds the views
// from a section read.
//
// The page keeps one container for chart mode and hands it to the module
// (ChartSetup), which adds a view and its series and then appends points on
// the capture thread. At the start of every capture the page calls
// ClearPoints, so that times restart with empty series. A series whose store
// file cannot be made is reported (a warning notice) and not handed out:
// AddSeries answers null and the capture goes on without it.
//
// Threads: every operation runs on the GUI thread, except Serialize, which a
// page's file job may run on its worker: reading touches no widget (the
// views are rebuilt by RestoreViews on the GUI thread), writing collects the
// views' records on the GUI thread. Series are deleted (ClearAll, a section
// read, destruction) only while no capture feeds them.

#include "pa/framework/KvGraphicChart.h"
#include "pa/framework/KvGraphicSection.h"

#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace Ui { class KvGraphicContainer; }
class KvGraphicView;
class cBinStream;

class KvGraphicContainer : public QWidget, public KvGraphicChart {
    Q_OBJECT
public:
    explicit KvGraphicContainer(QWidget *parent = nullptr);
    ~KvGraphicContainer() override;

    // Null when 8 views exist.
    KvGraphicView *AddView(const QString &valueUnit, const QString &timeUnit);
    // Null for a position that is no view, a view with 8 series, or a store
    // file that cannot be made (reported).
    KvGraphicSeries *AddSeries(int view, const QString &name);
    KvGraphicView *View(int n) const;
    int ViewCount() const { return m_views.size(); }
    QList<KvGraphicSeries *> SeriesList(int n) const;
    void ClearAll();
    // Every series forgets its points (a new capture begins).
    void ClearPoints();

    bool Serialize(cBinStream &s, bool save);
    // Rebuilds the views from the last section read; false (nothing changed)
    // without one.
    bool RestoreViews();

    qint32 MainViewMode() const { return m_mainViewMode; }
    qint32 MainViewIndex() const { return m_mainViewIndex; }
    // The views in the upper row (the main view) and the lower row.
    int UpperRowViews() const;
    // The chart as a module sets it up (KvGraphicChart).
    int ChartViewCount() const override { return ViewCount(); }
    int ChartAddView(const QString &valueUnit, const QString &timeUnit) override;
    bool ChartSetYRange(int view, double minimum, double maximum) override;
    bool ChartShowLastPoints(int view, int n) override;
    KvGraphicSeries *ChartAddSeries(int view, const QString &name) override { return AddSeries(view, name); }
    QList<KvGraphicSeries *> ChartSeries(int view) const override { return SeriesList(view); }
    bool ChartSetSeriesStyle(int view, int series, const QColor &colour, int width) override;

    // The folder for the store files (tests); empty: the private temporary folder.
    void SetStoreFolder(const QString &folder) { m_storeFolder = folder; }
    // Why the last section read was refused (empty when it was not).
    QString ReadError() const { return m_readError; }

private:
    Ui::KvGraphicContainer *ui;
    QList<KvGraphicView *> m_views;
    std::array<std::vector<std::unique_ptr<KvGraphicSeries>>, KvGraphicMaxViews> m_series;
    KvGraphicSectionData m_restore;
    qint32 m_mainViewMode = 0;
    qint32 m_mainViewIndex = 0;
    QString m_storeFolder;
    QString m_readError;
};

#pragma once
// What a measuring module sees of its page's value-over-time chart: views
// with their units and ranges, and the series it appends points to. The
// page's chart container implements it and hands it to the module through
// the registry's ChartSetup (as a KvGraphicChart pointer). Every operation
// runs on the GUI thread while no capture feeds the series; the series
// themselves take points from the capture thread (KvGraphicSeries).

#include "pa/framework/KvGraphicSeries.h"

#include <QColor>
#include <QList>
#include <QString>

class KvGraphicChart {
public:
    virtual ~KvGraphicChart() = default;
    virtual int ChartViewCount() const = 0;
    // Adds a view; its position, or -1 when no more views fit.
    virtual int ChartAddView(const QString &valueUnit, const QString &timeUnit) = 0;
    virtual bool ChartSetYRange(int view, double minimum, double maximum) = 0;
    virtual bool ChartShowLastPoints(int view, int n) = 0;
    // Null for a position that is no view, a full view or a store file that cannot be made.
    virtual KvGraphicSeries *ChartAddSeries(int view, const QString &name) = 0;
    virtual QList<KvGraphicSeries *> ChartSeries(int view) const = 0;
    virtual bool ChartSetSeriesStyle(int view, int series, const QColor &colour, int width) = 0;
};

#pragma once
// KvGraphicView: one chart of a protocol-analyzer page's value-over-time
// chart. It draws the series attached to it as lines against time, with a
// legend of toggle buttons (a checked button hides its series), value and
// time labels at the corners of the plot and a settings button. Four modes
// choose the time window: all data, the last n points, the last period, and
// a window picked by dragging (with a glide after a quick drag) and wheel
// zooming. A refresh timer repaints while data arrive.
//
// GUI thread only. The view does not own its series (the container does);
// every drawing and range call goes through the series' own lock, so a
// capture thread may append meanwhile.

#include "pa/framework/KvGraphicSection.h"
#include "pa/framework/ui/KvGraphicSettingDlg.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace Ui { class KvGraphicView; }
class QPushButton;

class KvGraphicView : public QWidget {
    Q_OBJECT
public:
    explicit KvGraphicView(QWidget *parent = nullptr);
    ~KvGraphicView() override;

    void SetUnits(const QString &valueUnit, const QString &timeUnit);
    QString ValueUnit() const { return m_valueUnit; }
    QString TimeUnit() const { return m_timeUnit; }
    void StartRefresh(int ms);
    bool IsRefreshing() const { return m_refresh.isActive(); }
    bool IsGliding() const { return m_glide.isActive(); }

    // False when the series is attached already; otherwise it takes palette
    // entry k (k series before it), width 1, and a legend button.
    bool AttachSeries(KvGraphicSeries *series);
    int SeriesCount() const { return m_series.size(); }
    KvGraphicSeries *Series(int i) const { return m_series.value(i); }
    QPushButton *LegendButton(int i) const { return m_legend.value(i); }

    void ShowLastPoints(int n);
    void SetYRange(double minimum, double maximum);
    bool SetSeriesStyle(int i, const QColor &colour, int width, int styleWord);
    KvGraphicStyle SeriesStyle(int i) const { return m_styles.value(i); }
    // Mode 2 over the span shown now, refreshing.
    void FollowLatest();

    KvGraphicViewRecord GetViewRecord() const;
    void ApplySavedSettings(const KvGraphicViewRecord &record, const std::vector<KvGraphicStyleRecord> &styles);

    // The mode's settings (as the settings dialog edits them).
    KvGraphicViewSettings Settings() const;
    qint32 Mode() const { return m_mode; }
    quint64 ShownStart() const { return m_shownStart; }
    quint64 ShownEnd() const { return m_shownEnd; }
    // The value range of the last paint (after margin, rounding and the user range).
    double ShownLow() const { return m_shownLow; }
    double ShownHigh() const { return m_shownHigh; }
    // The plot rectangle (the layout's place for it, in view coordinates).
    QRect PlotRect() const;

public slots:
    void on_bnSettingClicked();
    void onNewtonTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Frame {
        quint64 start = 0, end = 0;
        double low = 0, high = 0;
    };
    Frame frameOfMode() const;
    bool isShown(int i) const;
    // The earliest first time and latest last time of the view's series.
    void dataSpan(quint64 &first, quint64 &last) const;
    void clampCentre(qint64 &centre, qint64 half, bool *clamped = nullptr) const;
    void setLabel(class QLabel *label, const QString &text);

    Ui::KvGraphicView *ui;
    QVector<KvGraphicSeries *> m_series;
    QVector<QPushButton *> m_legend;
    QVector<KvGraphicStyle> m_styles;
    QString m_valueUnit, m_timeUnit;
    qint32 m_mode = 0;
    qint64 m_lastPoints = 1;
    qint64 m_lastPeriod = 1;
    quint64 m_shownStart = 0, m_shownEnd = 0;
    double m_shownLow = 0, m_shownHigh = 0;
    double m_userMin = 0, m_userMax = 0;
    bool m_userRange = false;
    QTimer m_refresh;
    QTimer m_glide;
    // Dragging.
    bool m_dragging = false;
    QPoint m_pressPos, m_releasePos, m_currentPos, m_previousPos;
    qint64 m_pressTime = 0, m_releaseTime = 0, m_lastMoveTime = 0;
    QElapsedTimer m_clock;
    // Gliding.
    double m_glideSpeed = 0, m_boost = 0, m_decay = 0.0005;
    bool m_glideLater = false;
};

#pragma once
// KvGraphicSettingDlg ("Graphic Settings"): the dialog behind a chart view's
// settings button. The user picks each series' line colour, the view mode
// with its number of points or its period (in "ns", "us", "ms" or "s"), and
// automatic or user-defined value limits. It works on copies; the view takes
// the results back only after OK. A points count below 1 or a period not
// above 0 is refused with a warning and the dialog stays open.

#include "pa/framework/KvGraphicSeries.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <QVector>

namespace Ui { class KvGraphicSettingDlg; }
class QAction;
class QMenu;

// What the view and the dialog exchange.
struct KvGraphicViewSettings {
    qint32 mode = 0;          // 0 all, 1 last points, 2 last period, 3 selected range
    qint64 lastPeriod = 1;    // ps
    qint64 lastPoints = 1;
    qint32 userRange = 0;     // 1: the user limits are in force
    double userMaximum = 0;
    double userMinimum = 0;
};

// The legend icon of a colour: 20 x 20 black with a 2-pixel line of the
// colour from (2, 10) to (18, 10).
QIcon KvGraphicLegendIcon(const QColor &colour);

class KvGraphicSettingDlg : public QDialog {
    Q_OBJECT
public:
    KvGraphicSettingDlg(const QVector<KvGraphicStyle> &styles, const QStringList &names, const QString &valueUnit,
                        const KvGraphicViewSettings &settings, QWidget *parent = nullptr);
    ~KvGraphicSettingDlg() override;

    // Style i as edited; style 0 for an index that is not valid.
    KvGraphicStyle GetSeriesStyle(int i) const;
    // The settings as edited (read after OK).
    KvGraphicViewSettings Settings() const { return m_settings; }
    // The period unit shown: 1 "ns", 2 "us", 3 "ms", 4 "s".
    int PeriodUnit() const { return m_unit; }

    void on_cbModelChanged(int index);
    void on_XAxisRangeSelChanged(int index);
    void on_YAxisRangeSelChanged(int index);

public slots:
    void onbnColorMenu_clicked(QAction *entry);
    void on_pbOK_clicked();
    void on_pbCancel_clicked() { reject(); }
    void on_bnXRangeUnit_clicked();

private:
    void showSwatch(int series);
    void warn(const QString &text);

    Ui::KvGraphicSettingDlg *ui;
    QVector<KvGraphicStyle> m_styles;
    QStringList m_names;
    KvGraphicViewSettings m_settings;
    int m_edited = -1;
    int m_unit = 1;
    QMenu *m_colourMenu = nullptr;
};

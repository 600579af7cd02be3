#pragma once
// The I/O graph of the Ethernet report: one value per interval as a line
// over a white plot with grid and labels, a red mark above every interval
// that holds a packet with a warning or an error. A click on an interval
// emits its index.

#include <QString>
#include <QVector>
#include <QWidget>

class EthRptIoGraphWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EthRptIoGraphWidget(QWidget *parent = nullptr);

    void setData(const QVector<double> &values, const QVector<int> &issues, double intervalSeconds,
                 const QString &axisLabel);
    void clearData();

    const QVector<double> &values() const { return m_values; }
    const QVector<int> &issues() const { return m_issues; }
    double interval() const { return m_interval; }
    QString axisLabel() const { return m_axisLabel; }
    // The plot rectangle for the widget's size.
    QRect plotRect() const;

signals:
    void sigIntervalClicked(int iInterval);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QVector<double> m_values;
    QVector<int> m_issues;
    double m_interval = 1.0;
    QString m_axisLabel;
};

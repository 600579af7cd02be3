#pragma once
// QtWaitingSpinner: a small animated ring of rounded bars with a fading trail
// behind a moving head bar, driven by its own timer.

#include <QColor>
#include <QWidget>

class QTimer;

class QtWaitingSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit QtWaitingSpinner(QWidget *parent = nullptr);

    void setColor(const QColor &color) { m_color = color; }
    void setRoundness(double roundness);
    void setTrailMinOpacity(double percent) { m_minTrailOpacity = percent; }
    void setTrailFadePercent(double percent) { m_trailFadePercent = percent; }
    void setLineCount(int count);
    void setTurnsPerSecond(int turns);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setInnerRadius(int radius);

    QColor color() const { return m_color; }
    double roundness() const { return m_roundness; }
    int lineCount() const { return m_lineCount; }
    int counter() const { return m_counter; }
    bool isSpinning() const;
    int interval() const;

    // Colour of the bar `distance` steps behind the head.
    static QColor barColor(int distance, int lineCount, double trailFadePercent, double minOpacityPercent,
                           const QColor &color);

public slots:
    void start();
    void stop();
    void rotate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSize();
    void updateTimer();

    QColor m_color = Qt::black;
    double m_roundness = 70.0;
    double m_minTrailOpacity = 15.0;
    double m_trailFadePercent = 70.0;
    int m_turnsPerSecond = 1;
    int m_lineCount = 12;
    int m_lineLength = 15;
    int m_lineWidth = 5;
    int m_innerRadius = 10;
    QTimer *m_timer = nullptr;
    int m_counter = 0;
};

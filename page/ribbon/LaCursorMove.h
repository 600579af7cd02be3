#pragma once
// LaCursorMove: the small form on the ribbon's cursor page that moves one or
// several cursors by searching the capture (by edge, time, value or decoded
// text, pulse width). It does no search itself: it turns its fields into one
// of five signals that go to its page's waveform area.

#include "la/waveform/LaWaveformRecords.h"

#include <QMetaObject>
#include <QWidget>

class QAction;
class QMenu;
class WaveformArea;

namespace Ui { class LaCursorMove; }

class LaCursorMove : public QWidget
{
    Q_OBJECT
public:
    explicit LaCursorMove(QWidget *parent = nullptr);
    ~LaCursorMove() override;

    // Binds the form to an area (undoing a previous binding) and lists its rows.
    void setWaveformArea(WaveformArea *area);
    void retranslate();
    int selectedCursor() const { return m_selectedCursor; }
    bool freshStart() const { return m_freshStart; }
    QMenu *cursorMenu() const { return m_cursorMenu; }

    // Remote operations (true on success).
    bool setSearchByEdge(const QString &channelText, int edgeCount, int edgeType);
    bool setSearchByTime(qint64 picoseconds);
    bool setSearchByValueMatch(const QString &rowText, const QString &valueText);
    bool setSearchPulseWidth(const QString &rowText, int pulseType, int condition, qint64 t1Ps, qint64 t2Ps);
    // direction 1: left, anything else: right.
    bool startSearch(int direction, int cursorIndex, int count);

    // Value and mask of a value text for a row of `width` channels (bit 0 the
    // row's first listed channel); false when the text is wrong (all don't care).
    static void valueAndMask(const QString &text, int width, quint64 *value, quint64 *mask);

signals:
    void sig_CursorMoveByEdge(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iChannel,
                              int iEdgeCount, int iEdgeType);
    void sig_CursorMoveByTime(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, quint64 i64Time_ps);
    void sig_CursorMoveByValueMatch(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iLabel,
                                    quint64 i64Value, quint64 i64Mask);
    void sig_CursorMoveByTextMatch(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iLabel,
                                   QString strText);
    void sig_CursorMoveSearchPulseWidth(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iLabel,
                                        int iPulseType, int iCondition, qint64 iT1_ps, qint64 iT2_ps);

public slots:
    void on_LeftRightClicked();
    void on_LeftRightMultipleClicked();
    void on_cbMoveType_currentIndexChanged(int index);
    void on_cbTimeCondition_currentIndexChanged(int index);
    void on_LabelChanged(LPCHINFO lpChInfo, int iLabelCount, LPCHINFO lpChBackup);
    void on_CursorSelect(QAction *pAction);
    void on_CursorMoved(int iCursorIdx);

private:
    void startMove(int reference, int count, bool right);
    void refreshLists();
    void showRowOfType(int type);
    void fillItemTexts();
    bool readTime(const QString &text, int unit, quint64 *ps) const;
    void putTime(qint64 ps, class QLineEdit *edit, class QComboBox *unit);
    bool senderIsRight() const;
    static QIcon cursorIcon(int i);

    Ui::LaCursorMove *ui;
    WaveformArea *m_area = nullptr;
    QList<QMetaObject::Connection> m_links;
    QMenu *m_cursorMenu = nullptr;
    int m_selectedCursor = 1;
    bool m_freshStart = true;
};

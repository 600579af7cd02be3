#pragma once
// The plain member groups of WaveformArea (no virtual operations): view and
// drawing state, child widgets and layout, owned data objects, live state.

#include "la/waveform/LaAreaLayout.h"
#include "la/waveform/LaColumns.h"
#include "la/waveform/LaDisplayState.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"

#include <QFont>
#include <QMutex>
#include <QPicture>
#include <QPixmap>
#include <QRect>

#include <array>

class QMenu;
class QPushButton;

typedef LaTimeScale LaWaveformView;

struct WaveformArea_DrawRelated {
    LaTimeScale m_view;                 // view range, zoom, pixel map
    bool m_trigValid = false;
    qint64 m_trigPos = 0;               // ps
    QImage m_waveLayer;                 // cached row layer: lines over the stripes (opaque in the waveform rectangle)
    QPicture m_textLayer;               // cached row layer: the texts, recorded
    QMutex m_layerMutex;
    quint64 m_stampStart = 0, m_stampSpan = 0;   // view taken by the last layer rebuild
    int m_stampWidth = -1;
};

struct WaveformArea_UIComponent {
    QPushButton *m_btnAddLabel = nullptr, *m_btnDelLabel = nullptr;
    QPushButton *m_btnZoomIn = nullptr, *m_btnZoomOut = nullptr;
    QPushButton *m_btnDecodeStop = nullptr, *m_btnDecode = nullptr;
    QPushButton *m_btnLivePlay = nullptr;
    QPushButton *m_btnNote = nullptr;
    QMenu *m_addMenu = nullptr;
    QMenu *m_timeDivMenu = nullptr;
    QMenu *m_rbtnMenu = nullptr;
    LaAreaLayout m_layout;
    QRect m_rcCursorBar, m_rcRuler, m_rcWave, m_rcLabel;
    std::array<QRect, 4> m_rcColumn{};
    QFont m_mainFont, m_rulerFont, m_cursorFont;
    int m_noteState = 0;                // 0 off, 1 armed, 2 dragging
    QPoint m_noteP1, m_noteP2;
};

struct WaveformArea_Data {
    LaColumnData m_columns;             // per-frame column data of the visible range
    qint64 m_dsoDelay = 0;              // oscilloscope stack delay, ps
};

struct WaveformArea_LiveMode {
    LaDisplayState m_display;           // locked / live mode / live play / frozen, live counters
};

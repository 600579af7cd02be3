#pragma once
// A shown page (accessible name "VirtualSubWindow", as the area looks for its
// page) holding a waveform area of a logic-analyzer page that fills it.

#include "la/waveform/ui/WaveformArea.h"

#include <QApplication>
#include <QWidget>

#include <memory>

inline WaveformArea *makeShownTestArea(std::unique_ptr<QWidget> &page, int width, int height, qint64 sampleRate)
{
    page = std::make_unique<QWidget>();
    page->setAccessibleName(QStringLiteral("VirtualSubWindow"));
    page->resize(width, height);
    auto *area = new WaveformArea(1, 16, 1, page.get());
    area->setGeometry(0, 0, width, height);
    area->setSampleRate(sampleRate);
    page->show();
    QApplication::processEvents();
    return area;
}

#pragma once
// The stacked oscilloscope's connection record: what the capture controller
// keeps and the "Stack External DSO Settings" dialog edits.

#include <QString>
#include <QtGlobal>

struct StackDsoSettings {
    qint32 brandId = 0;          // 0: none (emulation)
    qint32 connectionKind = 0;   // 0 USB, 1 TCP/IP
    QString model;
    qint64 reserved = 65000;     // passed through
    qint32 ip[4] = {0, 0, 0, 0};
    bool enabled = false;        // takes part in captures
    bool connected = false;
    qint32 channels = 0;
};

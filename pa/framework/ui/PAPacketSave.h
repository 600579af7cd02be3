#pragma once
// The page's "Save as PCAP" command: the checks, the save-file dialog, the
// format chosen by the name and the filter, the writer and its warning.
// GUI thread only.

#include "pa/framework/PAPacketExport.h"

#include <QString>

#include <functional>

class QWidget;

// The name chosen in the save dialog and the filter selected there give the
// file written and its format: ".pcapng" and ".pcap" (any letter case) say it
// themselves; any other name gets ".pcapng" when the filter names PCAPNG,
// else ".pcap".
struct PAPacketFileChoice {
    QString fileName;
    PAPacketFormat format = PAPacketFormat::Pcap;
};
PAPacketFileChoice PAPacketFileFor(const QString &answer, const QString &selectedFilter);

// What the command needs of the page's current table (the second table for a
// module that shows its frames there).
struct PAPacketSaveSource {
    bool hasPackets = false;           // the module's packet capability
    const PAPacketRows *rows = nullptr;   // the filter's rows while a filter is applied, else the store
    int valueColumns = 0;              // the table model's column count - 1
    PAPacketTime time;
    QString proposedName;   // the page's file stem (as the report export makes it) + ".pcap"
};

// Runs the command: a module without packets gets "Save as PCAP is only
// supported for protocols with PCAP support."; an empty table does nothing;
// otherwise the dialog "Save as PCAP/PCAPNG" asks for the file, and a failed
// write says "Failed to save packet file!". True when a file was written.
bool PASavePacketCapture(QWidget *parent, const PAPacketSaveSource &source);

// How the command asks for a file (tests replace it): parent, caption, start
// name, filters; the chosen name (empty: cancelled) and in *filter the chosen
// filter. Unset: QFileDialog::getSaveFileName.
using PAPacketFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start,
                                                  const QString &filters, QString *filter)>;
void PASetPacketFileChooser(PAPacketFileChooser chooser);

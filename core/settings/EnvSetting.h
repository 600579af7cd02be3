#pragma once
// EnvSetting: the 27 user options ("environment settings").
//
// They are defined by a fixed table (id = row 0..26), kept in
// "EnvSettings.kvr" in the settings folder (one entry per option, keyed by the
// option's name) and held in a process-wide cache so that readers never touch
// the file. Read an option with EnvSetting::value(id) where it is needed; do
// not keep copies, so a change made in the Options dialog is seen at the next
// use.
//
// Thread safety: the cache is an immutable snapshot swapped under a lock;
// value/load may be called from any thread while the GUI thread reloads.
// tempFileName is safe from any thread.
//
// Temporary files: tempFileName() gives "<working dir>/Temp/Kv<pid>-<n>.tmp".
// The start-up removes what earlier runs left in the Temp folder, but keeps
// the files whose <pid> is a running process (another instance). Files in
// the Temp folder should therefore be named by tempFileName().

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace EnvSetting {

enum OptionType {
    TypeFlag = 0,   // 0 or 1, a check box
    TypeSpin = 1,   // minimum..maximum, a spin box
    TypeChoice = 2, // 0-based index into choices, a combo box
    TypeNumber = 4, // minimum..maximum, a slider with a value label
    TypeFolder = 5, // a folder path (text)
};

// One row of the option table.
struct EnvSettingDef {
    char name[64];              // key in "EnvSettings.kvr" and (translated) label
    qint32 type;                // OptionType
    qint32 defaultValue;        // when the file has no entry; unused for the folder row
    qint32 minimum;             // a value read from the file is clamped into
    qint32 maximum;             //   minimum..maximum when the two differ
    const char *const *choices; // texts of a choice option, ended by nullptr; or nullptr
};

enum OptionId {
    DefaultLabelHeight = 0,
    WorkingDirectory = 1,
    WaveformDisplayType = 2,
    ExpandedWaveformColor = 3,
    LoadLastEnvironmentOnStart = 4,
    SaveWaveformAfterEachAcquisition = 5,
    RepeatAcquisitionBehavior = 6,
    DisplayRowNumberInDecodeReport = 7,
    TriggerOutPulseWidth = 8,
    ShowWaveformValueTooltip = 9,
    AutoReconnectDevice = 10,
    ShowChannelInformation = 11,
    ShowValueInformation = 12,
    ShowTriggerInformation = 13,
    ShowChannelActivity = 14,
    UseMulticoreProcessing = 15,
    DisplayReportTimestamp = 16,
    ShowCursorPositionInReport = 17,
    ShowCursorSeparateTime = 18,
    CursorFontSizeInReport = 19,
    ReportDataDisplayByteNumber = 20,
    DisplayTimeScaleDashLine = 21,
    EnableLabelCombineByDragging = 22,
    MaxCursorMeasurementTabCount = 23,
    DetailReportByteNumbers = 24,
    StopConversionWhenMemoryFull = 25,
    ShowStatisticReportOnStartup = 26,
    OptionCount = 27
};

// The table row of an option; an id outside 0..26 gives an empty row
// (name "", all numbers 0, no choices).
const EnvSettingDef &definition(int id);

// The option (int for flags, spins, choices and numbers; QString for the
// folder). An id outside 0..26 gives the boolean false. With an unusable
// options file: the boolean false (no document folder) or an invalid variant.
QVariant value(int id);
QVariant load(int id); // same as value()

// Empties the cache and refills it from the options file (also picks up a
// new document folder).
void reload();

// Stores an integer option in the cache and the options file; true when the
// file entry was written.
bool setValue(int id, int value);

// The working directory (option 1) with a trailing separator, created (last
// level) when missing. An empty option gives the default working directory.
QString workingDirectory();
// "<working directory>Temp/", created (last level) when missing.
QString tempFolder();
// A new, process-wide unique path "<temp folder>Kv<pid>-<n>.tmp" (n counts from 0).
QString tempFileName();
// Empties a temporary folder of what no running process uses: the files
// "Kv<pid>-<n>.tmp" of live processes stay (a second instance works in the same
// folder), this process's own only when `keepOwnFiles` (its pages' swap files
// while they are open); everything else goes, and a sub-folder goes unless it
// still holds a kept file. The folder itself stays. True when everything that
// was to go is gone.
bool removeUnusedTempFiles(const QString &folder, bool keepOwnFiles);
// The settings folder with a trailing separator ("<document folder>/Tavik/WYN/").
QString defaultWorkingDirectory();
// The options file ("<settings folder>EnvSettings.kvr").
QString filePath();

} // namespace EnvSetting

#pragma once
// The advanced trigger settings for repeated test captures, kept in
// "UserEnv_PA.kvr" below the document folder: ranges, steps and random draws for
// the trigger timer and counter values, and "Manual Stop Only".

#include <QString>
#include <QtGlobal>

struct AdvTrigRecord {
    qint64 i64TimeMin = 0;     // ns
    qint64 i64TimeMax = 0;     // ns
    qint64 i64TimeStep = 0;    // ns
    qint32 i32CountMin = 0;
    qint32 i32CountMax = 0;
    qint32 i32Flags = 0;       // AdvTrigFlag
    qint32 i32TimeRandCount = 0;
    qint32 i32CountRandCount = 0;
};

namespace AdvTrigFlag {
constexpr qint32 AdjustTimer = 0x01;
constexpr qint32 AdjustCounter = 0x02;
constexpr qint32 RandomTime = 0x04;
constexpr qint32 RandomCounter = 0x08;
constexpr qint32 ManualStop = 0x10;
}

// The settings file: the document folder + "/Tavik/WYN/UserEnv_PA.kvr"; empty
// when there is no document folder.
QString advTrigSettingsPath();
// All zero when the file cannot be used. The minimum is kept under the key
// "AdvTrig_TimeMax" and the maximum under "AdvTrig_TimeMin", as the file has
// always held them.
AdvTrigRecord loadAdvTrigSettings(const QString& path = advTrigSettingsPath());
// False (nothing written) when the file cannot be used.
bool saveAdvTrigSettings(const AdvTrigRecord& record, const QString& path = advTrigSettingsPath());

// Time fields: the unit (1 ns .. 4 s) a stored value opens with and the number shown.
void advTrigTimeField(qint64 ns, qint64* shown, int* unit);
// A field's text read as C atof reads it (leading number, else 0) times the unit, truncated.
qint64 advTrigTimeOf(const QString& text, int unit);
// What OK does before saving: the ranges ordered, the maximum time and the step at least 5 ns.
void advTrigNormalize(AdvTrigRecord& record);

#pragma once
// Program-wide helpers: engineering-unit formatting of measured values,
// parsing of typed values with unit suffixes, bus values by radix, path
// handling, a few file helpers and the instrument model tables. Reentrant;
// they may be called from worker threads. (The settings and document folders
// are in core/settings/SettingsPaths.h, the dialog helpers in widgets/GuiHelpers.h.)

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <functional>

class QFileInfo;

// ---- formatting of values ---------------------------------------------------

// "Hz".."GHz" / "bps".."Gbps": below 0.1 gives "< 0.1Hz" ("< 0.1bps"); an
// integer value is written without decimals ("12KHz"), any other with exactly
// `precision` decimals ("1.50Kbps"); a fraction that rounds up to a whole unit
// carries ("1999.999" bps, precision 2: "2Kbps").
QString formatFrequency(double hertz, int precision);
QString formatBitRate(double bitsPerSecond, int precision);

// Value in microamperes / microvolts, rounded to a multiple of `step` (when
// above 0, halves away from zero), printed in "uA".."kA" / "uV".."kV" with up
// to three decimals, trailing zeros dropped ("1.5mA", "2V").
QString formatCurrent(double microamperes, int step);
QString formatVoltage(double microvolts, int step);

// Walk the ladder on the caller's integer (truncating per step of 1000) and
// return the unit text; the caller prints the value.
QString scaleCurrentUnit(qint64 &microamperes);
QString scaleVoltageUnit(qint64 &microvolts);

// Time in picoseconds with a unit of "ps".."s" ("1.500ns", with trimZeros
// "1.5ns"; a whole value "5ns"). formatTimePs2 puts one space before the unit
// and takes precisions up to 9.
QString formatTimePs(double picoseconds, int precision, bool trimZeros);
QString formatTimePs2(double picoseconds, int precision, bool trimZeros);

QString formatPsInteger(qint64 picoseconds, bool withUnit);   // "1500" or "1500 ps"
QString formatPsAsSeconds(qint64 picoseconds, bool withUnit); // "0.000000001500" (+ " S")
QString formatBytesAsMB(qint64 bytes);                        // "250MB", "1.5MB"
QString formatPercent(double ratio);                          // 0.5 -> "50.0%"

// Bus value text. flags bit 0: Gray-code the value first. Radix 0 hex (upper
// case, (bitCount + 3) / 4 digits), 1 decimal, 2 octal, 3 binary (bitCount
// digits), 4 ASCII name of the low byte ("<LF>", "'A'", "<c8h>"); any other
// radix gives an empty text.
QString formatValueByRadix(int flags, quint64 value, int radix, int bitCount);

// Row label of a channel: below 4096 the number, 4096.. "EXT DSO CH1"..,
// 8192.. "DSO CH0"..
QString dsoChannelName(int channel);
QString dsoChannelName2(int channel);

// ---- parsing of typed values --------------------------------------------------

// Leading number of the text; times 1e3 when it holds a "K" (any case), else
// 1e6 for "M", else 1e9 for "G"; truncated. "2.5k" -> 2500, "19.2K" -> 19200.
qint64 parseNumberWithMultiplier(const QString &text);

// "10Kb" -> 10000 bits, "10KB" -> 80000 bits; only K/M/G prefixes count, the
// integer part of the number is taken ("1.5KB" -> 8000); anything else 0.
qint64 parseSizeInBits(const QString &text);

// A number followed by one of the units (or by none: factor 1), blanks
// allowed between. Among the units that end the text the longest is taken
// (ties: the first in the list), so the order of the list does not matter.
// The micro sign (U+00B5) and the Greek mu (U+03BC) count as "u", so "100µV"
// is read with the unit "uV". False (value untouched) when no number is there.
bool parseWithUnits(const QString &text, double &value, const QStringList &units, const QList<double> &factors,
                    Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// Time with "ps", "ns", "us", "ms", "s" (any case) into picoseconds.
bool parseTimeToPs(const QString &text, double &picoseconds);

// First index at or after `start` of any of the (Latin-1) characters; -1 when none.
int indexOfAnyChar(const QString &text, const QByteArray &chars, int start = 0);

// ---- paths and files ------------------------------------------------------------

// Every "\" becomes "/", the path is cleaned and given native separators; a
// trailing separator of the input is kept (one).
QString toNativeCleanPath(const QString &path);
// Part after / up to and with the last separator of the cleaned path; without
// a separator both give the whole cleaned path.
QString fileNameOfPath(const QString &path);
QString folderOfPath(const QString &path);
// Whether the folder part (before the last "/", else "\") of the path exists.
bool parentDirExists(const QString &path);
// Shortened path for labels: root, "...", then as many trailing folders as
// fit ("/.../c/file.txt"); at worst the last characters ("/...txt").
QString elidePath(const QString &path, int maximumLength);
// The first maximumLength characters followed by "..." when longer.
QString elideText(const QString &text, int maximumLength);

// Opens "Test.kvr" in the folder (path ending in a separator) for writing
// (leaving it there); whether that worked.
bool canWriteInFolder(const QString &folder);

// Deletes every (not hidden) file of the folder and every subfolder after
// emptying it; the folder itself stays. Symbolic links are removed as links,
// never followed. True only when everything listed was removed.
// With `keep`: entries for which it answers true are left alone (and so is
// the subfolder holding them) without counting as a failure.
using KeepEntry = std::function<bool(const QFileInfo &)>;
// An empty folder path removes nothing and answers false.
bool removeFolderContents(const QString &folder, const KeepEntry &keep = KeepEntry());

FILE *fopenUtf8(const char *path, const char *mode);
bool isValidUtf8(const char *bytes, qint64 length);

// Opens the desktop's file manager at the file.
void revealInExplorer(const QString &path);

// ---- devices ------------------------------------------------------------------------

bool isKnownDeviceModel(int modelCode);
int deviceFamilyOfModel(int modelCode); // -1 when the code is in no family
bool isKernelVersion5();

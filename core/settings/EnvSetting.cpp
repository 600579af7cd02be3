/*
 * Serves the program's options from a key file through an in-memory cache, and builds the working
 * and temporary folders on top of them. A fixed table gives each option its key, type, default and
 * range, and the option id is the index into both the table and the cache. The cached vector is
 * never changed once published: readers take a shared pointer to it under the lock and read
 * without the lock, while writers put a new vector in its place. The first load() fills the cache,
 * and setValue() updates both cache and file.
 */
#include "core/settings/EnvSetting.h"

#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QVector>

#include <atomic>
#include <memory>

namespace EnvSetting {

namespace {

const char *const kDisplayTypes[] = {"Timing Value", "Logic Value", "None", "Timing Value (Without Unit)", nullptr};
const char *const kExpandedColors[] = {"Same as origin", "Change by channel", nullptr};
const char *const kRepeatBehaviors[] = {"No Decode and Waveform Display", "Apply Decode and Waveform Display (1s Gap)",
                                        "Apply Decode and Waveform Display (2s Gap)",
                                        "Apply Decode and Waveform Display (5s Gap)", nullptr};
const char *const kTimestampChoices[] = {"Show Timing Info.", "Show Timing With Date Time Info.", "Show Sample Count",
                                         "Show Timing Info (Begin at 0s)", nullptr};
const char *const kReportBytes[] = {"8", "16", "24", "32", nullptr};
// Seven entries, and the table row using them limits its value to 0..6; a change in their number
// must change that maximum too.
const char *const kDetailBytes[] = {"1024", "2048", "4096", "8192", "16384", "32768", "65536", nullptr};

// The row position is the option id, so rows must stay in the order of the ids. The name doubles
// as the key in the file: rewording it makes a value stored under the old name unreachable, and
// the default is used instead.
const EnvSettingDef kTable[OptionCount] = {
    {"Default Label Height", TypeNumber, 45, 10, 500, nullptr},
    {"Working Directory", TypeFolder, 0, 0, 0, nullptr},
    {"Waveform Display Type", TypeChoice, 0, 0, 0, kDisplayTypes},
    {"Expanded Waveform Color", TypeChoice, 1, 0, 0, kExpandedColors},
    {"Load Last Environment on Software Start", TypeFlag, 0, 0, 0, nullptr},
    {"Save Waveform After Each Acquisition", TypeFlag, 0, 0, 0, nullptr},
    {"Repeat Acquisition Behavior", TypeChoice, 0, 0, 0, kRepeatBehaviors},
    {"Display Row Number in LA Decode Report", TypeFlag, 1, 0, 0, nullptr},
    {"Trigger Out Pulse Width (us)", TypeNumber, -1, -1, 10000000, nullptr},
    {"Show Waveform Value Tooltip on Cursor Position", TypeFlag, 1, 0, 0, nullptr},
    {"Auto-reconnect device", TypeFlag, 1, 0, 0, nullptr},
    {"Show Channel Information In Waveform Display", TypeFlag, 1, 0, 0, nullptr},
    {"Show Value Information In Waveform Display", TypeFlag, 0, 0, 0, nullptr},
    {"Show Trigger Information In Waveform Display", TypeFlag, 0, 0, 0, nullptr},
    {"Show Channel Activity In Waveform Display", TypeFlag, 0, 0, 0, nullptr},
    {"Use Multicore Processing", TypeFlag, 1, 0, 0, nullptr},
    {"Display Report Timestamp Information", TypeChoice, 1, 0, 0, kTimestampChoices},
    {"Show Cursor Position In Decode/Transition Report", TypeFlag, 1, 0, 0, nullptr},
    {"Show Cursor Separate Time on Cursor bar", TypeFlag, 1, 0, 0, nullptr},
    {"Cursor Font Size in Report Area", TypeNumber, 6, 4, 15, nullptr},
    {"Report Data Display Byte Number", TypeChoice, 0, 0, 0, kReportBytes},
    {"Display Waveform Time Scale Dash Line", TypeFlag, 1, 0, 0, nullptr},
    {"Enable Label Combine by Mouse Dragging", TypeFlag, 1, 0, 0, nullptr},
    {"Max. Logic Analyzer Cursor Measurement Tab Count", TypeSpin, 3, 3, 10, nullptr},
    {"Detail Report Byte Numbers", TypeChoice, 2, 0, 6, kDetailBytes},
    {"Stop Waveform Conversion When Device Memory Is Full", TypeFlag, 1, 0, 0, nullptr},
    {"Show Statistic Report on startup", TypeFlag, 1, 0, 0, nullptr},
};

// Lets definition() return a valid reference for an id out of range.
const EnvSettingDef kEmptyRow = {"", 0, 0, 0, 0, nullptr};

using Snapshot = std::shared_ptr<const QVector<QVariant>>;

// Guards the pointer g_cache, not the vector behind it, which is const and can be read by several
// threads at once.
QMutex g_lock;
Snapshot g_cache; // null or empty: not filled

Snapshot snapshot()
{
    QMutexLocker locker(&g_lock);
    // The returned copy shares ownership, so the vector stays alive for the reader even if
    // publish() replaces it meanwhile.
    return g_cache;
}

void publish(Snapshot s)
{
    QMutexLocker locker(&g_lock);
    g_cache = std::move(s);
}

bool isEmpty(const Snapshot &s) { return !s || s->isEmpty(); }

QString key(int id) { return QString::fromLatin1(kTable[id].name); }

bool inRange(int id) { return id >= 0 && id < OptionCount; }

int clamped(int id, int v)
{
    const EnvSettingDef &d = kTable[id];
    // Equal bounds mean that the row has no range. For id 0 (10..500) a stored 5 becomes 10 and
    // 600 becomes 500, while a flag row with 0 and 0 passes any number through.
    return d.minimum != d.maximum ? qBound(d.minimum, v, d.maximum) : v;
}

// A stored folder, or the default when it is empty or names no folder. A
// lower-case drive letter ("d:") is raised; other paths keep their case.
QString folderValue(QString text, bool raiseDriveLetter)
{
    if (text.isEmpty() || !QFileInfo(text).isDir())
        text = defaultWorkingDirectory();
    // The size test comes first because text[1] needs two characters. "d:/logs" becomes "D:/logs".
    if (raiseDriveLetter && text.size() >= 2 && text[1] == QLatin1Char(':') && text[0].isLower())
        text[0] = text[0].toUpper();
    return toNativeCleanPath(text);
}

// Creates the last level of a folder when it is missing.
void ensureFolder(const QString &path)
{
    // mkdir makes no missing parents, so the level above must already exist.
    if (!QFileInfo(path).isDir())
        QDir().mkdir(path);
}

} // namespace

const EnvSettingDef &definition(int id) { return inRange(id) ? kTable[id] : kEmptyRow; }

QString filePath() { return settingsFilePath(QStringLiteral("EnvSettings.kvr")); }

QString defaultWorkingDirectory() { return folderOfPath(settingsFilePath(QStringLiteral("SystemEnv.kvr"))); }

// The new values are built aside and swapped in whole; a failed refill
// leaves the cache empty.
void reload()
{
    cKeyFile file;
    if (getDocumentFolder().isEmpty() || file.open(filePath()) != 0) {
        // Dropping the old values makes the next load() try the file again instead of serving
        // stale options.
        publish(nullptr);
        return;
    }
    auto values = std::make_shared<QVector<QVariant>>();
    values->reserve(OptionCount);
    // Appending in id order is what makes s->at(id) in load() find the right option.
    for (int id = 0; id < OptionCount; ++id) {
        if (kTable[id].type == TypeFolder) {
            QString text;
            file.readString(key(id), text, defaultWorkingDirectory());
            values->append(folderValue(text, true));
        } else {
            int v = kTable[id].defaultValue;
            file.readInt(key(id), v, kTable[id].defaultValue);
            values->append(clamped(id, v));
        }
    }
    publish(std::move(values));
}

// The result type tells the cases apart: an id out of range or a missing document folder gives the
// bool false, a file that does not open gives an invalid QVariant, and otherwise the result is a
// string for a folder option and an int for the rest.
QVariant load(int id)
{
    if (!inRange(id))
        return QVariant(false);
    Snapshot s = snapshot();
    if (isEmpty(s)) {
        reload();
        // The local pointer does not follow g_cache, so it has to be fetched again after the
        // refill.
        s = snapshot();
    }
    if (!isEmpty(s))
        return s->at(id);
    // The options file is unusable: read this one option directly.
    if (getDocumentFolder().isEmpty())
        return QVariant(false);
    cKeyFile file;
    if (file.open(filePath()) != 0)
        return QVariant();
    if (kTable[id].type == TypeFolder) {
        QString text;
        file.readString(key(id), text, defaultWorkingDirectory());
        return folderValue(text, false);
    }
    int v = kTable[id].defaultValue;
    file.readInt(key(id), v, kTable[id].defaultValue);
    return v;
}

QVariant value(int id) { return load(id); }

// The cache takes the value before the file is tried, so after a false result load() can still
// return the new value until the next reload().
bool setValue(int id, int value)
{
    if (inRange(id)) {
        // Held across both copy and swap, so that two concurrent calls cannot lose each other's
        // change. g_cache is used directly here because snapshot() would lock the same
        // non-recursive mutex again and deadlock.
        QMutexLocker locker(&g_lock);
        // An empty cache is left empty; the next load() then reads all the options from the file,
        // this one included if it was written.
        if (!isEmpty(g_cache)) {
            auto copy = std::make_shared<QVector<QVariant>>(*g_cache);
            (*copy)[id] = value;
            g_cache = std::move(copy);
        }
    }
    if (getDocumentFolder().isEmpty())
        return false;
    cKeyFile file;
    if (file.open(filePath()) != 0 || !inRange(id))
        return false;
    return file.writeInt(key(id), value);
}

QString workingDirectory()
{
    const QVariant v = load(WorkingDirectory);
    // The type is checked because load() may return the bool false, which toString() would turn
    // into a folder named "false".
    QString text = v.type() == QVariant::String ? v.toString() : QString();
    // Never the root folder: an unreadable option means the default.
    if (text.isEmpty())
        text = defaultWorkingDirectory();
    // tempFolder() appends its subfolder directly to this result, so the separator has to be
    // there.
    if (!text.endsWith(QLatin1Char('/')) && !text.endsWith(QLatin1Char('\\')))
        text += QLatin1Char('/');
    text = toNativeCleanPath(text);
    ensureFolder(text);
    return text;
}

QString tempFolder()
{
    // workingDirectory() creates its own folder first, which gives the mkdir for Temp an existing
    // parent.
    const QString folder = toNativeCleanPath(workingDirectory() + QStringLiteral("Temp/"));
    ensureFolder(folder);
    return folder;
}

QString tempFileName()
{
    static const qint64 pid = platform::processId();
    static std::atomic<quint64> counter{0};
    // The atomic increment gives each call in this process its own number, from any thread:
    // process 12 gets Kv12-0.tmp, then Kv12-1.tmp. Only the name is made here, not the file.
    const quint64 n = counter.fetch_add(1);
    // The "-" keeps names of different processes apart (pid 12 call 34 vs pid 123 call 4).
    return tempFolder() + QStringLiteral("Kv%1-%2.tmp").arg(pid).arg(n);
}

bool removeUnusedTempFiles(const QString &folder, bool keepOwnFiles)
{
    static const QRegularExpression name(QStringLiteral("^Kv(\\d+)-\\d+\\.tmp$"));
    const qint64 self = platform::processId();
    // The predicate returns true for an entry to keep. Subfolders and files with other names
    // return false, so the folder must hold nothing else worth keeping.
    return removeFolderContents(folder, [self, keepOwnFiles](const QFileInfo &e) {
        if (!e.isFile())
            return false;
        const QRegularExpressionMatch m = name.match(e.fileName());
        // Zero stands for a name that does not match and also for a number too large for 64 bits,
        // where toLongLong() returns 0.
        const qint64 owner = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        if (owner <= 0)
            return false;
        // Without keepOwnFiles a file of this process's id is a leftover of
        // a dead process whose id was reused.
        if (owner == self)
            return keepOwnFiles;
        // Kv34-2.tmp stays as long as a process with id 34 is running.
        return platform::isProcessAlive(owner);
    });
}

} // namespace EnvSetting

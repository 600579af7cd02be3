/*
 * Turns stored font texts into a list of QFont objects, with a built-in table supplying the keys
 * and the defaults. getLabelFont fills the list on first use through loadLabelFonts, which opens
 * the options file once and passes it to readStoredLabelFont for each position. Nothing here
 * writes fonts back to the file.
 */
#include "core/settings/LabelFonts.h"

#include "core/settings/EnvSetting.h"
#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"

#include <QCoreApplication>

namespace {

struct LabelFontPosition { const char *name; const char *family; int pointSize; };
// The row order is the position index. Each name is also the key in the options file, so rewording
// one loses the fonts already stored under it; QT_TRANSLATE_NOOP only marks the text and leaves it
// unchanged.
const LabelFontPosition kPositions[LabelFontCount] = {
    {QT_TRANSLATE_NOOP("FontSettingModel", "Period and value display in waveform area"), "Arial", 9},
    {QT_TRANSLATE_NOOP("FontSettingModel", "Channel label"), "Arial", 9},
    {QT_TRANSLATE_NOOP("FontSettingModel", "User Note"), "Arial", 9},
    {QT_TRANSLATE_NOOP("FontSettingModel", "Channel column"), "Courier New", 9},
    {QT_TRANSLATE_NOOP("FontSettingModel", "Value column"), "Courier New", 9},
    {QT_TRANSLATE_NOOP("FontSettingModel", "Report window"), "Courier New", 9},
    {QT_TRANSLATE_NOOP("FontSettingModel", "Cursor measurement"), "Arial", 7},
};

} // namespace

QList<QFont> &labelFontCache()
{
    static QList<QFont> cache;
    return cache;
}

QFont readStoredLabelFont(cKeyFile &file, bool readable, int index)
{
    QString text;
    if (readable)
        file.readString(labelFontPositionName(index), text, QString());
    QFont font;
    if (text.isEmpty() || !font.fromString(text))
        return defaultLabelFont(index);
    return font;
}

namespace {

// Opens the options file ("EnvSettings.kvr" while there is a document
// folder); false when there is none to use.
bool openOptionsFile(cKeyFile &file)
{
    // Checked first because cKeyFile::open creates a missing file and its folder.
    if (getDocumentFolder().isEmpty())
        return false;
    const QString path = EnvSetting::filePath();
    return !path.isEmpty() && file.open(path) == 0;
}

} // namespace

QString labelFontPositionName(int index)
{
    if (index < 0 || index >= LabelFontCount)
        return QString();
    return QString::fromLatin1(kPositions[index].name);
}

QFont defaultLabelFont(int index)
{
    if (index < 0 || index >= LabelFontCount)
        return QFont(QStringLiteral("Arial"), 9);
    return QFont(QString::fromLatin1(kPositions[index].family), kPositions[index].pointSize);
}

void loadLabelFonts()
{
    QList<QFont> &cache = labelFontCache();
    cache.clear();
    cKeyFile file;
    // When this is false the loop still appends seven defaults, so the size test in getLabelFont
    // passes and the file is not tried again on every call.
    const bool readable = openOptionsFile(file);
    for (int i = 0; i < LabelFontCount; ++i)
        cache.append(readStoredLabelFont(file, readable, i));
}

QFont getLabelFont(int index)
{
    if (index < 0 || index >= LabelFontCount)
        return QFont(QStringLiteral("Arial"), 9);
    if (labelFontCache().size() != LabelFontCount)
        loadLabelFonts();
    return labelFontCache().at(index);
}

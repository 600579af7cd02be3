#pragma once
// The seven user-chosen label fonts of the logic-analyzer displays, one per
// text position, kept as QFont::toString texts in "EnvSettings.kvr" beside the
// options and held in a process-wide cache (GUI thread only). The Font
// Settings dialog (app/LabelFont.h) edits them.

#include <QFont>
#include <QList>
#include <QString>

class cKeyFile;

// The id handed to the pages after the Font Settings dialog was accepted.
constexpr qint32 LabelFontsChanged = 2315920;

constexpr int LabelFontCount = 7;

// Position name of index 0..6 (the key in the options file, untranslated);
// empty outside that range.
QString labelFontPositionName(int index);
// Default font of a position; Arial 9 outside 0..6.
QFont defaultLabelFont(int index);
// Empties the cache and refills it with seven fonts from the options file.
void loadLabelFonts();
// A copy of the cached font of a position (cache reloaded first when it does
// not hold seven fonts); Arial 9 outside 0..6 without touching the cache.
QFont getLabelFont(int index);

// The cache itself (the Font Settings dialog refills it from its editors).
QList<QFont> &labelFontCache();
// The stored font of a position in an open options file, or its default when
// the file is not readable, the entry is missing or not a font description.
QFont readStoredLabelFont(cKeyFile &file, bool readable, int index);

#pragma once
// The formula guard of the CSV exports: a cell that begins with "=", "+",
// "-", "@", a tab or a carriage return is one a spreadsheet may run as a
// formula (or, for the last two, one whose first character it drops before
// doing so). Such a cell gets a leading apostrophe, which every spreadsheet
// shows as text. Exports apply it to the texts that come from captures,
// instruments or files, wherever they write a plain quoted field (a cell
// written as ="..." is a text already).

#include <QString>

bool csvLooksLikeFormula(const QString &text);
// The text with a leading apostrophe when it looks like a formula.
QString csvFormulaGuarded(const QString &text);

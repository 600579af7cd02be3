#pragma once
// How deep a JSON text nests its arrays and objects, checked on the text
// before a parser sees it: every reader of outside JSON (trigger documents,
// the data folder's files, flow files) refuses a text past its stated depth
// with the same message, so no parser, copy or writer recurses deeper.
//
// Pure; any thread.

#include <QByteArray>
#include <QString>

// Empty when the text nests at most `limit` levels of arrays and objects
// (strings and their escapes skipped, so a bracket inside a string does not
// count); otherwise "values nested deeper than %1 levels (at byte %2)" with
// the 1-based offset of the first bracket too deep.
QString jsonNestingProblem(const QByteArray &json, int limit);

#include "core/base/CsvText.h"

bool csvLooksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    switch (text.at(0).unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QString csvFormulaGuarded(const QString &text)
{
    return csvLooksLikeFormula(text) ? QLatin1Char('\'') + text : text;
}

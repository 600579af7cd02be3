/*
 * Validates whole numbers typed into edit boxes and shows the result on the box itself.
 * readWholeField() reads through readWholeText() and passes the outcome to markField(), so a good
 * read also clears an earlier mark.
 */
#include "widgets/FieldMark.h"

#include "widgets/BoxTextColor.h"

#include <QColor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

void markField(QWidget *box, bool bad, bool focus)
{
    if (!box)
        return;
    // Through the box's own sheet: the window's sheet names the boxes' text colour.
    setBoxTextColor(box, bad ? QColor(255, 0, 0) : QColor(0, 0, 0));
    if (bad && focus) {
        box->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->selectAll();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(box))
            text->selectAll();
    }
}

bool readWholeText(const QString &text, qint64 min, qint64 max, qint64 *value)
{
    const QString t = text.trimmed();
    const int from = (min < 0 && t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    // Refuses an empty text and a lone "-".
    bool ok = t.size() > from;
    for (int i = from; ok && i < t.size(); ++i)
        ok = t[i].isDigit();
    // Digits alone may still overflow 64 bits; toLongLong() then clears ok. With 0..255, " 12 "
    // gives 12, while "+5", "-5" and "300" fail and leave *value untouched.
    const qint64 v = ok ? t.toLongLong(&ok) : 0;
    ok = ok && v >= min && v <= max;
    if (ok && value)
        *value = v;
    return ok;
}

bool readWholeField(QLineEdit *box, qint64 min, qint64 max, qint64 *value)
{
    // A null box reads as empty text and so returns false; markField() ignores it.
    const bool ok = readWholeText(box ? box->text() : QString(), min, max, value);
    markField(box, !ok, !ok);
    return ok;
}

/*
 * Keeps a list of text boxes with one reading rule each and judges their text in two situations.
 * While the user types, textChanged leads to showMark, which only recolours the box; at OK,
 * problem() walks the list in order and stops at the first fault. Both go through fault(), so
 * colour and refusal follow the same rule.
 */
#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"

#include "la/trigger/ui/ClauseWidgets.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>

void TrigFieldCheck::addValue(QLineEdit* box, int bits, const QString& name)
{
    Field f;
    f.box = box;
    f.kind = ValueBox;
    f.bits = bits;
    f.name = name;
    add(f);
}

void TrigFieldCheck::addValue(QLineEdit* box, int bits, const QLabel* label)
{
    Field f;
    f.box = box;
    f.kind = ValueBox;
    f.bits = bits;
    f.label = label;
    add(f);
}

void TrigFieldCheck::add(const Field& f)
{
    // Entries are appended, never replaced. A box listed twice is judged by both rules: problem()
    // reports the earlier one that fails, while the later one decides the colour.
    m_fieldCheck << f;
    QLineEdit* box = f.box;
    connect(box, &QLineEdit::textChanged, this, [this, box] { showMark(box); });
    // The text it holds now is judged by this rule, not by the one before.
    showMark(box);
}

void TrigFieldCheck::setBits(QLineEdit* box, int bits)
{
    for (Field& f : m_fieldCheck)
        if (f.box == box)
            f.bits = bits;
    showMark(box);
}

void TrigFieldCheck::showMark(QLineEdit* box) const
{
    // A disabled box keeps the colour it has, as its text is not judged.
    for (const Field& g : m_fieldCheck)
        if (g.box == box && box && box->isEnabled())
            cEditValueChecker::setTextColor(box, fault(g).isEmpty() ? QColor(0, 0, 0) : QColor(255, 0, 0));
}

void TrigFieldCheck::addHex(QLineEdit* box, const QString& name)
{
    Field f;
    f.box = box;
    f.kind = HexBox;
    f.name = name;
    add(f);
}

void TrigFieldCheck::addWhole(QLineEdit* box, qint64 min, qint64 max, const QString& name, bool emptyAllowed)
{
    Field f;
    f.box = box;
    f.kind = WholeBox;
    f.min = double(min);
    f.max = double(max);
    f.emptyAllowed = emptyAllowed;
    f.name = name;
    add(f);
}

void TrigFieldCheck::addNumber(QLineEdit* box, double min, double max, const QString& name, bool emptyAllowed,
                               const QString& shownText)
{
    Field f;
    f.box = box;
    f.kind = NumberBox;
    f.min = min;
    f.max = max;
    f.emptyAllowed = emptyAllowed;
    f.name = name;
    f.shownText = shownText;
    add(f);
}

bool TrigFieldCheck::readWhole(const QString& text, qint64* value)
{
    // Base 10 is fixed, so "0x10" is refused. On failure *value stays as it was, and a null value
    // pointer just tests the text.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

bool TrigFieldCheck::readNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

namespace {
QString numberText(double v)
{
    // Twelve significant digits keep a limit such as 1000000 written out; the default six would
    // show 1e+06.
    return QString::number(v, 'g', 12);
}
} // namespace

QString TrigFieldCheck::fault(const Field& f)
{
    const QString text = f.box->text();
    const QString quoted = QStringLiteral("\"%1\"").arg(text);
    // The label is read at the moment of the check, so a relabelled box is reported under its
    // present name.
    const QString name = f.label ? f.label->text().trimmed() : f.name;
    switch (f.kind) {
    case ValueBox:
        if (cEditValueChecker::validate(text.trimmed(), f.bits))
            return QString();
        return QStringLiteral("%1: %2 is not a %3-bit value").arg(name, quoted).arg(f.bits);
    case HexBox: {
        // Empty text matches too, and eight digits are the most that fit 32 bits.
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{0,8}$"));
        if (hex.match(text.trimmed()).hasMatch())
            return QString();
        return QStringLiteral("%1: %2 is not a hexadecimal number").arg(name, quoted);
    }
    case WholeBox: {
        if (f.emptyAllowed && text.trimmed().isEmpty())
            return QString();
        qint64 v = 0;
        if (readWhole(text, &v) && double(v) >= f.min && double(v) <= f.max)
            return QString();
        // All four texts go in with one arg call, so a "%3" typed by the user is not taken for a
        // place marker.
        return QStringLiteral("%1: %2 is not a whole number from %3 to %4")
            .arg(name, quoted, numberText(f.min), numberText(f.max));
    }
    case NumberBox: {
        // shownText must match exactly, without trimming, and passes whatever the range is.
        if ((f.emptyAllowed && text.trimmed().isEmpty()) || (!f.shownText.isEmpty() && text == f.shownText))
            return QString();
        double v = 0;
        if (readNumber(text, &v) && v >= f.min && v <= f.max)
            return QString();
        return QStringLiteral("%1: %2 is not a number from %3 to %4")
            .arg(name, quoted, numberText(f.min), numberText(f.max));
    }
    }
    return QString();
}

QString TrigFieldCheck::problem(const QWidget* root) const
{
    for (const Field& f : m_fieldCheck) {
        // The pointer turns null when the box is destroyed, so a stale entry is skipped.
        if (!f.box || !f.box->isEnabled())
            continue;
        // With a root, a hidden page between it and the box excludes the box. Without one, only
        // the box's own hidden flag counts.
        if (root ? !f.box->isVisibleTo(root) : f.box->isHidden())
            continue;
        const QString why = fault(f);
        if (why.isEmpty())
            continue;
        cEditValueChecker::setTextColor(f.box, QColor(255, 0, 0));
        f.box->setFocus();
        f.box->selectAll();
        return why;
    }
    return QString();
}

#include "pa/framework/ui/PAFieldCheck.h"

#include "widgets/GuiHelpers.h"

#include <QLineEdit>
#include <QStringList>

namespace {

bool isHexDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return false;
    }
    return true;
}

QString hexText(quint64 v) { return QString::number(v, 16).toUpper() + QLatin1Char('h'); }

} // namespace

void PAFieldCheck::addHex(QLineEdit *box, quint64 max, const QString &name)
{
    Field f;
    f.box = box;
    f.kind = Hex;
    f.max = max;
    f.name = name;
    add(f);
}

void PAFieldCheck::addHexList(QLineEdit *box, quint64 max, int count, const QString &name, bool commas)
{
    Field f;
    f.box = box;
    f.kind = HexList;
    f.max = max;
    f.count = count;
    f.commas = commas;
    f.name = name;
    add(f);
}

void PAFieldCheck::addHexDigits(QLineEdit *box, int digits, const QString &name)
{
    Field f;
    f.box = box;
    f.kind = HexDigits;
    f.count = digits;
    f.name = name;
    add(f);
}

void PAFieldCheck::addHexPairs(QLineEdit *box, int count, const QString &name)
{
    Field f;
    f.box = box;
    f.kind = HexPairs;
    f.count = count;
    f.name = name;
    add(f);
}

void PAFieldCheck::addWhole(QLineEdit *box, qint64 min, qint64 max, const QString &name)
{
    Field f;
    f.box = box;
    f.kind = Whole;
    f.min = min;
    f.max = quint64(max);
    f.name = name;
    add(f);
}

void PAFieldCheck::add(const Field &f)
{
    if (!f.box)
        return;
    m_fields << f;
    QLineEdit *box = f.box;
    connect(box, &QLineEdit::textChanged, this, [this, box](const QString &) { mark(box, !faultOf(box).isEmpty()); });
}

QString PAFieldCheck::fault(const Field &f, const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    const QString quoted = QStringLiteral("%1: \"%2\" ").arg(f.name, raw);
    switch (f.kind) {
    case Hex: {
        bool ok = isHexDigits(text);
        const quint64 v = ok ? text.toULongLong(&ok, 16) : 0;
        if (!ok || v > f.max)
            return quoted + QStringLiteral("is not a hexadecimal value of 0 to %1.").arg(hexText(f.max));
        return QString();
    }
    case HexList: {
        QString t = text;
        if (f.commas)
            t.replace(QLatin1Char(','), QLatin1Char(' '));
        const QStringList parts = t.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = parts.size() <= f.count;
        for (const QString &p : parts) {
            bool read = isHexDigits(p);
            const quint64 v = read ? p.toULongLong(&read, 16) : 0;
            ok = ok && read && v <= f.max;
        }
        if (!ok)
            return quoted + QStringLiteral("is not a list of up to %1 hexadecimal values of 0 to %2.")
                                .arg(f.count)
                                .arg(hexText(f.max));
        return QString();
    }
    case HexDigits:
        if (text.size() != f.count || !isHexDigits(text))
            return quoted + QStringLiteral("is not %1 hexadecimal digits.").arg(f.count);
        return QString();
    case HexPairs: {
        QString digits = text;
        digits.remove(QLatin1Char(' '));
        if (!isHexDigits(digits) || digits.size() % 2 != 0 || digits.size() / 2 > f.count)
            return quoted + QStringLiteral("is not up to %1 bytes of two hexadecimal digits each.").arg(f.count);
        return QString();
    }
    case Whole: {
        bool ok = !text.isEmpty();
        for (const QChar c : text)
            ok = ok && c.isDigit();
        const qint64 v = ok ? text.toLongLong(&ok) : 0;
        if (!ok || v < f.min || v > qint64(f.max))
            return quoted + QStringLiteral("is not a whole number of %1 to %2.").arg(f.min).arg(qint64(f.max));
        return QString();
    }
    }
    return QString();
}

QString PAFieldCheck::faultOf(const QLineEdit *box) const
{
    for (const Field &f : m_fields) {
        if (f.box == box)
            return fault(f, box->text());
    }
    return QString();
}

QString PAFieldCheck::problem(const QWidget *root) const
{
    for (const Field &f : m_fields) {
        QLineEdit *box = f.box;
        if (!box || !box->isEnabled() || (root && !box->isVisibleTo(root)))
            continue;
        const QString why = fault(f, box->text());
        if (!why.isEmpty()) {
            markField(box, true, true);
            return why;
        }
    }
    return QString();
}

void PAFieldCheck::mark(QLineEdit *box, bool bad) { markField(box, bad); }

/*
 * Converts between the spin box's integer and its text, either as a plain number or as a port
 * letter with a pin number; validate() and valueFromText() share parse(), so they agree on what is
 * legal.
 */
#include "widgets/KvSpinBox.h"

#include "core/base/Helpers.h"

#include <cstdlib>

KvSpinBox::KvSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
}

QString KvSpinBox::textFromValue(int value) const
{
    if (m_notation >= 2)
        return dsoChannelName(value);
    // A width of -1 means no padding; a width of 2 shows 7 as "07".
    if (m_padWidth == -1)
        return QStringLiteral("%1").arg(value, 0, 10);
    return QString::asprintf("%0*d", m_padWidth, value);
}

// Leaves value untouched on failure. Spaces and letter case are ignored. In port notation each
// letter spans 32 values: "B3" is 32 * 1 + 3 = 35, or 3 when port A is skipped, since numbering
// then starts at port B.
bool KvSpinBox::parse(const QString &text, int &value) const
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t = t.toUpper();
    if (m_notation <= 1) {
        bool ok = false;
        const int n = t.toInt(&ok, 10);
        if (!ok || n < 0 || n > 31)
            return false;
        value = n;
        return true;
    }
    if (t.isEmpty())
        return false;
    const QChar port = t.at(0);
    if (port < QLatin1Char('A') || port > QLatin1Char('D'))
        return false;
    if (m_skipFirstPort && port == QLatin1Char('A'))
        return false;
    // atoi() gives 0 for an empty remainder, so a lone "B" reads as "B0".
    const int n = std::atoi(t.mid(1).toLatin1().constData());
    if (n < 0 || n > 31)
        return false;
    value = 32 * (port.unicode() - 'A') + n - (m_skipFirstPort ? 32 : 0);
    return true;
}

QValidator::State KvSpinBox::validate(QString &input, int &) const
{
    int v = 0;
    // There is no Intermediate state: text that does not parse is refused as it is typed.
    return parse(input, v) ? QValidator::Acceptable : QValidator::Invalid;
}

int KvSpinBox::valueFromText(const QString &text) const
{
    int v = 0;
    return parse(text, v) ? v : 0;
}

/*
 * Moves three hexadecimal byte conditions between the edit boxes and the filter's blob.
 * FilterApply reads each box, keeps its text in the filter and writes a flag and a 32-bit value;
 * FilterUpdate2UI goes the other way and prefers the kept text to the stored value. The flag
 * decides whether a value counts, so a value is shown only behind its flag.
 */
#include "pa/modules/lin/ui/LINFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/lin/LINModule.h"

#include "ui_LINFilterWidget.h"

namespace pa::modules::lin {

namespace FF = LINFilterField;

namespace {
int hexDigit(QChar c)
{
    const ushort u = c.toUpper().unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

LINFilterWidget::LINFilterWidget(cLINFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_linFilter(filter)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHexDigits(ui->m_edIDValue, 2, QStringLiteral("ID"));
    fieldCheck()->addHexDigits(ui->m_edPIDValue, 2, QStringLiteral("PID"));
    fieldCheck()->addHexDigits(ui->m_edDataValue, 2, QStringLiteral("Data"));
    FilterUpdate2UI();
    WatchChildWidgets(this);
}

int LINFilterWidget::TypedByte(const QString &text)
{
    // One digit is not enough: "3" gives -1, while "3C" gives 3 * 16 + 12 = 60.
    if (text.size() < 2)
        return -1;
    const int hi = hexDigit(text.at(0)), lo = hexDigit(text.at(1));
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

void LINFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b || !m_linFilter)
        return;
    // Cleared first, so that a box emptied since the last apply loses its condition.
    b[FF::IdOn] = b[FF::PidOn] = b[FF::DataOn] = 0;
    struct Edit {
        QLineEdit *edit;
        QString *kept;
        int on, value;
    } const edits[3] = {{ui->m_edIDValue, &m_linFilter->idText, FF::IdOn, FF::IdValue},
                        {ui->m_edPIDValue, &m_linFilter->pidText, FF::PidOn, FF::PidValue},
                        {ui->m_edDataValue, &m_linFilter->dataText, FF::DataOn, FF::DataValue}};
    for (const Edit &e : edits) {
        const QString text = e.edit->text();
        if (text.isEmpty())
            continue;
        *e.kept = text;
        // The text is already kept at this point, so a text that does not parse is remembered but
        // sets no condition.
        const int v = TypedByte(text);
        if (v < 0)
            continue;
        PASetLE<qint32>(b, e.value, v);
        b[e.on] = 1;
    }
    // One readable box is enough to switch the filter on; with none it goes off.
    b[FF::Enabled] = (b[FF::IdOn] || b[FF::PidOn] || b[FF::DataOn]) ? 1 : 0;
    m_edited[0] = 0;
}

void LINFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (b && m_linFilter && m_filter->IsEnabled()) {
        ResetChildWidgets(this);
        // A blob read from a file comes without the typed texts: its values show.
        auto show = [&](QLineEdit *edit, const QString &kept, int value) {
            // Two digits with a leading zero, as typed: 10 shows as "0A".
            edit->setText(kept.isEmpty() ? QStringLiteral("%1").arg(PAGetLE<qint32>(b, value) & 0xFF, 2, 16,
                                                                     QLatin1Char('0')).toUpper()
                                         : kept);
        };
        if (b[FF::IdOn])
            show(ui->m_edIDValue, m_linFilter->idText, FF::IdValue);
        if (b[FF::PidOn])
            show(ui->m_edPIDValue, m_linFilter->pidText, FF::PidValue);
        if (b[FF::DataOn])
            show(ui->m_edDataValue, m_linFilter->dataText, FF::DataValue);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::lin

#include "pa/modules/modbus/ui/MODBUSFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/modbus/MODBUSModule.h"

#include "ui_MODBUSFilterWidget.h"

#include <QRegularExpression>

#include <cstring>

namespace pa::modules::modbus {

namespace FF = MODBUSFilterField;

MODBUSFilterWidget::MODBUSFilterWidget(cMODBUSFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_modbusFilter(filter)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHexPairs(ui->m_edAddrValue, 4, QStringLiteral("Address"));
    fieldCheck()->addHexPairs(ui->m_edFuncValue, 4, QStringLiteral("Function"));
    WatchChildWidgets(this);
}

QString MODBUSFilterWidget::EditText(const QString &typed)
{
    static const QRegularExpression notHex(QStringLiteral("[^abcdefABCDEF0123456789]"));
    QString t = typed;
    t.remove(notHex);
    return t.left(2).toUpper();
}

void MODBUSFilterWidget::on_m_edAddrValue_textChanged(const QString &text)
{
    const QString t = EditText(text);
    if (t != text)
        ui->m_edAddrValue->setText(t);
}

void MODBUSFilterWidget::on_m_edFuncValue_textChanged(const QString &text)
{
    const QString t = EditText(text);
    if (t != text)
        ui->m_edFuncValue->setText(t);
}

QVector<qint32> MODBUSFilterWidget::ParseBytes(const QString &text)
{
    QVector<int> digits;
    for (const QChar ch : text.left(8).toUpper()) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits.append(ch.unicode() - '0');
        else if (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))
            digits.append(ch.unicode() - 'A' + 10);
        else if (ch == QLatin1Char('X') && !digits.isEmpty())
            digits.removeLast();
    }
    QVector<qint32> bytes;
    for (int i = 0; i + 1 < digits.size() && bytes.size() < MODBUSFilterValueCount; i += 2)
        bytes.append(digits[i] * 16 + digits[i + 1]);
    return bytes;
}

void MODBUSFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    QLineEdit *edits[2] = {ui->m_edAddrValue, ui->m_edFuncValue};
    const int counts[2] = {FF::AddressCount, FF::FunctionCount};
    const int lists[2] = {FF::Addresses, FF::Functions};
    bool any = false;
    for (int k = 0; k < 2; ++k) {
        const QString text = edits[k]->text();
        (k ? m_modbusFilter->functionText : m_modbusFilter->addressText) = text;
        const QVector<qint32> values = ParseBytes(text);
        std::memset(b + lists[k], 0, 4 * MODBUSFilterValueCount);
        for (int i = 0; i < values.size(); ++i)
            PASetLE<qint32>(b, lists[k] + 4 * i, values[i]);
        PASetLE<qint32>(b, counts[k], qint32(values.size()));
        any = any || !values.isEmpty();
    }
    b[FF::Enabled] = any ? 1 : 0;
    m_filter->FilterApplied();
    m_edited[0] = 0;
}

void MODBUSFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        const quint8 *b = m_filter->Blob();
        ResetChildWidgets(this);
        if (PAGetLE<qint32>(b, FF::AddressCount) > 0)
            ui->m_edAddrValue->setText(m_modbusFilter->addressText);
        if (PAGetLE<qint32>(b, FF::FunctionCount) > 0)
            ui->m_edFuncValue->setText(m_modbusFilter->functionText);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::modbus

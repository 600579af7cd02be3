#include "pa/modules/t1s/ui/XBaseT1SFilterWidget.h"

#include "ethernet/filter/DisplayFilter.h"
#include "pa/framework/ui/FilterExpressionRow.h"
#include "pa/modules/t1s/T1SModule.h"

#include "ui_XBaseT1SFilterWidget.h"

#include <cstdlib>

namespace pa::modules::t1s {

namespace FF = T1SFilterField;

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// An address or EtherType box: blanks, "," and "-" removed, then 1 to 16
// hexadecimal digits.
bool readHexBox(const QString &text, quint64 &value)
{
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QLatin1Char(',')).remove(QLatin1Char('-'));
    if (t.isEmpty() || t.size() > 16)
        return false;
    for (QChar c : t)
        if (!isHexDigit(c))
            return false;
    value = t.toULongLong(nullptr, 16);
    return true;
}

bool dataBoxIsHex(const QString &text)
{
    bool digits = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        if (!isHexDigit(c))
            return false;
        digits = true;
    }
    return digits;
}

} // namespace

XBaseT1SFilterWidget::XBaseT1SFilterWidget(cXBaseT1SFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    FillQuickSelectCombo(ui->m_cbEtherPreset, ui->m_edEtherValue);
    BuildFilterExpressionHelp(ui->m_edExpr, displayFilterFieldHelp());
    WatchChildWidgets(this);
}

cXBaseT1SFilter *XBaseT1SFilterWidget::t1sFilter() const { return static_cast<cXBaseT1SFilter *>(m_filter); }

int XBaseT1SFilterWidget::QStr2QUI32Buf(const QString &text, qint32 *values)
{
    const QByteArray t = text.toUpper().toLatin1();
    char token[4] = {0, 0, 0, 0};
    int p = 0, n = 0, count = 0;
    auto append = [&](int length) {
        if (count >= FF::MaxDataValues)
            return;
        char digits[4] = {0, 0, 0, 0};
        std::memcpy(digits, token, size_t(length));
        values[count++] = qint32(std::strtol(digits, nullptr, 16));
    };
    for (int i = 0; i < t.size(); ++i) {
        const char c = t[i];
        token[p] = c;
        ++n;
        if (c == ' ') {
            if (i > 0 && p > 0)
                append(p);
            p = n = 0;
        } else if (++p > 2) {
            p = n = 0;
        }
    }
    if (n >= 2)
        append(n);
    return count;
}

QString XBaseT1SFilterWidget::QUI32Buf2QStr(const qint32 *values, int count)
{
    QString s;
    for (int i = 0; i < qBound(0, count, int(FF::MaxDataValues)); ++i)
        s += QString::number(quint32(values[i]), 16).toUpper() + QLatin1Char(' ');
    return s;
}

void XBaseT1SFilterWidget::FilterApply()
{
    cXBaseT1SFilter *filter = t1sFilter();
    quint8 *b = filter ? filter->Blob() : nullptr;
    if (!b)
        return;
    // Boxes that hold no hexadecimal value are refused before anything changes.
    struct Box {
        QLineEdit *edit;
        const char *name;
    };
    const Box boxes[] = {{ui->m_edDesAddrValue, "Destination Address"},
                         {ui->m_edSouAddrValue, "Source Address"},
                         {ui->m_edEtherValue, "EtherType/Length"}};
    quint64 values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const QString text = boxes[i].edit->text();
        if (!text.isEmpty() && !readHexBox(text, values[i])) {
            ui->m_stExprStatus->setText(
                QStringLiteral("%1: \"%2\" is not a hexadecimal value; the filter was not applied.")
                    .arg(QLatin1String(boxes[i].name), text));
            return;
        }
    }
    const QString dataText = ui->m_edDataValue->text();
    if (!dataText.isEmpty() && !dataBoxIsHex(dataText)) {
        ui->m_stExprStatus->setText(
            QStringLiteral("Data: \"%1\" is not hexadecimal bytes; the filter was not applied.").arg(dataText));
        return;
    }

    b[FF::DestinationOn] = b[FF::SourceOn] = b[FF::EtherTypeOn] = b[FF::DataOn] = 0;
    auto enable = [b] { PASetLE<qint32>(b, FF::Enabled, 1); };
    if (!ui->m_edDesAddrValue->text().isEmpty()) {
        PASetLE<quint64>(b, FF::DestinationValue, values[0]);
        PASetLE<quint32>(b, FF::DestinationNot, ui->m_CK_NotDesAddr->isChecked() ? 1 : 0);
        b[FF::DestinationOn] = 1;
        enable();
    }
    if (!ui->m_edSouAddrValue->text().isEmpty()) {
        PASetLE<quint64>(b, FF::SourceValue, values[1]);
        PASetLE<quint32>(b, FF::SourceNot, ui->m_CK_NotSouAddr->isChecked() ? 1 : 0);
        b[FF::SourceOn] = 1;
        enable();
    }
    if (!ui->m_edEtherValue->text().isEmpty()) {
        PASetLE<qint32>(b, FF::EtherTypeValue, qint32(quint32(values[2])));
        PASetLE<quint32>(b, FF::EtherTypeNot, ui->m_CK_NotEther->isChecked() ? 1 : 0);
        b[FF::EtherTypeOn] = 1;
        enable();
    }
    if (!dataText.isEmpty()) {
        qint32 data[FF::MaxDataValues] = {};
        const int count = QStr2QUI32Buf(dataText, data);
        for (int i = 0; i < FF::MaxDataValues; ++i)
            PASetLE<qint32>(b, FF::DataValues + 4 * i, data[i]);
        PASetLE<qint32>(b, FF::DataCount, count);
        PASetLE<quint32>(b, FF::DataNot, ui->m_CK_NotData->isChecked() ? 1 : 0);
        b[FF::DataOn] = 1;
        enable();
    }
    const QString expression = ui->m_edExpr->text().trimmed();
    QString error;
    const bool accepted =
        filter->displayFilter().setExpression(expression, filter->ExpressionBuffer(), FF::ExpressionSize, error);
    ShowFilterApplyStatus(ui->m_stExprStatus, expression, accepted, error);
    if (accepted && !expression.isEmpty())
        enable();
    m_edited[0] = 0;
}

void XBaseT1SFilterWidget::FilterClear()
{
    ResetChildWidgets(this);
    if (cXBaseT1SFilter *filter = t1sFilter()) {
        quint8 *b = filter->Blob();
        QString error;
        filter->displayFilter().setExpression(QString(), filter->ExpressionBuffer(), FF::ExpressionSize, error);
        // Every condition off, so that with no expression every row passes.
        b[FF::DestinationOn] = b[FF::SourceOn] = b[FF::EtherTypeOn] = b[FF::DataOn] = 0;
        PASetLE<qint32>(b, FF::Enabled, 1);
    }
    ui->m_stExprStatus->clear();
    m_edited[0] = 0;
}

void XBaseT1SFilterWidget::FilterUpdate2UI()
{
    cXBaseT1SFilter *filter = t1sFilter();
    if (filter && filter->IsEnabled()) {
        const quint8 *b = filter->Blob();
        ResetChildWidgets(this);
        const char *expression = filter->ExpressionBuffer();
        ui->m_edExpr->setText(QString::fromLatin1(expression, int(qstrnlen(expression, FF::ExpressionSize))));
        ui->m_stExprStatus->clear();
        auto hex = [](quint64 v) { return QString::number(v, 16).toUpper(); };
        if (b[FF::DestinationOn]) {
            ui->m_CK_NotDesAddr->setChecked(PAGetLE<quint32>(b, FF::DestinationNot) != 0);
            ui->m_edDesAddrValue->setText(hex(PAGetLE<quint64>(b, FF::DestinationValue)));
        }
        if (b[FF::SourceOn]) {
            ui->m_CK_NotSouAddr->setChecked(PAGetLE<quint32>(b, FF::SourceNot) != 0);
            ui->m_edSouAddrValue->setText(hex(PAGetLE<quint64>(b, FF::SourceValue)));
        }
        if (b[FF::EtherTypeOn]) {
            ui->m_CK_NotEther->setChecked(PAGetLE<quint32>(b, FF::EtherTypeNot) != 0);
            ui->m_edEtherValue->setText(hex(PAGetLE<quint32>(b, FF::EtherTypeValue)));
        }
        if (b[FF::DataOn]) {
            qint32 data[FF::MaxDataValues];
            for (int i = 0; i < FF::MaxDataValues; ++i)
                data[i] = PAGetLE<qint32>(b, FF::DataValues + 4 * i);
            ui->m_CK_NotData->setChecked(PAGetLE<quint32>(b, FF::DataNot) != 0);
            ui->m_edDataValue->setText(QUI32Buf2QStr(data, PAGetLE<qint32>(b, FF::DataCount)));
        }
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::t1s

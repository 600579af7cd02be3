/*
 * Carries the address list and the check boxes of the filter panel into the filter's blob and
 * back. FilterApply parses the address text with UIUpdate2Param and stores numbers and flags;
 * FilterUpdate2UI reads the same fields and prints the list with ParamUpdate2UI. Both sides must
 * agree on the field offsets and on the code each box stands for.
 */
#include "pa/modules/bissc/ui/BissCFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/bissc/BissCModule.h"

#include "ui_BissCFilterWidget.h"

namespace pa::modules::bissc {

namespace FF = BissCFilterField;

BissCFilterWidget::BissCFilterWidget(cBissCFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHexList(ui->m_edAddrValue, 0xFF, 8, QStringLiteral("Address"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    WatchChildWidgets(this);
}

void BissCFilterWidget::UIUpdate2Param(QString text, quint32 *values, quint32 *count, int)
{
    quint32 n = 0;
    QString token;
    auto store = [&] {
        // Values past the eighth are dropped. With a null array nothing is stored and the count
        // comes out as 0.
        if (n < 8 && values)
            values[n++] = token.toUInt(nullptr, 16);   // a token that is no hex number gives 0
        token.clear();
    };
    for (const QChar c : text.toUpper()) {
        if (c == QLatin1Char(' ')) {
            // A blank also closes a token of one character: "5 1A" gives 05 and 1A. Several blanks
            // in a row store nothing extra.
            if (!token.isEmpty())
                store();
            continue;
        }
        if (token.size() == 2)
            token.clear();   // a third character without a blank drops the token
        else
            token += c;
    }
    if (token.size() == 2)
        store();
    if (count)
        *count = n;
}

// Two digits and a blank per value give text that UIUpdate2Param reads back to the same list: 5
// and 26 become "05 1A ".
QString BissCFilterWidget::ParamUpdate2UI(quint32 *values, quint32 *count)
{
    QString out;
    for (quint32 i = 0; values && count && i < *count && i < 8; ++i)
        out += QString::asprintf("%02X ", values[i] & 0xFF);
    return out;
}

void BissCFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    // The address condition is switched off first, so an empty text box leaves it off. AddressNot
    // then keeps its old value, which FilterUpdate2UI reads only when AddressOn is set.
    b[FF::AddressOn] = 0;
    PASetLE<qint32>(b, FF::AddressCount, 0);
    if (!ui->m_edAddrValue->text().isEmpty()) {
        quint32 values[8] = {}, count = 0;
        UIUpdate2Param(ui->m_edAddrValue->text(), values, &count, 0);
        // Places past the count are set to 0, so no address of a longer, earlier list stays in the
        // blob.
        for (quint32 i = 0; i < 8; ++i)
            PASetLE<qint32>(b, FF::Addresses + 4 * int(i), i < count ? qint32(values[i]) : 0);
        PASetLE<qint32>(b, FF::AddressCount, qint32(count));
        b[FF::AddressOn] = 1;
        PASetLE<qint32>(b, FF::AddressNot, ui->m_CK_NotAddr->isChecked() ? 1 : 0);
        PASetLE<qint32>(b, FF::Enabled, 1);
    }
    // The codes for read (2), write (1) and not implemented (3) are status numbers as the decoder
    // forms them from its two status bits. An unticked box stores 0.
    struct Box {
        QCheckBox *box;
        int offset;
        qint32 value;
    } boxes[] = {{ui->m_CK_RegRead, FF::ReadCode, 2},          {ui->m_CK_RegWrite, FF::WriteCode, 1},
                 {ui->m_CK_NonImplement, FF::NonImplCode, 3},  {ui->m_CK_Cmd_Addressed, FF::HideAddressed, 1},
                 {ui->m_CK_Cmd_Broadcast, FF::HideBroadcast, 1}};
    for (const Box &x : boxes) {
        PASetLE<qint32>(b, x.offset, x.box->isChecked() ? x.value : 0);
        if (x.box->isChecked())
            PASetLE<qint32>(b, FF::Enabled, 1);
    }
    // The enabled flag is cleared only by FilterClear.
    m_edited[0] = 0;
}

void BissCFilterWidget::FilterUpdate2UI()
{
    // With the filter disabled the boxes are left as they are.
    if (m_filter && m_filter->IsEnabled()) {
        const quint8 *b = m_filter->Blob();
        ResetChildWidgets(this);
        if (b[FF::AddressOn]) {
            ui->m_CK_NotAddr->setChecked(PAGetLE<qint32>(b, FF::AddressNot) != 0);
            quint32 values[8] = {};
            // The count comes from the blob and is held to 0 to 8, because the array has eight
            // places.
            quint32 count = quint32(qBound(0, PAGetLE<qint32>(b, FF::AddressCount), 8));
            for (quint32 i = 0; i < count; ++i)
                values[i] = quint32(PAGetLE<qint32>(b, FF::Addresses + 4 * int(i)));
            ui->m_edAddrValue->setText(ParamUpdate2UI(values, &count));
        }
        // A box is ticked only for the exact code that FilterApply writes for it; another value
        // shows as unticked.
        ui->m_CK_RegRead->setChecked(PAGetLE<qint32>(b, FF::ReadCode) == 2);
        ui->m_CK_RegWrite->setChecked(PAGetLE<qint32>(b, FF::WriteCode) == 1);
        ui->m_CK_NonImplement->setChecked(PAGetLE<qint32>(b, FF::NonImplCode) == 3);
        ui->m_CK_Cmd_Addressed->setChecked(PAGetLE<qint32>(b, FF::HideAddressed) == 1);
        ui->m_CK_Cmd_Broadcast->setChecked(PAGetLE<qint32>(b, FF::HideBroadcast) == 1);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::bissc

#include "pa/modules/can/ui/CANFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/can/CANModule.h"

#include "ui_CANFilterWidget.h"

namespace pa::modules::can {

namespace FF = CANFilterField;

CANFilterWidget::CANFilterWidget(cCANFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    for (QLineEdit *id : {ui->m_edIDFrom1, ui->m_edIDTo1, ui->m_edIDFrom2, ui->m_edIDTo2})
        fieldCheck()->addHex(id, 0x1FFFFFFF, QStringLiteral("ID"));
    fieldCheck()->addWhole(ui->m_cbLenFrom, 0, 15, QStringLiteral("DLC from"));
    fieldCheck()->addWhole(ui->m_cbLenTo, 0, 15, QStringLiteral("DLC to"));
    WatchChildWidgets(this);
}

void CANFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    bool any = false;
    QCheckBox *nots[2] = {ui->m_cbIDNot1, ui->m_cbIDNot2};
    QLineEdit *froms[2] = {ui->m_edIDFrom1, ui->m_edIDFrom2};
    QLineEdit *tos[2] = {ui->m_edIDTo1, ui->m_edIDTo2};
    for (int k = 0; k < 2; ++k) {
        const QString from = froms[k]->text(), to = tos[k]->text();
        const bool used = !from.isEmpty() || !to.isEmpty();
        b[FF::Range1On + k] = used ? 1 : 0;
        if (!used)
            continue;
        any = true;
        b[FF::Range1Not + k] = nots[k]->isChecked() ? 1 : 0;
        // Text that is no number reads as 0.
        qint64 lo = from.isEmpty() ? 0 : qint64(from.trimmed().toUInt(nullptr, 16));
        qint64 hi = to.isEmpty() ? 0x1FFFFFFF : qint64(to.trimmed().toUInt(nullptr, 16));
        OrderRange(lo, hi);
        PASetLE<qint32>(b, FF::Range1Low + 4 * k, qint32(lo));
        PASetLE<qint32>(b, FF::Range1High + 4 * k, qint32(hi));
    }
    qint32 formats = 0;
    if (ui->m_cbStandardFrame->isChecked())
        formats |= 1;
    if (ui->m_cbExtendFrame->isChecked())
        formats |= 2;
    PASetLE<qint32>(b, FF::Formats, formats);
    b[FF::ErrorCondition] = ui->m_cbError->isChecked() ? 1 : 0;
    const QString from = ui->m_cbLenFrom->text(), to = ui->m_cbLenTo->text();
    const bool lengthUsed = !from.isEmpty() || !to.isEmpty();
    b[FF::LengthOn] = lengthUsed ? 1 : 0;
    if (lengthUsed) {
        b[FF::LengthNot] = ui->m_cbLenNot->isChecked() ? 1 : 0;
        qint32 lo = from.isEmpty() ? 0 : from.trimmed().toInt();
        qint32 hi = to.isEmpty() ? 15 : to.trimmed().toInt();
        OrderRange(lo, hi);
        PASetLE<qint32>(b, FF::LengthLow, lo);
        PASetLE<qint32>(b, FF::LengthHigh, hi);
    }
    any = any || formats != 0 || b[FF::ErrorCondition] || lengthUsed;
    b[FF::Enabled] = any ? 1 : 0;
    m_edited[0] = 0;
}

void CANFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        const quint8 *b = m_filter->Blob();
        ResetChildWidgets(this);
        QCheckBox *nots[2] = {ui->m_cbIDNot1, ui->m_cbIDNot2};
        QLineEdit *froms[2] = {ui->m_edIDFrom1, ui->m_edIDFrom2};
        QLineEdit *tos[2] = {ui->m_edIDTo1, ui->m_edIDTo2};
        auto hex = [](qint32 v) { return QStringLiteral("%1").arg(quint32(v), 4, 16, QLatin1Char(' ')).toUpper(); };
        for (int k = 0; k < 2; ++k) {
            if (!b[FF::Range1On + k])
                continue;
            nots[k]->setChecked(b[FF::Range1Not + k] != 0);
            froms[k]->setText(hex(PAGetLE<qint32>(b, FF::Range1Low + 4 * k)));
            tos[k]->setText(hex(PAGetLE<qint32>(b, FF::Range1High + 4 * k)));
        }
        const qint32 formats = PAGetLE<qint32>(b, FF::Formats);
        ui->m_cbStandardFrame->setChecked(formats & 1);
        ui->m_cbExtendFrame->setChecked(formats & 2);
        ui->m_cbError->setChecked(b[FF::ErrorCondition] != 0);
        if (b[FF::LengthOn]) {
            ui->m_cbLenNot->setChecked(b[FF::LengthNot] != 0);
            ui->m_cbLenFrom->setText(QString::number(PAGetLE<qint32>(b, FF::LengthLow)));
            ui->m_cbLenTo->setText(QString::number(PAGetLE<qint32>(b, FF::LengthHigh)));
        }
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::can

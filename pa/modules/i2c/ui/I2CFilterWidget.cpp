#include "pa/modules/i2c/ui/I2CFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/i2c/cI2CFilter.h"

#include "ui_I2CFilterWidget.h"

namespace pa::modules::i2c {

namespace F = I2CFilterField;

I2CFilterWidget::I2CFilterWidget(cI2CFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this, true);
    // The boxes the filter or the settings read refuse what they cannot mean.
    fieldCheck()->addHex(ui->m_edAddrValue, 0x7F, QStringLiteral("7-bit address"));
    fieldCheck()->addHex(ui->m_edAddrValueEx, 0x3FF, QStringLiteral("10-bit address"));
    fieldCheck()->addHexList(ui->m_edDataValue, 0xFF, 8, QStringLiteral("Data"));
    WatchChildWidgets(this);
    FilterUpdate2UI();
}

int I2CFilterWidget::QStr2QUI32Buf(const QString &text, qint32 pattern[8])
{
    for (int i = 0; i < 8; ++i)
        pattern[i] = 0;
    int n = 0;
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (n >= 8)
            break;
        bool ok = false;
        const uint v = part.toUInt(&ok, 16);
        if (ok && v <= 255)
            pattern[n++] = qint32(v);
    }
    return n;
}

QString I2CFilterWidget::QUI32Buf2QStr(const qint32 pattern[8], int length)
{
    QStringList parts;
    for (int i = 0; i < qBound(0, length, 8); ++i)
        parts << QString::number(pattern[i] & 0xFF, 16).toUpper();
    return parts.join(QLatin1Char(' '));
}

void I2CFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    b[F::AddressOn] = 0;
    b[F::Address10On] = 0;
    b[F::DataOn] = 0;

    auto hexValue = [](const QString &text) {
        bool ok = false;
        const uint v = text.trimmed().toUInt(&ok, 16);
        return ok ? qint32(v) : 0;
    };
    if (!ui->m_edAddrValue->text().isEmpty()) {
        PASetLE<qint32>(b, F::Address, hexValue(ui->m_edAddrValue->text()));
        b[F::AddressOn] = 1;
        PASetLE<qint32>(b, F::AddressNot, ui->m_CK_Not7BitAddr->isChecked() ? 1 : 0);
        b[F::Enabled] = 1;
    }
    if (!ui->m_edAddrValueEx->text().isEmpty()) {
        PASetLE<qint32>(b, F::Address10, hexValue(ui->m_edAddrValueEx->text()));
        b[F::Address10On] = 1;
        PASetLE<qint32>(b, F::Address10Not, ui->m_CK_Not10BitAddr->isChecked() ? 1 : 0);
        b[F::Enabled] = 1;
    }
    if (!ui->m_edDataValue->text().isEmpty()) {
        qint32 pattern[8];
        const int n = QStr2QUI32Buf(ui->m_edDataValue->text(), pattern);
        for (int i = 0; i < 8; ++i)
            PASetLE<qint32>(b, F::Pattern + 4 * i, pattern[i]);
        PASetLE<qint32>(b, F::PatternLength, n);
        b[F::DataOn] = 1;
        PASetLE<qint32>(b, F::DataNot, ui->m_CK_NotData->isChecked() ? 1 : 0);
        b[F::Enabled] = 1;
    }
    PASetLE<qint32>(b, F::HideWrite, 0);
    PASetLE<qint32>(b, F::HideRead, 0);
    PASetLE<qint32>(b, F::HideAcked, 0);
    PASetLE<qint32>(b, F::HideNacked, 0);
    if (ui->m_CK_Write->isChecked()) {
        PASetLE<qint32>(b, F::HideWrite, 3);
        b[F::Enabled] = 1;
    }
    if (ui->m_CK_Read->isChecked()) {
        PASetLE<qint32>(b, F::HideRead, 2);
        b[F::Enabled] = 1;
    }
    if (ui->m_CK_ACKADDR->isChecked()) {
        PASetLE<qint32>(b, F::HideAcked, 1);
        b[F::Enabled] = 1;
    }
    if (ui->m_CK_NACKADDR->isChecked()) {
        PASetLE<qint32>(b, F::HideNacked, 1);
        b[F::Enabled] = 1;
    }
    m_edited[0] = 0;
}

void I2CFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (b && b[F::Enabled]) {
        ResetChildWidgets(this);
        if (b[F::AddressOn]) {
            ui->m_CK_Not7BitAddr->setChecked(PAGetLE<qint32>(b, F::AddressNot) != 0);
            ui->m_edAddrValue->setText(QString::number(quint32(PAGetLE<qint32>(b, F::Address)), 16).toUpper());
        }
        if (b[F::Address10On]) {
            ui->m_CK_Not10BitAddr->setChecked(PAGetLE<qint32>(b, F::Address10Not) != 0);
            ui->m_edAddrValueEx->setText(QString::number(quint32(PAGetLE<qint32>(b, F::Address10)), 16).toUpper());
        }
        if (b[F::DataOn]) {
            qint32 pattern[8];
            for (int i = 0; i < 8; ++i)
                pattern[i] = PAGetLE<qint32>(b, F::Pattern + 4 * i);
            ui->m_CK_NotData->setChecked(PAGetLE<qint32>(b, F::DataNot) != 0);
            ui->m_edDataValue->setText(QUI32Buf2QStr(pattern, PAGetLE<qint32>(b, F::PatternLength)));
        }
        ui->m_CK_Write->setChecked(PAGetLE<qint32>(b, F::HideWrite) == 3);
        ui->m_CK_Read->setChecked(PAGetLE<qint32>(b, F::HideRead) == 2);
        ui->m_CK_ACKADDR->setChecked(PAGetLE<qint32>(b, F::HideAcked) != 0);
        ui->m_CK_NACKADDR->setChecked(PAGetLE<qint32>(b, F::HideNacked) != 0);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::i2c

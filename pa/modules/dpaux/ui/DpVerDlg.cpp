#include "pa/modules/dpaux/ui/DpVerDlg.h"

#include "pa/modules/dpaux/DPAUXModule.h"

#include "ui_DpVerDlg.h"

namespace pa::modules::dpaux {

namespace V = DpVersionField;

int DpVerDlg::DpIndexForEdp(int edpIndex)
{
    static const int map[7] = {2, 2, 4, 4, 4, 7, 8};
    return map[qBound(0, edpIndex, 6)];
}

DpVerDlg::DpVerDlg(const quint8 *block, bool hideCoding, QWidget *parent)
    : QWidget(parent), ui(new Ui::DpVerDlg), m_block(V::Size, '\0')
{
    if (block)
        m_block = QByteArray(reinterpret_cast<const char *>(block), V::Size);
    m_loading = true;
    ui->setupUi(this);
    ui->cbDpVer->addItems({QStringLiteral("1.0"), QStringLiteral("1.1a"), QStringLiteral("1.2"), QStringLiteral("1.2a"),
                           QStringLiteral("1.3"), QStringLiteral("1.4"), QStringLiteral("1.4a"), QStringLiteral("2.0"),
                           QStringLiteral("2.1"), QStringLiteral("2.1a")});
    ui->cbEdpVer->addItems({QStringLiteral("1.2"), QStringLiteral("1.3"), QStringLiteral("1.4"), QStringLiteral("1.4a"),
                            QStringLiteral("1.4b"), QStringLiteral("1.5"), QStringLiteral("1.5a")});
    ui->cbDpcd00108->addItems({QStringLiteral("8b/10b"), QStringLiteral("128b/132b")});
    m_loading = false;
    LoadChoice();
    if (hideCoding) {
        ui->cbDpcd00108->setCurrentIndex(0);
        ui->cbDpcd00108->hide();
        ui->lbDpcd00108->hide();
    }
}

DpVerDlg::~DpVerDlg() { delete ui; }

void DpVerDlg::LoadChoice()
{
    const quint8 *b = reinterpret_cast<const quint8 *>(m_block.constData());
    m_loading = true;
    if (PAGetLE<quint32>(b, V::ChoiceSet) == 0) {
        ui->rbDpVer->setChecked(true);
        ui->rbEdpVer->setChecked(false);
        ui->cbDpVer->setCurrentIndex(8);
        ui->cbEdpVer->setCurrentIndex(ui->cbEdpVer->count() - 1);
        ui->cbDpcd00108->setCurrentIndex(0);
    } else {
        const bool edp = PAGetLE<quint32>(b, V::EdpSelected) == 1;
        const quint32 coding = PAGetLE<quint32>(b, V::CodingIndex);
        ui->rbDpVer->setChecked(!edp);
        ui->rbEdpVer->setChecked(edp);
        ui->cbDpVer->setCurrentIndex(int(qMin<quint32>(PAGetLE<quint32>(b, V::DpIndex), 9)));
        ui->cbEdpVer->setCurrentIndex(int(qMin<quint32>(PAGetLE<quint32>(b, V::EdpIndex), 6)));
        ui->cbDpcd00108->setCurrentIndex(coding > 1 ? 0 : int(coding));
    }
    m_loading = false;
    UpdateControls();
}

void DpVerDlg::UpdateControls()
{
    if (ui->rbDpVer->isChecked()) {
        ui->cbDpVer->setEnabled(true);
        ui->cbEdpVer->setEnabled(false);
        const bool coding = ui->cbDpVer->currentIndex() >= 7;
        ui->cbDpcd00108->setEnabled(coding);
        if (!coding)
            ui->cbDpcd00108->setCurrentIndex(0);
        emit sig_SelectDpEdp(true);
    } else if (ui->rbEdpVer->isChecked()) {
        ui->cbDpVer->setEnabled(false);
        ui->cbEdpVer->setEnabled(true);
        const bool coding = ui->cbEdpVer->currentIndex() >= 5;
        ui->cbDpcd00108->setEnabled(coding);
        if (!coding)
            ui->cbDpcd00108->setCurrentIndex(0);
        emit sig_SelectDpEdp(false);
    }
}

QByteArray DpVerDlg::SaveChoice()
{
    quint8 *b = reinterpret_cast<quint8 *>(m_block.data());
    PASetLE<quint32>(b, V::ChoiceSet, 1);
    PASetLE<quint32>(b, V::EdpSelected, ui->rbEdpVer->isChecked() ? 1 : 0);
    PASetLE<quint32>(b, V::DpIndex, quint32(qMax(0, ui->cbDpVer->currentIndex())));
    PASetLE<quint32>(b, V::EdpIndex, quint32(qMax(0, ui->cbEdpVer->currentIndex())));
    PASetLE<quint32>(b, V::CodingIndex, quint32(qMax(0, ui->cbDpcd00108->currentIndex())));
    return m_block;
}

void DpVerDlg::on_rbDpVer_toggled(bool)
{
    if (m_loading)
        return;
    ui->cbEdpVer->setCurrentIndex(0);
    UpdateControls();
}

void DpVerDlg::on_rbEdpVer_toggled(bool)
{
    if (m_loading)
        return;
    ui->cbDpcd00108->setCurrentIndex(0);
    ui->cbDpVer->setCurrentIndex(DpIndexForEdp(ui->cbEdpVer->currentIndex()));
    UpdateControls();
}

void DpVerDlg::on_cbDpVer_currentIndexChanged(int)
{
    if (!m_loading)
        UpdateControls();
}

void DpVerDlg::on_cbEdpVer_currentIndexChanged(int index)
{
    if (m_loading)
        return;
    ui->cbDpVer->setCurrentIndex(DpIndexForEdp(index));
    UpdateControls();
}

} // namespace pa::modules::dpaux

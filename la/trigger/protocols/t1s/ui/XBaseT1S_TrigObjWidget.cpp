#include "la/trigger/protocols/t1s/ui/XBaseT1S_TrigObjWidget.h"

#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_XBaseT1S_TrigObjWidget.h"

using namespace T1sTrig;

namespace {

// The value and care mask of an 8-bit box (a text that does not convert
// leaves the byte open).
void byteOf(const QLineEdit* box, quint8* value, quint8* mask)
{
    quint32 v = 0, m = 0;
    TrigValueText::toWord(box->text(), 8, &v, &m);
    *value = quint8(v);
    *mask = quint8(m);
}

QString textOf(quint8 value, quint8 mask) { return TrigValueText::fromWord(value, mask, 8); }

} // namespace

XBaseT1S_TrigObjWidget::XBaseT1S_TrigObjWidget(XBaseT1S_TrigObj* owner, QWidget* parent)
    : TrigEventEditor(owner, false, parent), ui(new Ui::XBaseT1S_TrigObjWidget), m_owner(owner)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_da = {ui->in_DA1, ui->in_DA2, ui->in_DA3, ui->in_DA4, ui->in_DA5, ui->in_DA6};
    m_sa = {ui->in_SA1, ui->in_SA2, ui->in_SA3, ui->in_SA4, ui->in_SA5, ui->in_SA6};
    m_raw = {ui->Input_D1, ui->Input_D2, ui->Input_D3, ui->Input_D4,
             ui->Input_D5, ui->Input_D6, ui->Input_D7, ui->Input_D8};
    m_ip = {ui->Input_D1_IP, ui->Input_D2_IP, ui->Input_D3_IP, ui->Input_D4_IP,
            ui->Input_D5_IP, ui->Input_D6_IP, ui->Input_D7_IP, ui->Input_D8_IP};
    QList<QWidget*> order;
    for (QLineEdit* e : m_da + m_sa)
        order << e;
    order << ui->in_ET1 << ui->in_ET2;
    for (QLineEdit* e : m_raw + m_ip)
        order << e;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Named in the order invalidField reports them (the data group the type
    // hides is not read).
    struct Group {
        const QList<QLineEdit*> boxes;
        const char* name;
    };
    const Group groups[] = {{m_da, "Destination Address"},
                            {m_sa, "Source Address"},
                            {{ui->in_ET1, ui->in_ET2}, "Ethertype/Length"},
                            {m_ip, "IPv4"},
                            {m_raw, "Data"}};
    for (const Group& g : groups)
        for (int i = 0; i < g.boxes.size(); ++i)
            addValueBox(g.boxes[i], 8, tr("%1 byte %2").arg(QLatin1String(g.name)).arg(i + 1));
    ui->cbOffset->setChecked(false);
    resetFields();
    hide();
}

XBaseT1S_TrigObjWidget::~XBaseT1S_TrigObjWidget() = default;

void XBaseT1S_TrigObjWidget::saveToObject()
{
    if (!m_owner)
        return;
    XBaseT1S_TrigObj& e = *m_owner;
    for (int i = 0; i < 6; ++i) {
        byteOf(m_da[i], &e.daValue[i], &e.daMask[i]);
        byteOf(m_sa[i], &e.saValue[i], &e.saMask[i]);
    }
    byteOf(ui->in_ET1, &e.etValue[0], &e.etMask[0]);
    byteOf(ui->in_ET2, &e.etValue[1], &e.etMask[1]);
    const int type = ui->cbDataType->currentIndex();
    if (type == IPv4) {
        e.setDataOffset(12);
        e.offsetFlag = 1;
    } else {
        e.offsetFlag = ui->cbOffset->isChecked() ? 1 : 0;
        e.setDataOffset(ui->spOfs->value());
    }
    const QList<QLineEdit*>& data = type == IPv4 ? m_ip : m_raw;
    for (int j = 0; j < 8; ++j)
        byteOf(data[j], &e.dataValue[j], &e.dataMask[j]);
    e.dataType = quint8(qMax(0, type));
    e.setConfigured(true);
}

void XBaseT1S_TrigObjWidget::loadFromObject()
{
    if (!m_owner)
        return;
    const XBaseT1S_TrigObj& e = *m_owner;
    for (int i = 0; i < 6; ++i) {
        m_da[i]->setText(textOf(e.daValue[i], e.daMask[i]));
        m_sa[i]->setText(textOf(e.saValue[i], e.saMask[i]));
    }
    ui->in_ET1->setText(textOf(e.etValue[0], e.etMask[0]));
    ui->in_ET2->setText(textOf(e.etValue[1], e.etMask[1]));
    for (int j = 0; j < 8; ++j) {
        m_raw[j]->setText(textOf(e.dataValue[j], e.dataMask[j]));
        m_ip[j]->setText(e.dataMask[j] == 0xFF ? QString::number(e.dataValue[j])
                                               : textOf(e.dataValue[j], e.dataMask[j]));
    }
    // The object's stored type decides the offset widgets.
    const int type = e.dataType == IPv4 ? IPv4 : RawData;
    if (e.offsetFlag) {
        if (type == RawData) {
            ui->cbOffset->setChecked(true);
            ui->cbOffset->setEnabled(true);
            ui->spOfs->setEnabled(true);
            ui->spOfs->setValue(e.dataOffset());
        } else {
            ui->cbOffset->setEnabled(false);
        }
    } else {
        ui->cbOffset->setChecked(false);
        ui->spOfs->setEnabled(false);
        relabelRaw(0);
    }
    {
        const QSignalBlocker block(ui->cbDataType);
        ui->cbDataType->setCurrentIndex(type);
    }
    showDataType(type);
    m_checker->checkAll();
}

void XBaseT1S_TrigObjWidget::resetFields()
{
    ui->spOfs->setEnabled(false);
    ui->spOfs->setValue(0);
    ui->cbOffset->setChecked(false);
    for (QLineEdit* b : m_da + m_sa + m_raw)
        b->setText(QStringLiteral("XXh"));
    ui->in_ET1->setText(QStringLiteral("XXh"));
    ui->in_ET2->setText(QStringLiteral("XXh"));
    for (QLineEdit* b : m_ip)
        b->setText(QStringLiteral("0"));
    {
        const QSignalBlocker block(ui->cbDataType);
        ui->cbDataType->setCurrentIndex(RawData);
    }
    showDataType(RawData);
    relabelRaw(0);
    m_checker->checkAll();
}

void XBaseT1S_TrigObjWidget::showDataType(int index)
{
    if (index == RawData) {
        ui->gbRaw->show();
        ui->gbIPv4->hide();
        ui->cbOffset->setEnabled(true);
    } else if (index == IPv4) {
        ui->gbRaw->hide();
        ui->gbIPv4->show();
        ui->cbOffset->setEnabled(false);
    }
}

void XBaseT1S_TrigObjWidget::relabelRaw(int offset)
{
    const QList<QLabel*> labels = {ui->lbByte1, ui->lbByte2, ui->lbByte3, ui->lbByte4,
                                   ui->lbByte5, ui->lbByte6, ui->lbByte7, ui->lbByte8};
    for (int j = 0; j < labels.size(); ++j)
        labels[j]->setText(QStringLiteral("Byte %1").arg(offset + j + 1));
}

void XBaseT1S_TrigObjWidget::on_cbDataType_currentIndexChanged(int index) { showDataType(index); }

void XBaseT1S_TrigObjWidget::on_cbOffset_clicked(bool checked)
{
    ui->spOfs->setEnabled(checked);
    relabelRaw(checked ? ui->spOfs->value() : 0);
}

void XBaseT1S_TrigObjWidget::on_spOfs_valueChanged(int arg1) { relabelRaw(arg1); }

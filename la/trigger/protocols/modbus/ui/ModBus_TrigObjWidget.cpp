#include "la/trigger/protocols/modbus/ui/ModBus_TrigObjWidget.h"

#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_ModBus_TrigObjWidget.h"

#include <algorithm>
#include <iterator>

using namespace UartTrig;

ModBus_TrigObjWidget::ModBus_TrigObjWidget(ModBus_TrigObj* event, QWidget* parent)
    : QWidget(parent), ui(new Ui::ModBus_TrigObjWidget), m_event(event), m_checker(new cEditValueChecker(this))
{
    ui->setupUi(this);
    {
        const QSignalBlocker block(ui->cbDataSize);
        for (int i = 1; i <= kItems; ++i)
            ui->cbDataSize->addItem(QString::number(i));
    }
    ui->spBypass->setRange(0, 255);
    m_edits = {ui->edData,    ui->edData_2,  ui->edData_3,  ui->edData_4,  ui->edData_5,  ui->edData_6,
               ui->edData_7,  ui->edData_8,  ui->edData_9,  ui->edData_10, ui->edData_11, ui->edData_12,
               ui->edData_13, ui->edData_14, ui->edData_15, ui->edData_16};
    for (QLineEdit* e : m_edits)
        m_checker->addEdit(e, m_dataWidth);
    if (event)
        connect(event, &ModBus_TrigObj::entryModeChanged, this, &ModBus_TrigObjWidget::setHexMode);
    updateControls();
    hide();
}

ModBus_TrigObjWidget::~ModBus_TrigObjWidget() = default;

QFrame* ModBus_TrigObjWidget::rowFrame(int k) const
{
    QFrame* const rows[] = {ui->frData0, ui->frData4, ui->frData8, ui->frData12};
    return k >= 0 && k < 4 ? rows[k] : nullptr;
}

void ModBus_TrigObjWidget::setDataWidth(int iDataWidth)
{
    m_dataWidth = qBound(1, iDataWidth, 16);
    updateControls();
    m_checker->removeAll();
    for (QLineEdit* e : m_edits)
        m_checker->addEdit(e, m_dataWidth);
    m_checker->checkAll();
}

void ModBus_TrigObjWidget::setHexMode(bool numbers)
{
    m_hexMode = numbers;
    updateControls();
}

void ModBus_TrigObjWidget::on_cbDataSize_currentIndexChanged(int) { updateControls(); }
void ModBus_TrigObjWidget::on_cbByPass_clicked() { updateControls(); }

void ModBus_TrigObjWidget::updateControls()
{
    ui->gbDataAscii->setVisible(!m_hexMode);
    ui->gbDataHex->setVisible(m_hexMode);
    const int last = ui->cbDataSize->currentIndex();
    for (int i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setEnabled(i <= last);
    for (int k = 0; k < 4; ++k)
        rowFrame(k)->setVisible(last >= 4 * k);
    ui->spBypass->setEnabled(ui->cbByPass->isChecked());
    ui->lbBypass->setEnabled(ui->cbByPass->isChecked());
    if (layout())
        layout()->update();
    m_checker->checkAll();
}

void ModBus_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    ModBus_TrigObj& e = *m_event;
    std::fill(std::begin(e.valueWords), std::end(e.valueWords), quint16(0));
    std::fill(std::begin(e.maskWords), std::end(e.maskWords), quint16(0));
    int n = 0;
    if (m_hexMode) {
        n = ui->cbDataSize->currentIndex() + 1;
        for (int i = 0; i < n; ++i) {
            quint32 v = 0, m = 0;
            TrigValueText::toWord(m_edits[i]->text(), m_dataWidth, &v, &m);
            e.valueWords[i] = quint16(v);
            e.maskWords[i] = quint16(m);
        }
    } else {
        const QByteArray text = ui->edDataASCII->text().toLatin1();
        n = qMin(text.size(), kItems);
        for (int i = 0; i < n; ++i) {
            e.valueWords[i] = quint16(qint16(qint8(text.at(i))));
            e.maskWords[i] = 0x7F;
        }
    }
    e.dataCount = n;
    e.bypassCount = ui->spBypass->value();
    e.bypassEnabled = ui->cbByPass->isChecked();
    e.rxDirection = ui->raRx->isChecked();
    e.hexEntry = m_hexMode;
    e.setConfigured(true);
}

void ModBus_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const ModBus_TrigObj& e = *m_event;
    if (e.hexEntry) {
        for (int i = 0; i < m_edits.size(); ++i)
            m_edits[i]->setText(TrigValueText::fromWord(e.valueWords[i], e.maskWords[i], m_dataWidth));
    } else {
        QByteArray text;
        for (int i = 0; i < qBound(0, e.dataCount, kItems); ++i)
            text.append(char(e.valueWords[i] & 0xFF));
        ui->edDataASCII->setText(QString::fromLatin1(text));
    }
    ui->cbDataSize->setCurrentIndex(qBound(0, e.dataCount - 1, kItems - 1));
    ui->spBypass->setValue(e.bypassCount);
    ui->cbByPass->setChecked(e.bypassEnabled);
    (e.rxDirection ? ui->raRx : ui->raTx)->setChecked(true);
    updateControls();
}

void ModBus_TrigObjWidget::resetFields()
{
    for (QLineEdit* e : m_edits)
        e->setText(TrigValueText::dontCare(m_dataWidth));
    ui->cbDataSize->setCurrentIndex(7);
    ui->raTx->setChecked(true);
    ui->spBypass->setValue(0);
    ui->cbByPass->setChecked(false);
    updateControls();
}

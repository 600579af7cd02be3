#include "la/trigger/protocols/sent/ui/SENT_TrigObjWidget.h"

#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_SENT_TrigObjWidget.h"

using namespace SentTrig;

namespace {
const QString kX = QStringLiteral("Xh");
} // namespace

SENT_TrigObjWidget::SENT_TrigObjWidget(SENT_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::SENT_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_nibbles = {ui->edNumDat1, ui->edNumDat2, ui->edNumDat3, ui->edNumDat4,
                 ui->edNumDat5, ui->edNumDat6, ui->edNumDat7, ui->edNumDat8};
    // The boxes a format does not use are disabled (and not read).
    addValueBox(ui->edMsgID, 4, QStringLiteral("Message ID"));
    for (int k = 0; k < m_nibbles.size(); ++k)
        addValueBox(m_nibbles[k], 4, QStringLiteral("Nibble #%1").arg(k + 1));
    addValueBox(ui->edSC, 4, QStringLiteral("S & C"));
    addValueBox(ui->edDat, 8, QStringLiteral("Data"));
    ui->gbFastCh->setEnabled(true);
    ui->gbSlowCh->setEnabled(false);
    ui->gbAUX->hide();
    resetFields();
    hide();
}

SENT_TrigObjWidget::~SENT_TrigObjWidget() = default;

QLineEdit* SENT_TrigObjWidget::scEdit() const { return ui->edSC; }
QLineEdit* SENT_TrigObjWidget::idEdit() const { return ui->edMsgID; }
QLineEdit* SENT_TrigObjWidget::dataEdit() const { return ui->edDat; }

void SENT_TrigObjWidget::setGrey(QLineEdit* edit, bool grey)
{
    edit->setEnabled(!grey);
    cEditValueChecker::setTextColor(edit, grey ? QColor(128, 128, 128) : QColor(0, 0, 0));
}

void SENT_TrigObjWidget::showOperator()
{
    ui->bnFastDatOper->setIcon(
        QIcon(m_notEqual ? QStringLiteral(":/image/res/RYX_NEQ.png") : QStringLiteral(":/image/res/RYX_EQU.png")));
}

void SENT_TrigObjWidget::applyMessageFormat(int format)
{
    m_format = qBound(0, format, 2);
    m_fieldCheck->setBits(ui->edMsgID, idWidth());
    m_fieldCheck->setBits(ui->edDat, dataWidth());
    m_checker->removeAll();
    if (m_format != Fast) {
        m_checker->addEdit(ui->edMsgID, idWidth());
        m_checker->addEdit(ui->edDat, dataWidth());
        ui->edMsgID->setText(TrigValueText::dontCare(idWidth()));
        ui->edDat->setText(TrigValueText::dontCare(dataWidth()));
        setGrey(ui->edMsgID, false);
        setGrey(ui->edDat, false);
        ui->edSC->setText(kX);
        setGrey(ui->edSC, true);
        for (QLineEdit* e : m_nibbles) {
            e->setText(kX);
            setGrey(e, true);
        }
        ui->gbFastCh->setEnabled(false);
        ui->gbSlowCh->setEnabled(true);
    } else {
        for (QLineEdit* e : m_nibbles) {
            m_checker->addEdit(e, 4);
            setGrey(e, false);
        }
        m_checker->addEdit(ui->edSC, 4);
        setGrey(ui->edSC, false);
        ui->edMsgID->setText(kX);
        ui->edDat->setText(QStringLiteral("XXh"));
        setGrey(ui->edMsgID, true);
        setGrey(ui->edDat, true);
        ui->gbFastCh->setEnabled(true);
        ui->gbSlowCh->setEnabled(false);
    }
    m_checker->checkAll();
}

void SENT_TrigObjWidget::updateAuxGroup()
{
    const bool aux = m_event && m_event->aux;
    ui->gbAUX->setEnabled(aux);
    if (!aux)
        ui->cbAUX->setCurrentIndex(0);
}

void SENT_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    SENT_TrigObj& e = *m_event;
    e.auxA = e.auxB = e.aux ? 1 : 0;
    quint32 v = 0, m = 0;
    if (m_format == Fast) {
        TrigValueText::toWord(ui->edSC->text(), 4, &v, &m);
        e.scValue = quint8(v);
        e.scMask = quint8(m);
        const int n = ui->spNumOfNibbles->value();
        e.group[0].count = quint8(qMin(n, 4));
        e.group[1].count = quint8(qMax(n - 4, 0));
        for (SENT_TrigObj::Group& g : e.group) {
            g.notEqual = m_notEqual ? 1 : 0;
            g.value = g.mask = 0;
        }
        for (int k = 0; k < n; ++k) {
            TrigValueText::toWord(m_nibbles[k]->text(), 4, &v, &m);
            SENT_TrigObj::Group& g = e.group[k / 4];
            g.value = quint16(g.value << 4 | v);
            g.mask = quint16(g.mask << 4 | m);
        }
    } else {
        TrigValueText::toWord(ui->edMsgID->text(), idWidth(), &v, &m);
        e.idValue = quint8(v);
        e.idMask = quint8(m);
        TrigValueText::toWord(ui->edDat->text(), dataWidth(), &v, &m);
        e.dataValue = quint16(v);
        e.dataMask = quint16(m);
    }
    e.setConfigured(true);
}

void SENT_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const SENT_TrigObj& e = *m_event;
    const int n = qMin(e.group[0].count + e.group[1].count, 8);
    {
        const QSignalBlocker block(ui->spNumOfNibbles);
        ui->spNumOfNibbles->setValue(n);
    }
    on_spNumOfNibbles_valueChanged(n);
    if (m_format != Fast) {
        const quint32 idMask = m_format == Enhanced ? 0xFF : 0x0F;
        const quint32 dataMask = m_format == Enhanced ? 0xFFFF : 0xFF;
        ui->edMsgID->setText(TrigValueText::fromWord(e.idValue & idMask, e.idMask & idMask, idWidth()));
        ui->edDat->setText(TrigValueText::fromWord(e.dataValue & dataMask, e.dataMask & dataMask, dataWidth()));
    } else {
        ui->edSC->setText(TrigValueText::fromWord(e.scValue & 0x0F, e.scMask & 0x0F, 4));
        m_notEqual = e.group[0].notEqual != 0;
        showOperator();
        for (int g = 0; g < 2; ++g) {
            const int count = qMin(int(e.group[g].count), 4);
            for (int j = 0; j < count; ++j) {
                const int shift = 4 * (count - 1 - j);
                m_nibbles[4 * g + j]->setText(TrigValueText::fromWord((e.group[g].value >> shift) & 0x0F,
                                                                      (e.group[g].mask >> shift) & 0x0F, 4));
            }
        }
    }
    updateAuxGroup();
    m_checker->checkAll();
}

void SENT_TrigObjWidget::resetFields()
{
    m_notEqual = false;
    showOperator();
    ui->gbFastCh->setEnabled(true);
    ui->edMsgID->setEnabled(false);
    ui->edDat->setEnabled(false);
    ui->gbSlowCh->setEnabled(false);
    ui->gbAUX->setEnabled(false);
    {
        const QSignalBlocker block(ui->spNumOfNibbles);
        ui->spNumOfNibbles->setValue(0);
    }
    on_spNumOfNibbles_valueChanged(0);
    ui->edSC->setText(kX);
    ui->edMsgID->setText(kX);
    for (QLineEdit* e : m_nibbles)
        e->setText(kX);
    ui->edDat->setText(QStringLiteral("XXh"));
    // The fields follow the message format in force.
    if (m_format != Fast)
        applyMessageFormat(m_format);
    m_checker->checkAll();
}

void SENT_TrigObjWidget::on_spNumOfNibbles_valueChanged(int count)
{
    for (int k = 0; k < m_nibbles.size(); ++k) {
        const bool on = k < count && m_format == Fast;
        if (!on && k >= count)
            m_nibbles[k]->setText(kX);
        setGrey(m_nibbles[k], !on);
    }
    m_checker->checkAll();
}

void SENT_TrigObjWidget::on_bnFastDatOper_clicked()
{
    m_notEqual = !m_notEqual;
    showOperator();
}

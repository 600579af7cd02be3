#include "la/trigger/protocols/smbus/ui/SMBusFamilyEditor.h"

#include "la/trigger/protocols/i2c/ui/I2CTrigText.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

SMBusFamilyEditor::SMBusFamilyEditor(cTrigObj* event, QWidget* parent) : TrigEventEditor(event, true, parent) {}

QByteArray SMBusFamilyEditor::bitsOf(const QLineEdit* box, int width)
{
    char bits[16];
    I2CTrigText::ToBits(box->text(), width, bits);
    return QByteArray(bits, width);
}

QString SMBusFamilyEditor::textOf(const QByteArray& bits, int width)
{
    return I2CTrigText::FromBits(bits.constData(), width);
}

void SMBusFamilyEditor::setUpForm(const Form& form, const QStringList& commands,
                                  std::initializer_list<QComboBox*> moreAcks, QLineEdit* command,
                                  const QString& commandName)
{
    m_form = form;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_form.addrStatus->addItems({QStringLiteral("---"), QStringLiteral("Read"), QStringLiteral("Write")});
    const QStringList acks{QStringLiteral("---"), QStringLiteral("ACK"), QStringLiteral("NACK")};
    m_form.addrAck->addItems(acks);
    m_form.cmdAck->addItems(acks);
    for (QComboBox* b : moreAcks)
        b->addItems(acks);
    for (QComboBox* b : m_form.dataAck)
        b->addItems(acks);
    m_form.offset->setRange(0, 255);
    // The command names are long: the box keeps the editor narrow, its list
    // opens as wide as the entries (widenComboList).
    m_form.cmd->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_form.cmd->setMinimumContentsLength(12);
    m_form.cmd->addItems(commands);
    widenComboList(m_form.cmd);
    addValueBox(m_form.addr, 7, tr("Address"));
    addValueBox(command, 8, commandName);
    for (int k = 0; k < 4; ++k)
        addValueBox(m_form.data[k], 8, tr("Data %1").arg(k + 1));
}

void SMBusFamilyEditor::readForm(SMBusFamilyChoice& c) const
{
    c.addrBits = bitsOf(m_form.addr, 7);
    c.rw = m_form.addrStatus->currentIndex();
    c.addrAck = m_form.addrAck->currentIndex();
    c.cmdListPos = m_form.cmd->currentIndex();
    c.cmdAck = m_form.cmdAck->currentIndex();
    for (int j = 0; j < 4; ++j) {
        c.dataBits[j] = bitsOf(m_form.data[j], 8);
        c.dataAck[j] = m_form.dataAck[j]->currentIndex();
    }
    c.fixedOffset = m_form.fixOfs->isChecked();
    c.offset = m_form.offset->value();
}

void SMBusFamilyEditor::showForm(const SMBusFamilyChoice& c)
{
    m_form.addrStatus->setCurrentIndex(c.rw);
    m_form.addr->setText(textOf(c.addrBits, 7));
    m_form.addrAck->setCurrentIndex(c.addrAck);
    m_form.cmdAck->setCurrentIndex(c.cmdAck);
    for (int j = 0; j < 4; ++j) {
        m_form.data[j]->setText(textOf(c.dataBits[j], 8));
        m_form.dataAck[j]->setCurrentIndex(c.dataAck[j]);
    }
    (c.fixedOffset ? m_form.fixOfs : m_form.anyPos)->setChecked(true);
    m_form.offset->setValue(c.offset);
}

void SMBusFamilyEditor::resetForm(std::initializer_list<QLineEdit*> moreBoxes,
                                  std::initializer_list<QComboBox*> moreChoices)
{
    for (QComboBox* b : {m_form.addrStatus, m_form.addrAck, m_form.cmdAck})
        b->setCurrentIndex(0);
    for (QComboBox* b : m_form.dataAck)
        b->setCurrentIndex(0);
    for (QComboBox* b : moreChoices)
        b->setCurrentIndex(0);
    m_form.addr->setText(QStringLiteral("XXh"));
    for (QLineEdit* e : m_form.data)
        e->setText(QStringLiteral("XXh"));
    for (QLineEdit* e : moreBoxes)
        e->setText(QStringLiteral("XXh"));
}

void SMBusFamilyEditor::updateOffsetControls()
{
    const bool fixed = !m_form.anyPos->isChecked();
    m_form.offset->setEnabled(fixed);
    m_form.offsetLabel->setEnabled(fixed);
}

void SMBusFamilyEditor::on_raAnyPos_clicked() { updateOffsetControls(); }

void SMBusFamilyEditor::on_raFixOfs_clicked() { updateOffsetControls(); }

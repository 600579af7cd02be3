/*
 * Carries one serial event between its editor's widgets and the event object. Items come either
 * from up to sixteen number fields or from one ASCII text, and hexEntry remembers which, so that
 * loading fills the same control again. The data width set beforehand governs how number fields
 * are checked, parsed and shown.
 */
#include "la/trigger/protocols/uart/ui/SerialEventFields.h"

#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include <QLayout>

#include <algorithm>
#include <iterator>

using namespace UartTrig;

void SerialEventFields::fillLists()
{
    {
        const QSignalBlocker block(m_count);
        for (int i = 1; i <= kItems; ++i)
            m_count->addItem(QString::number(i));
    }
    // The count is stored in one byte of the record.
    m_bypass->setRange(0, 255);
}

void SerialEventFields::nameItems()
{
    for (int i = 0; i < m_edits.size(); ++i)
        m_names->addValue(m_edits[i], m_width, QObject::tr("Data %1").arg(i + 1));
}

void SerialEventFields::checkItems()
{
    for (QLineEdit* e : m_edits) {
        m_checker->addEdit(e, m_width);
        m_names->setBits(e, m_width);
    }
}

void SerialEventFields::setDataWidth(int width)
{
    // Items are kept in 16-bit words, so a wider item would not fit.
    m_width = qBound(1, width, 16);
}

void SerialEventFields::updateRows(QWidget* editor)
{
    // The index is the count minus one, so the row at the index itself is still in use.
    const int last = m_count->currentIndex();
    for (int i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setEnabled(i <= last);
    m_bypass->setEnabled(m_bypassOn->isChecked());
    m_bypassLabel->setEnabled(m_bypassOn->isChecked());
    if (editor->layout())
        editor->layout()->update();
    m_checker->checkAll();
}

void SerialEventFields::save(UART_TrigObj& e, bool numbers, quint16 asciiMask) const
{
    // Cleared first so that items past the count keep value 0 and mask 0 instead of an earlier
    // pattern.
    std::fill(std::begin(e.valueWords), std::end(e.valueWords), quint16(0));
    std::fill(std::begin(e.maskWords), std::end(e.maskWords), quint16(0));
    int n = 0;
    if (numbers) {
        n = m_count->currentIndex() + 1;
        for (int i = 0; i < n; ++i) {
            quint32 v = 0, m = 0;
            TrigValueText::toWord(m_edits[i]->text(), m_width, &v, &m);
            e.valueWords[i] = quint16(v);
            e.maskWords[i] = quint16(m);
        }
    } else {
        const QByteArray text = m_ascii->text().toLatin1();
        n = qMin(text.size(), kItems);
        for (int i = 0; i < n; ++i) {
            // Characters are sign-extended: 'A' becomes 0x0041, but 0xE9 becomes 0xFFE9. asciiMask
            // decides which of those bits are compared.
            e.valueWords[i] = quint16(qint16(qint8(text.at(i))));
            e.maskWords[i] = asciiMask;
        }
    }
    // An empty ASCII text gives a count of 0.
    e.dataCount = n;
    e.bypassCount = m_bypass->value();
    e.bypassEnabled = m_bypassOn->isChecked();
    e.rxDirection = m_rx->isChecked();
    e.hexEntry = numbers;
    e.setConfigured(true);
}

void SerialEventFields::load(const UART_TrigObj& e)
{
    if (e.hexEntry) {
        for (int i = 0; i < m_edits.size(); ++i)
            m_edits[i]->setText(TrigValueText::fromWord(e.valueWords[i], e.maskWords[i], m_width));
    } else {
        QByteArray text;
        // Clamped because a record can hold a count above 16; only the low byte of each word is
        // the character.
        for (int i = 0; i < qBound(0, e.dataCount, kItems); ++i)
            text.append(char(e.valueWords[i] & 0xFF));
        m_ascii->setText(QString::fromLatin1(text));
    }
    // A count of 0 shows as 1, the lowest entry in the list.
    m_count->setCurrentIndex(qBound(0, e.dataCount - 1, kItems - 1));
    m_bypass->setValue(e.bypassCount);
    m_bypassOn->setChecked(e.bypassEnabled);
    (e.rxDirection ? m_rx : m_tx)->setChecked(true);
}

void SerialEventFields::reset()
{
    for (QLineEdit* e : m_edits)
        e->setText(TrigValueText::dontCare(m_width));
    // Index 7 selects 8 items.
    m_count->setCurrentIndex(7);
    m_tx->setChecked(true);
    m_bypass->setValue(0);
    m_bypassOn->setChecked(false);
}

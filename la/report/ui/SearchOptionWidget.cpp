/*
 * Translates a search comparison between packed numbers and the option controls. The constructor
 * unpacks kind, flags and separator into the controls; later control changes run through the slots
 * into update(true), which adjusts what is enabled, packs the controls again and passes them to
 * the search bar. Both directions must keep the same bit layout.
 */
#include "la/report/ui/SearchOptionWidget.h"

#include "la/report/ui/AdvSearchWidget.h"
#include "ui_SearchOptionWidget.h"

SearchOptionWidget::SearchOptionWidget(int kind, int flags, char separator, AdvSearchWidget *bar)
    : SearchPopup(bar), ui(new Ui::SearchOptionWidget), m_bar(bar)
{
    // setupUi connects the on_ slots by name, and filling a combo box changes its index; without
    // this guard half-filled controls would be written to the bar.
    m_updating = true;
    ui->setupUi(this);
    // Bits 8 to 11 hold the column logic: 2 is OR, 3 is AND, anything else means no multi-column
    // search. Text flags 0x211 thus read as OR, regular expression and case sensitive.
    const int logic = (flags >> 8) & 0xF;
    m_multiCol = logic == 2 || logic == 3;
    ui->cbColLogic->addItem(tr("Logic AND"), 0x300);
    ui->cbColLogic->addItem(tr("Logic OR"), 0x200);
    ui->cbSep->addItem(QStringLiteral(","), 44);
    ui->cbSep->addItem(QStringLiteral(";"), 59);
    ui->cbSep->addItem(QStringLiteral("Space"), 32);
    ui->cbTextComp->addItem(tr("Include text"), 2);
    ui->cbTextComp->addItem(tr("Not include text"), 3);
    ui->cbTextComp->addItem(tr("Whole text matched"), 4);
    ui->cbTextComp->addItem(tr("Not whole text matched"), 5);
    ui->cbTextComp->addItem(tr("Text is empty"), 1);
    ui->cbTextComp->addItem(tr("Text is not empry"), 0);
    const char *const values[] = {"=", "!=", ">", "<", "In range", "Out of range"};
    for (int i = 0; i < 6; ++i)
        ui->cbValueComp->addItem(QString::fromLatin1(values[i]), i + 1);
    if (kind == 6) {
        ui->raValueComp->setChecked(true);
        // For kind 6 the low three bits are the operator, 1 to 6 as numbered above; an unknown
        // value falls back to the first entry.
        ui->cbValueComp->setCurrentIndex(qMax(0, ui->cbValueComp->findData(flags & 7)));
        ui->cbTextComp->setCurrentIndex(0);
    } else {
        ui->raTextComp->setChecked(true);
        ui->cbTextComp->setCurrentIndex(qMax(0, ui->cbTextComp->findData(kind)));
        ui->cbValueComp->setCurrentIndex(0);
        ui->ckCaseSense->setChecked(flags & 1);
        ui->ckRegExp->setChecked(flags & 0x10);
    }
    ui->cbColLogic->setCurrentIndex(logic == 2 ? 1 : 0);
    ui->ckMultiCol->setChecked(m_multiCol);
    ui->cbSep->setCurrentIndex(qMax(0, ui->cbSep->findData(int(quint8(separator)))));
    // Only sets the enabled states; opening the panel leaves the bar's comparison as it was.
    update(false);
    m_updating = false;
    setFocus(Qt::OtherFocusReason);
}

SearchOptionWidget::~SearchOptionWidget() { delete ui; }

void SearchOptionWidget::update(bool apply)
{
    const bool text = ui->raTextComp->isChecked();
    // Operators 5 and 6 are the two range tests, which exclude multi-column search.
    const bool range = ui->raValueComp->isChecked() && ui->cbValueComp->currentData().toInt() > 4;
    const int textKind = ui->cbTextComp->currentData().toInt();
    const bool emptyKind = textKind == 0 || textKind == 1;
    ui->cbTextComp->setEnabled(text);
    ui->cbValueComp->setEnabled(!text);
    ui->ckCaseSense->setEnabled(text && !emptyKind);
    ui->ckRegExp->setEnabled(text && !emptyKind);
    // A range clears the check box but not m_multiCol, so choosing another operator brings the
    // user's choice back. setChecked doesn't emit clicked, so the slot that stores the choice
    // isn't run.
    ui->ckMultiCol->setChecked(!range && m_multiCol);
    ui->ckMultiCol->setEnabled(!range);
    const bool multi = !range && ui->ckMultiCol->isChecked();
    ui->cbColLogic->setEnabled(multi);
    ui->lbColLogic->setEnabled(multi);
    ui->cbSep->setEnabled(multi);
    ui->lbSep->setEnabled(multi);
    if (!apply)
        return;
    const int sepCode = ui->cbSep->currentData().toInt();
    const char separator = (sepCode > 0 && sepCode < 256) ? char(sepCode) : 0;
    int kind, flags;
    if (text) {
        kind = textKind;
        // Case-insensitive is stored as 2, which the constructor reads back as unchecked because
        // it tests bit 0 alone.
        flags = (ui->ckCaseSense->isChecked() ? 1 : 2) | (ui->ckRegExp->isChecked() ? 0x10 : 0);
    } else {
        kind = 6;
        flags = ui->cbValueComp->currentData().toInt();
    }
    // Single-column search is logic 1; the combo data already sits in bits 8 to 11, so it can be
    // merged directly.
    flags |= ui->ckMultiCol->isChecked() ? ui->cbColLogic->currentData().toInt() : 0x100;
    m_bar->setCompare(kind, flags, separator);
}

void SearchOptionWidget::on_raTextComp_clicked()
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_raValueComp_clicked()
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_ckRegExp_clicked()
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_ckCaseSense_clicked()
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_cbTextComp_currentIndexChanged(int)
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_cbValueComp_currentIndexChanged(int)
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_cbSep_currentIndexChanged(int)
{
    if (!m_updating)
        update(true);
}
void SearchOptionWidget::on_ckMultiCol_clicked()
{
    if (m_updating)
        return;
    // Stored before update(), which sets the check box from this member and would otherwise undo
    // the click.
    m_multiCol = ui->ckMultiCol->isChecked();
    update(true);
}
void SearchOptionWidget::on_cbColLogic_currentIndexChanged(int)
{
    if (!m_updating)
        update(true);
}

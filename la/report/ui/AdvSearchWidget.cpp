#include "la/report/ui/AdvSearchWidget.h"

#include "la/report/ui/SearchColSelWidget.h"
#include "la/report/ui/SearchOptionWidget.h"
#include "ui_AdvSearchWidget.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

namespace {
const char *const kNormalStyle = "QLineEdit:focus{ background: rgb(0, 255, 255); }";
const char *const kNotFoundStyle = "QLineEdit { background: rgb(255, 128, 128); }";
}

AdvSearchWidget::AdvSearchWidget(SEARCH_COND *cond, QWidget *parent)
    : QWidget(parent), ui(new Ui::AdvSearchWidget), m_cond(cond)
{
    ui->setupUi(this);
    ui->spSearchIndex->hide();
    // The record holds at most 63 text bytes (31 per range bound).
    ui->edText1->setMaxLength(63);
    ui->edText2->setMaxLength(31);
    // The box takes its width when first shown, on a new page before any
    // report has filled it: it keeps room for its first choice.
    ui->cbSearchCol->setMinimumContentsLength(tr("Search All Fields").size());
    setTextStyle(true);
    setEnabled(false);
    refresh();
}

AdvSearchWidget::~AdvSearchWidget() { delete ui; }

void AdvSearchWidget::setTextStyle(bool normal)
{
    const QString s = QString::fromLatin1(normal ? kNormalStyle : kNotFoundStyle);
    ui->edText1->setStyleSheet(s);
    ui->edText2->setStyleSheet(s);
}

void AdvSearchWidget::fillColumnBox()
{
    ui->cbSearchCol->clear();
    if (!m_report)
        return;
    ui->cbSearchCol->addItem(tr("Search All Fields"), QVariant::fromValue<qint64>(-1));
    for (int c = 0; c < m_report->columnCount(); ++c) {
        const quint64 bit = quint64(1) << (unsigned(c) % 64);
        ui->cbSearchCol->addItem(m_report->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                                 QVariant::fromValue<qint64>(qint64(bit)));
    }
    ui->cbSearchCol->addItem(tr("Selected Fields") + QStringLiteral("..."), QVariant::fromValue<qint64>(0));
    ui->cbSearchCol->setCurrentIndex(0);
}

void AdvSearchWidget::setReport(QAbstractItemModel *report)
{
    m_updating = true;
    m_report = report;
    fillColumnBox();
    setEnabled(report != nullptr);
    ui->bnSearchUp->setEnabled(report != nullptr);
    ui->bnSearchDown->setEnabled(report != nullptr);
    refresh();
    m_updating = false;
}

void AdvSearchWidget::beginSearch(bool follow)
{
    m_searching = true;
    m_follow = follow;
    ui->pbProgress->setFormat(tr("Initializing..."));
    ui->pbProgress->setValue(0);
    refresh();
}

void AdvSearchWidget::setProgress(const QString &text, int percent)
{
    ui->pbProgress->setFormat(text);
    ui->pbProgress->setValue(percent);
}

void AdvSearchWidget::endSearch(bool found)
{
    m_searching = false;
    setTextStyle(found);
    ui->edText1->setFocus(Qt::OtherFocusReason);
    refresh();
}

void AdvSearchWidget::showHitIndex(int index, qint64 count)
{
    m_updating = true;
    ui->spSearchIndex->setSuffix(QStringLiteral(" / %1").arg(count));
    ui->spSearchIndex->setRange(1, int(qMin<qint64>(count, INT_MAX)));
    ui->spSearchIndex->setValue(index + 1);
    ui->spSearchIndex->show();
    m_updating = false;
}

bool AdvSearchWidget::isSearchViewChecked() const { return ui->ckSearchView->isChecked(); }

void AdvSearchWidget::setSearchViewChecked(bool on) { ui->ckSearchView->setChecked(on); }

void AdvSearchWidget::retranslate()
{
    ui->retranslateUi(this);
    if (m_report) {
        m_updating = true;
        fillColumnBox();
        m_updating = false;
    }
    refresh();
}

void AdvSearchWidget::setColumnMask(quint64 mask)
{
    m_cond->columnMask = mask;
    emit sig_UpdateSearchOption();
    refresh();
}

void AdvSearchWidget::setCompare(int kind, int flags, char separator)
{
    m_cond->kind = kind;
    m_cond->flags = flags;
    m_cond->separator = separator;
    emit sig_UpdateSearchOption();
    refresh();
}

bool AdvSearchWidget::storeText()
{
    bool ready = true;
    if (ui->edText2->isVisibleTo(this)) {
        const QString a = ui->edText1->text(), b = ui->edText2->text();
        m_cond->setBounds(a.left(31), b.left(31));
        ready = !a.isEmpty() && !b.isEmpty();
    } else if (ui->edText1->isVisibleTo(this)) {
        const QString t = ui->edText1->text();
        m_cond->setText(t.left(63));
        ready = !t.isEmpty();
    } else {
        return true;
    }
    // A value compared is hexadecimal digits only: "0x50" would read as 0
    // and find the zeros, so the search does not start and the field says why.
    const QString fault = ready ? valueTextFault(*m_cond) : QString();
    if (!fault.isEmpty()) {
        setTextStyle(false);
        const QString why = tr("\"%1\" is not a hexadecimal value: write its digits only (50, not 0x50).").arg(fault);
        ui->edText1->setToolTip(why);
        ui->edText2->setToolTip(why);
        QToolTip::showText(ui->edText1->mapToGlobal(QPoint(0, ui->edText1->height())), why, ui->edText1);
        return false;
    }
    ui->edText1->setToolTip(QString());
    ui->edText2->setToolTip(QString());
    return ready;
}

void AdvSearchWidget::focusText() { ui->edText1->setFocus(Qt::OtherFocusReason); }

void AdvSearchWidget::refresh()
{
    ui->wdInput->setVisible(!m_searching);
    ui->wdProgress->setVisible(m_searching);
    ui->ckSearchView->setVisible(m_searching && m_follow);
    if (m_searching)
        ui->spSearchIndex->hide();

    const int kind = m_cond->kind;
    const QString value = tr("Value");
    QString lead, mid;
    bool showLead = true, show1 = true, show2 = false, option = false;
    switch (kind) {
    case 0: lead = tr("Text is not empty"); show1 = false; break;
    case 1: lead = tr("Text is empty"); show1 = false; break;
    case 2: lead = tr("Text includes"); option = true; break;
    case 3: lead = tr("Text not includes"); option = true; break;
    case 4: lead = tr("Text matched"); option = true; break;
    case 5: lead = tr("Text not matched"); option = true; break;
    case 6:
        switch (m_cond->valueCompare()) {
        case 2: lead = value + QStringLiteral(" !="); break;
        case 3: lead = value + QStringLiteral(" >"); break;
        case 4: lead = value + QStringLiteral(" <"); break;
        case 5:
            showLead = false;
            mid = QStringLiteral("< ") + value + QStringLiteral(" <");
            show2 = true;
            break;
        case 6:
            lead = value + QStringLiteral(" <");
            mid = QStringLiteral("OR ") + value + QStringLiteral(" >");
            show2 = true;
            break;
        default: lead = value + QStringLiteral(" ="); break;
        }
        break;
    default: break;
    }
    ui->lbTextLead->setText(lead);
    ui->lbTextLead->setVisible(showLead);
    ui->edText1->setVisible(show1);
    ui->lbTextMid->setText(mid);
    ui->lbTextMid->setVisible(show2);
    ui->edText2->setVisible(show2);

    const bool caseMark = m_cond->flags & SEARCH_COND::CaseSensitive;
    const bool reMark = m_cond->flags & SEARCH_COND::RegularExpression;
    if (option && (caseMark || reMark)) {
        QFont f(QStringLiteral("Arial"), 6);
        const QFontMetrics fm(f);
        const int lines = (caseMark ? 1 : 0) + (reMark ? 1 : 0);
        QPixmap pm(qMax(1, fm.horizontalAdvance(QStringLiteral("EX"))), fm.height() * lines + 2);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setFont(f);
        int y = 0;
        if (caseMark) {
            p.drawText(QRect(0, 0, pm.width(), fm.height()), Qt::AlignCenter, QStringLiteral("Aa"));
            y = fm.height() + 2;
        }
        if (reMark)
            p.drawText(QRect(0, y, pm.width(), fm.height()), Qt::AlignCenter, QStringLiteral("EX"));
        p.end();
        ui->lbTextOption->setPixmap(pm);
        ui->lbTextOption->setToolTip(tr("Match Case") + QStringLiteral(": ") + (caseMark ? tr("Yes") : tr("No"))
                                     + QStringLiteral("\r\n") + tr("Use Regular Expression") + QStringLiteral(": ")
                                     + (reMark ? tr("Yes") : tr("No")));
        ui->lbTextOption->show();
    } else {
        ui->lbTextOption->clear();
        ui->lbTextOption->setToolTip(QString());
        ui->lbTextOption->hide();
    }
}

void AdvSearchWidget::on_bnSearchSetting_clicked()
{
    auto *w = new SearchOptionWidget(m_cond->kind, m_cond->flags, m_cond->separator, this);
    w->move(ui->bnSearchSetting->mapToGlobal(QPoint(0, ui->bnSearchSetting->height())));
    w->show();
}

void AdvSearchWidget::on_bnSearchUp_clicked()
{
    if (storeText())
        emit sig_StartSearch(true);
}

void AdvSearchWidget::on_bnSearchDown_clicked()
{
    if (storeText())
        emit sig_StartSearch(false);
}

void AdvSearchWidget::on_cbSearchCol_activated(int index)
{
    if (m_updating)
        return;
    const qint64 v = ui->cbSearchCol->itemData(index).toLongLong();
    if (v != 0) {
        m_cond->columnMask = quint64(v);
        emit sig_UpdateSearchOption();
        return;
    }
    QStringList headers;
    for (int c = 0; m_report && c < m_report->columnCount(); ++c)
        headers << m_report->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    auto *w = new SearchColSelWidget(headers, m_cond->columnMask, this);
    w->move(ui->cbSearchCol->mapToGlobal(QPoint(0, ui->cbSearchCol->height())));
    w->show();
}

void AdvSearchWidget::on_bnCancel_clicked() { emit sig_ForceStopSearch(); }

void AdvSearchWidget::on_edText1_textChanged(const QString &) { setTextStyle(true); }

void AdvSearchWidget::on_edText2_textChanged(const QString &) { setTextStyle(true); }

void AdvSearchWidget::on_spSearchIndex_valueChanged(int value)
{
    if (!m_updating && storeText())
        emit sig_JpToSearch(value - 1);
}

void AdvSearchWidget::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F3) {
        const bool up = e->modifiers() & Qt::ShiftModifier;
        if (storeText())
            emit sig_StartSearch(up);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

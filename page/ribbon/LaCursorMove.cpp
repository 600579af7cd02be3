#include "page/ribbon/LaCursorMove.h"

#include "la/waveform/ui/WaveformArea.h"
#include "widgets/ValueText.h"
#include "ui_LaCursorMove.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const char *const kRedField = "background-color: rgb(255, 0, 0);";

bool isRightButton(const QObject *o)
{
    return o && (o->objectName() == QLatin1String("bnRight") || o->objectName() == QLatin1String("bnMultiRight"));
}

} // namespace

LaCursorMove::LaCursorMove(QWidget *parent) : QWidget(parent), ui(new Ui::LaCursorMove)
{
    ui->setupUi(this);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->spCursorCount->setGroupSeparatorShown(false);
    fillItemTexts();
    for (int i = 0, n = 1; i < 13; ++i, n *= 2)
        ui->cbEdgeCount->addItem(QStringLiteral("x %1").arg(n), n);
    ui->cbEdgeCount->setCurrentIndex(3);   // x 8
    for (QComboBox *unit : {ui->cbTimeUnit, ui->cbPulseT1Unit, ui->cbPulseT2Unit}) {
        unit->addItems({QStringLiteral("ps"), QStringLiteral("ns"), QStringLiteral("us"), QStringLiteral("ms"),
                        QStringLiteral("s")});
        unit->setCurrentIndex(2);
    }

    m_cursorMenu = new QMenu(this);
    for (int i = 0; i < kLaCursorCount; ++i) {
        QAction *a = m_cursorMenu->addAction(cursorIcon(i), tr("Cursor ") + CURSOR_INFO::letter(i));
        a->setData(i);
    }
    ui->bnCursorSel->setMenu(m_cursorMenu);
    ui->bnCursorSel->setIcon(cursorIcon(m_selectedCursor));
    connect(m_cursorMenu, &QMenu::triggered, this, &LaCursorMove::on_CursorSelect);
    connect(ui->bnLeft, &QToolButton::clicked, this, &LaCursorMove::on_LeftRightClicked);
    connect(ui->bnRight, &QToolButton::clicked, this, &LaCursorMove::on_LeftRightClicked);
    connect(ui->bnMultiLeft, &QToolButton::clicked, this, &LaCursorMove::on_LeftRightMultipleClicked);
    connect(ui->bnMultiRight, &QToolButton::clicked, this, &LaCursorMove::on_LeftRightMultipleClicked);
    showRowOfType(0);
    setEnabled(false);
}

LaCursorMove::~LaCursorMove()
{
    for (const QMetaObject::Connection &c : m_links)
        disconnect(c);
    delete ui;
}

void LaCursorMove::fillItemTexts()
{
    const auto refill = [](QComboBox *box, const QStringList &texts) {
        const int current = box->currentIndex();
        const QSignalBlocker block(box);
        if (box->count() == texts.size()) {
            for (int i = 0; i < texts.size(); ++i)
                box->setItemText(i, texts[i]);
        } else {
            box->clear();
            box->addItems(texts);
        }
        box->setCurrentIndex(current < 0 ? 0 : current);
    };
    refill(ui->cbMoveType, {tr("By Edge"), tr("By Time"), tr("By Value Match"), tr("Search Pulse Width")});
    refill(ui->cbEdgeSelect, {tr("Rising"), tr("Falling"), tr("Either")});
    refill(ui->cbPulseType, {tr("High Pulse"), tr("Low Pulse"), tr("All")});
    refill(ui->cbTimeCondition, {QStringLiteral("Time >"), QStringLiteral("Time <"), QStringLiteral("Time >="),
                                 QStringLiteral("Time <="), QStringLiteral("Time ="), QStringLiteral("Time !="),
                                 QStringLiteral("T1 < Time < T2"), QStringLiteral("Time < T1 or Time > T2")});
}

void LaCursorMove::retranslate()
{
    ui->retranslateUi(this);
    fillItemTexts();
    const QList<QAction *> actions = m_cursorMenu->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setText(tr("Cursor ") + CURSOR_INFO::letter(i));
    showRowOfType(ui->cbMoveType->currentIndex());
}

QIcon LaCursorMove::cursorIcon(int i)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tag;
    tag.moveTo(4, 1);
    for (const QPointF &pt : {QPointF(16, 1), QPointF(16, 13), QPointF(11, 19), QPointF(9, 19), QPointF(4, 13)})
        tag.lineTo(pt);
    tag.closeSubpath();
    p.fillPath(tag, laPaletteColor(laCursorColorIndex(i)));
    p.setPen(laPaletteColor(laCursorTextColorIndex(i)));
    p.setFont(QFont(QStringLiteral("Arial"), 8));
    p.drawText(QRect(QPoint(4, 0), QPoint(15, 16)), Qt::AlignCenter, QString(CURSOR_INFO::letter(i)));
    return QIcon(pixmap);
}

// ---------------------------------------------------------------- binding and lists

void LaCursorMove::setWaveformArea(WaveformArea *area)
{
    for (const QMetaObject::Connection &c : m_links)
        disconnect(c);
    m_links.clear();
    m_area = area;
    if (area) {
        m_links << connect(area, &WaveformArea::sig_LabelUpdate, this, &LaCursorMove::on_LabelChanged)
                << connect(area, &WaveformArea::sig_CursorMoved_WithIdx, this, &LaCursorMove::on_CursorMoved)
                << connect(this, &LaCursorMove::sig_CursorMoveByEdge, area, &WaveformArea::onCursorMoveByEdge)
                << connect(this, &LaCursorMove::sig_CursorMoveByTime, area, &WaveformArea::onCursorMoveByTime)
                << connect(this, &LaCursorMove::sig_CursorMoveByValueMatch, area, &WaveformArea::onCursorMoveByValueMatch)
                << connect(this, &LaCursorMove::sig_CursorMoveByTextMatch, area, &WaveformArea::onCursorMoveByTextMatch)
                << connect(this, &LaCursorMove::sig_CursorMoveSearchPulseWidth, area,
                           &WaveformArea::onCursorMoveByPulseWidth);
    }
    refreshLists();
}

void LaCursorMove::on_LabelChanged(LPCHINFO, int, LPCHINFO)
{
    refreshLists();
}

void LaCursorMove::refreshLists()
{
    const QString channel = ui->cbChannel->currentText();
    const QString label = ui->cbLabel->currentText();
    const QString pulse = ui->cbLabel_Pulse->currentText();
    ui->cbChannel->clear();
    ui->cbLabel->clear();
    ui->cbLabel_Pulse->clear();
    const int rows = m_area ? m_area->labelCount() : 0;
    LPCHINFO table = m_area ? m_area->labelTable() : nullptr;
    for (int r = 0; r < rows && table; ++r) {
        const CHINFO &row = table[r];
        if (row.iLabelType == 4 || row.iLabelType == 5)
            continue;
        const QString name = row.name();
        const int *channels = row.piChList;
        int count = row.iChCount;
        if (row.iLabelType == 2)
            channels = m_area->decoderChannelList(r, &count);
        for (int k = 0; channels && k < count; ++k)
            ui->cbChannel->addItem(QStringLiteral("%1 (%2)").arg(name, laChannelText(channels[k])), channels[k]);
        ui->cbLabel->addItem(name, r);
        if (row.iLabelType != 2)
            ui->cbLabel_Pulse->addItem(name, r);
    }
    for (QComboBox *box : {ui->cbChannel, ui->cbLabel, ui->cbLabel_Pulse})
        box->view()->setMinimumWidth(box->sizeHint().width() + 15);
    setEnabled(rows > 0);
    adjustSize();
    const auto reselect = [](QComboBox *box, const QString &text) {
        const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0)
            box->setCurrentIndex(i);
    };
    reselect(ui->cbChannel, channel);
    reselect(ui->cbLabel, label);
    reselect(ui->cbLabel_Pulse, pulse);
    showRowOfType(ui->cbMoveType->currentIndex());
}

void LaCursorMove::showRowOfType(int type)
{
    ui->wdByEdgeItem->setVisible(type == 0);
    ui->wdByTimeItem->setVisible(type == 1);
    ui->wdByValueMathItem->setVisible(type == 2);
    ui->wdByPulseWidth->setVisible(type == 3);
    if (type != 3)
        return;
    bool single = false;
    const int row = ui->cbLabel_Pulse->currentData().isValid() ? ui->cbLabel_Pulse->currentData().toInt() : -1;
    if (m_area && row >= 0 && row < m_area->labelCount())
        single = m_area->labelTable()[row].iLabelType == 0;
    ui->cbPulseType->setVisible(single);
    const int condition = ui->cbTimeCondition->currentIndex();
    const bool two = condition == 6 || condition == 7;
    ui->lbConditionText->setText(two ? QStringLiteral("T1 = ") : QStringLiteral(" "));
    ui->lbConditionText2->setText(QStringLiteral("T2 = "));
    ui->edPulseTime2->setVisible(two);
    ui->lbConditionText2->setVisible(two);
    ui->cbPulseT2Unit->setVisible(two);
}

void LaCursorMove::on_cbMoveType_currentIndexChanged(int index)
{
    m_freshStart = true;
    showRowOfType(index);
}

void LaCursorMove::on_cbTimeCondition_currentIndexChanged(int)
{
    showRowOfType(ui->cbMoveType->currentIndex());
}

// ---------------------------------------------------------------- moves

bool LaCursorMove::readTime(const QString &text, int unit, quint64 *ps) const
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A negative or endless time is no distance to move by.
    if (!ok || v < 0 || !std::isfinite(v))
        return false;
    const double scaled = v * std::pow(10.0, 3 * qBound(0, unit, 4));
    if (scaled >= 18446744073709551615.0)
        return false;
    *ps = quint64(scaled);
    return true;
}

void LaCursorMove::valueAndMask(const QString &text, int width, quint64 *value, quint64 *mask)
{
    VALUE_BITS bits;
    bits.len = qBound(1, width, VALUE_BITS_MAX);
    std::fill(bits.bits, bits.bits + VALUE_BITS_MAX, '0');
    bits.bits[VALUE_BITS_MAX] = '\0';
    const QByteArray latin = text.toLatin1();
    ValueTextToBitString(&bits, latin.constData());
    quint64 v = 0, m = 0;
    for (int i = 0; i < bits.len; ++i) {
        const char c = bits.bits[i];
        v = v * 2 + (c == '1' ? 1 : 0);
        m = m * 2 + (c == 'X' ? 0 : 1);
    }
    *value = v;
    *mask = m;
}

void LaCursorMove::startMove(int reference, int count, bool right)
{
    const int type = ui->cbMoveType->currentIndex();
    const int cursor = m_selectedCursor;
    switch (type) {
    case 0:
        emit sig_CursorMoveByEdge(reference, cursor, count, right, ui->cbChannel->currentData().toInt(),
                                  ui->cbEdgeCount->currentData().toInt(), ui->cbEdgeSelect->currentIndex());
        break;
    case 1: {
        quint64 ps = 0;
        if (!readTime(ui->edTimePeriod->text(), ui->cbTimeUnit->currentIndex(), &ps)) {
            ui->edTimePeriod->setStyleSheet(QLatin1String(kRedField));
            return;
        }
        ui->edTimePeriod->setStyleSheet(QString());
        emit sig_CursorMoveByTime(reference, cursor, count, right, ps);
        break;
    }
    case 2: {
        const QString text = ui->edValueMatch->text();
        if (text.isEmpty()) {
            ui->edValueMatch->setStyleSheet(QLatin1String(kRedField));
            return;
        }
        ui->edValueMatch->setStyleSheet(QString());
        const int row = ui->cbLabel->currentData().isValid() ? ui->cbLabel->currentData().toInt() : -1;
        if (!m_area || row < 0 || row >= m_area->labelCount())
            return;
        const CHINFO &info = m_area->labelTable()[row];
        if (info.iLabelType == 2) {
            emit sig_CursorMoveByTextMatch(reference, cursor, count, right, row, text);
        } else if (info.iLabelType == 0 || info.iLabelType == 1) {
            quint64 value = 0, mask = 0;
            valueAndMask(text, qMin(info.iChCount, 64), &value, &mask);
            emit sig_CursorMoveByValueMatch(reference, cursor, count, right, row, value, mask);
        }
        break;
    }
    case 3: {
        quint64 t1 = 0, t2 = 0;
        if (!readTime(ui->edPulseTime->text(), ui->cbPulseT1Unit->currentIndex(), &t1)) {
            ui->edPulseTime->setStyleSheet(QLatin1String(kRedField));
            return;
        }
        const int condition = ui->cbTimeCondition->currentIndex();
        if ((condition == 6 || condition == 7) &&
            !readTime(ui->edPulseTime2->text(), ui->cbPulseT2Unit->currentIndex(), &t2)) {
            ui->edPulseTime2->setStyleSheet(QLatin1String(kRedField));
            return;
        }
        ui->edPulseTime->setStyleSheet(QString());
        ui->edPulseTime2->setStyleSheet(QString());
        const int row = ui->cbLabel_Pulse->currentData().isValid() ? ui->cbLabel_Pulse->currentData().toInt() : -1;
        emit sig_CursorMoveSearchPulseWidth(reference, cursor, count, right, row, ui->cbPulseType->currentIndex(),
                                            condition, qint64(t1), qint64(t2));
        break;
    }
    default:
        break;
    }
}

bool LaCursorMove::senderIsRight() const
{
    return isRightButton(sender());
}

void LaCursorMove::on_LeftRightClicked()
{
    startMove(m_selectedCursor, 1, senderIsRight());
    m_freshStart = true;
}

void LaCursorMove::on_LeftRightMultipleClicked()
{
    int count = ui->spCursorCount->value();
    if (m_selectedCursor + count > kLaCursorCount)
        count = kLaCursorCount - m_selectedCursor;
    const int reference = m_freshStart ? m_selectedCursor : m_selectedCursor + count - 1;
    startMove(reference, count, senderIsRight());
    m_freshStart = false;
}

void LaCursorMove::on_CursorMoved(int iCursorIdx)
{
    if (iCursorIdx >= m_selectedCursor && iCursorIdx <= m_selectedCursor + ui->spCursorCount->value())
        m_freshStart = true;
}

void LaCursorMove::on_CursorSelect(QAction *pAction)
{
    if (!pAction)
        return;
    ui->bnCursorSel->setIcon(pAction->icon());
    m_selectedCursor = pAction->data().toInt();
}

// ---------------------------------------------------------------- remote operations

bool LaCursorMove::setSearchByEdge(const QString &channelText, int edgeCount, int edgeType)
{
    const int channel = ui->cbChannel->findText(channelText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const int countItem = ui->cbEdgeCount->findData(edgeCount);
    if (channel < 0 || countItem < 0 || edgeType < 0 || edgeType > 2)
        return false;
    ui->cbMoveType->setCurrentIndex(0);
    ui->cbChannel->setCurrentIndex(channel);
    ui->cbEdgeCount->setCurrentIndex(countItem);
    ui->cbEdgeSelect->setCurrentIndex(edgeType);
    showRowOfType(0);
    return true;
}

void LaCursorMove::putTime(qint64 ps, QLineEdit *edit, QComboBox *unit)
{
    int divisions = 0;
    while (divisions < 4 && ps > 1000 && ps % 1000 == 0) {
        ps /= 1000;
        ++divisions;
    }
    edit->setText(QString::number(ps));
    unit->setCurrentIndex(divisions);
}

bool LaCursorMove::setSearchByTime(qint64 picoseconds)
{
    ui->cbMoveType->setCurrentIndex(1);
    putTime(picoseconds, ui->edTimePeriod, ui->cbTimeUnit);
    return true;
}

bool LaCursorMove::setSearchByValueMatch(const QString &rowText, const QString &valueText)
{
    const int row = ui->cbLabel->findText(rowText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    ui->cbMoveType->setCurrentIndex(2);
    ui->cbLabel->setCurrentIndex(row);
    ui->edValueMatch->setText(valueText);
    return true;
}

bool LaCursorMove::setSearchPulseWidth(const QString &rowText, int pulseType, int condition, qint64 t1Ps, qint64 t2Ps)
{
    const int row = ui->cbLabel_Pulse->findText(rowText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    ui->cbMoveType->setCurrentIndex(3);
    ui->cbLabel_Pulse->setCurrentIndex(row);
    ui->cbPulseType->setCurrentIndex(qBound(0, pulseType, 2));
    ui->cbTimeCondition->setCurrentIndex(qBound(0, condition, 7));
    putTime(t1Ps, ui->edPulseTime, ui->cbPulseT1Unit);
    putTime(t2Ps, ui->edPulseTime2, ui->cbPulseT2Unit);
    showRowOfType(3);
    return true;
}

bool LaCursorMove::startSearch(int direction, int cursorIndex, int count)
{
    if (cursorIndex < 0 || cursorIndex > 25 || count < 0 || cursorIndex + count > 25)
        return false;
    m_selectedCursor = cursorIndex;
    ui->bnCursorSel->setIcon(cursorIcon(cursorIndex));
    ui->spCursorCount->setValue(count);
    startMove(m_selectedCursor, ui->spCursorCount->value(), direction != 1);
    return true;
}

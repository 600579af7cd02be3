#include "la/trigger/LaTrigLabels.h"

#include "la/trigger/BasicTrigForm.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstring>

namespace {

const QImage& trigIconSheet()
{
    static const QImage sheet = QImage(QStringLiteral(":/image/res/Trig.bmp")).convertToFormat(QImage::Format_RGB32);
    return sheet;
}

QImage sheetCell(int column, int top)
{
    return trigIconSheet().copy(qBound(0, column, int(LaTrigIconDisabled)) * LaTrigIconWidth, top, LaTrigIconWidth,
                                LaTrigIconHeight);
}

// White pixels of `maskCell` become transparent in `cell`.
QPixmap maskedCell(const QImage& cell, const QImage& maskCell)
{
    QImage out = cell.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            if (maskCell.pixel(x, y) == qRgb(255, 255, 255))
                out.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return QPixmap::fromImage(out);
}

} // namespace

QPixmap laTrigButtonIcon(int column)
{
    return maskedCell(sheetCell(column, 0), sheetCell(column, LaTrigIconHeight));
}

QPixmap laTrigMenuIcon(int code)
{
    const QImage cell = sheetCell(code, 2 * LaTrigIconHeight);
    return maskedCell(cell, cell);
}

QPixmap laTrigIconStrip(const QList<int>& codes)
{
    QPixmap strip(qMax(1, int(codes.size())) * LaTrigIconWidth, LaTrigIconHeight);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < codes.size(); ++i) {
        // The strip shows conditions only; an unknown code shows as "Any".
        const int code = codes[i] >= 0 && codes[i] < LaTrigIconDisabled ? codes[i] : int(LaCondAny);
        const QImage cell = sheetCell(code, 0);
        p.drawPixmap(i * LaTrigIconWidth, 0, maskedCell(cell, cell));
    }
    return strip;
}

QStringList laChannelConditionNames()
{
    return {QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("Any"),
            QStringLiteral("Rising"), QStringLiteral("Falling"), QStringLiteral("Either")};
}

int laTrigLabelWidth(const LaTrigLabel& label)
{
    return label.kind == 0 || label.kind == 1 || label.kind == 2 ? label.channels.size() : 0;
}

int laTrigLabelWidth(const LaTrigLabels& labels, const QString& name)
{
    if (labels.isEmpty())
        return 1;
    if (name.isEmpty())
        return laTrigLabelWidth(labels.first());
    for (const LaTrigLabel& l : labels) {
        if (l.name == name)
            return laTrigLabelWidth(l);
    }
    return 1;
}

QList<int> laTrigLabelChannels(const LaTrigLabel& label)
{
    return laTrigLabelWidth(label) > 0 ? label.channels : QList<int>();
}

// ---------------------------------------------------------------------------
LaLabelModel::LaLabelModel(const LaTrigLabels& labels, const quint8* form, int step, QObject* parent)
    : QAbstractTableModel(parent), m_step(qBound(0, step, 15))
{
    for (const LaTrigLabel& l : labels) {
        if (l.kind == 0 || l.kind == 1 || l.kind == 2)
            m_labels << l;
    }
    if (form)
        std::memcpy(m_form, form, sizeof m_form);
    else
        basicFormDefault(m_form);
}

int LaLabelModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_labels.size(); }
int LaLabelModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant LaLabelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char* const kNames[3] = {QT_TR_NOOP("Label"), QT_TR_NOOP("Channel"), QT_TR_NOOP("Value")};
    return section >= 0 && section < 3 ? tr(kNames[section]) : QVariant();
}

Qt::ItemFlags LaLabelModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_labels.size())
        return QAbstractTableModel::flags(index);
    // The value cell is edited, never selected; the others are selected.
    if (index.column() == 2)
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString LaLabelModel::channelText(const QList<int>& ch)
{
    if (ch.isEmpty())
        return QString();
    if (ch.size() == 1)
        return QString::number(ch.first());
    const int step = ch[1] - ch[0];
    bool contiguous = step == 1 || step == -1;
    for (int i = 1; contiguous && i < ch.size(); ++i)
        contiguous = ch[i] - ch[i - 1] == step;
    if (contiguous)
        return QStringLiteral("%1:%2").arg(ch.last()).arg(ch.first());
    QStringList parts;
    for (int i = ch.size() - 1; i >= 0; --i)
        parts << QString::number(ch[i]);
    return parts.join(QLatin1Char(','));
}

QString LaLabelModel::levelPatternText(int row) const
{
    if (row < 0 || row >= m_labels.size())
        return QString();
    const QList<int> chans = m_labels[row].channels;
    const QList<int> codes = basicFormConditions(m_form, m_step, 16);
    // Only channels 0..15 have condition bits; any other channel is "don't care"
    // (channels 32..47 never stand for 0..15).
    QString bits;
    for (int i = chans.size() - 1; i >= 0; --i) {
        const int c = chans[i];
        const int code = c >= 0 && c < 16 ? codes[c] : int(LaCondAny);
        bits += code == LaCondHigh ? QLatin1Char('1') : code == LaCondLow ? QLatin1Char('0') : QLatin1Char('X');
    }
    // Groups of four from the right: a group partly "X" keeps the binary form.
    QString hex;
    for (int end = bits.size(); end > 0; end -= 4) {
        const QString g = bits.mid(qMax(0, end - 4), end - qMax(0, end - 4));
        const int x = g.count(QLatin1Char('X'));
        if (x != 0 && x != g.size())
            return bits + QLatin1Char('b');
        hex.prepend(x ? QStringLiteral("X") : QString::number(g.toInt(nullptr, 2), 16).toUpper());
    }
    return hex + QLatin1Char('h');
}

bool LaLabelModel::isSingleChannel(int row) const
{
    return row >= 0 && row < m_labels.size() && m_labels[row].channels.size() == 1;
}

QString LaLabelModel::valueText(int row) const
{
    const QList<int> chans = m_labels[row].channels;
    const QList<int> codes = basicFormConditions(m_form, m_step, 16);
    auto codeOf = [&](int c) { return c >= 0 && c < 16 ? codes[c] : int(LaCondAny); };
    if (chans.size() == 1)
        return laChannelConditionNames().value(codeOf(chans.first()));
    QString bits;
    for (int i = chans.size() - 1; i >= 0; --i) {
        switch (codeOf(chans[i])) {
        case LaCondLow: bits += QLatin1Char('0'); break;
        case LaCondHigh: bits += QLatin1Char('1'); break;
        case LaCondRising: bits += QLatin1Char('R'); break;
        case LaCondFalling: bits += QLatin1Char('F'); break;
        case LaCondEither: bits += QLatin1Char('E'); break;
        default: bits += QLatin1Char('X'); break;
        }
    }
    return bits + QLatin1Char('b');
}

QPixmap LaLabelModel::iconStrip(int row) const
{
    if (row < 0 || row >= m_labels.size())
        return QPixmap();
    const QList<int> codes = basicFormConditions(m_form, m_step, 16);
    QList<int> strip;
    for (int c : m_labels[row].channels)
        strip << (c >= 0 && c < 16 ? codes[c] : int(LaCondAny));
    return laTrigIconStrip(strip);
}

QVariant LaLabelModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_labels.size())
        return QVariant();
    const LaTrigLabel& l = m_labels[index.row()];
    if (role == KindRole)
        return l.kind;
    if (role == PatternRole)
        return levelPatternText(index.row());
    if (role == IconStripRole)
        return iconStrip(index.row());
    if (role == Qt::ToolTipRole && index.column() == 2 && l.kind != 0)
        return tr("Syntax:\r\n\tnnh for Hexadecimal.\r\n\tnno for Octal.\r\n\tnnb for Binary.\r\n\tnn  for "
                  "Decimal.\r\n\t'a'  for ASCII.\r\nType X for don't care in Hexadecimal and Binary formats.");
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return l.name;
    case 1:
        return channelText(l.channels);
    default:
        return valueText(index.row());
    }
}

bool LaLabelModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 2 || role != Qt::EditRole || index.row() >= m_labels.size())
        return false;
    const QList<int> chans = m_labels[index.row()].channels;
    QList<int> codes = basicFormConditions(m_form, m_step, 16);
    const QString text = value.toString().trimmed();
    if (chans.size() == 1) {
        const int code = laChannelConditionNames().indexOf(text);
        if (code < 0 || chans.first() < 0 || chans.first() > 15)
            return false;
        if (code >= LaCondRising) {
            for (int& c : codes) {
                if (c >= LaCondRising)
                    c = LaCondAny;   // one edge in the whole pattern
            }
        }
        codes[chans.first()] = code;
    } else {
        // Bits most significant first: 0, 1, X; an optional trailing b; hexadecimal with h.
        QString t = text.toUpper();
        QString bits;
        if (t.endsWith(QLatin1Char('H'))) {
            t.chop(1);
            for (QChar ch : t) {
                if (ch == QLatin1Char('X')) {
                    bits += QStringLiteral("XXXX");
                    continue;
                }
                bool ok = false;
                const int d = QString(ch).toInt(&ok, 16);
                if (!ok)
                    return false;
                bits += QString::number(d, 2).rightJustified(4, QLatin1Char('0'));
            }
        } else {
            if (t.endsWith(QLatin1Char('B')))
                t.chop(1);
            for (QChar ch : t) {
                if (ch != QLatin1Char('0') && ch != QLatin1Char('1') && ch != QLatin1Char('X'))
                    return false;
            }
            bits = t;
        }
        if (bits.size() > chans.size()) {
            // Leading digits beyond the label's width must not carry a value.
            const QString extra = bits.left(bits.size() - chans.size());
            if (extra.contains(QLatin1Char('1')))
                return false;
            bits = bits.right(chans.size());
        }
        bits = bits.rightJustified(chans.size(), QLatin1Char('X'));
        for (int i = 0; i < chans.size(); ++i) {
            const int c = chans[i];
            if (c < 0 || c > 15)
                continue;
            const QChar b = bits[bits.size() - 1 - i];
            codes[c] = b == QLatin1Char('1') ? LaCondHigh : b == QLatin1Char('0') ? LaCondLow : LaCondAny;
        }
    }
    basicFormSetConditions(m_form, m_step, codes);
    emit dataChanged(this->index(0, 2), this->index(rowCount() - 1, 2));
    return true;
}

void LaLabelModel::setTriggerConditions(const quint8* form)
{
    emit layoutAboutToBeChanged();
    std::memcpy(m_form, form, sizeof m_form);
    emit layoutChanged();
}

void LaLabelModel::getTriggerConditions(quint8* form) const
{
    for (int w = 0; w < 4; ++w)
        BasicForm::writeU16(form, BasicForm::LevelValue + 32 * w + 2 * m_step,
                            BasicForm::readU16(m_form, BasicForm::LevelValue + 32 * w + 2 * m_step));
}

void LaLabelModel::resetTriggerConditions()
{
    beginResetModel();
    basicFormDefault(m_form);
    endResetModel();
}

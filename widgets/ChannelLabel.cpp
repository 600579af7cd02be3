/*
 * Draws a row label by hand in paintEvent and answers the hit tests from the same geometry. The
 * public fields are read afresh at each repaint. The arrow constants and settingIconRect() serve
 * both painting and hit testing, so a changed position moves the picture and its click area
 * together.
 */
#include "widgets/ChannelLabel.h"
#include "ui_ChannelLabel.h"

#include "core/settings/LabelFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace {
// The arrow box covers x = 5 to 16; text starting at 21 leaves four free columns after it.
constexpr int kArrowSize = 12;
constexpr int kArrowLeft = 5;
constexpr int kTextLeftWithArrow = 21;
} // namespace

ChannelLabel::ChannelLabel(QWidget *parent)
    : QWidget(parent), ui(new Ui::ChannelLabel)
{
    ui->setupUi(this);
}

ChannelLabel::~ChannelLabel()
{
    delete ui;
}

void ChannelLabel::setTexts(const QString &labelText, const QString &decodeText)
{
    m_labelText = labelText;
    m_decodeText = decodeText;
    update();
}

// Tests the position alone: m_arrowShown is not consulted, so the answer can be true on a label
// without an arrow. In a label 30 high the box spans x 5..16 and y 9..20, ends included.
bool ChannelLabel::hitExpandIcon(const QPoint &parentPoint) const
{
    const QPoint p = mapFromParent(parentPoint);
    const int t = (height() - kArrowSize) / 2;
    return p.x() >= kArrowLeft && p.x() <= kArrowLeft + kArrowSize - 1 && p.y() >= t && p.y() <= t + kArrowSize - 1;
}

int ChannelLabel::settingIconSize() const
{
    return std::clamp(height() - 4, 10, 15);
}

QRect ChannelLabel::settingIconRect() const
{
    const int s = settingIconSize();
    const QRect r = rect();
    // Both corners are inclusive. At width 100 and icon size 15, r.right() is 99, which gives x
    // 82..96 and y 2..17; paintEvent takes just the top left corner and draws 15 x 15 from there.
    return QRect(QPoint(r.right() - s - 2, r.top() + 2), QPoint(r.right() - 3, r.top() + s + 2));
}

bool ChannelLabel::hitSettingIcon(const QPoint &parentPoint) const
{
    // The same condition guards the drawing in paintEvent; change both together, or clicks would
    // hit an icon that is not drawn.
    if ((m_kind != KindBus && m_kind != KindProtocol) || !m_settingIconShown)
        return false;
    return settingIconRect().contains(mapFromParent(parentPoint));
}

void ChannelLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.save();
    const int w = width();
    const int h = height();
    QFont font = getLabelFont(1);
    painter.setFont(font);

    // Background and text colour.
    QColor background;
    QColor textColour = isEnabled() ? QColor(Qt::black) : QColor(Qt::gray);
    // Selection overrides the colour of the kind and also the grey text of a disabled label.
    if (m_selected) {
        background = QColor(0, 0, 255);
        textColour = Qt::white;
    } else {
        switch (m_kind) {
        case KindBus: background = QColor(255, 255, 196); break;
        case KindProtocol: background = QColor(200, 255, 255); break;
        case KindAnalog1: background = QColor(254, 220, 230); break;
        case KindAnalog2: background = QColor(255, 220, 169); break;
        default: background = QColor(240, 240, 240); break;
        }
    }
    painter.fillRect(rect(), background);
    painter.setPen(textColour);

    // Oscilloscope rows: the signal picture, faint, right-aligned.
    if ((m_kind == KindAnalog1 || m_kind == KindAnalog2) && !m_selected) {
        QPixmap picture(QStringLiteral(":icon/res/MSO_DS_SIG.png"));
        if (!picture.isNull()) {
            // Drawn as a square as high as the picture, limited to 90 % of the row: in a row 40
            // high, a picture 100 high becomes 36 x 36.
            int size = picture.height();
            const int limit = int(h * 0.9);
            if (size > limit) {
                size = limit;
                picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            painter.setOpacity(0.4);
            painter.drawPixmap(QRect(w - 1 - size, (h - size) / 2, size, size), picture);
            // Back to full opacity, or the arrow, icon and texts below would be faint too.
            painter.setOpacity(1.0);
        }
    }

    int textLeft = 0;
    if (m_arrowShown) {
        QPixmap arrow(kArrowSize, kArrowSize);
        arrow.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap it paints on is drawn.
            QPainter ap(&arrow);
            ap.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // Expanded is a triangle with its right angle at the lower right, collapsed one that
            // points right.
            if (m_expanded) {
                path.moveTo(12, 12);
                path.lineTo(12, 0);
                path.lineTo(0, 12);
            } else {
                path.moveTo(4, 0);
                path.lineTo(4, 12);
                path.lineTo(11, 6);
            }
            path.closeSubpath();
            ap.fillPath(path, m_selected ? Qt::white : Qt::black);
        }
        painter.drawPixmap(kArrowLeft, (h - kArrowSize) / 2, arrow);
        textLeft = kTextLeftWithArrow;
    }

    if (m_settingIconShown && (m_kind == KindBus || m_kind == KindProtocol)) {
        const QRect r = settingIconRect();
        const int s = settingIconSize();
        painter.drawPixmap(QRect(r.left(), r.top(), s, s), QPixmap(QStringLiteral(":icon/res/RYX_BN_ADV.png")));
    }

    const QRect textArea(textLeft, 0, w - textLeft, h);
    painter.drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_labelText);

    QFont small = font;
    // The size must stay above zero; a font set in pixels reports -1 points and ends up at 1 here.
    small.setPointSizeF(qMax(1.0, font.pointSizeF() - 2));
    painter.setFont(small);
    const int decodeWidth = painter.fontMetrics().horizontalAdvance(m_decodeText);
    // A decode text wider than the area is left-aligned, so that its beginning stays visible and
    // its end is cut.
    const Qt::Alignment horizontal = decodeWidth > textArea.width() ? Qt::AlignLeft : Qt::AlignRight;
    painter.drawText(textArea, horizontal | Qt::AlignBottom, m_decodeText);

    // Painted last, so that neither background nor text covers the 4 x 4 mark.
    if (m_marker)
        painter.fillRect(QRect(QPoint(2, 2), QPoint(5, 5)), Qt::red);
    painter.restore();
}

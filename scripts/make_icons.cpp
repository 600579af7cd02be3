// Draws the program's small resource pictures (icons, logo, start-up picture).
// Run once through scripts/make-icons; the PNGs it writes are committed under
// resources/icon/res/ and resources/image/res/.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Output folder that save() puts in front of the relative names it is given. main fills it once,
// before the first picture is drawn; while it is still empty, a path would begin with a slash and
// point at the root of the file system.
QString g_root;

// Shared palette of the drawing helpers below. Outlines and highlights are mostly derived from
// these with darker() and lighter(), whose arguments are percentages: darker(130) divides the
// brightness by 1.3 and lighter(150) multiplies it by 1.5. Changing a base colour therefore shifts
// its derived shades too.
const QColor kTeal(0, 128, 128);
const QColor kTealDark(0, 90, 96);
const QColor kTealLight(96, 186, 182);
const QColor kBlue(30, 110, 200);
const QColor kGreen(40, 160, 70);
const QColor kRed(200, 50, 45);
const QColor kAmber(235, 160, 30);
const QColor kGrey(110, 110, 110);

// Creates a transparent w x h image, lets draw paint on it and writes it as a PNG below g_root.
// The callback runs before save() returns, which is why callers can pass lambdas that capture
// locals by reference. It receives the painter and a scale that maps a 32-unit grid onto the
// shorter side: 16 x 16 gives 0.5, 128 x 128 gives 4, and 64 x 32 gives 1 with a grid 64 units
// wide.
void save(const QString &rel, int w, int h, const std::function<void(QPainter &, double)> &draw)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before painting. What the
    // callback leaves unpainted stays transparent in the PNG; pictures that need an opaque
    // background fill it themselves.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(p, std::min(w, h) / 32.0);
    // Painting is closed here, so the file written below holds the finished picture and no painter
    // is still active on the image.
    p.end();
    const QString path = g_root + QLatin1Char('/') + rel;
    // QImage::save does not create folders, so the parent is made first. Some names carry a
    // subfolder of their own, such as HOV/ or Dararidad/, and mkpath creates the missing levels
    // and accepts ones that already exist.
    QDir().mkpath(QFileInfo(path).path());
    // The format is given explicitly, so it does not depend on the extension or its letter case;
    // two of the names end in .PNG. An existing file of that name is replaced.
    img.save(path, "PNG");
}

// Solid pen with round ends and corners. The round cap adds half the width beyond both end points,
// so a stroke 4 units wide reaches 2 units further than its coordinates say. It also turns
// drawPoint into a round dot, which the warning and information pictures depend on.
QPen pen(const QColor &c, double w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A rounded tile with a soft vertical gradient (the base of the app icons).
void tile(QPainter &p, double s, const QColor &top, const QColor &bottom)
{
    // The gradient is laid over the full 32 units, slightly more than the tile, which covers 1.5
    // to 30.5. With its 1-unit outline the tile reaches from 1 to 31 and so stays inside the grid.
    // The painter keeps this pen and gradient brush afterwards, so whatever is drawn on the tile
    // has to set its own.
    QLinearGradient g(0, 0, 0, 32 * s);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(pen(bottom.darker(130), 1 * s));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5 * s, 1.5 * s, 29 * s, 29 * s), 6 * s, 6 * s);
}

// A square wave across the tile: the logic-analyzer mark.
void squareWave(QPainter &p, double s, const QColor &c, double y0, double y1, double width)
{
    QPainterPath path;
    // Turning points in grid units. Apart from the first and last, the x values come in pairs,
    // since a vertical edge starts and ends at the same x. The wave starts low at 5, is high from
    // 9 to 15 and from 19 to 23, and ends low at 27. The loop bound of 10 has to match the number
    // of entries.
    const double xs[] = {5, 9, 9, 15, 15, 19, 19, 23, 23, 27};
    path.moveTo(xs[0] * s, y1 * s);
    bool high = false;
    for (int i = 1; i < 10; ++i) {
        // Odd steps run along the present level to the next x; even steps stay at that x and
        // switch the level. So i = 1 draws to (9, y1), i = 2 goes up to (9, y0) and i = 3 runs to
        // (15, y0). Because y grows downwards, the high level y0 is normally the smaller number.
        if (i % 2 == 1) {
            path.lineTo(xs[i] * s, (high ? y0 : y1) * s);
        } else {
            high = !high;
            path.lineTo(xs[i] * s, (high ? y0 : y1) * s);
        }
    }
    p.setPen(pen(c, width * s));
    // drawPath fills an open path as if it were closed, so a brush left over from an earlier shape
    // would colour the area under the wave.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A row of packet frames: the protocol-analyzer mark.
void packets(QPainter &p, double s, const QColor &c)
{
    // The frames start at x = 5, 13 and 21 and are 6.5 wide, which leaves gaps of 1.5 and ends the
    // row at 27.5. The middle one is lightened to stand out; with white that changes nothing, so
    // on the blue-green tiles the three frames look alike and the darker outline separates them.
    p.setPen(pen(c.darker(140), 1.0 * s));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 1 ? c.lighter(140) : c);
        p.drawRoundedRect(QRectF((5 + i * 8) * s, 11 * s, 6.5 * s, 10 * s), 1.5 * s, 1.5 * s);
    }
}

// Draws one text inside r. Unlike most helpers it takes no scale: r and px are already in painter
// units, so callers multiply by s themselves. The font and pen it sets stay on the painter
// afterwards.
void drawText(QPainter &p, const QRectF &r, const QString &t, double px, bool bold, const QColor &c, int flags = Qt::AlignCenter)
{
    QFont f(QStringLiteral("Liberation Sans"));
    // setPixelSize takes a whole number above zero. The cast drops the fraction, so 7.5 becomes 7
    // and 17 * 0.5 = 8.5 becomes 8; the lower limit of 1 keeps very small scales from giving zero.
    f.setPixelSize(std::max(1, int(px)));
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, t);
}

// Tick mark through (7, 17), (13, 23) and (25, 9) as one path, so the corner gets the pen's round
// join. The brush is cleared because drawPath would otherwise fill the triangle between the three
// points.
void check(QPainter &p, double s, const QColor &c)
{
    p.setPen(pen(c, 4 * s));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(7 * s, 17 * s);
    path.lineTo(13 * s, 23 * s);
    path.lineTo(25 * s, 9 * s);
    p.drawPath(path);
}

// Two diagonals between 9 and 23, centred on (16, 16). The stroke width w is in grid units like
// the coordinates, so it shrinks together with the picture.
void cross(QPainter &p, double s, const QColor &c, double w = 4)
{
    p.setPen(pen(c, w * s));
    p.drawLine(QPointF(9 * s, 9 * s), QPointF(23 * s, 23 * s));
    p.drawLine(QPointF(23 * s, 9 * s), QPointF(9 * s, 23 * s));
}

// Draws the lighter back panel with its raised tab first and the slanted front over it. The order
// matters: the front hides the lower part of the back, and only the strip above y = 14 and the
// left edge stay visible.
void folder(QPainter &p, double s, const QColor &c)
{
    p.setPen(pen(c.darker(150), 1.2 * s));
    p.setBrush(c.lighter(115));
    QPainterPath back;
    back.moveTo(3 * s, 8 * s);
    back.lineTo(12 * s, 8 * s);
    back.lineTo(14 * s, 10.5 * s);
    back.lineTo(28 * s, 10.5 * s);
    back.lineTo(28 * s, 26 * s);
    back.lineTo(3 * s, 26 * s);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(c);
    QPainterPath front;
    front.moveTo(3 * s, 26 * s);
    front.lineTo(6 * s, 14 * s);
    front.lineTo(30 * s, 14 * s);
    front.lineTo(28 * s, 26 * s);
    front.closeSubpath();
    p.drawPath(front);
}

// White page from (7, 3) to (26, 29) with its upper right corner cut from (20, 3) to (26, 9); the
// two short lines draw the fold. The page is filled opaque, so callers draw it first and put their
// marks on top.
void document(QPainter &p, double s, const QColor &edge)
{
    p.setPen(pen(edge, 1.2 * s));
    p.setBrush(Qt::white);
    QPainterPath d;
    d.moveTo(7 * s, 3 * s);
    d.lineTo(20 * s, 3 * s);
    d.lineTo(26 * s, 9 * s);
    d.lineTo(26 * s, 29 * s);
    d.lineTo(7 * s, 29 * s);
    d.closeSubpath();
    p.drawPath(d);
    p.drawLine(QPointF(20 * s, 3 * s), QPointF(20 * s, 9 * s));
    p.drawLine(QPointF(20 * s, 9 * s), QPointF(26 * s, 9 * s));
}

// Eight teeth, a round body over their inner ends and a centre hole. The hole is painted white and
// is not transparent, so it stays white on a coloured background.
void gear(QPainter &p, double s, const QColor &c)
{
    p.save();
    // The origin moves to the centre of the grid so that rotate() turns the teeth around the
    // middle. Eight turns of 45 degrees make a full circle, and restore() then gives the caller
    // back its own transform.
    p.translate(16 * s, 16 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-2.5 * s, -13 * s, 5 * s, 7 * s), 1 * s, 1 * s);
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 9.5 * s, 9.5 * s);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 4 * s, 4 * s);
    p.restore();
}


// ---- the ribbon's pictures (logic-analyzer, protocol-analyzer and exerciser pages)

void floppy(QPainter &p, double s, const QColor &c, double x = 4, double y = 4, double w = 24)
{
    // Inner parts are laid out for a disk 24 units wide, and k shrinks them to the requested
    // width. With w = 20, k is about 0.83, so the white area starts 4.2 units from the left edge
    // instead of 5. The outline width and corner radius do not follow k, which makes small disks
    // look a little bolder.
    const double k = w / 24.0;
    p.setPen(pen(c.darker(140), 1.2 * s));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(x * s, y * s, w * s, w * s), 2 * s, 2 * s);
    p.setBrush(Qt::white);
    p.drawRect(QRectF((x + 5 * k) * s, (y + 1.5 * k) * s, 14 * k * s, 8 * k * s));
    p.setBrush(c.lighter(160));
    p.drawRect(QRectF((x + 4 * k) * s, (y + 14 * k) * s, 16 * k * s, 9 * k * s));
}

// White dial with a coloured rim and two hands from the centre, one straight up and one to the
// lower right. The dial is opaque, and the INT and EXT variants write their text over its lower
// part afterwards.
void clockFace(QPainter &p, double s, const QColor &c)
{
    p.setPen(pen(c, 2.4 * s));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16 * s, 16 * s), 12.5 * s, 12.5 * s);
    p.drawLine(QPointF(16 * s, 16 * s), QPointF(16 * s, 8 * s));
    p.drawLine(QPointF(16 * s, 16 * s), QPointF(22 * s, 19 * s));
}

// Draws n horizontal lines from x0 to x1, 4 units apart, starting at y0. Three lines from 11 lie
// at 11, 15 and 19, so the last one is at y0 + 4 * (n - 1); check that against the bottom of the
// page or window when changing n.
void textLines(QPainter &p, double s, const QColor &c, double x0, double x1, double y0, int n)
{
    p.setPen(pen(c, 1.6 * s));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x0 * s, (y0 + 4 * i) * s), QPointF(x1 * s, (y0 + 4 * i) * s));
}

// Takes its end points in plain grid units and scales them itself, unlike the calls around it that
// pass points already multiplied by s. The two points must differ, because the direction is found
// by dividing by their distance.
void arrow(QPainter &p, double s, const QColor &c, QPointF from, QPointF to, double w = 2.6)
{
    p.setPen(pen(c, w * s));
    p.drawLine(from * s, to * s);
    const QPointF d = to - from;
    const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
    // u is the direction of length 1 and n is at right angles to it. From (21, 27) to (21, 13), u
    // is (0, -1) and n is (1, 0), so the head has its tip at (21, 13) and its base corners 6 units
    // back and 4 to each side, at (25, 19) and (17, 19).
    const QPointF u = d / len, n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(to * s);
    head.lineTo((to - u * 6 + n * 4) * s);
    head.lineTo((to - u * 6 - n * 4) * s);
    head.closeSubpath();
    // The head is filled without an outline; otherwise the thick shaft pen would round it off and
    // enlarge it.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

void windowFrame(QPainter &p, double s, int highlight)
{
    // A window with two panes; highlight 0 left, 1 right, 2 both, 3 a list.
    p.setPen(pen(kGrey, 1.4 * s));
    // The frame and title bar come first, since the white fill would cover the panes. The panes
    // span 4.5 to 15.5 and 16.5 to 27.5, leaving room for the divider at x = 16, which is drawn
    // last.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3 * s, 5 * s, 26 * s, 22 * s));
    p.setBrush(kTeal);
    p.drawRect(QRectF(3 * s, 5 * s, 26 * s, 4 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(kTealLight);
    if (highlight == 0 || highlight == 2)
        p.drawRect(QRectF(4.5 * s, 10.5 * s, 11 * s, 15 * s));
    if (highlight == 1 || highlight == 2)
        p.drawRect(QRectF(16.5 * s, 10.5 * s, 11 * s, 15 * s));
    // The list variant replaces the divider by four lines at y = 13, 17, 21 and 25. The trigger,
    // statistics and bookmark buttons use this variant as a base and draw their mark over it.
    if (highlight == 3)
        textLines(p, s, kTealDark, 6, 26, 13, 4);
    else {
        p.setPen(pen(kGrey, 1.2 * s));
        p.drawLine(QPointF(16 * s, 9 * s), QPointF(16 * s, 27 * s));
    }
}

// Upper half: a six-sided value box with a sample text; lower half: a wave between y = 19 and 28.
// The hidden variant greys the wave and adds a red stroke across the picture, drawn last so that
// it crosses both parts.
void protocolWave(QPainter &p, double s, bool hidden)
{
    p.setPen(pen(kTeal, 1.4 * s));
    p.setBrush(QColor(200, 235, 232));
    QPainterPath box;
    box.moveTo(3 * s, 10 * s);
    box.lineTo(6 * s, 5 * s);
    box.lineTo(26 * s, 5 * s);
    box.lineTo(29 * s, 10 * s);
    box.lineTo(26 * s, 15 * s);
    box.lineTo(6 * s, 15 * s);
    box.closeSubpath();
    p.drawPath(box);
    drawText(p, QRectF(6 * s, 5 * s, 20 * s, 10 * s), QStringLiteral("0x5A"), 7 * s, true, kTealDark);
    squareWave(p, s, hidden ? QColor(170, 170, 170) : kBlue, 19, 28, 2);
    if (hidden) {
        p.setPen(pen(kRed, 2.6 * s));
        p.drawLine(QPointF(5 * s, 29 * s), QPointF(27 * s, 3 * s));
    }
}

// Writes the pictures of the ribbon and several dialogs. Both arguments are folder prefixes that
// must end in a slash, because file names are simply appended. Helpers such as threshold or report
// are shared by variants of one picture, so changing one changes the whole group.
void ribbonIcons(const QString &ic, const QString &im)
{
    save(ic + "RYX_LA_TRIG.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kBlue, 2.4 * s));
        p.drawLine(QPointF(3 * s, 24 * s), QPointF(14 * s, 24 * s));
        p.drawLine(QPointF(14 * s, 24 * s), QPointF(14 * s, 8 * s));
        p.drawLine(QPointF(14 * s, 8 * s), QPointF(29 * s, 8 * s));
        arrow(p, s, kAmber.darker(110), QPointF(21, 27), QPointF(21, 13));
    });
    save(ic + "RYX_Clock.png", 32, 32, [](QPainter &p, double s) { clockFace(p, s, kTeal); });
    save(ic + "RYX_CLK_INT.png", 32, 32, [](QPainter &p, double s) {
        clockFace(p, s, kTeal);
        drawText(p, QRectF(0, 20 * s, 32 * s, 11 * s), QStringLiteral("INT"), 8 * s, true, kTealDark);
    });
    save(ic + "RYX_CLK_EXT.png", 32, 32, [](QPainter &p, double s) {
        clockFace(p, s, kAmber.darker(120));
        drawText(p, QRectF(0, 20 * s, 32 * s, 11 * s), QStringLiteral("EXT"), 8 * s, true, kRed);
    });
    save(ic + "PCRam.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kGrey, 1.6 * s));
        // The pins are drawn before the chip, at x = 8 to 24 in steps of 4. Their inner ends have
        // round caps that reach into the body, and the body's fill then covers them.
        for (int i = 0; i < 5; ++i) {
            p.drawLine(QPointF((8 + 4 * i) * s, 3 * s), QPointF((8 + 4 * i) * s, 8 * s));
            p.drawLine(QPointF((8 + 4 * i) * s, 24 * s), QPointF((8 + 4 * i) * s, 29 * s));
        }
        p.setPen(pen(QColor(30, 30, 30), 1.2 * s));
        p.setBrush(QColor(60, 70, 80));
        p.drawRoundedRect(QRectF(4 * s, 8 * s, 24 * s, 16 * s), 2 * s, 2 * s);
        drawText(p, QRectF(4 * s, 8 * s, 24 * s, 16 * s), QStringLiteral("RAM"), 8 * s, true, Qt::white);
    });
    const auto threshold = [](QPainter &p, double s, bool schmitt) {
        squareWave(p, s, kBlue, 7, 25, 2.2);
        // Built directly as a QPen because pen() makes solid lines and takes no line style.
        p.setPen(QPen(kRed, 1.6 * s, Qt::DashLine));
        p.drawLine(QPointF(2 * s, (schmitt ? 13 : 16) * s), QPointF(30 * s, (schmitt ? 13 : 16) * s));
        if (schmitt)
            p.drawLine(QPointF(2 * s, 19 * s), QPointF(30 * s, 19 * s));
    };
    save(ic + "RYX_Threshold.png", 32, 32, [&](QPainter &p, double s) { threshold(p, s, false); });
    save(ic + "RYX_Threshold_Schmitt.png", 32, 32, [&](QPainter &p, double s) { threshold(p, s, true); });
    save(ic + "HOV/ThresManualIcon.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kGrey, 2 * s));
        p.drawLine(QPointF(4 * s, 16 * s), QPointF(28 * s, 16 * s));
        p.setPen(pen(kTealDark, 1.2 * s));
        p.setBrush(kTealLight);
        p.drawRoundedRect(QRectF(15 * s, 9 * s, 6 * s, 14 * s), 1.5 * s, 1.5 * s);
    });
    save(ic + "RYX_SaveAll.png", 32, 32, [](QPainter &p, double s) {
        // The lighter disk is drawn first, further up and to the right, so the second one overlaps
        // it and appears in front.
        floppy(p, s, kBlue.lighter(120), 10, 2, 20);
        floppy(p, s, kBlue, 2, 10, 20);
    });
    save(ic + "RYX_Saveas.png", 32, 32, [](QPainter &p, double s) {
        floppy(p, s, kBlue, 2, 6, 22);
        p.setPen(pen(kAmber.darker(130), 4 * s));
        p.drawLine(QPointF(16 * s, 28 * s), QPointF(29 * s, 15 * s));
    });
    save(ic + "RYX_LA_SaveRpt.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        textLines(p, s, kTeal, 10, 22, 11, 3);
        // The disk covers the area from (15, 17) to (28, 30), the lower right part of the page,
        // and therefore has to come after the page and its lines.
        floppy(p, s, kBlue, 15, 17, 13);
    });
    save(ic + "CVT_VR.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        squareWave(p, s, kGreen, 10, 16, 1.6);
        arrow(p, s, kAmber.darker(120), QPointF(8, 24), QPointF(24, 24));
    });
    save(ic + "RYX_Help.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kBlue.darker(120), 1.4 * s));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16 * s, 16 * s), 13 * s, 13 * s);
        drawText(p, QRectF(0, 0, 32 * s, 32 * s), QStringLiteral("?"), 20 * s, true, Qt::white);
    });
    // Cursor line with its lettered flag and a mark beside it. Only the sign of the argument
    // counts: above zero draws a green plus, anything else a red cross.
    const auto cursorMark = [](QPainter &p, double s, int sign) {
        p.setPen(pen(kAmber.darker(110), 2.4 * s));
        p.drawLine(QPointF(13 * s, 4 * s), QPointF(13 * s, 29 * s));
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawRect(QRectF(8 * s, 3 * s, 10 * s, 8 * s));
        drawText(p, QRectF(8 * s, 3 * s, 10 * s, 8 * s), QStringLiteral("A"), 7 * s, true, Qt::black);
        if (sign > 0) {
            p.setPen(pen(kGreen, 3 * s));
            p.drawLine(QPointF(24 * s, 15 * s), QPointF(24 * s, 27 * s));
            p.drawLine(QPointF(18 * s, 21 * s), QPointF(30 * s, 21 * s));
        } else {
            p.setPen(pen(kRed, 3 * s));
            p.drawLine(QPointF(19 * s, 16 * s), QPointF(29 * s, 26 * s));
            p.drawLine(QPointF(29 * s, 16 * s), QPointF(19 * s, 26 * s));
        }
    };
    save(ic + "RYX_AddCursor.png", 32, 32, [&](QPainter &p, double s) { cursorMark(p, s, 1); });
    save(ic + "RYX_DelCursor.png", 32, 32, [&](QPainter &p, double s) { cursorMark(p, s, -1); });
    save(ic + "RYX_ReRun.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        QPainterPath play;
        play.moveTo(11 * s, 9 * s);
        play.lineTo(23 * s, 16 * s);
        play.lineTo(11 * s, 23 * s);
        play.closeSubpath();
        p.drawPath(play);
        p.setPen(pen(kGreen.darker(120), 2.4 * s));
        p.setBrush(Qt::NoBrush);
        // drawArc measures in sixteenths of a degree, counterclockwise from the three o'clock
        // position. The arc starts at 60 degrees and spans 300, so the gap of 60 degrees lies at
        // the upper right.
        p.drawArc(QRectF(3 * s, 3 * s, 26 * s, 26 * s), 60 * 16, 300 * 16);
    });
    save(ic + "PCLive.png", 32, 32, [](QPainter &p, double s) {
        squareWave(p, s, kBlue, 10, 24, 2.2);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(26 * s, 6 * s), 4 * s, 4 * s);
    });
    save(ic + "RYX_MOVE_TO.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kAmber.darker(110), 2.4 * s));
        p.drawLine(QPointF(26 * s, 4 * s), QPointF(26 * s, 28 * s));
        arrow(p, s, kTeal, QPointF(4, 16), QPointF(22, 16), 3);
    });
    const auto cursorMove = [](QPainter &p, double s, bool right, bool multi) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        const int n = multi ? 2 : 1;
        for (int i = 0; i < n; ++i) {
            // A single triangle stays centred; a pair is shifted 5 units to either side. Pointing
            // right, the pair covers 5 to 17 and 15 to 27, and the overlap of 2 units does not
            // show because both have the same colour and no outline.
            const double o = multi ? (i == 0 ? -5 : 5) : 0;
            QPainterPath t;
            if (right) {
                t.moveTo((10 + o) * s, 6 * s);
                t.lineTo((22 + o) * s, 16 * s);
                t.lineTo((10 + o) * s, 26 * s);
            } else {
                t.moveTo((22 + o) * s, 6 * s);
                t.lineTo((10 + o) * s, 16 * s);
                t.lineTo((22 + o) * s, 26 * s);
            }
            t.closeSubpath();
            p.drawPath(t);
        }
    };
    save(ic + "CM_Left.png", 24, 24, [&](QPainter &p, double s) { cursorMove(p, s, false, false); });
    save(ic + "CM_Right.png", 24, 24, [&](QPainter &p, double s) { cursorMove(p, s, true, false); });
    save(ic + "CM_Multi_Left.png", 24, 24, [&](QPainter &p, double s) { cursorMove(p, s, false, true); });
    save(ic + "CM_Multi_Right.png", 24, 24, [&](QPainter &p, double s) { cursorMove(p, s, true, true); });
    const auto report = [](QPainter &p, double s, int kind) {
        // The page is shared by the three report kinds and drawn first, since its white fill would
        // cover the mark. Any kind other than 0 or 1 ends in the wave branch.
        document(p, s, kGrey);
        if (kind == 0) {   // bus values
            p.setPen(pen(kTeal, 1.4 * s));
            p.setBrush(QColor(200, 235, 232));
            p.drawRect(QRectF(10 * s, 12 * s, 13 * s, 6 * s));
            p.drawRect(QRectF(10 * s, 20 * s, 13 * s, 6 * s));
        } else if (kind == 1) {   // measurement
            p.setPen(pen(kRed, 1.6 * s));
            p.drawLine(QPointF(10 * s, 18 * s), QPointF(23 * s, 18 * s));
            p.drawLine(QPointF(10 * s, 14 * s), QPointF(10 * s, 22 * s));
            p.drawLine(QPointF(23 * s, 14 * s), QPointF(23 * s, 22 * s));
        } else {   // transitions
            squareWave(p, s, kBlue, 12, 22, 1.6);
        }
    };
    save(ic + "RYX_RPT_BUS.png", 32, 32, [&](QPainter &p, double s) { report(p, s, 0); });
    save(ic + "RYX_RPT_MEAS.png", 32, 32, [&](QPainter &p, double s) { report(p, s, 1); });
    save(ic + "RYX_RPT_TRANS.png", 32, 32, [&](QPainter &p, double s) { report(p, s, 2); });
    save(ic + "RYX_ShowLeftWin.png", 32, 32, [](QPainter &p, double s) { windowFrame(p, s, 0); });
    save(ic + "RYX_ShowRightWin.png", 32, 32, [](QPainter &p, double s) { windowFrame(p, s, 1); });
    save(ic + "RYX_ShowSplitWin.png", 32, 32, [](QPainter &p, double s) { windowFrame(p, s, 2); });
    save(ic + "RYX_ShowSearchResult.png", 32, 32, [](QPainter &p, double s) { windowFrame(p, s, 3); });
    save(ic + "PAWindowIcon.png", 32, 32, [](QPainter &p, double s) { windowFrame(p, s, 3); });
    save(ic + "RYX_TOOLBAR_MIN.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kGrey, 3.5 * s));
        p.drawLine(QPointF(7 * s, 20 * s), QPointF(16 * s, 11 * s));
        p.drawLine(QPointF(16 * s, 11 * s), QPointF(25 * s, 20 * s));
    });
    save(ic + "RYX_ProtocolWaveform.png", 32, 32, [](QPainter &p, double s) { protocolWave(p, s, false); });
    save(ic + "RYX_ProtocolWaveformHide.png", 32, 32, [](QPainter &p, double s) { protocolWave(p, s, true); });
    save(ic + "RYX_SavePCAP.png", 32, 32, [](QPainter &p, double s) {
        floppy(p, s, kBlue, 4, 2, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        // The amber band is painted after the disk and hides its lower edge, so the text stands on
        // a plain background.
        p.drawRoundedRect(QRectF(2 * s, 20 * s, 28 * s, 10 * s), 2 * s, 2 * s);
        drawText(p, QRectF(2 * s, 20 * s, 28 * s, 10 * s), QStringLiteral("PCAP"), 7.5 * s, true, Qt::black);
    });
    save(im + "RYX_SaveCSV.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        textLines(p, s, kGrey, 10, 23, 10, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(3 * s, 18 * s, 24 * s, 10 * s), 2 * s, 2 * s);
        drawText(p, QRectF(3 * s, 18 * s, 24 * s, 10 * s), QStringLiteral("CSV"), 8 * s, true, Qt::white);
    });
    save(im + "RYX_ShowLatest.png", 32, 32, [](QPainter &p, double s) {
        textLines(p, s, kGrey, 6, 26, 5, 3);
        arrow(p, s, kTeal, QPointF(16, 13), QPointF(16, 26), 3);
        p.setPen(pen(kTealDark, 2.4 * s));
        p.drawLine(QPointF(6 * s, 29 * s), QPointF(26 * s, 29 * s));
    });
    // Search lens with four small dots inside. dots names the one to highlight, 0 to 3, and a
    // negative value leaves the lens empty. The numbered pictures thus differ only in the position
    // of the amber dot.
    const auto magnifier = [](QPainter &p, double s, int dots) {
        p.setPen(pen(kTealDark, 3 * s));
        p.setBrush(QColor(230, 245, 245));
        p.drawEllipse(QPointF(13 * s, 13 * s), 8.5 * s, 8.5 * s);
        p.setPen(pen(kTealDark, 4.5 * s));
        p.drawLine(QPointF(19.5 * s, 19.5 * s), QPointF(28 * s, 28 * s));
        if (dots < 0)
            return;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == dots ? kAmber : QColor(180, 200, 200));
            // A quarter turn for each dot on a circle of radius 4.5 around the lens centre (13,
            // 13). Since y grows downwards the order is clockwise: 0 is on the right at (17.5,
            // 13), 1 below at (13, 17.5), 2 on the left and 3 at the top.
            const double a = i * 3.14159265 / 2;
            p.drawEllipse(QPointF((13 + 4.5 * std::cos(a)) * s, (13 + 4.5 * std::sin(a)) * s), 1.6 * s, 1.6 * s);
        }
    };
    save(im + "RYX_SearchTxt.png", 32, 32, [&](QPainter &p, double s) { magnifier(p, s, -1); });
    // Writes the files numbered 0 to 3. Capturing the loop variable by reference works here
    // because save() runs the lambda before the loop moves on.
    for (int i = 0; i < 4; ++i)
        save(im + QStringLiteral("RYX_SearchTxt_%1.png").arg(i), 32, 32, [&](QPainter &p, double s) { magnifier(p, s, i); });
    // Filled triangle whose base and tip swap sides: pointing up, the base is at 22 and the tip at
    // 9; pointing down, the base is at 10 and the tip at 23.
    const auto upDown = [](QPainter &p, double s, bool up) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        QPainterPath t;
        t.moveTo(6 * s, (up ? 22 : 10) * s);
        t.lineTo(26 * s, (up ? 22 : 10) * s);
        t.lineTo(16 * s, (up ? 9 : 23) * s);
        t.closeSubpath();
        p.drawPath(t);
    };
    save(im + "RYX_SearchUp.png", 20, 20, [&](QPainter &p, double s) { upDown(p, s, true); });
    save(im + "RYX_SearchDown.png", 20, 20, [&](QPainter &p, double s) { upDown(p, s, false); });
    // The cursor panel's measurement choices.
    save(im + "RYX_CSR_TIME.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kTealDark, 3 * s));
        p.drawLine(QPointF(5 * s, 16 * s), QPointF(27 * s, 16 * s));
        p.drawLine(QPointF(5 * s, 8 * s), QPointF(5 * s, 24 * s));
        p.drawLine(QPointF(27 * s, 8 * s), QPointF(27 * s, 24 * s));
    });
    save(im + "RYX_CSR_FREQ.png", 16, 16, [](QPainter &p, double s) {
        drawText(p, QRectF(0, 0, 32 * s, 32 * s), QStringLiteral("Hz"), 17 * s, true, kTealDark);
    });
    save(im + "RYX_CSR_TRANS.png", 16, 16, [](QPainter &p, double s) { squareWave(p, s, kTealDark, 8, 24, 3); });
    // The oscilloscope stack: a scope screen with a sine.
    save(ic + "OtherDSO.png", 64, 32, [](QPainter &p, double s) {
        // At 64 x 32 the scale comes from the shorter side and is 1, so x runs to 64 here while y
        // still ends at 32.
        p.setPen(pen(QColor(40, 40, 40), 1.4 * s));
        p.setBrush(QColor(70, 80, 90));
        p.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 28 * s), 3 * s, 3 * s);
        p.setBrush(QColor(10, 40, 30));
        p.drawRect(QRectF(5 * s, 5 * s, 40 * s, 22 * s));
        QPainterPath sine;
        for (int x = 0; x <= 40; ++x) {
            // One point for each unit of the 40-unit screen. The sine repeats every 20 units,
            // which gives two full periods, and its amplitude of 7 around y = 16 keeps it between
            // 9 and 23, inside the screen's 5 to 27. It is subtracted because y grows downwards,
            // so the curve starts by rising.
            const QPointF pt((5 + x) * s, (16 - 7 * std::sin(x * 3.14159265 / 10)) * s);
            // The first point has to open the path with moveTo; a lineTo on an empty path would
            // start it at the origin and add a stray line from the corner.
            if (x == 0)
                sine.moveTo(pt);
            else
                sine.lineTo(pt);
        }
        p.setPen(pen(QColor(90, 255, 140), 1.6 * s));
        p.setBrush(Qt::NoBrush);
        p.drawPath(sine);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(53 * s, (9 + 7 * i) * s), 2.4 * s, 2.4 * s);
    });
    save(ic + "HOV/HOV_GlitchFilter.png", 32, 32, [](QPainter &p, double s) {
        squareWave(p, s, kBlue, 9, 25, 2.2);
        p.setPen(pen(kRed, 2.2 * s));
        p.drawLine(QPointF(12 * s, 25 * s), QPointF(12 * s, 13 * s));
        p.drawLine(QPointF(7 * s, 22 * s), QPointF(17 * s, 12 * s));
    });
    save(ic + "HOV/HOV_ChDeskew.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kBlue, 2.2 * s));
        // drawPolyline does not fill, so unlike the drawPath calls this needs no cleared brush.
        // The two edges sit at x = 12 and x = 20, and the red arrow between them points from the
        // later edge to the earlier one.
        p.drawPolyline(QPolygonF({QPointF(3 * s, 13 * s), QPointF(12 * s, 13 * s), QPointF(12 * s, 4 * s), QPointF(29 * s, 4 * s)}));
        p.setPen(pen(kGreen, 2.2 * s));
        p.drawPolyline(QPolygonF({QPointF(3 * s, 28 * s), QPointF(20 * s, 28 * s), QPointF(20 * s, 19 * s), QPointF(29 * s, 19 * s)}));
        arrow(p, s, kRed, QPointF(19, 16), QPointF(12, 16), 1.8);
    });
    save(ic + "HOV/Timing_chk.png", 32, 32, [](QPainter &p, double s) {
        squareWave(p, s, kBlue, 5, 17, 2);
        p.save();
        p.translate(12 * s, 14 * s);
        // Reuses the full-size tick at 60 percent in the lower right corner. With the shift, its
        // right end at (25, 9) lands on (27, 19.4), and the stroke shrinks from 4 to 2.4 units as
        // well. The saved state keeps the transform from leaking out.
        p.scale(0.6, 0.6);
        check(p, s, kGreen);
        p.restore();
    });
    save(ic + "HOV/LA_ImportIcon.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        drawText(p, QRectF(7 * s, 9 * s, 19 * s, 9 * s), QStringLiteral("CSV"), 7 * s, true, kGreen);
        arrow(p, s, kBlue, QPointF(16, 20), QPointF(16, 29), 3);
    });
    // The exerciser's capture row.
    save(ic + "Dararidad/JX_DevPtc.png", 47, 32, [](QPainter &p, double s) {
        p.setPen(pen(QColor(30, 30, 30), 1.2 * s));
        p.setBrush(QColor(60, 70, 80));
        p.drawRoundedRect(QRectF(3 * s, 5 * s, 41 * s, 22 * s), 3 * s, 3 * s);
        drawText(p, QRectF(3 * s, 5 * s, 41 * s, 22 * s), QStringLiteral("I3C"), 11 * s, true, QColor(120, 230, 220));
    });
    save(ic + "Dararidad/DCOutput_Off.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kGrey, 3 * s));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 120 degrees and spans 300, leaving a gap from 60 to 120 degrees. The
        // gap is centred on the top, where the vertical stroke passes through.
        p.drawArc(QRectF(5 * s, 6 * s, 22 * s, 22 * s), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16 * s, 3 * s), QPointF(16 * s, 15 * s));
    });
    save(im + "Dararidad/jxscript.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        drawText(p, QRectF(7 * s, 9 * s, 19 * s, 16 * s), QStringLiteral("{ }"), 10 * s, true, kTeal);
    });
    // The language pictures (85 x 22).
    const auto language = [](QPainter &p, const QString &text) {
        p.setPen(pen(QColor(150, 170, 170), 1));
        p.setBrush(QColor(240, 248, 248));
        // The half-pixel offset puts the 1-pixel outline on pixel centres, from 0.5 to 84.5
        // across, so it fills whole pixels instead of being smeared over two.
        p.drawRoundedRect(QRectF(0.5, 0.5, 84, 21), 3, 3);
        drawText(p, QRectF(0, 0, 85, 22), text, 12, false, QColor(30, 50, 50));
    };
    save(im + "english.png", 85, 22, [&](QPainter &p, double) { language(p, QStringLiteral("English")); });
    // The escapes are UTF-8 bytes, so they have to be converted with fromUtf8; reading them as
    // Latin-1 would turn each byte into a character of its own.
    save(im + "tw.png", 85, 22, [&](QPainter &p, double) { language(p, QString::fromUtf8("\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87")); });
    save(im + "cn.png", 85, 22, [&](QPainter &p, double) { language(p, QString::fromUtf8("\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87")); });
}

// The result windows of the protocol-analyzer page: the ribbon's list
// buttons, the record-list toolbar (first, last, bookmark add / delete /
// all, save) with the bookmark mark of the record rows.
void bookmarkMark(QPainter &p, double s, const QColor &c, double x, double y, double w, double h)
{
    // Ribbon shape given by its upper left corner and size in grid units. The notch rises to 72
    // percent of the height: with y = 2 and h = 24 the two lower tips are at 26 and the notch at
    // about 19.3.
    QPainterPath b;
    b.moveTo(x * s, y * s);
    b.lineTo((x + w) * s, y * s);
    b.lineTo((x + w) * s, (y + h) * s);
    b.lineTo((x + w / 2) * s, (y + h * 0.72) * s);
    b.lineTo(x * s, (y + h) * s);
    b.closeSubpath();
    p.setPen(pen(c.darker(140), 1 * s));
    p.setBrush(c);
    p.drawPath(b);
}

// Plus or minus centred on (cx, cy); r is half the stroke length, without the round caps. At cx =
// 23 and r = 6.5 the bar ends at 29.5, and the caps take it to 31.2, just inside the 32-unit grid.
void plusMinus(QPainter &p, double s, const QColor &c, double cx, double cy, double r, bool plus)
{
    p.setPen(pen(c, 3.4 * s));
    p.drawLine(QPointF((cx - r) * s, cy * s), QPointF((cx + r) * s, cy * s));
    if (plus)
        p.drawLine(QPointF(cx * s, (cy - r) * s), QPointF(cx * s, (cy + r) * s));
}

// Writes the record-list toolbar pictures and the ribbon buttons that open a list window. The
// bookmark colour is set once here and shared by the toolbar marks and the bookmark button; it is
// a separate constant, so a change to the palette's blue does not reach it.
void resultListIcons(const QString &ic, const QString &im)
{
    // 16-pixel toolbar pictures, drawn on the 32-unit grid.
    const QColor mark(30, 110, 200);
    save(ic + "RptIcon_bookmark_Add.png", 16, 16, [&](QPainter &p, double s) {
        bookmarkMark(p, s, mark, 3, 2, 14, 24);
        plusMinus(p, s, kGreen, 23, 22, 6.5, true);
    });
    save(ic + "RptIcon_bookmark_Del.png", 16, 16, [&](QPainter &p, double s) {
        bookmarkMark(p, s, mark, 3, 2, 14, 24);
        plusMinus(p, s, kRed, 23, 22, 6.5, false);
    });
    save(ic + "RptIcon_bookmark_AddAll.png", 16, 16, [&](QPainter &p, double s) {
        // The paler ribbon goes first and is partly covered by the second, which makes the pair
        // read as a stack. The delete-all picture uses the same two ribbons, so both should be
        // moved together.
        bookmarkMark(p, s, mark.lighter(150), 8, 1, 12, 20);
        bookmarkMark(p, s, mark, 2, 5, 12, 20);
        plusMinus(p, s, kGreen, 23, 23, 6.5, true);
    });
    save(ic + "RptIcon_bookmark_DelAll.png", 16, 16, [&](QPainter &p, double s) {
        bookmarkMark(p, s, mark.lighter(150), 8, 1, 12, 20);
        bookmarkMark(p, s, mark, 2, 5, 12, 20);
        p.setPen(pen(kRed, 3.4 * s));
        p.drawLine(QPointF(17 * s, 17 * s), QPointF(29 * s, 29 * s));
        p.drawLine(QPointF(29 * s, 17 * s), QPointF(17 * s, 29 * s));
    });
    save(ic + "RptIcon_saveRptLst.png", 16, 16, [](QPainter &p, double s) {
        floppy(p, s, kBlue, 2, 2, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // A white patch hides the lower right part of the disk so that the three lines at y = 19,
        // 23 and 27 stay readable. It is opaque white, not a hole.
        p.drawRect(QRectF(14 * s, 16 * s, 17 * s, 15 * s));
        textLines(p, s, kTealDark, 16, 29, 19, 3);
    });
    // First and last: the search arrows against a bar.
    const auto toEnd = [](QPainter &p, double s, bool up) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        QPainterPath t;
        t.moveTo(6 * s, (up ? 25 : 7) * s);
        t.lineTo(26 * s, (up ? 25 : 7) * s);
        t.lineTo(16 * s, (up ? 12 : 20) * s);
        t.closeSubpath();
        p.drawPath(t);
        p.setBrush(kTealDark);
        p.drawRect(QRectF(6 * s, (up ? 6 : 23) * s, 20 * s, 3.5 * s));
    };
    save(im + "RYX_SearchUp_End.png", 20, 20, [&](QPainter &p, double s) { toEnd(p, s, true); });
    save(im + "RYX_SearchDow_End.png", 20, 20, [&](QPainter &p, double s) { toEnd(p, s, false); });
    // The ribbon's list buttons: a list window with the kind's mark.
    save(ic + "RYX_ShowTrigger.png", 32, 32, [](QPainter &p, double s) {
        windowFrame(p, s, 3);
        p.setPen(pen(kAmber.darker(130), 1 * s));
        p.setBrush(kAmber);
        QPainterPath flag;
        flag.moveTo(18 * s, 12 * s);
        flag.lineTo(28 * s, 16 * s);
        flag.lineTo(18 * s, 20 * s);
        flag.closeSubpath();
        p.drawPath(flag);
        p.setPen(pen(kTealDark, 2 * s));
        p.drawLine(QPointF(18 * s, 12 * s), QPointF(18 * s, 27 * s));
    });
    save(ic + "RYX_ShowStatResult.png", 32, 32, [](QPainter &p, double s) {
        windowFrame(p, s, 3);
        p.setPen(pen(kTealDark, 0.8 * s));
        const double heights[3] = {6, 11, 8};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == 1 ? kAmber : kTealLight);
            // The bars stand on a common base line at y = 26, so the top is 26 minus the height:
            // 20, 15 and 18. They are 3 wide and start 4 apart, at x = 17, 21 and 25.
            p.drawRect(QRectF((17 + i * 4) * s, (26 - heights[i]) * s, 3 * s, heights[i] * s));
        }
    });
    save(ic + "RYX_ShowBookmark.png", 32, 32, [&](QPainter &p, double s) {
        windowFrame(p, s, 3);
        bookmarkMark(p, s, mark, 19, 11, 8, 15);
    });
}

} // namespace

// The Ethernet report: its packet list entry, the Close button, and the
// error and warning marks of the packet detail.
void reportIcons(const QString &ic)
{
    save(ic + "RYX_Rpt.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        p.setPen(Qt::NoPen);
        // Row colours from top to bottom; the first and last are the same. The rows start at 11
        // and follow every 4.5 units, so the fourth ends at 24.5 + 3.5 = 28, one unit above the
        // lower edge of the page.
        const QColor rows[] = {QColor(218, 238, 255), QColor(231, 230, 255), QColor(250, 240, 215), QColor(218, 238, 255)};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(rows[i]);
            p.drawRect(QRectF(10 * s, (11 + i * 4.5) * s, 13 * s, 3.5 * s));
        }
    });
    // main writes this same file earlier with the same drawing, and this later call replaces it. A
    // change made only in main would therefore not show up in the result.
    save(ic + "BtnCancel.png", 16, 16, [](QPainter &p, double s) { cross(p, s, kRed); });
    save(ic + "RYX_Close_Red.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kRed.darker(130), 1.2 * s));
        p.setBrush(kRed);
        p.drawEllipse(QRectF(2 * s, 2 * s, 28 * s, 28 * s));
        cross(p, s * 0.7, Qt::white, 4);
    });
    save(ic + "Warning.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kAmber.darker(150), 1.5 * s));
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF({QPointF(16 * s, 3 * s), QPointF(30 * s, 28 * s), QPointF(2 * s, 28 * s)}));
        p.setPen(pen(Qt::black, 3.2 * s));
        p.drawLine(QPointF(16 * s, 11 * s), QPointF(16 * s, 19 * s));
        // A point drawn with a round-capped pen becomes a disc as wide as the pen, here 3.2 units,
        // which forms the dot of the exclamation mark.
        p.drawPoint(QPointF(16 * s, 24 * s));
    });
}

// The I2C trigger editors: the equal / not-equal marks of a comparison and
// the picture of the I2C bus timing parameters the trigger checks.
void i2cTriggerPictures(const QString &im)
{
    // Two bars on a pale tile; the not-equal form adds a slanted stroke. The tile, outline and
    // bars are shades of the one colour passed in.
    auto mark = [](QPainter &p, double s, const QColor &c, bool equal) {
        p.setPen(pen(c.darker(130), 1.2 * s));
        p.setBrush(c.lighter(175));
        p.drawRoundedRect(QRectF(2 * s, 2 * s, 28 * s, 28 * s), 5 * s, 5 * s);
        p.setPen(pen(c.darker(110), 3.4 * s));
        p.drawLine(QPointF(8 * s, 12.5 * s), QPointF(24 * s, 12.5 * s));
        p.drawLine(QPointF(8 * s, 19.5 * s), QPointF(24 * s, 19.5 * s));
        if (!equal)
            p.drawLine(QPointF(20 * s, 6 * s), QPointF(12 * s, 26 * s));
    };
    save(im + "RYX_EQU.png", 16, 16, [&](QPainter &p, double s) { mark(p, s, kGreen, true); });
    save(im + "RYX_NEQ.png", 16, 16, [&](QPainter &p, double s) { mark(p, s, kRed, false); });

    save(im + "I2C_Timming.PNG", 600, 200, [](QPainter &p, double) {
        // This picture is laid out in plain pixels, with its scale ignored, and gets an opaque
        // white background.
        p.fillRect(QRectF(0, 0, 600, 200), Qt::white);
        const double sdaHi = 34, sdaLo = 64, sclHi = 104, sclLo = 134;
        // Draws one signal from x = 60 to 580. Each entry holds the centre of an edge and the
        // level after it. The entries must be in rising x order and at least 8 pixels apart, since
        // an edge takes 4 pixels on either side and the path would otherwise run backwards.
        auto wave = [&](double hi, double lo, const std::vector<std::pair<double, bool>> &edges, bool start,
                        const QColor &c) {
            QPainterPath w;
            bool level = start;
            double x = 60;
            w.moveTo(x, level ? hi : lo);
            for (const auto &e : edges) {
                // Runs flat at the old level to 4 pixels before the edge, then slopes to the new
                // one. With SDA high and the entry at 100 going low, the line reaches (96, 34) and
                // falls to (104, 64). An entry that repeats the current level, like the one at
                // 300, just continues the flat line.
                w.lineTo(e.first - 4, level ? hi : lo);
                level = e.second;
                w.lineTo(e.first + 4, level ? hi : lo);
            }
            w.lineTo(580, level ? hi : lo);
            p.setPen(pen(c, 2.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(w);
        };
        // START, one bit, a repeated START, STOP, the bus free, the next START.
        wave(sdaHi, sdaLo, {{100, false}, {205, true}, {300, true}, {355, false}, {475, true}, {545, false}}, true,
             kBlue);
        // The clock edges have to fit the data edges above. SDA falls at 100 and 355 and rises at
        // 475 while SCL is high, which is what makes them START, repeated START and STOP; the data
        // change at 205 falls in the low phase from 140 to 245.
        wave(sclHi, sclLo, {{140, false}, {245, true}, {285, false}, {320, true}, {395, false}, {440, true}}, true,
             kTealDark);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QRectF(4, sdaHi - 4, 50, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SDA"));
        p.drawText(QRectF(4, sclHi - 4, 50, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SCL"));
        // The painter keeps its own copy of the font, so changes to f take effect only with the
        // next setFont. From here on the names and letters use the smaller regular type.
        f.setBold(false);
        f.setPixelSize(11);
        p.setFont(f);
        // A dimension: dotted guides at both ends, a double arrow and its name.
        auto dim = [&](double x0, double x1, double y, const QString &name, bool above) {
            p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
            p.drawLine(QPointF(x0, sdaHi - 6), QPointF(x0, sclLo + 6));
            p.drawLine(QPointF(x1, sdaHi - 6), QPointF(x1, sclLo + 6));
            p.setPen(pen(kRed.darker(110), 1.3));
            p.drawLine(QPointF(x0 + 1, y), QPointF(x1 - 1, y));
            // Draws the arrowhead at both ends. The barbs extend to the right at the left end (d =
            // 5) and to the left at the right end (d = -5), so both heads point outwards. The
            // exact comparison holds because x is a copy of x0.
            for (double x : {x0, x1}) {
                const double d = x == x0 ? 5 : -5;
                p.drawLine(QPointF(x + 1, y), QPointF(x + 1 + d, y - 3));
                p.drawLine(QPointF(x + 1, y), QPointF(x + 1 + d, y + 3));
            }
            p.setPen(QColor(150, 30, 30));
            // The name's box is 30 pixels wider than the span on both sides, so a short span still
            // has room for its text: 100 to 140 gives a box from 70 to 170. It lies just above or
            // just below the arrow line.
            const QRectF r(x0 - 30, above ? y - 17 : y + 2, x1 - x0 + 60, 15);
            p.drawText(r, Qt::AlignCenter, name);
        };
        // The end points repeat the edge centres from the two wave() calls, for example SCL low
        // from 140 to 245. Moving an edge means changing the matching dimensions here as well, and
        // for SDA conditions the letters below.
        dim(100, 140, 84, QStringLiteral("tHD;STA"), true);
        dim(140, 245, 158, QStringLiteral("tLOW"), false);
        dim(140, 205, 84, QStringLiteral("tHD;DAT"), true);
        dim(205, 245, 18, QStringLiteral("tSU;DAT"), true);
        dim(245, 285, 158, QStringLiteral("tHIGH"), false);
        dim(320, 355, 84, QStringLiteral("tSU;STA"), true);
        dim(355, 395, 158, QStringLiteral("tHD;STA"), false);
        dim(440, 475, 84, QStringLiteral("tSU;STO"), true);
        dim(475, 545, 18, QStringLiteral("tBUF"), true);
        p.setPen(QColor(90, 90, 90));
        // Condition letters centred under the SDA edges at 100, 355, 475 and 545, in the bottom 14
        // pixels of the picture.
        for (const auto &t : {std::make_pair(100.0, "S"), std::make_pair(355.0, "Sr"), std::make_pair(475.0, "P"),
                              std::make_pair(545.0, "S")})
            p.drawText(QRectF(t.first - 20, 186, 40, 14), Qt::AlignCenter, QLatin1String(t.second));
    });
}

// The I3C timing-violation dialog's picture of the bus timing: a repeated
// START, data bits, a STOP and the bus free time, each parameter's name placed
// where the dialog frames it when that check is on.
void i3cTriggerPictures(const QString &im)
{
    save(im + "I3C_Timming.PNG", 581, 251, [](QPainter &p, double) {
        // Plain pixel layout on opaque white, like the I2C picture, so the coordinates below can
        // be read directly as positions in the image.
        p.fillRect(QRectF(0, 0, 581, 251), Qt::white);
        const double sdaHi = 62, sdaLo = 88, sclHi = 155, sclLo = 185;
        // Same scheme as the wave of the I2C picture, but with steeper edges: 3 pixels on either
        // side of the centre, so entries need at least 6 pixels between them. The line runs from x
        // = 8 to 574.
        auto wave = [&](double hi, double lo, const std::vector<std::pair<double, bool>> &edges, bool start,
                        const QColor &c) {
            QPainterPath w;
            bool level = start;
            w.moveTo(8, level ? hi : lo);
            for (const auto &e : edges) {
                w.lineTo(e.first - 3, level ? hi : lo);
                level = e.second;
                w.lineTo(e.first + 3, level ? hi : lo);
            }
            w.lineTo(574, level ? hi : lo);
            p.setPen(pen(c, 2.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(w);
        };
        // Sr at 82, data changes at 200 and 275, STOP at 476, the next START at 548.
        wave(sdaHi, sdaLo, {{82, false}, {200, true}, {275, false}, {476, true}, {548, false}}, true, kBlue);
        // SCL starts low here, so the first entry raises it. The SDA changes at 200 and 275 lie in
        // its low phases (185 to 225 and 260 to 300), while the edges at 82, 476 and 548 lie in
        // high phases and so read as bus conditions.
        wave(sclHi, sclLo, {{30, true}, {132, false}, {150, true}, {185, false}, {225, true}, {260, false},
                            {300, true}, {335, false}, {375, true}, {410, false}, {431, true}, {565, false}},
             false, kTealDark);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QRectF(536, sdaHi - 24, 45, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("SDA"));
        p.drawText(QRectF(536, sclLo + 4, 45, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("SCL"));
        f.setBold(false);
        f.setPixelSize(10);
        p.setFont(f);
        // Dotted vertical line over nearly the full height, ties an edge in the waves to the
        // arrows above or below them.
        auto guide = [&](double x) {
            p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
            p.drawLine(QPointF(x, 14), QPointF(x, 240));
        };
        // Double arrow between two x positions; the sign of d turns the barbs inwards from each
        // end so that the heads point outwards. The shortest span drawn with it is 15 pixels,
        // which still holds two heads of 4.
        auto arrows = [&](double x0, double x1, double y) {
            p.setPen(pen(kRed.darker(110), 1.2));
            p.drawLine(QPointF(x0 + 1, y), QPointF(x1 - 1, y));
            for (double x : {x0, x1}) {
                const double d = x == x0 ? 4 : -4;
                p.drawLine(QPointF(x + 1, y), QPointF(x + 1 + d, y - 3));
                p.drawLine(QPointF(x + 1, y), QPointF(x + 1 + d, y + 3));
            }
        };
        // A parameter: its span between two guides, the arrow at y and its
        // name in the box the dialog frames.
        auto param = [&](double x0, double x1, double y, const QRectF &box, const QString &name) {
            // Span and name box are passed separately because some spans are narrower than their
            // text: tHD;DAT runs from 185 to 200, while its box is 45 pixels wide. Neighbouring
            // parameters share an edge, so the same guide may be drawn twice in the same place.
            guide(x0);
            guide(x1);
            arrows(x0, x1, y);
            p.setPen(QColor(150, 30, 30));
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, name);
        };
        param(30, 82, 108, QRectF(35, 112, 45, 13), QStringLiteral("tSU;STA"));
        param(82, 132, 128, QRectF(87, 132, 45, 13), QStringLiteral("tHD;STA"));
        param(185, 200, 46, QRectF(170, 15, 45, 26), QStringLiteral("tHD;DAT"));
        param(200, 225, 118, QRectF(200, 122, 45, 26), QStringLiteral("tSU;DAT"));
        param(150, 185, 205, QRectF(145, 212, 40, 26), QStringLiteral("tHIGH"));
        param(185, 225, 205, QRectF(185, 212, 40, 26), QStringLiteral("tLOW"));
        param(431, 476, 118, QRectF(431, 122, 45, 26), QStringLiteral("tSU;STO"));
        // The bus free time is drawn by hand and not through param(), because its name stands
        // upright between the guides.
        guide(476);
        guide(548);
        arrows(476, 548, 36);
        p.save();
        p.translate(514, 134);
        // After the turn the text reads from bottom to top. The box is centred on the origin, so
        // its 168 x 22 size covers x from 503 to 525 and y from 50 to 218, between the guides at
        // 476 and 548. restore() must follow before the letters are drawn.
        p.rotate(-90);
        p.setPen(QColor(150, 30, 30));
        p.drawText(QRectF(-84, -11, 168, 22), Qt::AlignCenter, QStringLiteral("tBUF / tIDLE"));
        p.restore();
        p.setPen(QColor(90, 90, 90));
        for (const auto &t : {std::make_pair(82.0, "Sr"), std::make_pair(476.0, "P"), std::make_pair(548.0, "S")})
            p.drawText(QRectF(t.first - 20, 2, 40, 12), Qt::AlignCenter, QLatin1String(t.second));
    });
}

// ---- the pictures of the page frame, the capture settings, the notes and the report dialogs

// A drive case (hard disk or solid-state disk) lying flat, with its status light.
void driveCase(QPainter &p, double s, const QColor &body, bool solidState)
{
    // Both drive kinds share the case and the status light. The light is painted after the branch
    // so that it lies on top, at the lower right where neither the chips, which end at x = 24, nor
    // the platter reach.
    p.setPen(pen(body.darker(160), 1.2 * s));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3 * s, 9 * s, 26 * s, 15 * s), 2.5 * s, 2.5 * s);
    if (solidState) {
        // Flash chips in a row.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 45));
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF((6 + 6.5 * i) * s, 12 * s, 5 * s, 7 * s));
    } else {
        // The platter seen through the lid.
        p.setPen(pen(body.darker(140), 1 * s));
        p.setBrush(body.lighter(125));
        p.drawEllipse(QPointF(13 * s, 16.5 * s), 5.5 * s, 5.5 * s);
        p.setBrush(body.darker(120));
        p.drawEllipse(QPointF(13 * s, 16.5 * s), 1.5 * s, 1.5 * s);
        p.setPen(pen(body.darker(170), 1.4 * s));
        p.drawLine(QPointF(22 * s, 12 * s), QPointF(15 * s, 18 * s));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen.lighter(130));
    p.drawEllipse(QPointF(25.5 * s, 20.5 * s), 1.6 * s, 1.6 * s);
}

// A push pin: upright (pinned) or lying on its side (free).
void pushPin(QPainter &p, double s, bool pinned)
{
    // Drawn around the origin at the centre of the grid, so the free pin is the same drawing
    // turned by 45 degrees counterclockwise, with its needle pointing to the lower right.
    p.save();
    p.translate(16 * s, 16 * s);
    if (!pinned)
        p.rotate(-45);
    p.setPen(pen(QColor(90, 90, 90), 2.4 * s));
    // The needle comes first; the collar drawn afterwards covers its upper end and the round cap
    // there.
    p.drawLine(QPointF(0, 4 * s), QPointF(0, 14 * s));
    p.setPen(pen(kRed.darker(140), 1.4 * s));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(-5 * s, -13 * s, 10 * s, 9 * s), 2 * s, 2 * s);
    p.drawRoundedRect(QRectF(-9 * s, -4 * s, 18 * s, 8 * s), 2.5 * s, 2.5 * s);
    p.restore();
}

void frameAndNoteIcons(const QString &ic, const QString &im)
{
    // The page's "Show Toolbar" button: the ribbon comes back down (the
    // counterpart of RYX_TOOLBAR_MIN).
    save(ic + "RYX_TOOLBAR_MAX.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kGrey, 3.5 * s));
        // Mirror image of the chevron in RYX_TOOLBAR_MIN around y = 16: 20 and 11 there become 12
        // and 21 here. Keep the two in step so that the button does not seem to jump when it
        // switches.
        p.drawLine(QPointF(7 * s, 12 * s), QPointF(16 * s, 21 * s));
        p.drawLine(QPointF(16 * s, 21 * s), QPointF(25 * s, 12 * s));
    });
    // A pencil: edit the row's text.
    save(ic + "RYX_BN_Edit.png", 16, 16, [](QPainter &p, double s) {
        p.save();
        p.translate(16 * s, 16 * s);
        // The pencil is drawn upright around the centre and turned clockwise, which brings its tip
        // from straight below to the lower left. The eraser is painted after the body and covers
        // its top edge.
        p.rotate(45);
        p.setPen(pen(kAmber.darker(160), 1.4 * s));
        p.setBrush(kAmber);
        p.drawRect(QRectF(-4 * s, -13 * s, 8 * s, 18 * s));
        p.setBrush(QColor(240, 150, 150));
        p.drawRect(QRectF(-4 * s, -15 * s, 8 * s, 3 * s));
        p.setBrush(QColor(245, 222, 179));
        QPainterPath tip;
        tip.moveTo(-4 * s, 5 * s);
        tip.lineTo(4 * s, 5 * s);
        tip.lineTo(0, 13 * s);
        tip.closeSubpath();
        p.drawPath(tip);
        p.restore();
    });
    // Two arrows in opposite directions: the bus's bit order swapped.
    save(ic + "BUS_Swap.png", 16, 16, [](QPainter &p, double s) {
        // One row of the picture. For the right-hand direction the shaft runs from 3 to 21 and the
        // head from 19 to 30; for the left they mirror to 29 to 11 and 13 to 2. The shaft ends
        // inside the head, so no gap shows between them.
        const auto half = [&](double y, bool right, const QColor &c) {
            p.setPen(pen(c, 3.5 * s));
            p.drawLine(QPointF((right ? 3 : 11) * s, y * s), QPointF((right ? 21 : 29) * s, y * s));
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            const double tip = right ? 30 : 2, back = right ? 19 : 13;
            p.drawPolygon(QPolygonF({QPointF(tip * s, y * s), QPointF(back * s, (y - 6.5) * s),
                                     QPointF(back * s, (y + 6.5) * s)}));
        };
        half(9, true, kTeal);
        half(23, false, kAmber.darker(120));
    });
    // The capture settings' storage choices.
    save(ic + "LAStoreMode.png", 32, 32, [](QPainter &p, double s) {
        // Stacked memory: a cylinder of three discs.
        for (int i = 2; i >= 0; --i) {
            // The loop counts down so that the lowest disc, at y = 21, is painted first and the
            // top one, at y = 7, last; each disc then covers the upper rim of the one below.
            const double y = 7 + 7 * i;
            p.setPen(pen(kTealDark, 1.2 * s));
            p.setBrush(i == 0 ? kTealLight : kTeal);
            p.drawRect(QRectF(5 * s, y * s, 22 * s, 6 * s));
            p.drawEllipse(QRectF(5 * s, (y + 3) * s, 22 * s, 6 * s));
            p.setPen(Qt::NoPen);
            // Borderless patch that wipes out the outlines inside the disc's wall. It starts at
            // 5.6 because the 1.2-unit side line centred on 5 reaches that far, so the side lines
            // survive. The lid ellipse has to follow, since the patch would cut into it.
            p.drawRect(QRectF(5.6 * s, (y + 2) * s, 20.8 * s, 4.2 * s));
            p.setPen(pen(kTealDark, 1.2 * s));
            p.setBrush(kTealLight.lighter(115));
            p.drawEllipse(QRectF(5 * s, (y - 3) * s, 22 * s, 6 * s));
        }
    });
    save(ic + "DeviceRam.png", 32, 32, [](QPainter &p, double s) {
        // The instrument's case with its probe socket and a memory chip on it.
        p.setPen(pen(kTealDark, 1.2 * s));
        p.setBrush(kTealLight);
        p.drawRoundedRect(QRectF(2 * s, 5 * s, 28 * s, 22 * s), 3 * s, 3 * s);
        p.setBrush(kTealDark);
        p.drawRect(QRectF(2 * s, 21 * s, 28 * s, 6 * s));
        p.setPen(pen(kGrey, 1.2 * s));
        // The chip's legs at x = 10, 14, 18 and 22 go down before the chip body, which then covers
        // the ends nearest to it.
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF((10 + 4 * i) * s, 7 * s), QPointF((10 + 4 * i) * s, 9 * s));
            p.drawLine(QPointF((10 + 4 * i) * s, 18 * s), QPointF((10 + 4 * i) * s, 20 * s));
        }
        p.setPen(pen(QColor(30, 30, 30), 1 * s));
        p.setBrush(QColor(60, 70, 80));
        p.drawRoundedRect(QRectF(7 * s, 9 * s, 18 * s, 9 * s), 1.5 * s, 1.5 * s);
        drawText(p, QRectF(7 * s, 9 * s, 18 * s, 9 * s), QStringLiteral("RAM"), 6 * s, true, Qt::white);
    });
    save(ic + "PCHDD.png", 32, 32, [](QPainter &p, double s) { driveCase(p, s, QColor(170, 175, 182), false); });
    save(ic + "SSDLog.png", 32, 32, [](QPainter &p, double s) {
        driveCase(p, s, kBlue, true);
        // The caption uses the 8 units below the drive case, whose lower edge is at y = 24.
        drawText(p, QRectF(0, 24 * s, 32 * s, 8 * s), QStringLiteral("SSD"), 7 * s, true, kBlue.darker(140));
    });
    // The small information button beside a storage choice.
    save(im + "Information.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kBlue.darker(130), 1.4 * s));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16 * s, 16 * s), 14 * s, 14 * s);
        p.setPen(pen(Qt::white, 4 * s));
        // The dot of the letter is a single point drawn with the 4-unit round pen, as wide as the
        // stem below it.
        p.drawPoint(QPointF(16 * s, 8.5 * s));
        p.drawLine(QPointF(16 * s, 14 * s), QPointF(16 * s, 24 * s));
    });
    // The note windows' buttons and the picture of a note without one.
    save(ic + "UserCmt_Pin.png", 16, 16, [](QPainter &p, double s) { pushPin(p, s, true); });
    save(ic + "UserCmt_UnPin.png", 16, 16, [](QPainter &p, double s) { pushPin(p, s, false); });
    save(ic + "UserCmt_Minimize.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(QColor(60, 60, 60), 4 * s));
        p.drawLine(QPointF(7 * s, 24 * s), QPointF(25 * s, 24 * s));
    });
    save(ic + "UserPic_None.png", 48, 48, [](QPainter &p, double s) {
        // An empty picture frame: hills and a sun, greyed.
        p.setPen(pen(QColor(150, 150, 150), 1.2 * s));
        p.setBrush(QColor(238, 238, 238));
        // At 48 x 48 the scale is 1.5, so the frame from (3, 6) to (29, 26) still follows the
        // 32-unit grid. The hills end at y = 25, which keeps the frame's lower outline visible.
        p.drawRoundedRect(QRectF(3 * s, 6 * s, 26 * s, 20 * s), 2 * s, 2 * s);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 190, 190));
        p.drawEllipse(QPointF(22 * s, 11.5 * s), 2.5 * s, 2.5 * s);
        QPainterPath hills;
        hills.moveTo(4 * s, 25 * s);
        hills.lineTo(11 * s, 15 * s);
        hills.lineTo(16 * s, 21 * s);
        hills.lineTo(20 * s, 17 * s);
        hills.lineTo(28 * s, 25 * s);
        hills.closeSubpath();
        p.setBrush(QColor(170, 170, 170));
        p.drawPath(hills);
    });
    // The check boxes of the report settings' and column selection's trees
    // (the box's frame and background come from the style sheet).
    save(im + "checkbox_checked.png", 14, 14, [](QPainter &p, double s) {
        // At 14 pixels the scale is 0.4375, so this wide pen comes out just under 2 pixels.
        // Thinner strokes would fade at this size.
        p.setPen(pen(kTealDark, 4.5 * s));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(7 * s, 16 * s);
        path.lineTo(13 * s, 23 * s);
        path.lineTo(25 * s, 8 * s);
        p.drawPath(path);
    });
    save(im + "checkbox_tristate.png", 14, 14, [](QPainter &p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawRect(QRectF(8 * s, 8 * s, 16 * s, 16 * s));
    });
}

// The LTPI settings' probe pictures: the link's Tx or Rx pair (CLK and DATA)
// at the connector, each line led to a probe tip with its + and - contacts.
void ltpiProbePictures(const QString &im)
{
    // Writes two files whose names end in TX and RX. The side's text serves three purposes: it
    // completes the file name, labels the connector, and its first letter selects the line colour.
    for (const char *side : {"TX", "RX"}) {
        const bool tx = side[0] == 'T';
        save(im + QStringLiteral("HOV/LTPI_WS_%1.png").arg(QLatin1String(side)), 125, 110, [tx, side](QPainter &p, double) {
            p.fillRect(QRectF(0, 0, 125, 110), Qt::white);
            // The connector on the left, its two pins and the side's name.
            p.setPen(pen(kGrey.darker(130), 1.5));
            p.setBrush(QColor(225, 230, 230));
            p.drawRoundedRect(QRectF(6, 14, 34, 82), 4, 4);
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(11);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(40, 40, 40));
            p.drawText(QRectF(6, 0, 34, 14), Qt::AlignCenter, QLatin1String(side));
            const QColor lineColour = tx ? kBlue : kTealDark;
            const double ys[] = {36, 74};
            const char *names[] = {"CLK", "DATA"};
            // One pass for each line of the pair, at y = 36 and 74. Everything in the pass is
            // placed relative to y, so a further line would need only an entry in both arrays and
            // enough height.
            for (int k = 0; k < 2; ++k) {
                const double y = ys[k];
                p.setPen(pen(kGrey.darker(150), 1));
                p.setBrush(kAmber);
                p.drawEllipse(QPointF(30, y), 4, 4);
                // Size and weight are set again in every pass, because the probe contacts further
                // down leave the font at 10 pixels and bold.
                f.setPixelSize(9);
                f.setBold(false);
                p.setFont(f);
                p.setPen(QColor(40, 40, 40));
                p.drawText(QRectF(6, y - 18, 34, 12), Qt::AlignCenter, QLatin1String(names[k]));
                // The line to the probe tip, drawn as a square wave segment.
                QPainterPath w;
                // The line leaves the pin at its right edge, x = 30 + 4, makes one pulse 6 pixels
                // high between 52 and 62, and returns to y where the probe tip begins at 80.
                w.moveTo(34, y);
                w.lineTo(52, y);
                w.lineTo(52, y - 6);
                w.lineTo(62, y - 6);
                w.lineTo(62, y);
                w.lineTo(80, y);
                p.setPen(pen(lineColour, 2));
                p.setBrush(Qt::NoBrush);
                p.drawPath(w);
                // The probe tip with its two contacts.
                p.setPen(pen(kGrey.darker(140), 1.2));
                p.setBrush(QColor(60, 60, 60));
                p.drawRoundedRect(QRectF(80, y - 9, 30, 18), 3, 3);
                f.setPixelSize(10);
                f.setBold(true);
                p.setFont(f);
                p.setPen(Qt::white);
                // The 30-pixel tip is split into two boxes of 13, one for each contact, and the
                // leads leave its right edge 4 pixels above and below the centre line.
                p.drawText(QRectF(82, y - 9, 13, 18), Qt::AlignCenter, QStringLiteral("+"));
                p.drawText(QRectF(95, y - 9, 13, 18), Qt::AlignCenter, QStringLiteral("-"));
                p.setPen(pen(kRed, 1.5));
                p.drawLine(QPointF(110, y - 4), QPointF(121, y - 4));
                p.setPen(pen(QColor(30, 30, 30), 1.5));
                p.drawLine(QPointF(110, y + 4), QPointF(121, y + 4));
            }
        });
    }
}

// Sets up Qt and the output folder, draws the general pictures itself and then calls the group
// functions. The optional first argument is the output folder; without it the files go to
// resources below the current directory, so the place it is started from matters.
int main(int argc, char **argv)
{
    // Has to be set before the application object exists, because the platform plugin is chosen in
    // its constructor. The offscreen plugin needs no display, so this also runs on a machine
    // without a desktop. An existing value of the variable is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The object is not used directly, but Qt needs a QGuiApplication for fonts, and many of the
    // pictures contain text.
    QGuiApplication app(argc, argv);
    g_root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    // Folder prefixes below g_root. They end in a slash because names are appended as they are,
    // and have none in front because save() adds it.
    const QString ic = QStringLiteral("icon/res/");
    const QString im = QStringLiteral("image/res/");

    // Application icon: a teal tile with a white square wave.
    auto appIcon = [](QPainter &p, double s) {
        // The same tile and wave values are repeated for the logo and the start-up picture further
        // down, so a change to the program's mark has to be made in all three places. The faint
        // base line appears only here.
        tile(p, s, kTealLight, kTealDark);
        squareWave(p, s, Qt::white, 9, 22, 2.6);
        p.setPen(pen(QColor(255, 255, 255, 150), 1.2 * s));
        p.drawLine(QPointF(5 * s, 26 * s), QPointF(27 * s, 26 * s));
    };
    save(ic + "RYX_AP.png", 64, 64, appIcon);

    save(ic + "RYX_BTN_OK.png", 16, 16, [](QPainter &p, double s) { check(p, s, kGreen); });
    save(ic + "RYX_BTN_CANCEL.png", 16, 16, [](QPainter &p, double s) { cross(p, s, kRed); });
    // The trigger program editor: the Trigger button, the add buttons and the timer mark of a state.
    save(ic + "RYX_BTN_TRIGGER.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kAmber.darker(140), 1.2 * s));
        p.setBrush(kAmber);
        QPainterPath bolt;
        bolt.moveTo(19 * s, 2 * s);
        bolt.lineTo(6 * s, 18 * s);
        bolt.lineTo(15 * s, 18 * s);
        bolt.lineTo(12 * s, 30 * s);
        bolt.lineTo(26 * s, 13 * s);
        bolt.lineTo(17 * s, 13 * s);
        bolt.closeSubpath();
        p.drawPath(bolt);
    });
    save(ic + "AddCross.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kGreen, 6 * s));
        p.drawLine(QPointF(16 * s, 5 * s), QPointF(16 * s, 27 * s));
        p.drawLine(QPointF(5 * s, 16 * s), QPointF(27 * s, 16 * s));
    });
    save(ic + "ClauseTimerAND.png", 20, 16, [](QPainter &p, double s) {
        // 40 x 32 units: a lead-in line and a clock face.
        p.setPen(pen(kGreen.darker(120), 2.5 * s));
        p.setBrush(Qt::white);
        // The lead-in ends at 9, just before the dial, which spans 10 to 38 with its centre at
        // (24, 16). The canvas is wider than high, so the clock sits right of the middle of a
        // square icon.
        p.drawLine(QPointF(1 * s, 16 * s), QPointF(9 * s, 16 * s));
        p.drawEllipse(QRectF(10 * s, 2 * s, 28 * s, 28 * s));
        p.drawLine(QPointF(24 * s, 16 * s), QPointF(24 * s, 7 * s));
        p.drawLine(QPointF(24 * s, 16 * s), QPointF(31 * s, 16 * s));
    });
    save(ic + "RYX_BTN_DEFAULT.png", 16, 16, [](QPainter &p, double s) {
        p.setPen(pen(kBlue, 3.2 * s));
        p.setBrush(Qt::NoBrush);
        // Starts at 100 degrees and spans 290, so it ends at 30 degrees and leaves the gap at the
        // upper right. The arrowhead drawn below covers the arc's starting point near the top.
        p.drawArc(QRectF(6 * s, 6 * s, 20 * s, 20 * s), 100 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        QPainterPath head;
        head.moveTo(11 * s, 2 * s);
        head.lineTo(17 * s, 7.5 * s);
        head.lineTo(10 * s, 11 * s);
        head.closeSubpath();
        p.drawPath(head);
    });

    save(ic + "RYX_New.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kGrey);
        p.setPen(pen(kGreen, 3 * s));
        p.drawLine(QPointF(16.5 * s, 13 * s), QPointF(16.5 * s, 25 * s));
        p.drawLine(QPointF(10.5 * s, 19 * s), QPointF(22.5 * s, 19 * s));
    });
    save(ic + "RYX_Open.png", 64, 64, [](QPainter &p, double s) { folder(p, s, kAmber); });
    save(ic + "FileBrowse32.png", 32, 32, [](QPainter &p, double s) { folder(p, s, kAmber); });
    save(ic + "RYX_Save.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kBlue.darker(140), 1.2 * s));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4 * s, 4 * s, 24 * s, 24 * s), 2.5 * s, 2.5 * s);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(9 * s, 4 * s, 14 * s, 9 * s));
        p.setBrush(kBlue.lighter(170));
        p.drawRect(QRectF(8 * s, 17 * s, 16 * s, 11 * s));
    });
    save(ic + "RYX_Close.png", 32, 32, [](QPainter &p, double s) { cross(p, s, kGrey, 3.5); });
    save(ic + "RYX_Clear.png", 32, 32, [](QPainter &p, double s) {
        p.save();
        p.translate(16 * s, 16 * s);
        // The eraser is drawn level around the centre and tilted by 40 degrees counterclockwise.
        // Its two coloured parts meet at x = 2 and together span -11 to 11, so it stays centred
        // while turning.
        p.rotate(-40);
        p.setPen(pen(kGrey.darker(130), 1.2 * s));
        p.setBrush(QColor(240, 120, 140));
        p.drawRoundedRect(QRectF(-11 * s, -5 * s, 13 * s, 10 * s), 2 * s, 2 * s);
        p.setBrush(QColor(90, 140, 220));
        p.drawRoundedRect(QRectF(2 * s, -5 * s, 9 * s, 10 * s), 2 * s, 2 * s);
        p.restore();
    });
    save(ic + "RYX_Connect.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kTealDark, 2.5 * s));
        p.drawLine(QPointF(4 * s, 28 * s), QPointF(10 * s, 22 * s));
        p.drawLine(QPointF(22 * s, 10 * s), QPointF(28 * s, 4 * s));
        p.setBrush(kTeal);
        p.setPen(pen(kTealDark, 1.2 * s));
        p.drawRoundedRect(QRectF(8 * s, 14 * s, 10 * s, 10 * s), 2 * s, 2 * s);
        p.drawRoundedRect(QRectF(14 * s, 8 * s, 10 * s, 10 * s), 2 * s, 2 * s);
    });
    save(ic + "RYX_Option.png", 32, 32, [](QPainter &p, double s) { gear(p, s, kGrey); });
    save(ic + "RYX_ProtocolCfg.png", 32, 32, [](QPainter &p, double s) { gear(p, s, kTeal); });
    save(ic + "RYX_About.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3 * s, 3 * s, 26 * s, 26 * s));
        // The text box is shifted down by one unit to set the letter slightly lower in the disc.
        drawText(p, QRectF(0, 1 * s, 32 * s, 32 * s), QStringLiteral("i"), 20 * s, true, Qt::white);
    });
    save(ic + "RYX_Run.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kGreen.darker(130), 1.2 * s));
        p.setBrush(kGreen);
        QPainterPath t;
        t.moveTo(9 * s, 5 * s);
        t.lineTo(26 * s, 16 * s);
        t.lineTo(9 * s, 27 * s);
        t.closeSubpath();
        p.drawPath(t);
    });
    save(ic + "RYX_Stop.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kRed.darker(130), 1.2 * s));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(7 * s, 7 * s, 18 * s, 18 * s), 2.5 * s, 2.5 * s);
    });
    // Run every phase: two triangles one after the other.
    save(ic + "RYX_FastReRun.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kGreen.darker(130), 1.2 * s));
        p.setBrush(kGreen);
        // Both triangles are 12 units wide, so the second starts at 16 exactly where the tip of
        // the first ends, and the pair spans 4 to 28.
        for (double x0 : {4.0, 16.0}) {
            QPainterPath t;
            t.moveTo(x0 * s, 7 * s);
            t.lineTo((x0 + 12) * s, 16 * s);
            t.lineTo(x0 * s, 25 * s);
            t.closeSubpath();
            p.drawPath(t);
        }
    });
    save(ic + "Trash.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kGrey.darker(140), 1.4 * s));
        p.setBrush(QColor(225, 228, 232));
        p.drawRoundedRect(QRectF(8 * s, 10 * s, 16 * s, 18 * s), 1.5 * s, 1.5 * s);
        p.drawRoundedRect(QRectF(5 * s, 6 * s, 22 * s, 4 * s), 1 * s, 1 * s);
        p.drawRect(QRectF(13 * s, 3 * s, 6 * s, 3 * s));
        for (double x : {12.5, 16.0, 19.5})
            p.drawLine(QPointF(x * s, 13 * s), QPointF(x * s, 25 * s));
    });
    save(ic + "RYX_Pause.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawRoundedRect(QRectF(8 * s, 6 * s, 6 * s, 20 * s), 1.5 * s, 1.5 * s);
        p.drawRoundedRect(QRectF(18 * s, 6 * s, 6 * s, 20 * s), 1.5 * s, 1.5 * s);
    });
    save(ic + "RYX_Protocol.png", 32, 32, [](QPainter &p, double s) { packets(p, s, kTeal); });

    // New-page buttons beside the tabs (drawn at 20 x 20).
    save(ic + "NewLA.png", 32, 32, [](QPainter &p, double s) {
        tile(p, s, QColor(120, 180, 240), QColor(30, 90, 170));
        squareWave(p, s, Qt::white, 10, 21, 2.4);
    });
    save(ic + "NewPA.png", 32, 32, [](QPainter &p, double s) {
        tile(p, s, kTealLight, kTealDark);
        packets(p, s, Qt::white);
    });
    save(ic + "RYX_LARpt.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kBlue);
        squareWave(p, s * 0.75, kBlue, 18, 26, 2.6);
    });
    save(ic + "RYX_PARpt.png", 32, 32, [](QPainter &p, double s) {
        document(p, s, kTeal);
        p.setPen(pen(kTeal, 2 * s));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(11 * s, (13 + i * 4) * s), QPointF(22 * s, (13 + i * 4) * s));
    });
    save(ic + "Live_beta.png", 100, 64, [](QPainter &p, double) {
        // Laid out directly for 100 x 64 pixels. The scale passed in would be 2 and is ignored, so
        // a change of the picture's size means changing these numbers too.
        p.setPen(pen(QColor(200, 40, 40), 2));
        p.setBrush(QColor(255, 240, 240));
        p.drawRoundedRect(QRectF(4, 8, 92, 48), 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QPointF(22, 32), 8, 8);
        drawText(p, QRectF(34, 10, 60, 30), QStringLiteral("LIVE"), 20, true, QColor(200, 40, 40));
        drawText(p, QRectF(34, 34, 60, 18), QStringLiteral("beta"), 13, false, kGrey);
    });

    // Start-page pictures.
    // Waveform view overlay buttons.
    auto magnifier = [](QPainter &p, double s, bool plus) {
        p.setPen(pen(kTealDark, 2.6 * s));
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(13 * s, 13 * s), 8.5 * s, 8.5 * s);
        p.drawLine(QPointF(19.5 * s, 19.5 * s), QPointF(28 * s, 28 * s));
        p.setPen(pen(kTealDark, 2.4 * s));
        p.drawLine(QPointF(8.5 * s, 13 * s), QPointF(17.5 * s, 13 * s));
        if (plus)
            p.drawLine(QPointF(13 * s, 8.5 * s), QPointF(13 * s, 17.5 * s));
    };
    save(ic + "ZoomIn.png", 24, 24, [&](QPainter &p, double s) { magnifier(p, s, true); });
    save(ic + "ZoomOut.png", 24, 24, [&](QPainter &p, double s) { magnifier(p, s, false); });
    save(ic + "Fit.png", 24, 24, [](QPainter &p, double s) {
        // Box between two arrows that point outwards. The shafts start at the box's sides, 8 and
        // 24, and end at 2 and 30, where the short strokes form the heads.
        p.setPen(pen(kTealDark, 2.2 * s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8 * s, 9 * s, 16 * s, 14 * s));
        p.drawLine(QPointF(2 * s, 16 * s), QPointF(8 * s, 16 * s));
        p.drawLine(QPointF(24 * s, 16 * s), QPointF(30 * s, 16 * s));
        p.drawLine(QPointF(2 * s, 16 * s), QPointF(5 * s, 13 * s));
        p.drawLine(QPointF(2 * s, 16 * s), QPointF(5 * s, 19 * s));
        p.drawLine(QPointF(30 * s, 16 * s), QPointF(27 * s, 13 * s));
        p.drawLine(QPointF(30 * s, 16 * s), QPointF(27 * s, 19 * s));
    });
    // Media transport: back to the start, and the dialogs' cancel button.
    save(ic + "RYX_Start.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(7 * s, 7 * s, 4 * s, 18 * s), 1 * s, 1 * s);
        QPainterPath back;
        back.moveTo(25 * s, 7 * s);
        back.lineTo(12 * s, 16 * s);
        back.lineTo(25 * s, 25 * s);
        back.closeSubpath();
        p.drawPath(back);
    });
    save(ic + "BtnCancel.png", 16, 16, [](QPainter &p, double s) { cross(p, s, kRed); });
    // Label shape with a pointed right end and a plus or minus in its left part, centred on (11.5,
    // 15). The colour follows the same choice: green for adding, red for removing.
    auto labelTag = [](QPainter &p, double s, bool add) {
        QPainterPath tag;
        tag.moveTo(3 * s, 8 * s);
        tag.lineTo(20 * s, 8 * s);
        tag.lineTo(26 * s, 15 * s);
        tag.lineTo(20 * s, 22 * s);
        tag.lineTo(3 * s, 22 * s);
        tag.closeSubpath();
        p.setPen(pen(kTealDark, 1.6 * s));
        p.setBrush(QColor(255, 250, 200));
        p.drawPath(tag);
        p.setPen(pen(add ? kGreen : kRed, 3 * s));
        p.drawLine(QPointF(7 * s, 15 * s), QPointF(16 * s, 15 * s));
        if (add)
            p.drawLine(QPointF(11.5 * s, 10.5 * s), QPointF(11.5 * s, 19.5 * s));
    };
    save(ic + "RYX_AddLabel.png", 24, 24, [&](QPainter &p, double s) { labelTag(p, s, true); });
    save(ic + "RYX_DelLabel.png", 24, 24, [&](QPainter &p, double s) { labelTag(p, s, false); });
    // Draws both states of the button in pixels for 96 x 32. The running state shows a triangle
    // and LIVE in green, the other two bars and PAUSED in grey. The text starts at 30 in both, so
    // the picture does not shift when it is switched.
    auto livePlay = [](QPainter &p, bool on) {
        p.setPen(pen(on ? kGreen.darker(130) : kGrey, 1.5));
        p.setBrush(on ? QColor(220, 245, 225) : QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(1, 1, 94, 30), 7, 7);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? kGreen : kGrey);
        if (on) {
            const QPointF tri[3] = {QPointF(10, 8), QPointF(24, 16), QPointF(10, 24)};
            p.drawPolygon(tri, 3);
        } else {
            p.drawRect(QRectF(10, 8, 5, 16));
            p.drawRect(QRectF(19, 8, 5, 16));
        }
        drawText(p, QRectF(30, 2, 62, 28), on ? QStringLiteral("LIVE") : QStringLiteral("PAUSED"), 13, true,
                 on ? kGreen.darker(130) : kGrey);
    };
    save(ic + "LivePlay.png", 96, 32, [&](QPainter &p, double) { livePlay(p, true); });
    save(ic + "LivePlayOff.png", 96, 32, [&](QPainter &p, double) { livePlay(p, false); });
    save(ic + "AddCmt_Text.png", 24, 24, [](QPainter &p, double s) {
        p.setPen(pen(kAmber.darker(140), 1.5 * s));
        p.setBrush(QColor(255, 240, 170));
        p.drawRect(QRectF(5 * s, 4 * s, 22 * s, 24 * s));
        p.setPen(pen(kGrey, 1.6 * s));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(9 * s, (10 + 5 * i) * s), QPointF(23 * s, (10 + 5 * i) * s));
    });
    save(ic + "BusStop.png", 24, 24, [](QPainter &p, double s) {
        p.setPen(pen(kRed.darker(130), 1.5 * s));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(7 * s, 7 * s, 18 * s, 18 * s), 3 * s, 3 * s);
    });
    save(ic + "BusRefresh.png", 24, 24, [](QPainter &p, double s) {
        p.setPen(pen(kTeal, 3 * s));
        p.setBrush(Qt::NoBrush);
        // Starts at 60 degrees and spans 290, leaving a gap of 70 degrees on the right. The
        // triangle below sits at the starting end, near (21, 7), and turns the arc into an arrow.
        p.drawArc(QRectF(6 * s, 6 * s, 20 * s, 20 * s), 60 * 16, 290 * 16);
        const QPointF tip[3] = {QPointF(24 * s, 3 * s), QPointF(27 * s, 12 * s), QPointF(18 * s, 11 * s)};
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawPolygon(tip, 3);
    });

    save(im + "LA_128Icon.png", 128, 128, [](QPainter &p, double s) {
        tile(p, s, QColor(120, 180, 240), QColor(30, 90, 170));
        squareWave(p, s, Qt::white, 9, 16, 2.0);
        // The second wave is partly transparent, so it takes on some of the tile's blue and looks
        // dimmer than the one above it.
        squareWave(p, s, QColor(255, 255, 255, 170), 19, 25, 2.0);
    });
    save(im + "PA_128Icon.png", 128, 128, [](QPainter &p, double s) {
        tile(p, s, kTealLight, kTealDark);
        packets(p, s, Qt::white);
    });
    save(im + "LoadLastEnv.png", 32, 32, [](QPainter &p, double s) {
        p.setPen(pen(kTeal, 3 * s));
        p.setBrush(Qt::NoBrush);
        // Runs from the top, at 90 degrees, counterclockwise for 300 degrees. The arrowhead covers
        // the starting point at (16, 5), and the two lines added last are clock hands inside the
        // ring.
        p.drawArc(QRectF(5 * s, 5 * s, 22 * s, 22 * s), 90 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        QPainterPath head;
        head.moveTo(10 * s, 1 * s);
        head.lineTo(18 * s, 6 * s);
        head.lineTo(10 * s, 11 * s);
        head.closeSubpath();
        p.drawPath(head);
        p.setPen(pen(kTealDark, 2 * s));
        p.drawLine(QPointF(16 * s, 16 * s), QPointF(16 * s, 10 * s));
        p.drawLine(QPointF(16 * s, 16 * s), QPointF(21 * s, 19 * s));
    });
    save(im + "Dararidad/JX_32x32.png", 32, 32, [](QPainter &p, double s) {
        tile(p, s, QColor(250, 200, 120), QColor(200, 120, 20));
        drawText(p, QRectF(0, 0, 32 * s, 32 * s), QStringLiteral("JX"), 13 * s, true, Qt::white);
    });
    save(im + "AlphaLogo.png", 360, 90, [](QPainter &p, double) {
        QPixmap dummy;
        p.save();
        // Here the painter does the scaling and the helpers get s = 1, so 32 units fill the
        // 90-pixel height, strokes included. The state is restored before the text is drawn,
        // because text positions and sizes are given in real pixels.
        p.scale(90 / 32.0, 90 / 32.0);
        tile(p, 1, kTealLight, kTealDark);
        squareWave(p, 1, Qt::white, 9, 22, 2.6);
        p.restore();
        drawText(p, QRectF(104, 8, 256, 48), QStringLiteral("Tavik"), 40, true, kTealDark, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(p, QRectF(106, 52, 256, 30), QStringLiteral("Pellucast Bus Analyzer"), 18, false, kGrey, Qt::AlignLeft | Qt::AlignVCenter);
    });
    // The splash picture fills the splash window (638 x 419 with its 10-pixel
    // margin); the progress text is drawn over its lower edge.
    save(im + "Startup.png", 628, 409, [](QPainter &p, double) {
        QLinearGradient g(0, 0, 628, 409);
        g.setColorAt(0, QColor(232, 246, 245));
        g.setColorAt(1, QColor(158, 208, 205));
        p.setPen(pen(kTealDark, 2));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 626, 407), 14, 14);
        for (int row = 0; row < 4; ++row) {
            QPainterPath w;
            // Four waves, 26 pixels apart and 13 high, from y = 214 down to 305. Even rows start
            // high and odd rows low, so neighbours do not run in parallel.
            const double y0 = 214 + row * 26, y1 = y0 + 13;
            double x = 24;
            bool high = (row % 2) == 0;
            w.moveTo(x, high ? y0 : y1);
            int k = row;
            while (x < 604) {
                // Irregular but repeatable step widths. For k = 0 to 4 they are 18, 36, 54, 27 and
                // 45, and then they repeat, so a rerun gives the same picture. Starting k at the
                // row number shifts the pattern from row to row; row 0 has its first edges at x =
                // 42, 78 and 132.
                const double step = 18 + ((k * 37) % 5) * 9;
                // Cuts the last step off at 604, the right end of the waves. Since a step is at
                // least 18, x grows in each pass and the loop ends.
                x = std::min(604.0, x + step);
                w.lineTo(x, high ? y0 : y1);
                high = !high;
                w.lineTo(x, high ? y0 : y1);
                ++k;
            }
            // The rows become more opaque towards the bottom, with alpha values of 70, 95, 120 and
            // 145.
            p.setPen(pen(QColor(0, 110, 110, 70 + row * 25), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(w);
        }
        p.setPen(pen(QColor(0, 90, 96, 60), 1));
        p.drawLine(QPointF(16, 368), QPointF(612, 368));
        p.save();
        p.translate(40, 46);
        // Enlarges the 32-unit mark to 104 pixels, so it covers x from 40 to 144 and leaves 20
        // pixels before the text at 164.
        p.scale(104 / 32.0, 104 / 32.0);
        tile(p, 1, kTealLight, kTealDark);
        squareWave(p, 1, Qt::white, 9, 22, 2.6);
        p.restore();
        drawText(p, QRectF(164, 46, 450, 60), QStringLiteral("Tavik Pellucast"), 46, true, kTealDark, Qt::AlignLeft | Qt::AlignVCenter);
        // The ampersand appears as written, because drawText treats it as a shortcut mark only
        // when a mnemonic flag is passed.
        drawText(p, QRectF(166, 106, 450, 34), QStringLiteral("Logic & Protocol Bus Analyzer"), 21, false, QColor(60, 80, 80), Qt::AlignLeft | Qt::AlignVCenter);
        // The version is part of the painted picture, so a new number means editing this text and
        // running the program again.
        drawText(p, QRectF(166, 142, 450, 26), QStringLiteral("Version 2.2.7"), 15, false, kGrey, Qt::AlignLeft | Qt::AlignVCenter);
    });
    // These groups rely on g_root and the application object set up above. Where a name occurs
    // twice, as with BtnCancel.png, the later call decides what stays on disk.
    ribbonIcons(ic, im);
    resultListIcons(ic, im);
    reportIcons(ic);
    i2cTriggerPictures(im);
    i3cTriggerPictures(im);
    ltpiProbePictures(im);
    frameAndNoteIcons(ic, im);
    return 0;
}

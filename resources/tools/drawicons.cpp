// Draws every picture Packhound shows into PNG files: the application icon, the two sets of tree
// icons, the status pictures, the busy animation and the coin of the About box's credits.
//
//   packhound-drawicons OUTPUT_DIR [--sheet FILE]
//
// The PNGs are committed; run this again (the "icons" build target does) after changing a drawing.
// --sheet also writes every picture enlarged on one page, to look at them.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <utility>

namespace {

using namespace Qt::Literals::StringLiterals;

using Draw = std::function<void(QPainter&)>;

// A finished picture and where it goes. The path may name folders that do not exist yet, as main()
// creates them.
struct Picture {
    QString path; // relative to the output directory
    QImage image;
};

// Hands `draw` a smoothing painter on a transparent ground. Painting is done with premultiplied
// alpha, and the result is converted to plain ARGB32 afterwards. The drawing is called before this
// returns, so it may refer to the caller's local variables.
QImage render(int width, int height, const Draw& draw) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter has to let go of the image before the image is read for the conversion.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A factor of 200 halves the brightness, so an outline is a deeper tone of its own fill.
QColor outlineOf(const QColor& fill) {
    return fill.darker(200);
}

// A fill that is lighter at the top left, as if lit from there.
QLinearGradient litFill(const QColor& colour, QPointF from, QPointF to) {
    // The two points are in the painter's coordinates and should span the shape to be filled;
    // beyond them the end colours simply go on.
    QLinearGradient g(from, to);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(110));
    return g;
}

QRadialGradient ballFill(const QColor& colour, QPointF centre, qreal radius) {
    QRadialGradient g(centre.x() - radius * 0.35, centre.y() - radius * 0.4, radius * 1.3);
    g.setColorAt(0, colour.lighter(170));
    g.setColorAt(0.45, colour);
    g.setColorAt(1, colour.darker(140));
    return g;
}

// Pixel glyphs: 'X' is a set pixel. Drawn as whole pixels so they stay sharp at any size.
void drawGlyph(QPainter& p, int left, int top, std::initializer_list<const char*> rows,
               const QColor& colour) {
    int y = top;
    for (const char* row : rows) {
        // Each row is read to its own end, so rows may differ in length. Characters other than X
        // leave the ground as it is.
        for (int x = 0; row[x] != '\0'; ++x) {
            if (row[x] == 'X')
                p.fillRect(left + x, y, 1, 1, colour);
        }
        ++y;
    }
}

// The paw is drawn about the origin and measures about ten units from heel to toe, so `size` is
// roughly its length in the caller's units. Angles turn clockwise, as y points down: 0 points
// right and -90 points up.
void drawPaw(QPainter& p, QPointF centre, qreal size, qreal angleDegrees, const QColor& colour) {
    p.save();
    // The calls take effect on a point in reverse: it is scaled, then turned about the origin,
    // then moved to `centre`. In another order the paw would swing away from its place.
    p.translate(centre);
    p.rotate(angleDegrees);
    p.scale(size / 10.0, size / 10.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Pointing along +x: the pad behind, four toes in an arc in front.
    p.drawEllipse(QRectF(-4.5, -3.2, 5.6, 6.4));
    p.drawEllipse(QRectF(1.6, -4.9, 2.6, 2.4));
    p.drawEllipse(QRectF(2.8, -2.1, 2.6, 2.0));
    p.drawEllipse(QRectF(2.8, 0.1, 2.6, 2.0));
    p.drawEllipse(QRectF(1.6, 2.5, 2.6, 2.4));
    p.restore();
}

// ---- Tree icons, 16 by 16 -------------------------------------------------------------------

// A person seen from the front: round head over rounded shoulders.
void drawFigure(QPainter& p, const QColor& colour) {
    // Coordinates end in .5 here and in the other tree icons, because a one-pixel pen is centred
    // on its path: on a half it fills one row of pixels, on a whole number it would blur over two.
    p.setPen(QPen(outlineOf(colour), 1));
    p.setBrush(litFill(colour, {2, 8}, {14, 16}));
    QPainterPath body;
    body.moveTo(2.5, 15.5);
    body.lineTo(2.5, 12.5);
    body.cubicTo(2.5, 9.5, 5.0, 8.5, 8.0, 8.5);
    body.cubicTo(11.0, 8.5, 13.5, 9.5, 13.5, 12.5);
    body.lineTo(13.5, 15.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(ballFill(colour, {8, 4}, 3.5));
    p.drawEllipse(QRectF(4.5, 0.5, 7, 7));
}

// Strokes the same path twice. The dark line is 3.6 wide and the bright one 1.6, which leaves a
// dark rim of one pixel on either side; in the reverse order the dark line would hide the bright
// one.
void drawTick(QPainter& p) {
    QPainterPath tick;
    tick.moveTo(8.0, 11.0);
    tick.lineTo(10.5, 13.5);
    tick.lineTo(14.5, 8.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x80, 0x00, 0x00), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(0xf0, 0x20, 0x20), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

enum class Mouth { Straight, Smile, Open };

void drawEyesAndMouth(QPainter& p, const QColor& eyes, Mouth mouth, const QColor& ink) {
    // The eyes are filled as whole pixels and stand evenly about x = 8, the middle of the 16-pixel
    // face.
    p.fillRect(QRect(4, 5, 2, 3), eyes);
    p.fillRect(QRect(10, 5, 2, 3), eyes);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1));
    switch (mouth) {
    case Mouth::Straight:
        p.drawLine(QPointF(5, 11.5), QPointF(11, 11.5));
        break;
    case Mouth::Smile: {
        QPainterPath smile;
        smile.moveTo(4.5, 10.0);
        // The curve goes only halfway to its control point: it is lowest at y = 11.9, not at 13.8.
        smile.quadTo(8.0, 13.8, 11.5, 10.0);
        p.drawPath(smile);
        break;
    }
    case Mouth::Open:
        // The ink pen is still set and adds half a pixel all round, so the mouth comes out about
        // four pixels across.
        p.setBrush(ink);
        p.drawEllipse(QRectF(6.5, 10.0, 3, 3));
        break;
    }
}

void drawFace(QPainter& p, const QColor& skin, const QColor& eyes, Mouth mouth) {
    p.setPen(QPen(outlineOf(skin), 1));
    p.setBrush(ballFill(skin, {8, 8}, 7.5));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    drawEyesAndMouth(p, eyes, mouth, outlineOf(skin).darker(150));
}

void drawChequeredFace(QPainter& p, const QColor& light, const QColor& dark, int square, const QColor& rim,
                       bool patches) {
    const QRectF disc(0.5, 0.5, 15, 15);
    QPainterPath clip;
    clip.addEllipse(disc);
    p.save();
    // The clip trims the squares to the disc. It must be gone again before the rim is drawn, since
    // it would cut off the outer half of that line.
    p.setClipPath(clip);
    for (int y = 0; y < 16; y += square) {
        // x and y are multiples of `square`, so the division is exact. With squares of 4, (4, 0)
        // gives 1 and is dark, and (4, 4) gives 2 and is light.
        for (int x = 0; x < 16; x += square)
            p.fillRect(x, y, square, square, ((x + y) / square) % 2 == 0 ? light : dark);
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, 1));
    p.drawEllipse(disc);
    if (patches) {
        // On strong checks the features need light patches under them to be read at all.
        p.fillRect(QRect(3, 4, 4, 5), light);
        // An eye's patch is the eye with one more pixel on every side: columns 9 to 12 round an
        // eye at 10 and 11. It has to move along with the eyes in drawEyesAndMouth().
        p.fillRect(QRect(9, 4, 4, 5), light);
        p.fillRect(QRect(4, 10, 8, 3), light);
    }
    drawEyesAndMouth(p, Qt::black, Mouth::Smile, Qt::black);
}

// A hard drive lying flat, seen from above and in front.
void drawDrive(QPainter& p) {
    // The top, the right side and the front meet at (12.5, 8.5) and share their edges, so a corner
    // that is moved has to be moved in each face that uses it.
    const QColor edge(0x4a, 0x4a, 0x4a);
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    p.drawPolygon(QPolygonF({{0.5, 8.5}, {3.5, 5.5}, {15.5, 5.5}, {12.5, 8.5}}));
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawPolygon(QPolygonF({{12.5, 8.5}, {15.5, 5.5}, {15.5, 10.5}, {12.5, 13.5}}));
    p.setBrush(litFill(QColor(0xa8, 0xa8, 0xa8), {0, 8}, {0, 14}));
    p.drawRect(QRectF(0.5, 8.5, 12, 5));
    p.fillRect(QRect(2, 11, 6, 1), QColor(0x50, 0x50, 0x50));
    p.fillRect(QRect(10, 10, 2, 2), QColor(0x20, 0xd0, 0x30));
}

void drawInfoBall(QPainter& p) {
    const QColor blue(0x2a, 0x5c, 0xd0);
    p.setPen(QPen(outlineOf(blue), 1));
    p.setBrush(ballFill(blue, {8, 8}, 7.5));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    // The glyph is four wide and starts at column 6, which centres it across the 16 pixels.
    drawGlyph(p, 6, 3,
              {
                  ".XX.",
                  ".XX.",
                  "....",
                  "XXX.",
                  ".XX.",
                  ".XX.",
                  ".XX.",
                  ".XX.",
                  "XXXX",
              },
              Qt::white);
}

void drawFloppy(QPainter& p) {
    QPainterPath body;
    body.moveTo(0.5, 0.5);
    body.lineTo(13.5, 0.5);
    body.lineTo(15.5, 2.5);
    body.lineTo(15.5, 15.5);
    body.lineTo(0.5, 15.5);
    body.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(litFill(QColor(0x30, 0x30, 0x34), {0, 0}, {16, 16}));
    p.drawPath(body);
    // The shutter's upper edge and the label's lower edge lie on the body's own outline, at y 0.5
    // and 15.5, and replace its black with grey there. Both therefore have to follow the body.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(QColor(0xc8, 0xc8, 0xcc));
    p.drawRect(QRectF(3.5, 0.5, 8, 5));
    p.fillRect(QRect(8, 1, 2, 4), QColor(0x30, 0x30, 0x34));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.setBrush(QColor(0xf4, 0xf4, 0xec));
    p.drawRect(QRectF(2.5, 8.5, 11, 7));
    p.fillRect(QRect(4, 11, 8, 1), QColor(0xa0, 0xa0, 0xa0));
    p.fillRect(QRect(4, 13, 6, 1), QColor(0xa0, 0xa0, 0xa0));
}

// Builds both sets. The lists below only pair file names with drawings; nothing is painted until
// the loops at the end pass them to render().
QList<Picture> treeIcons() {
    const QColor grey(0x9c, 0x9c, 0x9c);
    const QColor orange(0xf0, 0x8c, 0x1c);
    const QColor blue(0x3c, 0x78, 0xe0);
    const QList<std::pair<QString, Draw>> beos = {
        {u"0-bot-quiet.png"_s, [=](QPainter& p) { drawFigure(p, grey); }},
        {u"1-bot-offering.png"_s, [=](QPainter& p) { drawFigure(p, orange); }},
        {u"2-unused.png"_s,
         [](QPainter& p) {
             drawChequeredFace(p, QColor(0xff, 0xff, 0xff), QColor(0x9c, 0xc4, 0xf4), 4,
                               QColor(0x2c, 0x50, 0x90), false);
         }},
        {u"3-line.png"_s, [=](QPainter& p) { drawFigure(p, blue); }},
        {u"4-pack.png"_s, [](QPainter& p) { drawDrive(p); }},
        {u"5-news.png"_s,
         [=](QPainter& p) {
             // The same figure as the offering icon, with the tick laid over it; the tick must
             // come second or the shoulders would cover it.
             drawFigure(p, orange);
             drawTick(p);
         }},
    };
    // The same six names in the same order as above, so the number at the start of a name means
    // the same icon in either set.
    const QList<std::pair<QString, Draw>> mechanique = {
        {u"0-bot-quiet.png"_s,
         [](QPainter& p) {
             drawFace(p, QColor(0xa4, 0xa4, 0xa8), QColor(0xff, 0x10, 0x10), Mouth::Straight);
         }},
        {u"1-bot-offering.png"_s,
         [](QPainter& p) { drawFace(p, QColor(0xf8, 0xd8, 0x20), Qt::black, Mouth::Smile); }},
        {u"2-unused.png"_s,
         [](QPainter& p) {
             drawChequeredFace(p, QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30), 3, Qt::black, true);
         }},
        {u"3-line.png"_s, [](QPainter& p) { drawInfoBall(p); }},
        {u"4-pack.png"_s, [](QPainter& p) { drawFloppy(p); }},
        {u"5-news.png"_s, [](QPainter& p) { drawFace(p, QColor(0xe8, 0x28, 0x20), Qt::black, Mouth::Open); }},
    };
    QList<Picture> pictures;
    for (const auto& [name, draw] : beos)
        pictures.append({u"tree/beos/"_s + name, render(16, 16, draw)});
    for (const auto& [name, draw] : mechanique)
        pictures.append({u"tree/mechanique/"_s + name, render(16, 16, draw)});
    return pictures;
}

// ---- Status pictures, 22 by 22 --------------------------------------------------------------

void drawBubble(QPainter& p, const QColor& fill, const QColor& edge, const QColor& ink) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, 1.5, 21, 14), 4, 4);
    QPainterPath tail;
    // The tail begins at y 14, inside the bubble, whose lower edge is at 15.5. Because the two
    // overlap, united() can join them into one shape with no line across the join.
    tail.moveTo(4.5, 14.0);
    tail.lineTo(3.5, 20.5);
    tail.lineTo(10.5, 14.0);
    tail.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawPath(bubble.united(tail).simplified());
    const auto d = {"XXX.", "X..X", "X..X", "X..X", "X..X", "X..X", "XXX."};
    const auto e = {"XXXX", "X...", "X...", "XXX.", "X...", "X...", "XXXX"};
    // The letters are four wide and start five apart, leaving one blank column between them.
    // Together they take columns 4 to 17 and rows 5 to 11, the middle of the bubble.
    drawGlyph(p, 4, 5, d, ink);
    drawGlyph(p, 9, 5, d, ink);
    drawGlyph(p, 14, 5, e, ink);
}

// A mains plug with its cable, pointing up and to the right, plugged into nothing.
void drawPlug(QPainter& p) {
    const QColor body(0x58, 0x58, 0x60);
    const QColor metal(0xc8, 0xa8, 0x40);
    p.save();
    // Puts the origin in the middle of the picture and turns the x axis to point up and right.
    // What follows is drawn as if the plug lay flat, pointing along +x.
    p.translate(11, 11);
    p.rotate(-45);
    // Cable from the lower left into the plug's back.
    p.setBrush(Qt::NoBrush);
    // Two strokes of one line, as in drawTick(): the wider black one shows as an edge of 0.8 on
    // either side of the grey.
    p.setPen(QPen(Qt::black, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-13, 0), QPointF(-4, 0));
    p.setPen(QPen(QColor(0x70, 0x70, 0x78), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-13, 0), QPointF(-4, 0));
    // Prongs.
    p.setPen(QPen(outlineOf(metal), 1));
    p.setBrush(metal);
    p.drawRect(QRectF(3, -3.6, 6, 2));
    p.drawRect(QRectF(3, 1.6, 6, 2));
    // Body.
    p.setPen(QPen(Qt::black, 1));
    // Drawn last to cover the joints: the cable ends at -4, inside the body's back at -5, and the
    // prongs start at 3, inside its front at 3.5.
    p.setBrush(litFill(body, {-5, -5}, {4, 5}));
    p.drawRoundedRect(QRectF(-5, -5, 8.5, 10), 2, 2);
    p.restore();
}

void drawBolt(QPainter& p) {
    const QColor yellow(0xff, 0xe0, 0x20);
    // Miter joins carry the corners out to a point, as far as the pen's miter limit allows, where
    // the default bevel would cut them off.
    p.setPen(QPen(QColor(0x90, 0x68, 0x00), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(litFill(yellow, {6, 2}, {16, 20}));
    p.drawPolygon(QPolygonF(
        {{13.5, 0.5}, {4.5, 12.5}, {10.0, 12.5}, {7.0, 21.5}, {17.5, 8.5}, {12.0, 8.5}, {16.5, 0.5}}));
}

// The two link pictures share one drawing and differ only in colour, while the server pictures are
// two drawings. drawPlug and drawBolt already have the signature of a Draw and are passed as they
// are.
QList<Picture> statusPictures() {
    return {
        {u"status/link-down.png"_s, render(22, 22,
                                           [](QPainter& p) {
                                               drawBubble(p, QColor(0xc4, 0xc4, 0xc4),
                                                          QColor(0x80, 0x80, 0x80), QColor(0x70, 0x70, 0x70));
                                           })},
        {u"status/link-up.png"_s,
         render(22, 22, [](QPainter& p) { drawBubble(p, Qt::white, Qt::black, Qt::black); })},
        {u"status/server-down.png"_s, render(22, 22, drawPlug)},
        {u"status/server-up.png"_s, render(22, 22, drawBolt)},
    };
}

// ---- Busy animation -------------------------------------------------------------------------

constexpr int kBusyWidth = 48;
// The two rows of prints are at y 13 and 27, equally far from the middle of this height.
constexpr int kBusyHeight = 40;
// Frame 0 is the still one. From frame 1 on, a print is set down every second frame, so the sixth
// appears in frame 11, the last; more prints need two more frames each.
constexpr int kBusyFrames = 12;
// Their centres run from x = 6 to 6 + 5 * 7.2 = 42, which leaves the same margin at both ends of
// the 48-pixel width.
constexpr int kPrints = 6;

// The hound's trail: prints appear one after another from left to right and fade behind it. The
// first frame, which stands still while nothing happens, shows the whole trail faintly.
QList<Picture> busyFrames() {
    const QColor ink(0x6a, 0x3c, 0x14);
    QList<Picture> frames;
    for (int frame = 0; frame < kBusyFrames; ++frame) {
        const QImage image = render(kBusyWidth, kBusyHeight, [&](QPainter& p) {
            for (int k = 0; k < kPrints; ++k) {
                // Left and right feet alternate, a little apart across the direction of travel.
                const QPointF at(6.0 + k * 7.2, k % 2 == 0 ? 27.0 : 13.0);
                int alpha = 0;
                if (frame == 0) {
                    alpha = 70;
                } else {
                    // In frame 3 the first print has age 2 and alpha 175, the second has age 0 and
                    // alpha 255, and the third has age -2 and is not there yet. From age 5 on a
                    // print stays at 60 and does not vanish.
                    const int age = (frame - 1) - 2 * k; // 0 when this print is set down
                    if (age >= 0)
                        alpha = std::max(60, 255 - age * 40);
                }
                if (alpha > 0) {
                    QColor colour = ink;
                    colour.setAlpha(alpha);
                    // Even prints lie in the lower row and turn slightly upwards, odd ones in the
                    // upper row slightly downwards, so both point towards the middle of the trail.
                    drawPaw(p, at, 12.0, k % 2 == 0 ? -8.0 : 8.0, colour);
                }
            }
        });
        // The number is padded to two digits because busyFrames() in resources/pictures.cpp plays
        // the files in name order, where frame-10 would come before frame-2.
        frames.append({u"busy/frame-%1.png"_s.arg(frame, 2, 10, QLatin1Char('0')), image});
    }
    return frames;
}

// ---- Application icon -----------------------------------------------------------------------

// A hound's head in profile beside a parcel: the dog that fetches packs. Designed on a 256 grid.
void drawAppIcon(QPainter& p, int size) {
    // From here on coordinates are in 256ths of the icon's width, pen widths included.
    const qreal scale = size / 256.0;
    p.scale(scale, scale);
    // Outlines are thick at large sizes and never thinner than a screen pixel at small ones.
    const qreal line = std::max(6.0, 1.1 / scale);
    // At 256 pixels the line is 6 units, or 6 pixels, wide. At 48 it is still 6 units, now about
    // 1.1 pixels. At 32 the second term wins with 8.8 units, again 1.1 pixels.
    const QPen outline(QColor(0x4a, 0x2a, 0x0e), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // The parcel, behind the head's chin.
    const QColor card(0xd8, 0xa4, 0x58);
    const QPen boxEdge(QColor(0x6a, 0x46, 0x14), outline.widthF(), Qt::SolidLine, Qt::RoundCap,
                       Qt::RoundJoin);
    p.setPen(boxEdge);
    p.setBrush(card.lighter(115));
    // Top, side and front meet at (214, 150), so that corner has to be moved in all three.
    p.drawPolygon(QPolygonF({{124, 150}, {158, 122}, {248, 122}, {214, 150}}));
    p.setBrush(card.darker(125));
    p.drawPolygon(QPolygonF({{214, 150}, {248, 122}, {248, 216}, {214, 248}}));
    p.setBrush(litFill(card, {124, 150}, {214, 248}));
    p.drawRect(QRectF(124, 150, 90, 98));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xe2, 0xb0));
    // The tape crosses the top with the slant of the parcel's own edges, 34 across and 28 up, and
    // goes on down the front from the same two points, 14 units wide.
    p.drawPolygon(QPolygonF({{162, 150}, {196, 122}, {210, 122}, {176, 150}}));
    p.drawRect(QRectF(162, 150, 14, 98));

    // Neck and head.
    const QColor coat(0xc8, 0x84, 0x40);
    QPainterPath head;
    head.addEllipse(QPointF(92, 96), 60, 54);
    QPainterPath muzzle;
    muzzle.addRoundedRect(QRectF(104, 78, 106, 62), 30, 30);
    QPainterPath neck;
    neck.moveTo(46, 120);
    neck.lineTo(30, 250);
    neck.lineTo(120, 250);
    neck.lineTo(118, 130);
    neck.closeSubpath();
    // Uniting the three overlapping parts gives one outline round the whole dog; drawn singly,
    // they would show lines where head, muzzle and neck meet.
    const QPainterPath dog = head.united(muzzle).united(neck).simplified();
    p.setPen(outline);
    p.setBrush(litFill(coat, {40, 40}, {200, 250}));
    p.drawPath(dog);

    // Collar with a tag.
    p.save();
    // The collar is a strip from x 20 to 130, wider than the neck, and is cut to shape by the
    // dog's outline. The clip has to end before the tag is drawn with an edge of its own.
    p.setClipPath(dog);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc0, 0x18, 0x18));
    p.drawPolygon(QPolygonF({{20, 196}, {130, 180}, {130, 204}, {20, 222}}));
    p.restore();
    p.setPen(outline);
    p.setBrush(QColor(0xf0, 0xc8, 0x30));
    p.drawEllipse(QPointF(80, 222), 11, 11);

    // Ear, hanging over the side of the head.
    QPainterPath ear;
    // The last curve returns to the starting point, so the ear's outline has no gap.
    ear.moveTo(62, 52);
    ear.cubicTo(24, 66, 18, 150, 36, 176);
    ear.cubicTo(50, 194, 80, 182, 84, 160);
    ear.cubicTo(90, 122, 92, 80, 62, 52);
    // The outline pen chosen for the tag stays in use for the ear and the nose; the eye then turns
    // it off.
    p.setBrush(litFill(QColor(0x7a, 0x44, 0x18), {20, 50}, {90, 190}));
    p.drawPath(ear);

    // Nose, eye and mouth.
    p.setBrush(QColor(0x18, 0x10, 0x0c));
    p.drawEllipse(QPointF(206, 94), 17, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1c, 0x10, 0x08));
    p.drawEllipse(QPointF(128, 84), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(131, 80), 3.5, 3.5);
    p.setPen(outline);
    // An open path is filled as if it were closed, so the brush must be off for the mouth to be a
    // mere line.
    p.setBrush(Qt::NoBrush);
    QPainterPath mouth;
    mouth.moveTo(204, 122);
    mouth.quadTo(176, 136, 150, 126);
    p.drawPath(mouth);
}

// The same hound and parcel redrawn for 16 and 22 pixels, on a 16 grid: fewer parts, bigger
// shapes and one-pixel outlines, since the large drawing turns to mud when merely scaled down.
void drawSmallAppIcon(QPainter& p, int size) {
    const qreal scale = size / 16.0;
    p.scale(scale, scale);
    // One screen pixel in grid units: 1 at size 16, and about 0.73 at size 22, where the scale is
    // 1.375. Used as a pen width, it keeps the outlines one pixel wide at both sizes.
    const qreal pixel = 1.0 / scale;
    const QColor card(0xd8, 0xa4, 0x58);
    p.setPen(QPen(QColor(0x6a, 0x46, 0x14), pixel));
    p.setBrush(card.lighter(115));
    // The same three faces as on the large parcel, meeting at (13.5, 10.5) here, and without the
    // tape.
    p.drawPolygon(QPolygonF({{8.5, 10.5}, {10.5, 8.5}, {15.5, 8.5}, {13.5, 10.5}}));
    p.setBrush(card.darker(125));
    p.drawPolygon(QPolygonF({{13.5, 10.5}, {15.5, 8.5}, {15.5, 13.5}, {13.5, 15.5}}));
    p.setBrush(card);
    p.drawRect(QRectF(8.5, 10.5, 5, 5));

    const QColor coat(0xc8, 0x84, 0x40);
    QPainterPath head;
    head.addEllipse(QPointF(5.5, 6.0), 4.6, 4.2);
    QPainterPath muzzle;
    muzzle.addRoundedRect(QRectF(6.0, 4.0, 7.5, 4.5), 2.2, 2.2);
    QPainterPath neck;
    neck.moveTo(2.0, 8.0);
    neck.lineTo(1.0, 15.5);
    neck.lineTo(7.5, 15.5);
    neck.lineTo(7.5, 9.0);
    neck.closeSubpath();
    const QPainterPath dog = head.united(muzzle).united(neck).simplified();
    p.setPen(QPen(QColor(0x4a, 0x2a, 0x0e), pixel));
    p.setBrush(litFill(coat, {1, 1}, {12, 16}));
    p.drawPath(dog);
    p.save();
    // Clipped like the large collar, but the strip is level and carries no tag.
    p.setClipPath(dog);
    p.fillRect(QRectF(0, 12, 9, 2), QColor(0xc0, 0x18, 0x18));
    p.restore();

    QPainterPath ear;
    ear.moveTo(3.5, 2.5);
    ear.cubicTo(1.0, 4.0, 1.0, 9.0, 2.2, 10.2);
    ear.cubicTo(3.4, 11.2, 5.0, 10.0, 4.9, 8.3);
    ear.cubicTo(4.9, 6.0, 5.2, 4.0, 3.5, 2.5);
    // restore() has brought back the pen of the coat, so the ear gets the same one-pixel outline.
    p.setBrush(QColor(0x7a, 0x44, 0x18));
    p.drawPath(ear);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x18, 0x10, 0x0c));
    p.drawEllipse(QPointF(13.2, 5.3), 1.5, 1.3);
    p.fillRect(QRectF(8, 4, 1.2, 1.2), QColor(0x18, 0x10, 0x0c));
}

// Sizes and file names have to agree with appIcon() in resources/pictures.cpp, which loads a
// picture for each of the same seven sizes.
QList<Picture> appIcons() {
    QList<Picture> icons;
    for (const int size : {16, 22, 32, 48, 64, 128, 256})
        icons.append({u"app/packhound-%1.png"_s.arg(size), render(size, size, [size](QPainter& p) {
                          if (size <= 22)
                              drawSmallAppIcon(p, size);
                          else
                              drawAppIcon(p, size);
                      })});
    return icons;
}

// ---- The coin of the credits ----------------------------------------------------------------

// 48 by 48 in the sixteen standard colours, without smoothing: the credits scroller leaves out
// exactly the light grey 192,192,192 around it, so no pixel may come near that grey by blending.
QList<Picture> coin() {
    // The colours painted below are all in this list. A new one that is not would be replaced by a
    // palette colour in the conversion at the end.
    const QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    QImage image(48, 48, QImage::Format_RGB32);
    // The image has no alpha, so this grey stands for "nothing here" and must not be used on the
    // coin itself.
    image.fill(qRgb(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(128, 128, 0));
    p.drawEllipse(QRect(2, 2, 43, 43));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(QRect(6, 6, 36, 36));
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock: the arc runs from
    // 100 to 170 degrees, a gleam at the upper left.
    p.drawArc(QRect(9, 9, 30, 30), 100 * 16, 70 * 16);
    // Milled dots round the rim.
    for (int i = 0; i < 24; ++i) {
        // The dots stand 15 degrees apart. They are two pixels wide and placed by their top left
        // corner, hence 23 for a middle of 24. lround() takes halves away from zero, so the first
        // dot is at x = 43 and the opposite one at x = 3.
        const double a = i * 2 * std::numbers::pi / 24;
        p.fillRect(QRect(23 + static_cast<int>(std::lround(19.5 * std::cos(a))),
                         23 + static_cast<int>(std::lround(19.5 * std::sin(a))), 2, 2),
                   QColor(255, 255, 0));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // Turned by -90 degrees, the toes point up. drawPaw() leaves the smoothing setting alone, so
    // the paw has hard edges too.
    drawPaw(p, QPointF(25, 24), 24, -90, QColor(128, 128, 0));
    p.end();
    // Without smoothing each pixel is already a palette colour, so the conversion only swaps it
    // for its index; the flags keep dithering out of it.
    const QImage indexed =
        image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
    return {{u"about/coin.png"_s, indexed}};
}

// ---- Output ---------------------------------------------------------------------------------

// Small pictures are enlarged without smoothing, so every pixel can be judged.
QImage contactSheet(const QList<Picture>& pictures) {
    constexpr int width = 1600;
    constexpr int gap = 8;
    const auto zoomOf = [](const QImage& image) {
        // Zooming 16 pixels by 8 gives 128, 48 by 4 gives 192, and 256 stays as it is. With the
        // sizes drawn here, no picture becomes wider than 256.
        return image.width() <= 32 ? 8 : image.width() <= 64 ? 4 : 1;
    };
    // Lay out twice: once to measure, once to draw.
    const auto layOut = [&](QPainter* p) {
        // Called with a null painter, this only works out the height needed. Both runs take the
        // same steps, so the measured height fits what is drawn.
        int x = gap;
        int y = gap;
        int rowHeight = 0;
        for (const Picture& picture : pictures) {
            const int zoom = zoomOf(picture.image);
            const QSize size = picture.image.size() * zoom;
            // A picture that would cross the right edge opens a new row, placed below the tallest
            // picture of the row just finished.
            if (x + size.width() > width) {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            if (p != nullptr)
                p->drawImage(QRect(QPoint(x, y), size), picture.image);
            x += size.width() + gap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight + gap;
    };
    // The height has to be known first, since an image cannot grow once it is made.
    QImage sheet(width, layOut(nullptr), QImage::Format_ARGB32);
    sheet.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter p(&sheet);
    layOut(&p);
    return sheet;
}

} // namespace

// There is no QGuiApplication here. Painting shapes on a QImage works without one, but drawing
// text would need it for the fonts, so lettering has to stay with drawGlyph(). The exit code is 2
// for a wrong command line and 1 for a file that cannot be written.
int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && qstrcmp(argv[2], "--sheet") == 0)) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [--sheet FILE]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QList<Picture> pictures;
    // The order of these calls is also the order on the contact sheet.
    pictures += appIcons();
    pictures += treeIcons();
    pictures += statusPictures();
    pictures += busyFrames();
    pictures += coin();
    for (const Picture& picture : pictures) {
        const QString path = out.filePath(picture.path);
        // mkpath() succeeds as well when the folder is already there. The first failure ends the
        // run and leaves the files written before it in place.
        if (!QDir().mkpath(QFileInfo(path).path()) || !picture.image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The sheet is only drawn when its file was asked for, and only after every picture has been
    // saved.
    if (argc == 4 && !contactSheet(pictures).save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%lld pictures written to %s\n", static_cast<long long>(pictures.size()),
                qPrintable(out.absolutePath()));
    return 0;
}

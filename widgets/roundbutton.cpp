/*
 * Paints a push button as a disc with shaded rings, plotting its circles pixel by pixel. attach
 * has to run first, because it sets the centre, radius and mask that the painting relies on. On a
 * paint event the button's state becomes flags for drawItem, which works from the outside inwards:
 * focus circle, two shaded rings, caption, dotted focus circle. Both ring painters get their
 * pixels from walkCircle through a callback.
 */
#include "widgets/roundbutton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <numbers>

namespace packhound {

namespace {

// One step of the circle walk yields eight pixels that share a first-octant angle. Their order
// matters where they coincide (on the axes and the diagonals): the later one wins.
template <typename SetPixel> void walkCircle(int cx, int cy, int r, bool dotted, SetPixel setPixel) {
    // Walks one octant, from (r, 0) up to the diagonal, and mirrors it into the other seven. The
    // error e equals x*x + y*y - r*r - x, so x steps inwards once the circle has passed halfway to
    // the next column. For r = 3 the points are (3,0), (3,1) and (2,2). A negative radius draws
    // nothing.
    int x = r;
    int y = 0;
    int e = -r;
    for (int step = 0; x >= y; ++step) {
        if (!dotted || step % 2 == 0) {
            // The last argument numbers the mirror image and must match the order of the angles
            // table in shadedCircle.
            setPixel(cx + x, cy + y, x, y, 0);
            setPixel(cx + y, cy + x, x, y, 1);
            setPixel(cx - y, cy + x, x, y, 2);
            setPixel(cx - x, cy + y, x, y, 3);
            setPixel(cx - x, cy - y, x, y, 4);
            setPixel(cx - y, cy - x, x, y, 5);
            setPixel(cx + y, cy - x, x, y, 6);
            setPixel(cx + x, cy - y, x, y, 7);
        }
        const int t = e + 2 * y + 1;
        if (t < 0) {
            e = t;
        } else {
            e = t + 2 - 2 * x;
            --x;
        }
        ++y;
    }
}

void plainCircle(QPainter& painter, int cx, int cy, int r, const QColor& colour, bool dotted) {
    painter.setPen(colour);
    walkCircle(cx, cy, r, dotted, [&](int px, int py, int, int, int) { painter.drawPoint(px, py); });
}

// Light falls from the upper left: each pixel mixes A and B by the cosine of its angle from there.
void shadedCircle(QPainter& painter, int cx, int cy, int r, const QColor& a, const QColor& b) {
    constexpr double pi = std::numbers::pi;
    double alpha = 0.0;
    int lastY = -1;
    walkCircle(cx, cy, r, false, [&](int px, int py, int x, int y, int which) {
        // The eight pixels of a step share y, so the arctangent is computed once per step; -1
        // forces it on the first.
        if (y != lastY) {
            alpha = std::atan2(static_cast<double>(y), static_cast<double>(x));
            lastY = y;
        }
        // Angles in the painter's coordinates, where y grows downwards: entry 0 lies to the lower
        // right, entry 4 opposite it.
        const double angles[8] = {alpha,      pi / 2 - alpha,  pi / 2 + alpha, pi - alpha,
                                  alpha - pi, -alpha - pi / 2, alpha - pi / 2, -alpha};
        // 2.356 is about three quarters of pi. At the upper left, -3/4 pi, the sum is 0 and the
        // weight of A is 1; at the lower right, pi/4, it is 0; at the far right about 0.15.
        const double wA = (1.0 + std::cos(angles[which] + 2.356)) / 2.0;
        const auto mix = [wA](int ca, int cb) { return static_cast<int>(wA * ca + (1.0 - wA) * cb); };
        painter.setPen(QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())));
        painter.drawPoint(px, py);
    });
}

} // namespace

RoundButton::RoundButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

RoundButton::~RoundButton() = default;

void RoundButton::attach() {
    const int side = std::min(width(), height());
    // A side of 40 gives centre 20 and radius 19, so the ring spans pixels 1 to 39 and stays
    // inside the widget.
    m_centreX = side / 2;
    m_centreY = side / 2;
    m_radius = side / 2 - 1;
    clearMask();
    resize(side, side);
    // The mask, centre and radius do not follow a later resize; attach has to run again after one.
    setMask(QRegion(0, 0, side, side, QRegion::Ellipse));
    update();
}

void RoundButton::paintEvent(QPaintEvent*) {
    ItemStates state;
    if (isDown())
        state |= ItemState::Selected;
    if (hasFocus())
        state |= ItemState::Focus;
    if (!isEnabled())
        state |= ItemState::Disabled;
    QPainter painter(this);
    drawItem(state, rect(), painter);
}

void RoundButton::drawItem(ItemStates state, const QRect& rect, QPainter& painter) const {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPalette& colours = palette();
    // The rectangle matters only for this fill; the rings and caption are placed by the centre and
    // radius from attach.
    painter.fillRect(rect, colours.color(QPalette::Active, QPalette::Button));

    const bool focus = m_showFocus && state.testFlag(ItemState::Focus);
    const bool pressed = state.testFlag(ItemState::Selected);
    int r = m_radius;
    if (focus) {
        plainCircle(painter, m_centreX, m_centreY, r, Qt::black, false);
        // The focus circle takes the outermost place, so the rings move in by one. With radius 19
        // they lie at 18 and 17 instead of 19 and 18.
        --r;
    }

    // A disabled button keeps the rings of an enabled one; only its caption greys out.
    const QColor highlight = colours.color(QPalette::Active, QPalette::Light);
    const QColor darkShadow = colours.color(QPalette::Active, QPalette::Shadow);
    const QColor light = colours.color(QPalette::Active, QPalette::Midlight);
    const QColor shadow = colours.color(QPalette::Active, QPalette::Dark);
    // Swapping the light and dark colours turns the raised look into a sunken one.
    if (pressed) {
        shadedCircle(painter, m_centreX, m_centreY, r, darkShadow, highlight);
        shadedCircle(painter, m_centreX, m_centreY, r - 1, shadow, light);
    } else {
        shadedCircle(painter, m_centreX, m_centreY, r, highlight, darkShadow);
        shadedCircle(painter, m_centreX, m_centreY, r - 1, light, shadow);
    }
    // Steps inside both rings; this radius now bounds the caption, and a longer text is cut off
    // there.
    r -= 2;

    const QString caption = text();
    if (!caption.isEmpty()) {
        painter.setClipRegion(QRegion(m_centreX - r, m_centreY - r, 2 * r, 2 * r, QRegion::Ellipse));
        painter.setFont(font());
        // Centred by what shows: the "&" that marks the mnemonic takes no room.
        QString shown = caption;
        shown.remove(QLatin1Char('&'));
        const QFontMetrics metrics(font());
        const int w = metrics.horizontalAdvance(shown);
        const int h = metrics.height();
        int x = m_centreX - w / 2;
        int y = m_centreY - h / 2;
        if (pressed) {
            ++x;
            ++y;
        }
        // The rectangle is already centred, so the text starts at its top left. The caption keeps
        // its "&", which is drawn as an underline.
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (state.testFlag(ItemState::Disabled)) {
            // The embossed look: a light copy one pixel down and right under a shadow-coloured one.
            painter.setPen(highlight);
            painter.drawText(QRect(x + 1, y + 1, w, h), flags, caption);
            painter.setPen(shadow);
        } else {
            painter.setPen(colours.color(QPalette::Active, QPalette::ButtonText));
        }
        painter.drawText(QRect(x, y, w, h), flags, caption);
        painter.setClipping(false);
    }

    // Drawn last, over the caption, two pixels inside its clip circle.
    if (focus)
        plainCircle(painter, m_centreX, m_centreY, r - 2, Qt::black, true);
    painter.restore();
}

} // namespace packhound

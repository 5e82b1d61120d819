/*
 * Draws a scroll off screen: a tick moves the moving band of a pixmap up one pixel, adds the
 * newest row at its bottom and repaints the widget from it. setText fills the entry list; start
 * rewinds it, drops the old pixmap and sets the timer going. From then on timerEvent drives tick,
 * which takes the next entry once the current one has fully risen. While the timer is off,
 * paintEvent ignores the pixmap and lays the entries out from the top instead.
 */
#include "widgets/creditsscroller.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace packhound {

namespace {

constexpr QRgb kTransparentGrey = qRgb(192, 192, 192);

// A title "Team\t" loses its tab, while a plain "Team" keeps all its letters. There is always a
// character to cut, because kindOf reports an empty entry as plain.
QString shownText(const QString& entry, CreditsScroller::Kind kind) {
    return kind == CreditsScroller::Kind::Plain ? entry : entry.chopped(1);
}

// Serves as the index into m_fonts, so the fonts in the constructor must stay in the order of the
// Kind values, with the unused one for bitmaps in its place.
std::size_t indexOf(CreditsScroller::Kind kind) {
    return static_cast<std::size_t>(kind);
}

// Arial where it is installed, else its metric twin; the size is the largest whose line still
// fits the cell, so a line never takes more rows than the ticks it is given.
QFont makeFont(int cell, QFont::Weight weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight);
    // A line is usually taller than the font's pixel size, so the search steps down from the cell
    // height. If no size fits, the font is left at 2 pixels.
    for (int pixels = cell; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cell)
            break;
    }
    return font;
}

} // namespace

CreditsScroller::CreditsScroller(QWidget* parent)
    : QWidget(parent), m_colours{QColor(0, 0, 0), QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 255),
                                 QColor(255, 255, 255)},
      m_fonts{makeFont(cellHeight(Kind::Title), QFont::Bold),
              makeFont(cellHeight(Kind::Heading), QFont::Bold),
              makeFont(cellHeight(Kind::Subheading), QFont::Bold), QFont(),
              makeFont(cellHeight(Kind::Plain), QFont::Thin)} {
    // Every pixel is painted from the buffer or the still page; erasing first would only flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CreditsScroller::~CreditsScroller() = default;

CreditsScroller::Kind CreditsScroller::kindOf(const QString& entry) {
    if (entry.isEmpty())
        return Kind::Plain;
    switch (entry.back().unicode()) {
    case '\t':
        return Kind::Title;
    case '\n':
        return Kind::Heading;
    case '\r':
        return Kind::Subheading;
    case '^':
        return Kind::Bitmap;
    default:
        return Kind::Plain;
    }
}

int CreditsScroller::cellHeight(Kind kind) {
    switch (kind) {
    case Kind::Title:
        return 21;
    case Kind::Heading:
        return 19;
    case Kind::Subheading:
        return 17;
    case Kind::Bitmap:
    case Kind::Plain:
        break;
    }
    return 15;
}

QFont CreditsScroller::fontFor(Kind kind) const {
    return m_fonts.at(indexOf(kind));
}

void CreditsScroller::setText(const QString& text, QChar separator) {
    // Splitting an empty string would give one empty entry; an empty list instead makes start
    // refuse and tick do nothing.
    m_lines = text.isEmpty() ? QStringList() : text.split(separator);
    m_next = 0;
    m_entryTicks = 1;
    m_risen = 0;
}

void CreditsScroller::setSpeed(int index, int periodMs) {
    if (index < 0 || index >= static_cast<int>(m_periods.size()))
        return;
    if (periodMs != 0)
        m_periods.at(static_cast<std::size_t>(index)) = periodMs;
    m_speed = index;
}

void CreditsScroller::setColour(int index, const QColor& colour) {
    if (index < 0 || index >= static_cast<int>(m_colours.size()))
        return;
    m_colours.at(static_cast<std::size_t>(index)) = colour;
}

void CreditsScroller::setTransparentBitmaps(bool transparent) {
    m_transparentBitmaps = transparent;
}

bool CreditsScroller::start() {
    if (m_lines.isEmpty())
        return false;
    // The next tick then makes a pixmap in the widget's present size, without rows from an earlier
    // run.
    m_buffer = QPixmap();
    m_timer.start(tickPeriod(), this);
    m_next = 0;
    m_entryTicks = 1;
    m_risen = 0;
    return true;
}

QColor CreditsScroller::colourFor(Kind kind) const {
    switch (kind) {
    case Kind::Title:
        return m_colours[1];
    case Kind::Heading:
        return m_colours[2];
    case Kind::Subheading:
        return m_colours[3];
    case Kind::Bitmap:
    case Kind::Plain:
        break;
    }
    return m_colours[4];
}

QRect CreditsScroller::stripRect() const {
    const int left = (width() - m_stripWidth) / 2;
    return {left, 0, m_stripWidth, height()};
}

QImage CreditsScroller::loadBitmap(const QString& name) const {
    QImage bitmap(QStringLiteral(":/bitmaps/") + name);
    if (bitmap.isNull() || !m_transparentBitmaps)
        return bitmap;
    // One 32-bit value per pixel lets a row be compared as QRgb. The grey carries full alpha, so
    // only opaque pixels of exactly that shade are cleared; 192, 192, 191 stays.
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        std::replace_if(
            row, row + bitmap.width(), [](QRgb pixel) { return pixel == kTransparentGrey; },
            qRgba(0, 0, 0, 0));
    }
    return bitmap;
}

void CreditsScroller::tick() {
    if (m_lines.isEmpty())
        return;

    // The widest line is looked for once per entry, and only until the credits have come round.
    bool measure = false;
    if (!m_bitmapActive) {
        const int n = m_entryTicks++;
        // A title has 21 rows. The tick that takes it sets the counter to 1 and shows its first
        // row; 20 ticks later all 21 are in. The next tick reads 21 from the counter, 21 % 21 is
        // 0, and the following entry takes over.
        if (n % m_lineHeight == 0) {
            m_entryTicks = 1;
            m_current = m_lines.at(m_next);
            ++m_next;
            // Read before the flag is cleared below, so the last entry of the first pass is still
            // measured.
            measure = m_firstPass;
            if (m_next >= m_lines.size()) {
                m_next = 0;
                m_firstPass = false;
            }
            m_risen = 0;
        }
    }

    if (m_buffer.isNull()) {
        m_buffer = QPixmap(size());
        m_buffer.fill(m_colours[0]);
    }
    const int bottom = m_buffer.height();

    // Only the strip moves; outside it there is nothing but background.
    QRect fresh(0, bottom - 1, width(), 1);
    // Scrolling must come before the painter is opened, as a pixmap cannot be scrolled while being
    // painted on. Until an entry has given the strip a width, the whole bottom row is cleared
    // instead.
    if (m_stripWidth > 0) {
        const QRect strip = stripRect();
        m_buffer.scroll(0, -1, strip);
        fresh = QRect(strip.left(), bottom - 1, strip.width(), 1);
    }
    ++m_risen;

    Kind kind = Kind::Plain;
    if (!m_current.isEmpty()) {
        kind = kindOf(m_current);
        if (kind != Kind::Bitmap) {
            m_lineHeight = cellHeight(kind);
        } else if (!m_bitmapActive) {
            // If the image does not load, m_bitmapActive stays false and the entry passes as a
            // blank gap of m_lineHeight rows.
            m_bitmap = loadBitmap(m_current.chopped(1));
            if (!m_bitmap.isNull()) {
                const QRect strip = stripRect();
                // Centres the image on the strip: with a widget 300 wide and a strip of 100, the
                // middle is 100 + 100 - 50 = 150, and an image 80 wide starts at 110.
                m_bitmapX = strip.left() + strip.width() - strip.width() / 2 - m_bitmap.width() / 2;
                m_bitmapBottom = bottom;
                m_bitmapActive = true;
            }
        }
    }

    QPainter painter(&m_buffer);
    painter.fillRect(fresh, m_colours[0]);

    if (!m_bitmapActive) {
        const QString shown = kind == Kind::Bitmap ? QString() : shownText(m_current, kind);
        const QFont font = fontFor(kind);
        if (measure) {
            const int textWidth = QFontMetrics(font).horizontalAdvance(shown);
            if (textWidth > m_stripWidth)
                m_stripWidth = std::min(textWidth, width());
        }
        if (!shown.isEmpty()) {
            // Asked for again because measuring may just have widened the strip. With m_risen at
            // 5, the clip is the bottom 5 rows and shows the upper 5 rows of the line.
            const QRect strip = stripRect();
            const QRect emerged(strip.left(), bottom - m_risen, strip.width(), m_risen);
            // The line is drawn again over its own rows moved up by one. Starting those rows from
            // the background keeps smoothed glyph edges from darkening with every tick.
            painter.fillRect(emerged, m_colours[0]);
            painter.setClipRect(emerged);
            painter.setFont(font);
            painter.setPen(colourFor(kind));
            painter.drawText(QRect(strip.left(), bottom - m_risen, strip.width(), m_lineHeight),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
        }
    } else {
        if (measure && m_bitmap.width() > m_stripWidth)
            m_stripWidth = std::min(m_bitmap.width(), width());
        painter.drawImage(QPoint(m_bitmapX, m_bitmapBottom - m_risen), m_bitmap,
                          QRect(0, 0, m_bitmap.width(), m_risen));
        // With nothing current and the counter back at 1, a line height of 15 leaves 14 blank rows
        // before the next entry's first row.
        if (m_risen >= m_bitmap.height()) {
            m_bitmap = QImage();
            m_bitmapActive = false;
            m_risen = 0;
            m_current.clear();
            m_entryTicks = 1;
        }
    }
    // repaint runs paintEvent at once, and that reads the pixmap, so the painter must let go of it
    // first.
    painter.end();

    // One copy of the whole buffer to the screen per tick.
    repaint();
}

void CreditsScroller::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        tick();
    else
        QWidget::timerEvent(event);
}

void CreditsScroller::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isRunning()) {
        // No tick has come yet, and with opaque painting nothing else would fill the area.
        if (m_buffer.isNull())
            painter.fillRect(rect(), m_colours[0]);
        else
            painter.drawPixmap(0, 0, m_buffer);
        return;
    }
    paintStillPage(painter);
}

// Without the tick, the entries stand still from the top, as far as they fit.
void CreditsScroller::paintStillPage(QPainter& painter) {
    painter.fillRect(rect(), m_colours[0]);
    const QFontMetrics plainMetrics(font());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    int y = 0;
    for (const QString& entry : std::as_const(m_lines)) {
        if (y >= height())
            break;
        if (entry.isEmpty()) {
            y += plainMetrics.height();
            continue;
        }
        const Kind kind = kindOf(entry);
        if (kind == Kind::Bitmap) {
            const QImage bitmap = loadBitmap(entry.chopped(1));
            if (!bitmap.isNull()) {
                painter.drawImage((width() - bitmap.width()) / 2, y, bitmap);
                y += bitmap.height();
            } else {
                // An image that does not load is written out as its whole entry, "^" included.
                painter.setFont(font());
                painter.setPen(palette().color(QPalette::WindowText));
                painter.drawText(QRect(0, y, width(), plainMetrics.height()), flags, entry);
                y += plainMetrics.height();
            }
            continue;
        }
        const QString shown = shownText(entry, kind);
        if (!shown.isEmpty()) {
            painter.setFont(fontFor(kind));
            painter.setPen(colourFor(kind));
            painter.drawText(QRect(0, y, width(), cellHeight(kind)), flags, shown);
        }
        // A title and a heading put the third entry at 21 + 19 = 40.
        y += cellHeight(kind);
    }
}

} // namespace packhound

#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>

namespace packhound {

/// An endless vertical scroller of credits: lines of text in four sizes and colours and bitmaps
/// between them rise one pixel per tick from the bottom edge and vanish at the top.
///
/// The text is one string of entries divided by a separator; the last character of an entry
/// gives its kind: tab a title, line feed a heading, carriage return a subheading, "^" a bitmap
/// named by the rest of the entry (the resource ":/bitmaps/<name>"); anything else is a plain line
/// shown whole. An empty entry leaves a gap as high as the last text line.
class CreditsScroller final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Title, Heading, Subheading, Bitmap, Plain };

    explicit CreditsScroller(QWidget* parent = nullptr);
    ~CreditsScroller() override;
    CreditsScroller(const CreditsScroller&) = delete;
    CreditsScroller& operator=(const CreditsScroller&) = delete;

    /// Replaces the entries and rewinds to the first.
    void setText(const QString& text, QChar separator);
    /// Sets the tick period of a speed (0 slow, 1 medium, 2 fast) unless period is 0, and picks
    /// that speed for the next start.
    void setSpeed(int index, int periodMs);
    /// Sets colour 0 (background), 1 (titles), 2 (headings), 3 (subheadings) or 4 (plain lines).
    void setColour(int index, const QColor& colour);
    /// Whether the light grey (192, 192, 192) of bitmaps lets the background through.
    void setTransparentBitmaps(bool transparent);
    /// Starts the credits over from the first entry, ticking at the chosen speed; false without
    /// entries.
    bool start();
    bool isRunning() const { return m_timer.isActive(); }

    /// One step of the scroll. The timer calls it; tests step it directly.
    void tick();

    QStringList entries() const { return m_lines; }
    int tickPeriod() const { return m_periods.at(static_cast<std::size_t>(m_speed)); }
    /// Width of the centred band that moves: the widest line seen in the first pass, at most the
    /// area's width.
    int stripWidth() const { return m_stripWidth; }

    static Kind kindOf(const QString& entry);
    /// The font of a text kind, picked so its line fits the kind's cell height.
    QFont fontFor(Kind kind) const;
    /// The cell height of a text kind in pixels; it is also the ticks a line of that kind takes.
    static int cellHeight(Kind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QRect stripRect() const;
    QColor colourFor(Kind kind) const;
    QImage loadBitmap(const QString& name) const;
    void paintStillPage(QPainter& painter);

    std::array<QColor, 5> m_colours;
    std::array<QFont, 5> m_fonts;
    std::array<int, 3> m_periods{70, 40, 10};
    int m_speed = 1;
    bool m_transparentBitmaps = false;

    QStringList m_lines;
    qsizetype m_next = 0;
    QString m_current;
    int m_entryTicks = 1;
    int m_lineHeight = 15;
    int m_risen = 0;
    bool m_firstPass = true;
    int m_stripWidth = 0;

    QImage m_bitmap;
    int m_bitmapX = 0;
    int m_bitmapBottom = 0;
    bool m_bitmapActive = false;

    QPixmap m_buffer;
    QBasicTimer m_timer;
};

} // namespace packhound

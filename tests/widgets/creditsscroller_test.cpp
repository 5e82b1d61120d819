// The credits tick by tick: when each kind of entry is taken, the gaps, the bitmaps and their
// transparent grey, the strip, and the still page shown while nothing ticks.

#include "tests/support/printers.h"
#include "tests/support/signalwaiter.h"
#include "widgets/creditsscroller.h"

#include <QFontMetrics>
#include <QImage>

#include <functional>
#include <gtest/gtest.h>

using namespace packhound;

namespace {

const QColor kMagenta(255, 0, 255); // the TEST_MARK fixture: 8 by 4
const QColor kGreen(0, 255, 0);     // the TEST_BAR48 fixture: 8 by 48
const QColor kBackground(15, 15, 63);

// An area of 120 by 80 whose ticks come from the test alone: its timer would fire once an hour.
void prepare(CreditsScroller& scroller) {
    scroller.resize(120, 80);
    scroller.setColour(0, kBackground);
    scroller.setSpeed(0, 3'600'000);
}

QImage frame(CreditsScroller& scroller) {
    return scroller.grab().toImage();
}

bool anywhere(const QImage& image, const std::function<bool(QColor)>& test) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

// Ticks until the area shows the colour; returns that tick's number (from 1), or 0.
int firstTickShowing(CreditsScroller& scroller, const QColor& colour, int limit = 200) {
    for (int tick = 1; tick <= limit; ++tick) {
        scroller.tick();
        if (anywhere(frame(scroller), [&](QColor c) { return c == colour; }))
            return tick;
    }
    return 0;
}

class CreditsScrollerTest : public ::testing::Test {
protected:
    CreditsScrollerTest() { prepare(scroller); }

    QImage frame() { return ::frame(scroller); }
    void ticks(int count) {
        for (int i = 0; i < count; ++i)
            scroller.tick();
    }

    CreditsScroller scroller;
};

// The marker's first row appears at the bottom on the tick its entry is taken; so the tick at
// which it appears tells how long everything before it took.
TEST_F(CreditsScrollerTest, EntriesAreTakenAfterTheHeightOfTheLineBefore) {
    struct Case {
        QString text;
        int tick;
    };
    const Case cases[] = {
        {QStringLiteral("TEST_MARK^"), 15},
        {QStringLiteral("Plain|TEST_MARK^"), 15 + 15},
        {QStringLiteral("Title\t|TEST_MARK^"), 15 + 21},
        {QStringLiteral("Heading\n|TEST_MARK^"), 15 + 19},
        {QStringLiteral("Subheading\r|TEST_MARK^"), 15 + 17},
        // Code-only entries: a gap of their own kind's height.
        {QStringLiteral("\t|TEST_MARK^"), 15 + 21},
        {QStringLiteral("\r|TEST_MARK^"), 15 + 17},
        // Empty entries and missing bitmaps: a gap as high as the last text line.
        {QStringLiteral("Title\t||TEST_MARK^"), 15 + 21 + 21},
        {QStringLiteral("Title\t|^|TEST_MARK^"), 15 + 21 + 21},
        {QStringLiteral("^|TEST_MARK^"), 15 + 15},
        {QStringLiteral("NO_SUCH_PICTURE^|TEST_MARK^"), 15 + 15},
        // A bitmap rises in full (48 ticks, the first one the taking tick), then the gap.
        {QStringLiteral("TEST_BAR48^|TEST_MARK^"), 15 + 47 + 15},
        {QStringLiteral("Title\t|TEST_BAR48^|TEST_MARK^"), 15 + 21 + 47 + 21},
    };
    for (const Case& c : cases) {
        CreditsScroller fresh;
        prepare(fresh);
        fresh.setText(c.text, QLatin1Char('|'));
        ASSERT_TRUE(fresh.start());
        EXPECT_EQ(firstTickShowing(fresh, kMagenta), c.tick) << c.text.toStdString();
    }
}

TEST_F(CreditsScrollerTest, BitmapEmergesRowByRowAndLeavesAGapBelowIt) {
    scroller.setText(QStringLiteral("TEST_BAR48^|TEST_MARK^"), QLatin1Char('|'));
    ASSERT_TRUE(scroller.start());
    const int column = 60;
    const int bottom = 79;

    ticks(15);
    QImage image = frame();
    EXPECT_EQ(image.pixelColor(column, bottom), kGreen);
    EXPECT_EQ(image.pixelColor(column, bottom - 1), kBackground);

    ticks(47 - 1); // tick 61: one row still to come
    EXPECT_EQ(frame().pixelColor(column, bottom - 46), kGreen);
    EXPECT_EQ(frame().pixelColor(column, bottom - 47), kBackground);
    ticks(1); // tick 62: complete
    image = frame();
    EXPECT_EQ(image.pixelColor(column, bottom - 47), kGreen);
    EXPECT_EQ(image.pixelColor(column, bottom), kGreen);
    ticks(1);
    EXPECT_EQ(frame().pixelColor(column, bottom), kBackground);

    ticks(14); // tick 77: the marker is taken under 14 blank rows
    image = frame();
    EXPECT_EQ(image.pixelColor(column, bottom), kMagenta);
    for (int row = bottom - 14; row < bottom; ++row)
        EXPECT_EQ(image.pixelColor(column, row), kBackground) << row;
    EXPECT_EQ(image.pixelColor(column, bottom - 15), kGreen);
}

TEST_F(CreditsScrollerTest, CoinGreyIsTransparentOnlyWhenAsked) {
    struct Case {
        bool transparent;
        bool ticking;
        QColor corner;
    };
    const Case cases[] = {
        {true, true, kBackground},
        {false, true, QColor(192, 192, 192)},
        {true, false, kBackground},
        {false, false, QColor(192, 192, 192)},
    };
    for (const Case& c : cases) {
        CreditsScroller fresh;
        prepare(fresh);
        fresh.setText(QStringLiteral("IDB_COIN16^"), QLatin1Char('|'));
        fresh.setTransparentBitmaps(c.transparent);
        QPoint corner(36, 0); // on the still page: centred at the top
        if (c.ticking) {
            ASSERT_TRUE(fresh.start());
            for (int i = 0; i < 15 + 47; ++i)
                fresh.tick();
            corner = QPoint(36, 80 - 48); // fully risen at the bottom
        }
        const QImage image = fresh.grab().toImage();
        EXPECT_EQ(image.pixelColor(corner), c.corner) << c.transparent << c.ticking;
        // The coin itself is drawn either way: its yellow face is in the middle.
        EXPECT_EQ(image.pixelColor(corner + QPoint(12, 24)), QColor(255, 255, 0));
    }
}

TEST_F(CreditsScrollerTest, StripGrowsToTheWidestLineButNeverBeyondTheArea) {
    const QFontMetrics plain(scroller.fontFor(CreditsScroller::Kind::Plain));
    const QFontMetrics title(scroller.fontFor(CreditsScroller::Kind::Title));
    scroller.setText(QStringLiteral("mid|Longer one\t|i|") + QString(40, QLatin1Char('W')), QLatin1Char('|'));
    ASSERT_TRUE(scroller.start());
    EXPECT_EQ(scroller.stripWidth(), 0);
    ticks(15);
    EXPECT_EQ(scroller.stripWidth(), plain.horizontalAdvance(QStringLiteral("mid")));
    ticks(15);
    EXPECT_EQ(scroller.stripWidth(), title.horizontalAdvance(QStringLiteral("Longer one")));
    ticks(21);
    EXPECT_EQ(scroller.stripWidth(), title.horizontalAdvance(QStringLiteral("Longer one")));
    ticks(15);
    EXPECT_EQ(scroller.stripWidth(), 120);
    // The wide line fills the area from edge to edge, clipped where the area ends.
    ticks(10);
    const QImage image = frame();
    const auto lit = [&](int x) {
        for (int y = 60; y < 80; ++y) {
            if (image.pixelColor(x, y) != kBackground)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(lit(0) || lit(1));
    EXPECT_TRUE(lit(119) || lit(118));
}

TEST_F(CreditsScrollerTest, BitmapRisesCentredInItsStrip) {
    scroller.setText(QStringLiteral("TEST_BAR48^"), QLatin1Char('|'));
    ASSERT_TRUE(scroller.start());
    ticks(30); // 16 rows risen
    const QImage image = frame();
    EXPECT_EQ(scroller.stripWidth(), 8);
    for (const QPoint& bar : {QPoint(56, 79), QPoint(63, 79), QPoint(56, 64), QPoint(63, 64)})
        EXPECT_EQ(image.pixelColor(bar), kGreen) << bar.x() << "," << bar.y();
    for (const QPoint& beside : {QPoint(55, 79), QPoint(64, 79), QPoint(60, 63)})
        EXPECT_EQ(image.pixelColor(beside), kBackground) << beside.x() << "," << beside.y();
}

TEST_F(CreditsScrollerTest, StillPageStacksTheEntriesInTheirFontsAndColours) {
    scroller.setColour(1, QColor(255, 0, 0));
    scroller.setColour(2, QColor(0, 255, 0));
    scroller.setColour(3, QColor(0, 0, 255));
    scroller.setColour(4, QColor(255, 255, 255));
    scroller.setColour(0, QColor(0, 0, 0));
    scroller.resize(200, 120);
    scroller.setText(QStringLiteral("Title\t|Heading\n|Subheading\r|Plain line|\r|TEST_MARK^|Plain"),
                     QLatin1Char('|'));
    const QImage image = frame();
    // Smoothed glyph edges are the colour times some coverage: the channels that are lit tell
    // which colour a pixel belongs to.
    const auto bandShows = [&](int top, int height, const std::function<bool(QColor)>& belongs) {
        for (int y = top; y < top + height; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (belongs(image.pixelColor(x, y)))
                    return true;
            }
        }
        return false;
    };
    const auto red = [](QColor c) { return c.red() > 0 && c.green() == 0 && c.blue() == 0; };
    const auto green = [](QColor c) { return c.green() > 0 && c.red() == 0 && c.blue() == 0; };
    const auto blue = [](QColor c) { return c.blue() > 0 && c.red() == 0 && c.green() == 0; };
    const auto grey = [](QColor c) { return c.red() > 0 && c.red() == c.green() && c.green() == c.blue(); };
    const auto other = [](QColor c) { return c != QColor(0, 0, 0); };

    struct Band {
        int top, height;
        std::function<bool(QColor)> colour;
    };
    const Band bands[] = {{0, 21, red}, {21, 19, green}, {40, 17, blue}, {57, 15, grey}};
    for (const Band& band : bands) {
        EXPECT_TRUE(bandShows(band.top, band.height, band.colour)) << band.top;
        for (const Band& elsewhere : bands) {
            if (&elsewhere != &band) {
                EXPECT_FALSE(bandShows(band.top, band.height, elsewhere.colour)) << band.top;
            }
        }
    }
    // A code-only subheading is a 17-pixel gap; the marker follows at 72 + 17.
    EXPECT_FALSE(bandShows(72, 17, other));
    EXPECT_EQ(image.pixelColor(100, 89), kMagenta);
    EXPECT_EQ(image.pixelColor(100, 92), kMagenta);
    EXPECT_TRUE(bandShows(93, 15, grey));
}

TEST_F(CreditsScrollerTest, WithoutEntriesNothingStartsAndOnlyTheBackgroundShows) {
    scroller.setText(QString(), QLatin1Char('|'));
    EXPECT_FALSE(scroller.start());
    EXPECT_FALSE(scroller.isRunning());
    EXPECT_FALSE(anywhere(frame(), [](QColor c) { return c != kBackground; }));
}

TEST_F(CreditsScrollerTest, EntriesFollowTheSeparators) {
    struct Case {
        QString text;
        QStringList entries;
    };
    const Case cases[] = {
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a|b|"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QStringLiteral("|"), {QString(), QString()}},
        {QStringLiteral("x\t|y^"), {QStringLiteral("x\t"), QStringLiteral("y^")}},
    };
    for (const Case& c : cases) {
        scroller.setText(c.text, QLatin1Char('|'));
        EXPECT_EQ(scroller.entries(), c.entries) << c.text.toStdString();
    }
}

TEST_F(CreditsScrollerTest, TheTimerDrivesTheTicks) {
    scroller.setText(QStringLiteral("TEST_MARK^"), QLatin1Char('|'));
    scroller.setSpeed(2, 0);
    EXPECT_EQ(scroller.tickPeriod(), 10);
    ASSERT_TRUE(scroller.start());
    scroller.show();
    EXPECT_TRUE(test::waitUntil([&] { return anywhere(frame(), [](QColor c) { return c == kMagenta; }); }));
}

TEST_F(CreditsScrollerTest, CreditsComeRoundAgainAfterTheLastEntry) {
    scroller.setText(QStringLiteral("TEST_MARK^|"), QLatin1Char('|'));
    ASSERT_TRUE(scroller.start());
    EXPECT_EQ(firstTickShowing(scroller, kMagenta), 15);
    // The mark is complete at tick 18, the empty entry is taken at 33, the mark again at 48.
    ticks(48 - 15);
    const QImage image = frame();
    EXPECT_EQ(image.pixelColor(60, 79), kMagenta);
    EXPECT_EQ(image.pixelColor(60, 79 - 30), kMagenta);
}

} // namespace

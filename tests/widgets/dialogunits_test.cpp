// Template units become pixels by the font's base units, rounded to the nearest pixel as the
// templates were laid out; a rule that truncates or scales the wrong axis shifts every control.

#include "widgets/dialogunits.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace packhound;

TEST(DialogUnitsTest, ScalesEachAxisByItsBaseUnitAndRounds) {
    struct Case {
        int baseX, baseY;
        QRect units;
        QRect pixels;
    };
    const Case cases[] = {
        // The About box's template at the base units of an 8-point dialog font of 6 by 13.
        {6, 13, QRect(0, 0, 230, 190), QRect(0, 0, 345, 309)},
        {6, 13, QRect(5, 180, 60, 10), QRect(8, 293, 90, 16)},
        {6, 13, QRect(0, 130, 230, 50), QRect(0, 211, 345, 81)},
        {7, 16, QRect(87, 180, 55, 10), QRect(152, 360, 96, 20)},
        {8, 16, QRect(1, 1, 1, 1), QRect(2, 2, 2, 2)},
    };
    for (const Case& c : cases) {
        const DialogUnits units(c.baseX, c.baseY);
        EXPECT_EQ(units.rect(c.units.x(), c.units.y(), c.units.width(), c.units.height()), c.pixels)
            << c.baseX << "x" << c.baseY << " " << c.units.x() << "," << c.units.y();
    }
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheFontsAverageLetterAndItsLineHeight) {
    QFont narrow(QStringLiteral("Liberation Sans"));
    narrow.setPixelSize(11);
    QFont wide = narrow;
    wide.setPixelSize(22);
    const DialogUnits small(narrow);
    const DialogUnits large(wide);
    EXPECT_EQ(small.baseY(), QFontMetrics(narrow).height());
    EXPECT_EQ(large.baseY(), QFontMetrics(wide).height());
    // Twice the font, about twice the width; the letters' average, not the widest letter.
    EXPECT_NEAR(large.baseX(), 2 * small.baseX(), 1);
    EXPECT_LT(small.baseX(), QFontMetrics(narrow).horizontalAdvance(QLatin1Char('W')));
    EXPECT_GT(small.baseX(), QFontMetrics(narrow).horizontalAdvance(QLatin1Char('i')));
}

// The round button as drawn on screen: its square and circle, the two shaded rings (and the focus
// marks) at their radii with the light from the upper left, the caption and the click area.

#include "tests/support/printers.h"
#include "widgets/roundbutton.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <ostream>

using namespace packhound;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& colour, std::ostream* os) {
    *os << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ')';
}
QT_END_NAMESPACE

namespace {

// Every role in its own colour, so each ring's mix of its two colours can be read back.
const QColor kFace(200, 200, 200);
const QColor kHighlight(255, 0, 0);  // outer ring, upper left when up
const QColor kDarkShadow(0, 0, 255); // outer ring, lower right when up
const QColor kLight(0, 255, 0);      // inner ring, upper left when up
const QColor kShadow(255, 0, 255);   // inner ring, lower right when up
const QColor kText(0, 0, 0);

// A parent that records the presses that reach it.
class Parent final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

class RoundButtonTest : public ::testing::Test {
protected:
    RoundButtonTest() {
        QPalette palette;
        palette.setColor(QPalette::Button, kFace);
        palette.setColor(QPalette::Light, kHighlight);
        palette.setColor(QPalette::Shadow, kDarkShadow);
        palette.setColor(QPalette::Midlight, kLight);
        palette.setColor(QPalette::Dark, kShadow);
        palette.setColor(QPalette::ButtonText, kText);
        parent.setPalette(palette);
        parent.resize(120, 90);
        // Hard-edged text, so the caption's pixels are exactly the pen's colour.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::NoAntialias);
        parent.setFont(font);
    }

    RoundButton* addButton(const QString& text, const QRect& geometry) {
        auto* button = new RoundButton(text, &parent);
        button->setGeometry(geometry);
        button->attach();
        return button;
    }

    void showAndFocus(RoundButton* button) {
        parent.show();
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
    }

    static QImage render(RoundButton* button) { return button->grab().toImage(); }

    // The bounding box of the pixels in the given colour within radius 20 of the button's centre.
    static QRect inkBox(const QImage& image, const RoundButton* button, const QColor& colour) {
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int dx = x - button->centreX();
                const int dy = y - button->centreY();
                if (dx * dx + dy * dy <= 20 * 20 && image.pixelColor(x, y) == colour)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    Parent parent;
};

TEST_F(RoundButtonTest, BecomesACircleOnTheSquareOfItsSmallerSideAtTheSameCorner) {
    struct Case {
        QRect geometry;
        int side, centre, radius;
    };
    const Case cases[] = {
        {QRect(10, 20, 52, 48), 48, 24, 23},
        {QRect(5, 6, 40, 61), 40, 20, 19},
        {QRect(0, 0, 49, 49), 49, 24, 23},
    };
    for (const Case& c : cases) {
        RoundButton* button = addButton(QStringLiteral("&Ask"), c.geometry);
        EXPECT_EQ(button->geometry(), QRect(c.geometry.topLeft(), QSize(c.side, c.side)));
        EXPECT_EQ(button->centreX(), c.centre);
        EXPECT_EQ(button->centreY(), c.centre);
        EXPECT_EQ(button->radius(), c.radius);
        const QRegion shape = button->mask();
        EXPECT_EQ(shape.boundingRect(), QRect(0, 0, c.side, c.side));
        EXPECT_TRUE(shape.contains(QPoint(c.centre, c.centre)));
        EXPECT_FALSE(shape.contains(QPoint(1, 1)));
        EXPECT_FALSE(shape.contains(QPoint(c.side - 2, c.side - 2)));
        delete button;
    }
}

// Along the rays to the right (angle 0) and upward (angle -90 degrees) from the centre (24, 24)
// of a 48-pixel button: the pixel at each distance. The shaded rings mix their two colours by
// the angle: 0.146 of the upper-left colour at angle 0, 0.854 at -90 degrees.
TEST_F(RoundButtonTest, RingsLieAtTheirRadiiWithTheLightFromTheUpperLeft) {
    const QColor black(0, 0, 0);
    const QColor outerRight(37, 0, 217);   // 0.146 highlight + 0.854 dark shadow
    const QColor outerTop(217, 0, 37);     // 0.854 highlight + 0.146 dark shadow
    const QColor innerRight(217, 37, 217); // 0.146 light + 0.854 shadow
    const QColor innerTop(37, 217, 37);    // 0.854 light + 0.146 shadow
    struct Case {
        const char* name;
        bool focus;
        bool pressed;
        std::vector<std::pair<int, QColor>> right; // distance from the centre, colour
        std::vector<std::pair<int, QColor>> top;
    };
    const Case cases[] = {
        {"up",
         false,
         false,
         {{23, outerRight}, {22, innerRight}, {21, kFace}, {18, kFace}, {10, kFace}},
         {{23, outerTop}, {22, innerTop}, {21, kFace}, {18, kFace}}},
        {"up with focus",
         true,
         false,
         {{23, black},
          {22, outerRight},
          {21, innerRight},
          {20, kFace},
          {19, kFace},
          {18, black},
          {17, kFace}},
         {{23, black}, {22, outerTop}, {21, innerTop}, {20, kFace}, {19, kFace}, {18, black}, {17, kFace}}},
        // Pressed, the dark colours take the upper left: the right now shows what the top showed.
        {"pressed",
         false,
         true,
         {{23, outerTop}, {22, innerTop}, {21, kFace}},
         {{23, outerRight}, {22, innerRight}, {21, kFace}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundButton* button = addButton(QString(), QRect(10, 20, 52, 48));
        if (c.focus)
            showAndFocus(button);
        button->setDown(c.pressed);
        const QImage image = render(button);
        for (const auto& [distance, colour] : c.right)
            EXPECT_EQ(image.pixelColor(24 + distance, 24), colour) << "right at " << distance;
        for (const auto& [distance, colour] : c.top)
            EXPECT_EQ(image.pixelColor(24, 24 - distance), colour) << "top at " << distance;
        // Outside the outer ring the face colour fills the square.
        EXPECT_EQ(image.pixelColor(1, 1), kFace);
        delete button;
    }
}

TEST_F(RoundButtonTest, FocusCircleInsideIsDotted) {
    RoundButton* button = addButton(QString(), QRect(10, 20, 52, 48));
    showAndFocus(button);
    const QImage image = render(button);
    // Walking the dotted circle of radius 18 from angle 0: a dot, a gap, a dot.
    EXPECT_EQ(image.pixelColor(24 + 18, 24), kText);
    EXPECT_EQ(image.pixelColor(24 + 18, 24 + 1), kFace);
    EXPECT_EQ(image.pixelColor(24 + 18, 24 + 2), kText);
}

TEST_F(RoundButtonTest, CaptionIsCentredByWhatShowsAndUnderlinesTheMnemonic) {
    RoundButton* withMnemonic = addButton(QStringLiteral("&Ask"), QRect(0, 0, 52, 48));
    RoundButton* plain = addButton(QStringLiteral("Ask"), QRect(0, 0, 52, 48));
    const QImage marked = render(withMnemonic);
    const QImage unmarked = render(plain);
    const QRect glyphs = inkBox(unmarked, plain, kText);
    ASSERT_FALSE(glyphs.isEmpty());
    // Centred within a pixel, as the "&" takes no room.
    EXPECT_NEAR(glyphs.center().x(), 24, 1.5);

    // The two captions differ only by the underline below the "A": the letters sit on the same
    // pixels, and the extra pixels form one short line at the left, under the glyphs' top.
    QRect underline;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (marked.pixelColor(x, y) == unmarked.pixelColor(x, y))
                continue;
            EXPECT_EQ(marked.pixelColor(x, y), kText) << x << "," << y;
            EXPECT_EQ(unmarked.pixelColor(x, y), kFace) << x << "," << y;
            underline |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(underline.isEmpty());
    EXPECT_LE(underline.height(), 2);
    EXPECT_GT(underline.top(), glyphs.top() + glyphs.height() / 2);
    EXPECT_NEAR(underline.left(), glyphs.left(), 1);
    EXPECT_LT(underline.right(), glyphs.center().x());
}

TEST_F(RoundButtonTest, PressedCaptionMovesOnePixelRightAndDown) {
    RoundButton* button = addButton(QStringLiteral("E&xit"), QRect(0, 0, 52, 48));
    const QRect up = inkBox(render(button), button, kText);
    button->setDown(true);
    const QRect pressed = inkBox(render(button), button, kText);
    ASSERT_FALSE(up.isEmpty());
    EXPECT_EQ(pressed, up.translated(1, 1));
}

TEST_F(RoundButtonTest, DisabledButtonKeepsItsRingsAndEmbossesItsCaption) {
    RoundButton* enabled = addButton(QStringLiteral("&Get"), QRect(0, 0, 52, 48));
    RoundButton* disabled = addButton(QStringLiteral("&Get"), QRect(0, 0, 52, 48));
    disabled->setEnabled(false);
    const QImage on = render(enabled);
    const QImage off = render(disabled);

    for (int y = 0; y < on.height(); ++y) {
        for (int x = 0; x < on.width(); ++x) {
            const int dx = x - 24;
            const int dy = y - 24;
            if (dx * dx + dy * dy >= 22 * 22) {
                ASSERT_EQ(off.pixelColor(x, y), on.pixelColor(x, y)) << "ring at " << x << "," << y;
            }
        }
    }
    // The embossed caption: a highlight copy one pixel down and right, the shadow copy on top,
    // and nothing in the normal text colour.
    const QRect text = inkBox(on, enabled, kText);
    const QRect shadowCopy = inkBox(off, disabled, kShadow);
    EXPECT_TRUE(inkBox(off, disabled, kText).isEmpty());
    EXPECT_EQ(shadowCopy, text);
    EXPECT_EQ(inkBox(off, disabled, kHighlight).bottomRight(), text.bottomRight() + QPoint(1, 1));
}

TEST_F(RoundButtonTest, ClickOutsideTheCircleGoesToTheParent) {
    RoundButton* button = addButton(QStringLiteral("&Prefs"), QRect(10, 20, 52, 48));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    // Through the window, so the click finds its receiver by the widgets' shapes.
    QWindow* window = parent.windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(&parent, QPoint(2, 2)));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(parent.presses, 1);

    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(&parent, QPoint(24, 24)));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(parent.presses, 1);
}

TEST_F(RoundButtonTest, PressThroughTheWindowPaintsThePressedRings) {
    RoundButton* button = addButton(QStringLiteral("&Ask"), QRect(10, 20, 52, 48));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QImage up = render(button);
    QTest::mousePress(parent.windowHandle(), Qt::LeftButton, {}, button->mapTo(&parent, QPoint(24, 24)));
    ASSERT_TRUE(button->isDown());
    const QImage pressed = render(button);
    QTest::mouseRelease(parent.windowHandle(), Qt::LeftButton, {}, button->mapTo(&parent, QPoint(24, 24)));
    EXPECT_EQ(pressed.pixelColor(24 + 23, 24), up.pixelColor(24, 24 - 23));
    EXPECT_EQ(pressed.pixelColor(24, 24 - 23), up.pixelColor(24 + 23, 24));
}

} // namespace

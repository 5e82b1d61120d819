// The About box as the user meets it: where its parts sit, which clicks close it and which do
// not, and that every opening starts afresh.

#include "tests/support/printers.h"
#include "widgets/aboutbox.h"
#include "widgets/controlid.h"
#include "widgets/creditsscroller.h"
#include "widgets/dialogunits.h"
#include "widgets/hyperlink.h"
#include "widgets/linkopener.h"
#include "widgets/pictures/coinpicture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace packhound;

namespace {

// Takes the desktop's place, so that a clicked link starts no browser or mail program. It reports
// success for each target and keeps the targets in the order they were asked for.
class RecordingOpener final : public LinkOpener {
public:
    QList<QUrl> opened;
    bool openWithDesktop(const QUrl& target) override {
        opened += target;
        return true;
    }
    // Starting a program by command is refused, which leaves openWithDesktop as the one route that
    // succeeds, and that route is recorded.
    QString webPageCommand() const override { return {}; }
    bool startDetached(const QString&, const QStringList&) override { return false; }
};

// Looks for an exact match, so the blended pixels at smoothed glyph edges do not count; one pixel
// of the pure colour is enough.
bool shows(QWidget* widget, const QColor& colour) {
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// Steps the credits until something other than the background shows; returns that tick.
int firstTickWithCredits(CreditsScroller* credits) {
    // Must equal the background the box gives its credits, otherwise the very first tick would
    // already count as showing something.
    const QColor background(15, 15, 63);
    for (int tick = 1; tick <= 100; ++tick) {
        // The tick comes before the picture is taken, so the result counts from 1.
        credits->tick();
        const QImage image = credits->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != background)
                    return tick;
            }
        }
    }
    // Nothing appeared within 100 ticks. Callers expect at least 15, so 0 fails their check.
    return 0;
}

// GoogleTest builds a new fixture for each test, so the opener starts with an empty record. The
// boxes are locals of the test bodies and are destroyed before the opener they point to.
class AboutBoxTest : public ::testing::Test {
protected:
    void showBox(AboutBox& box) {
        box.show();
        box.activateWindow();
        // The wait matters for key and focus checks, which need an active window. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    }
    // The control must be a descendant of the box, as mapTo requires; the result is in the box's
    // own coordinates.
    static QPoint centreOf(const AboutBox& box, const QWidget* control) {
        return control->mapTo(&box, control->rect().center());
    }
    // The click is sent to the window and not to a widget, so Qt itself finds which control lies
    // under the point, as it does for a real mouse.
    static void clickAt(AboutBox& box, QPoint point) {
        QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, point);
    }

    RecordingOpener opener;
};

TEST_F(AboutBoxTest, LaysOutItsTemplateInDialogUnits) {
    AboutBox box(nullptr, &opener);
    // Dialog units depend on the font, so the expected sizes are worked out from the box's own
    // font and not written in pixels.
    const DialogUnits units(box.font());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The template's client area inside a two-pixel frame.
    EXPECT_EQ(box.size(), units.size(230, 190) + QSize(4, 4));

    // Takes the frame off again: a control placed at (2, 2) in the box is compared as (0, 0) of
    // the template.
    const auto placed = [&](int id) { return findControl<QWidget>(&box, id)->geometry().translated(-2, -2); };
    EXPECT_EQ(placed(AboutBox::CreditsId), units.rect(0, 0, 230, 130));
    EXPECT_EQ(placed(AboutBox::NoticeId), units.rect(0, 130, 230, 50));
    // The links are fitted to their text from their template boxes: the web link from the left
    // edge, the mail link from the right edge, both at the top of their row.
    EXPECT_EQ(placed(AboutBox::WebLinkId).topLeft(), units.rect(5, 180, 60, 10).topLeft());
    // The template box ends at 170 + 55 = 225 of 230 units, the same margin of 5 that the web link
    // has on the left. Only the right edge is compared, since the fitted width moves the left one.
    EXPECT_EQ(placed(AboutBox::MailLinkId).right(), units.rect(170, 180, 55, 10).right());
    EXPECT_EQ(placed(AboutBox::MailLinkId).top(), units.y(180));

    EXPECT_EQ(box.webLink()->url(), QStringLiteral("https://packhound.example.org"));
    EXPECT_EQ(box.mailLink()->url(), QStringLiteral("mailto:packhound@example.org"));
    EXPECT_EQ(box.mailLink()->label()->text(), QStringLiteral("packhound@example.org"));
    EXPECT_TRUE(box.notice()->isReadOnly());
    EXPECT_FALSE(box.notice()->toPlainText().isEmpty());
    EXPECT_EQ(box.credits()->tickPeriod(), 10);
    // The box is never shown in this test, so constructing it must be enough to start the credits.
    EXPECT_TRUE(box.credits()->isRunning());
    const auto labels = box.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == QStringLiteral("(click to dismiss)");
    }));
}

TEST_F(AboutBoxTest, CreditsKeepTheirStructureAroundTheCoin) {
    const QStringList entries = AboutBox::creditsText().split(QLatin1Char('|'));
    ASSERT_EQ(entries.size(), 62);
    EXPECT_EQ(entries.at(0), QStringLiteral("Packhound\t"));
    EXPECT_EQ(entries.at(1), QStringLiteral("IDB_COIN16^"));
    // Entries 50 to 61, twelve in all, are empty and leave a blank stretch before the credits come
    // round again.
    EXPECT_TRUE(entries.mid(50).join(QString()).isEmpty());
    EXPECT_EQ(CreditsScroller::kindOf(entries.at(49)), CreditsScroller::Kind::Subheading);

    const QImage coin(QStringLiteral(":/bitmaps/IDB_COIN16"));
    ASSERT_EQ(coin.size(), QSize(48, 48));
    EXPECT_LE(coin.colorCount(), 16);
    // This grey is what the scroller leaves out when bitmaps are transparent, so the corners
    // around the round coin let the background through.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47)})
        EXPECT_EQ(coin.pixel(corner), qRgb(192, 192, 192));
    // The committed picture is what its drawing code draws.
    EXPECT_EQ(coin.convertToFormat(QImage::Format_RGB32),
              drawCoinPicture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(AboutBoxTest, ClickOnTheCreditsClosesTheBox) {
    AboutBox box(nullptr, &opener);
    showBox(box);
    clickAt(box, centreOf(box, box.credits()));
    EXPECT_FALSE(box.isVisible());
    // Closing by a click counts as accepting the dialog.
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(AboutBoxTest, ClicksOnTheLinksAndTheNoticeLeaveTheBoxOpen) {
    AboutBox box(nullptr, &opener);
    showBox(box);
    clickAt(box, centreOf(box, box.webLink()->label()));
    EXPECT_TRUE(box.isVisible());
    clickAt(box, centreOf(box, box.mailLink()->label()));
    EXPECT_TRUE(box.isVisible());
    // A text edit receives its mouse events on the viewport, so that is the part to aim at.
    clickAt(box, centreOf(box, box.notice()->viewport()));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl(QStringLiteral("https://packhound.example.org")),
                                          QUrl(QStringLiteral("mailto:packhound@example.org"))}));
    EXPECT_TRUE(box.webLink()->isVisited());

    // The notice scrolls while the credits go on.
    QScrollBar* bar = box.notice()->verticalScrollBar();
    // A visible bar shows that the text is longer than its area, so the move to the maximum below
    // really scrolls.
    EXPECT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    EXPECT_TRUE(box.credits()->isRunning());
}

TEST_F(AboutBoxTest, HintAndFrameCloseTheBoxAndSoDoesEscape) {
    {
        // Each way of closing gets a box of its own, destroyed at the end of its block, so no case
        // inherits focus or state from the one before.
        AboutBox box(nullptr, &opener);
        showBox(box);
        const auto labels = box.findChildren<QLabel*>();
        const auto hint = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("(click to dismiss)");
        });
        // Must stop the test here, because the iterator is dereferenced in the next step.
        ASSERT_NE(hint, labels.end());
        clickAt(box, centreOf(box, *hint));
        EXPECT_FALSE(box.isVisible());
    }
    {
        AboutBox box(nullptr, &opener);
        showBox(box);
        // The frame covers pixels 0 and 1 and the controls begin at 2, so this point hits the box
        // itself.
        clickAt(box, QPoint(1, 1));
        EXPECT_FALSE(box.isVisible());
    }
    {
        AboutBox box(nullptr, &opener);
        showBox(box);
        // Through the window: the key goes to the notice, which has the focus, and on to the box.
        ASSERT_EQ(QApplication::focusWidget(), box.notice());
        QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(AboutBoxTest, EveryOpeningStartsTheCreditsOverWithUnvisitedLinks) {
    // Outlives the first box, so that its count can be compared with the second one's.
    int firstCredits = 0;
    {
        AboutBox first(nullptr, &opener);
        // Counted before the box is shown, so that only these ticks move the credits.
        firstCredits = firstTickWithCredits(first.credits());
        showBox(first);
        QTest::mouseClick(first.webLink()->label(), Qt::LeftButton);
        ASSERT_TRUE(first.webLink()->isVisited());
        // Carries the credits far from their start, so a position kept between openings would show
        // up in the second box.
        for (int i = 0; i < 300; ++i)
            first.credits()->tick();
        clickAt(first, centreOf(first, first.credits()));
        ASSERT_FALSE(first.isVisible());
    }
    // The first entry rises no earlier than 15 ticks after the start.
    EXPECT_GE(firstCredits, 15);

    AboutBox second(nullptr, &opener);
    EXPECT_FALSE(second.webLink()->isVisited());
    EXPECT_FALSE(second.mailLink()->isVisited());
    // Checks the painted colour as well as the flag: the unvisited colour must be there and the
    // visited one must not.
    EXPECT_TRUE(shows(second.webLink()->label(), second.webLink()->colourUnvisited()));
    EXPECT_FALSE(shows(second.webLink()->label(), second.webLink()->colourVisited()));
    // This box is not shown either, so its count is made under the same conditions as the first.
    EXPECT_EQ(firstTickWithCredits(second.credits()), firstCredits);
}

} // namespace

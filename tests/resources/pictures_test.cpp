// The drawn pictures as the program gets them: through the compiled-in resources.

#include "resources/pictures.h"
#include "tests/support/printers.h"

#include <QDirIterator>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace packhound;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fetches the program's pictures both by resource alias and through the functions that hand them
// out, and checks sizes, transparency, order and that no two pictures are mixed up. The imageOf()
// overloads bring icons and pixmaps to one pixel format, so that comparing two images compares
// what is drawn. The alias test walks the resource folders and takes the size due from
// expectedSize(), while the other tests start from the icon, status, busy and coin functions.
QImage imageOf(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}
// Keeps the pixmap's own size, unlike the icon overload, which asks for 16 by 16.
QImage imageOf(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// A picture drawn on a transparent ground: some pixels are clear, some are fully drawn.
bool hasClearGroundAndSolidFigure(const QImage& image) {
    // Both flags only ever turn on. Half-transparent edge pixels count for neither, so a fully
    // opaque picture and an empty image both fail.
    bool clear = false;
    bool solid = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            clear = clear || alpha == 0;
            solid = solid || alpha == 255;
        }
    }
    return clear && solid;
}

// The size every picture in a resource folder must have.
QSize expectedSize(const QString& alias) {
    if (alias.startsWith(u":/tree/"_s))
        return {16, 16};
    if (alias.startsWith(u":/status/"_s))
        return {22, 22};
    if (alias.startsWith(u":/busy/"_s))
        return {48, 40};
    if (alias == u":/about/coin.png"_s)
        return {48, 48};
    if (alias.startsWith(u":/app/packhound-"_s)) {
        // The prefix is 16 characters long and ".png" is 4, so ":/app/packhound-128.png" leaves
        // "128". A name without a number there gives 0, which no loaded picture can have.
        const int size = alias.mid(16).chopped(4).toInt();
        return {size, size};
    }
    // An invalid size, so a file added to a folder without a rule here fails the test.
    return {};
}

TEST(Pictures, EveryAliasLoadsAtItsSize) {
    treeIcons(0); // makes sure the resources are registered
    QStringList aliases;
    for (const QString& folder : {u":/app"_s, u":/tree"_s, u":/status"_s, u":/busy"_s, u":/about"_s}) {
        // Subdirectories are needed for the tree icons, which lie in one folder per set.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            aliases << it.next();
    }
    for (const QString& alias : aliases) {
        SCOPED_TRACE(alias.toStdString());
        const QImage image(alias);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), expectedSize(alias));
    }
    // The loop above passes when it finds no files at all; this list is what notices missing ones.
    // Of the busy frames only the first two are required, so their number may grow.
    const QStringList expected = {
        u":/app/packhound-16.png"_s,  u":/app/packhound-22.png"_s,
        u":/app/packhound-32.png"_s,  u":/app/packhound-48.png"_s,
        u":/app/packhound-64.png"_s,  u":/app/packhound-128.png"_s,
        u":/app/packhound-256.png"_s, u":/status/link-down.png"_s,
        u":/status/link-up.png"_s,    u":/status/server-down.png"_s,
        u":/status/server-up.png"_s,  u":/about/coin.png"_s,
        u":/busy/00.png"_s,           u":/busy/01.png"_s,
    };
    for (const QString& alias : expected)
        EXPECT_TRUE(aliases.contains(alias)) << alias.toStdString();
    for (const QString& set : {u"beos"_s, u"mechanique"_s}) {
        for (int index = 0; index < 6; ++index)
            EXPECT_TRUE(aliases.contains(u":/tree/%1/%2.png"_s.arg(set).arg(index)))
                << set.toStdString() << index;
    }
}

TEST(Pictures, TreeIconsAreTwoSetsOfSixDistinctIcons) {
    const QList<QIcon> beos = treeIcons(0);
    const QList<QIcon> mechanique = treeIcons(1);
    ASSERT_EQ(beos.size(), 6);
    ASSERT_EQ(mechanique.size(), 6);
    for (const QList<QIcon>* set : {&beos, &mechanique}) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const QImage image = imageOf(set->at(i));
            EXPECT_EQ(image.size(), QSize(16, 16));
            EXPECT_TRUE(hasClearGroundAndSolidFigure(image));
            // Compares with the earlier icons only, which covers each pair once.
            for (int j = 0; j < i; ++j)
                EXPECT_NE(image, imageOf(set->at(j))) << "same picture at " << j;
        }
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(imageOf(beos[i]), imageOf(mechanique[i])) << i;
}

TEST(Pictures, AnyVisualButZeroChoosesTheSecondSet) {
    const QList<QIcon> mechanique = treeIcons(1);
    // Values above 1, a negative one and a large one: none may index past the two sets.
    for (const int visual : {2, 7, -1, 250}) {
        const QList<QIcon> icons = treeIcons(visual);
        ASSERT_EQ(icons.size(), 6) << visual;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(imageOf(icons[i]), imageOf(mechanique[i])) << visual << " " << i;
    }
}

TEST(Pictures, StatusPicturesAreFourDistinctPictures) {
    QList<QImage> seen;
    for (const StatusPicture which : {StatusPicture::LinkDown, StatusPicture::LinkUp,
                                      StatusPicture::ServerDown, StatusPicture::ServerUp}) {
        const QImage image = imageOf(statusPicture(which));
        SCOPED_TRACE(static_cast<int>(which));
        EXPECT_EQ(image.size(), QSize(22, 22));
        EXPECT_TRUE(hasClearGroundAndSolidFigure(image));
        // The new picture is held against all those before it, so a copied file fails at its
        // second use.
        EXPECT_FALSE(seen.contains(image));
        seen << image;
    }
}

TEST(Pictures, BusyFramesPlayInOrderAndMoveFromFrameToFrame) {
    const QList<QPixmap> frames = busyFrames();
    // Fatal because the next line takes the last frame of the list, and because a single frame
    // would be compared with itself.
    ASSERT_GE(frames.size(), 2);
    // Starting with the last frame also checks the step where the loop wraps round to the first.
    QImage previous = imageOf(frames.constLast());
    // The index gives a two-digit file name, so frame 1 must equal 01.png. A gap in the numbering
    // loads as a null picture and fails.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage image = imageOf(frames[i]);
        EXPECT_EQ(image.size(), QSize(48, 40));
        EXPECT_NE(image, previous) << "the loop shows a standing frame";
        // The frame against its file loaded the same way: a pixmap with transparency is stored
        // premultiplied on some platforms, and the round trip back rounds differently from one
        // processor to the next, so a pixmap never compares exactly with the file's own image.
        EXPECT_EQ(image, imageOf(QPixmap(u":/busy/%1.png"_s.arg(i, 2, 10, QLatin1Char('0')))))
            << "frames come in the order of their numbers";
        previous = image;
    }
}

TEST(Pictures, AppIconHasEverySizeOfTheIconTheme) {
    const QList<QSize> sizes = appIcon().availableSizes();
    for (const int size : {16, 22, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // QIcon may scale a larger picture down to fit, so this alone would not prove that a 48 pixel
    // file exists; the list of sizes does.
    EXPECT_EQ(appIcon().pixmap(48, 48).size(), QSize(48, 48));
}

// The credits leave out exactly the colour 192,192,192; anything near it would show as a grey fringe.
TEST(Pictures, CoinIsSixteenColoursOnTheLeftOutGrey) {
    const QImage coin = coinBitmap();
    ASSERT_EQ(coin.size(), QSize(48, 48));
    // Without alpha each pixel reads as opaque, so it can be compared directly with a qRgb value.
    EXPECT_FALSE(coin.hasAlphaChannel());
    const QRgb grey = qRgb(192, 192, 192);
    for (const QPoint corner : {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47)})
        EXPECT_EQ(coin.pixel(corner), grey);
    EXPECT_NE(coin.pixel(24, 24), grey);
    // The ground colour is counted too, which leaves at most 15 for the coin itself.
    QSet<QRgb> colours;
    for (int y = 0; y < coin.height(); ++y) {
        for (int x = 0; x < coin.width(); ++x)
            colours.insert(coin.pixel(x, y));
    }
    EXPECT_LE(colours.size(), 16);
    for (const QRgb colour : colours) {
        // Near means less than 24 away in all three channels at once: 200,200,200 is near,
        // 192,192,128 is not, because its blue is 64 away. The exact grey is near as well and is
        // let through below.
        const bool nearGrey = std::abs(qRed(colour) - 192) < 24 && std::abs(qGreen(colour) - 192) < 24 &&
                              std::abs(qBlue(colour) - 192) < 24;
        EXPECT_TRUE(colour == grey || !nearGrey) << std::hex << colour;
    }
}

} // namespace

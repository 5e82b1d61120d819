// "&Prefs" in the real main window: the Preferences dialog runs modally over the live settings,
// and a new icon set reaches the tree at once.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "mainwindow/mainwindow.h"
#include "preferences/preferencesdialog.h"
#include "resources/pictures.h"
#include "settings/settings.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/catalogueview.h"
#include "tests/support/printers.h"
#include "widgets/controlid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace packhound;

namespace {

// Opens the Preferences dialog with a real click and works it from inside, since that click does
// not return until the dialog closes. A test hands its steps to pressPrefs() as a function, and
// those steps must end by closing the dialog. The test does this twice over the same settings,
// first cancelling and then accepting, and compares the drawn tree icon after each.
class PreferencesButtonTest : public test::StartedWindowFixture {
protected:
    // Presses "&Prefs" and, while the dialog runs, lets `act` work it as the user would.
    void pressPrefs(const std::function<void(PreferencesDialog&)>& act) {
        bool ran = false;
        // Queued before the click, because the click blocks in the dialog's event loop and the
        // timer fires there. A failing ASSERT leaves only the lambda; `ran` then stays false and
        // the check after the click fails as well.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            act(*dialog);
        });
        auto* prefs = control<QAbstractButton>(*window, "prefs");
        QTest::mouseClick(prefs, Qt::LeftButton, {}, prefs->rect().center());
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog has closed";
    }
    static void click(PreferencesDialog& dialog, int id) {
        auto* button = findControl<QAbstractButton>(&dialog, id);
        // Aims near the left end, at (10, 10) for a button 20 high, however wide the button is.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
    }
};

TEST_F(PreferencesButtonTest, SaveChangesTheLiveSettingsAndTheTreeIcons) {
    Bot& zed = window->catalogue().addBot("#chan", "Zed|dcc");
    window->model().publishNow();
    const QModelIndex item = window->model().indexOf(zed);
    const auto shown = [item] { return test::shownIcon(item); };
    const QImage beos = shown();

    pressPrefs([](PreferencesDialog& dialog) {
        EXPECT_EQ(findControl<QLineEdit>(&dialog, 1060)->text(), QStringLiteral("mIRC"));
        findControl<QLineEdit>(&dialog, 1060)->setText(QStringLiteral("Other"));
        // Control 1049 picks icon set 1 and control 2 cancels; in the second run control 1
        // accepts.
        click(dialog, 1049);
        click(dialog, 2);
    });
    EXPECT_EQ(window->settings().ddeServer, QStringLiteral("mIRC")) << "Cancel changed nothing";
    EXPECT_EQ(shown(), beos);

    pressPrefs([](PreferencesDialog& dialog) {
        findControl<QLineEdit>(&dialog, 1060)->setText(QStringLiteral("Other"));
        click(dialog, 1049);
        click(dialog, 1);
    });
    EXPECT_EQ(window->settings().ddeServer, QStringLiteral("Other"));
    EXPECT_EQ(window->settings().visual, 1);
    // A bot that has said nothing yet is drawn with the silent icon in its disabled look.
    EXPECT_EQ(shown(), treeIcons(1)[TreeImage::SilentBot].pixmap(16, QIcon::Disabled).toImage());
    EXPECT_NE(shown(), beos);
}

} // namespace

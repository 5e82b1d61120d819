#pragma once

// A main window started on a settings file of the test's own, with questions answered by a
// scripted prompter, time from the test's clock and ticks driven by hand.

#include "mainwindow/mainwindow.h"
#include "tests/support/fakeircclient.h"
#include "tests/support/scriptedprompter.h"
#include "widgets/controlid.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace packhound::test {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString settingsFile() const { return dir.filePath(QStringLiteral("Packhound.conf")); }

    /// Stores a value under its registry name before the window starts.
    void store(const QString& key, const QVariant& value) {
        QSettings file(settingsFile(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Preferences/") + key, value);
    }

    /// What startWindow() builds its window from, for a test that needs the window unstarted.
    MainWindowOptions windowOptions(int tickMs = 0) {
        MainWindowOptions options;
        options.prompter = prompter;
        options.settingsFile = settingsFile();
        options.tickMs = tickMs;
        options.timeouts = timeouts;
        options.catalogueStore = catalogueStore;
        if (!systemClock)
            options.clock = [this] { return clock; };
        return options;
    }

    /// The same with a fake IRC client that the test plays, put in `fake` once the window starts.
    MainWindowOptions windowOptions(FakeIrcClient*& fake, int tickMs = 0) {
        MainWindowOptions options = windowOptions(tickMs);
        options.makeClient = [&fake](const Settings&, IrcClient::Log, ClientTimeouts) {
            auto client = std::make_unique<FakeIrcClient>();
            fake = client.get();
            return client;
        };
        return options;
    }

    std::unique_ptr<MainWindow> startWindow(int tickMs = 0) {
        auto window = std::make_unique<MainWindow>(windowOptions(tickMs));
        window->start();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    /// The window's control of that object name.
    template <class Control = QWidget> static Control* control(const MainWindow& window, const char* name) {
        return window.findChild<Control*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    ScriptedPrompter scripted;
    Prompter* prompter = &scripted;
    std::int64_t clock = 1000;
    /// How long the window's link waits for the client.
    ClientTimeouts timeouts;
    /// The window reads the system's time instead of `clock`; set before it starts.
    bool systemClock = false;
    /// Where the window keeps its catalogue between runs; it keeps none unless a test says so.
    QString catalogueStore;
};

/// A window started at set-up on the system's time, with nothing stored before it starts.
class StartedWindowFixture : public WindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        systemClock = true;
        window = startWindow();
        tree = control<QTreeView>(*window, "botTree");
        ASSERT_NE(tree, nullptr);
    }

    std::unique_ptr<MainWindow> window;
    QTreeView* tree = nullptr;
};

} // namespace packhound::test

// How the program names itself to the desktop.

#include "app/application.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace packhound;

namespace {

// A display name would make Qt append " — Packhound" to every window title on the desktop.
TEST(Application, NamesItselfWithoutADisplayNameThatWouldChangeTheTitles) {
    Application::describe();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Packhound"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("packhound"));
    // Without a display name of its own, Qt's follows the application name.
    QCoreApplication::setApplicationName(QStringLiteral("Renamed"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Renamed"));
}

} // namespace

// The main window on Wayland, in a headless weston: the compositor places it, so the window can only
// size itself, with the frame its decorations draw as wide as the output, as on X11.
#include "app/Unit1.h"
#include "support/main_window_fixture.h"
#include "support/temp_folder.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

TEST(MainWindowOnWayland, ItsFrameIsAsWideAsTheOutputAtItsOwnHeight)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland")) << "run it under weston (run_under_weston)";
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    const QRect output = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000));
    // The decorations' margins are known once the window is on the output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() != window->geometry(); }, 10000))
        << "no decorations";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().width() == output.width(); }, 5000))
        << "frame " << window->frameGeometry().width() << " x " << window->frameGeometry().height() << ", window "
        << window->width() << ", output " << output.width();
    EXPECT_EQ(window->height(), 702 + window->MainMenu1->height()) << "the window is as high as designed";
}

}  // namespace
}  // namespace vizorel

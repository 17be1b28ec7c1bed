// What the About window tells an X window manager, read back from a real X server: it runs under
// xvfb-run, where no window manager rewrites the properties.
#include "app/Unit2.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Shows the About window on a real X server and reads its properties back as raw 32-bit words.
// SetUp fetches Qt's own xcb connection, so the queries travel over the same connection as the
// window's requests. The helpers build on one another: atom turns a name into the server's number,
// values reads a property by that number, and has looks for a named atom among the words read. The
// tests must wait for exposure before reading.
class AboutWindowOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform and an X server (run through xvfb-run)";
        // Qt owns this connection, so it is used here and not closed.
        connection_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    xcb_atom_t atom(const char* name) const
    {
        // The 0 asks the server to create an unknown name, so XCB_ATOM_NONE comes back only when
        // no reply arrives.
        const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // The 32-bit values of a window property, empty when the window has none.
    std::vector<std::uint32_t> values(const QWidget& window, xcb_atom_t property) const
    {
        // The length is counted in 32-bit units: 1024 allows up to 4096 bytes. The window id is
        // asked for at each call because it changes when the native window is made anew.
        const auto cookie = xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window.winId()), property,
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes, so a 20-byte property gives 20 / 4 = 5 words.
        return {first, first + xcb_get_property_value_length(reply.get()) / 4};
    }

    bool has(const std::vector<std::uint32_t>& atoms, const char* name) const
    {
        return std::find(atoms.begin(), atoms.end(), atom(name)) != atoms.end();
    }

    xcb_connection_t* connection_ = nullptr;
};

}  // namespace

TEST_F(AboutWindowOnX11, IsANormalWindowKeptOutOfTheTaskbarAtEveryShowing)
{
    TForm2 form;
    // Closing destroys the native window; the second showing gets a new one.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        form.showInFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(has(values(form, atom("_NET_WM_STATE")), "_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_EQ(values(form, atom("_NET_WM_WINDOW_TYPE")), std::vector<std::uint32_t>{atom("_NET_WM_WINDOW_TYPE_NORMAL")});
        // A transient would be kept above the main window.
        EXPECT_TRUE(values(form, XCB_ATOM_WM_TRANSIENT_FOR).empty());

        const std::vector<std::uint32_t> motif = values(form, atom("_MOTIF_WM_HINTS"));
        // The indexing below needs these words, hence an ASSERT. Word 1 holds the functions, here
        // 4 | 32 = 36, and word 2 the decorations, 2 | 8 = 10.
        ASSERT_EQ(motif.size(), 5u);
        constexpr std::uint32_t move = 4, close = 32, border = 2, title = 8;
        EXPECT_EQ(motif[1], move | close);
        EXPECT_EQ(motif[2], border | title);

        form.BitBtn1->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isHidden(); }, 2000));
    }
}

TEST_F(AboutWindowOnX11, AsksForItsPlaceAndAFixedSize)
{
    TForm2 form;
    form.showInFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::vector<std::uint32_t> hints = values(form, XCB_ATOM_WM_NORMAL_HINTS);
    // The size hints are laid out as flags, x, y, width, height, minimum width and height, maximum
    // width and height, so index 8 needs nine words.
    ASSERT_GE(hints.size(), 9u);
    constexpr std::uint32_t userPosition = 1, minimumSize = 16, maximumSize = 32;
    EXPECT_TRUE(hints[0] & userPosition);
    EXPECT_EQ(hints[1], 259u);
    EXPECT_EQ(hints[2], 209u);
    EXPECT_TRUE(hints[0] & minimumSize);
    EXPECT_TRUE(hints[0] & maximumSize);
    // Equal minimum and maximum, 201 by 108, leave the window manager no other size to offer.
    EXPECT_EQ(hints[5], 201u);
    EXPECT_EQ(hints[6], 108u);
    EXPECT_EQ(hints[7], 201u);
    EXPECT_EQ(hints[8], 108u);
}

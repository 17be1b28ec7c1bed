// Fontconfig loaded on a thread of its own while the window's font is matched on this one: the
// match is the one it always was, and the configuration holds the system's fonts afterwards.

#include "app/font_warmup.h"
#include "app/window_font.h"

#include <QFontInfo>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <optional>

namespace vizorel {
namespace {

TEST(FontWarmup, LeavesTheWindowFontAndTheSystemsFontsAsTheyWere)
{
    std::optional<FontWarmup> warmup(std::in_place);
    const QString family = QFontInfo(windowFont()).family();
    warmup.reset();
    EXPECT_EQ(family, QStringLiteral("DejaVu Sans"));
    const FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->nfont, 0);
}

}  // namespace
}  // namespace vizorel

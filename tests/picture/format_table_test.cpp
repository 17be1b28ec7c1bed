// The format table's rows stay where they are: a row found before the JPEG rows were registered is
// still the row found after.
#include "picture/format_table.h"

#include <gtest/gtest.h>

namespace vizorel {
namespace {

TEST(FormatTableRows, ARowFoundBeforeTheJpegRowsAreRegisteredStaysValid)
{
    const FormatRow* bitmap = findFormatByExtension("bmp");
    ASSERT_NE(bitmap, nullptr);
    const FormatRow* first = formatTable().data();
    registerJpegFormats();
    EXPECT_EQ(findFormatByExtension("bmp"), bitmap);
    EXPECT_EQ(formatTable().data(), first);
    EXPECT_EQ(bitmap->kindName, "TBitmap");
    EXPECT_EQ(bitmap->kind, GraphicKind::Bitmap);
}

}  // namespace
}  // namespace vizorel

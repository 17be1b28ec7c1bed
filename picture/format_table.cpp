/*
 * Keeps one fixed table of formats, looks rows up by extension or kind name, and passes a file to
 * the reader of its kind. Both lookups go through formatTable(), so until registerJpegFormats()
 * has run a JPEG extension gives null, just as an unknown one does.
 */
#include "picture/format_table.h"

#include "picture/bitmap_reader.h"
#include "picture/graphic.h"
#include "picture/jpeg_reader.h"
#include "platform/ascii_case.h"
#include "platform/failure.h"

#include <array>

namespace vizorel {

namespace {

constexpr std::array<FormatRow, 6> rows{{
    {"wmf", GraphicKind::Metafile, "Metafiles", "TMetafile"},
    {"emf", GraphicKind::Metafile, "Enhanced Metafiles", "TMetafile"},
    {"ico", GraphicKind::Icon, "Icons", "TIcon"},
    {"bmp", GraphicKind::Bitmap, "Bitmaps", "TBitmap"},
    {"jpeg", GraphicKind::Jpeg, "JPEG Image File", "TJPEGImage"},
    {"jpg", GraphicKind::Jpeg, "JPEG Image File", "TJPEGImage"},
}};
// formatTable() hides the JPEG rows by cutting the table short, so they must stay last and this
// must equal the index of the first.
constexpr std::size_t rowsBeforeJpeg = 4;

// Start-up registers the JPEG rows before any window exists, on the one thread that looks rows up.
bool jpegRegistered = false;

}  // namespace

std::span<const FormatRow> formatTable()
{
    return std::span(rows).first(jpegRegistered ? rows.size() : rowsBeforeJpeg);
}

void registerJpegFormats()
{
    jpegRegistered = true;
}

const FormatRow* findFormatByExtension(std::string_view extension)
{
    const std::span<const FormatRow> table = formatTable();
    for (auto row = table.rbegin(); row != table.rend(); ++row)
        if (equalIgnoringAsciiCase(row->extension, extension))
            return &*row;
    return nullptr;
}

const FormatRow* findFormatByKindName(std::string_view kindName)
{
    // The first match wins where rows share a name: "TMetafile" gives the wmf row.
    for (const FormatRow& row : formatTable())
        if (row.kindName == kindName)
            return &row;
    return nullptr;
}

std::string extensionOf(std::string_view path)
{
    // Searching for both marks at once keeps a directory's dot out: "a.b/c" stops at the slash and
    // gives nothing, "a/b.JPG" gives "JPG".
    const auto mark = path.find_last_of("./");
    if (mark == std::string_view::npos || path[mark] != '.')
        return {};
    return std::string(path.substr(mark + 1));
}

std::unique_ptr<Graphic> readGraphic(GraphicKind kind, ByteSource& in, MemoryPool& pool)
{
    switch (kind) {
    case GraphicKind::Bitmap: return readBitmap(in, pool);
    case GraphicKind::Jpeg: return readJpeg(in, pool);
    // Icons and metafiles are known by name only: the viewer never draws them.
    case GraphicKind::Icon: throw EInvalidGraphic(messages::iconInvalid);
    case GraphicKind::Metafile: throw EInvalidGraphic(messages::metafileInvalid);
    }
    throw EInvalidGraphic(messages::bitmapInvalid);
}

}  // namespace vizorel

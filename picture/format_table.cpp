#include "picture/format_table.h"

#include "picture/bitmap_reader.h"
#include "picture/graphic.h"
#include "picture/jpeg_reader.h"
#include "platform/failure.h"

#include <algorithm>

namespace vizorel {

namespace {

std::vector<FormatRow>& rows()
{
    static std::vector<FormatRow> table{
        {"wmf", GraphicKind::Metafile, "Metafiles", "TMetafile"},
        {"emf", GraphicKind::Metafile, "Enhanced Metafiles", "TMetafile"},
        {"ico", GraphicKind::Icon, "Icons", "TIcon"},
        {"bmp", GraphicKind::Bitmap, "Bitmaps", "TBitmap"},
    };
    return table;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

const std::vector<FormatRow>& formatTable()
{
    return rows();
}

void registerJpegFormats()
{
    if (findFormatByExtension("jpg"))
        return;
    rows().push_back({"jpeg", GraphicKind::Jpeg, "JPEG Image File", "TJPEGImage"});
    rows().push_back({"jpg", GraphicKind::Jpeg, "JPEG Image File", "TJPEGImage"});
}

const FormatRow* findFormatByExtension(std::string_view extension)
{
    const auto& table = rows();
    for (auto row = table.rbegin(); row != table.rend(); ++row)
        if (equalIgnoringCase(row->extension, extension))
            return &*row;
    return nullptr;
}

const FormatRow* findFormatByKindName(std::string_view kindName)
{
    for (const auto& row : rows())
        if (row.kindName == kindName)
            return &row;
    return nullptr;
}

std::string extensionOf(std::string_view path)
{
    const auto mark = path.find_last_of("./");
    if (mark == std::string_view::npos || path[mark] != '.')
        return {};
    return std::string(path.substr(mark + 1));
}

std::unique_ptr<Graphic> readGraphic(GraphicKind kind, ByteSource& in, MemoryBlock& spareFile)
{
    switch (kind) {
    case GraphicKind::Bitmap: return readBitmap(in);
    case GraphicKind::Jpeg: return readJpeg(in, spareFile);
    // Icons and metafiles are known by name only: the viewer never draws them.
    case GraphicKind::Icon: throw EInvalidGraphic(messages::iconInvalid);
    case GraphicKind::Metafile: throw EInvalidGraphic(messages::metafileInvalid);
    }
    throw EInvalidGraphic(messages::bitmapInvalid);
}

}  // namespace vizorel

#pragma once
// Which kind of graphic a file is, by its extension; and which kind a stored record names.

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vizorel {

class ByteSource;
class Graphic;
class MemoryPool;

enum class GraphicKind { Metafile, Icon, Bitmap, Jpeg };

struct FormatRow {
    std::string_view extension;  // lower case, no dot
    GraphicKind kind;
    std::string_view description;
    std::string_view kindName;
};

// Rows 1 to 4 from the first use; the JPEG rows once registerJpegFormats() has run. The rows are
// fixed: a row found once stays where it is.
std::span<const FormatRow> formatTable();
// Appends "jpeg" and "jpg"; start-up calls it once, before any window exists. Idempotent.
void registerJpegFormats();

// Without regard to case, from the last row to the first; null when none matches.
const FormatRow* findFormatByExtension(std::string_view extension);
// Exactly, letter case included; null when none matches.
const FormatRow* findFormatByKindName(std::string_view kindName);

// What follows the last "." of the path, when that dot comes after the last "/"; else empty.
std::string extensionOf(std::string_view path);

// A new graphic of the kind, read from the source by that kind's reader: the JPEG reader copies the
// file, the bitmap reader its pixels, into blocks of the pool that suit them.
std::unique_ptr<Graphic> readGraphic(GraphicKind kind, ByteSource& in, MemoryPool& pool);

}  // namespace vizorel

#pragma once
// The picture the picture control shows: no graphic or one, owned; replaced only by a load that
// succeeds.

#include "picture/memory_block.h"

#include <functional>
#include <memory>
#include <string>

#include <QPoint>
#include <QRect>

class QPainter;

namespace vizorel {

class ByteSource;
class Graphic;
enum class GraphicKind;

class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Called after every replacement of the graphic.
    void setChangeNotice(std::function<void()> notice) { changeNotice_ = std::move(notice); }

    // The file's extension picks the reader; a failure leaves the picture as it was.
    void loadFromFile(const std::string& path);
    // A stored picture record: name length, kind name, byte count, the graphic's bytes.
    void readStoredRecord(ByteSource& in);

    int width() const;
    int height() const;
    const Graphic* graphic() const { return graphic_.get(); }

    // Paints the part `exposed` (picture coordinates) with the picture's top-left at `origin`.
    void draw(QPainter& painter, QPoint origin, const QRect& exposed);

private:
    std::unique_ptr<Graphic> readGraphicOrFail(GraphicKind kind, ByteSource& in);
    void replace(std::unique_ptr<Graphic> graphic);

    std::unique_ptr<Graphic> graphic_;
    MemoryBlock spareFile_;  // the file memory of the graphic replaced last, for the next load
    std::function<void()> changeNotice_;
};

}  // namespace vizorel

#pragma once
// The picture the picture control shows: no graphic or one, owned; replaced only by a load that
// succeeds. Once its decodes run on the decoding thread, a first draw of a large JPEG starts its
// decode there and shows the part decoded so far; the decode cache decodes neighbours ahead.

#include "picture/decode_cache.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <QPoint>
#include <QRect>
#include <QRegion>

class QPainter;
class QTimer;

namespace vizorel {

class ByteSource;
class Graphic;
class JpegGraphic;
enum class GraphicKind;

class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Called after every replacement of the graphic, when a decode on the decoding thread has
    // failed, and when one held back may start: its owner paints again.
    void setChangeNotice(std::function<void()> notice) { changeNotice_ = std::move(notice); }
    // Called while a decode on the decoding thread runs and when it is complete, with the part of
    // the picture newly there to show.
    void setAreaNotice(std::function<void(const QRect&)> notice) { areaNotice_ = std::move(notice); }
    // Asked when a decode of the picture shown starts: the part of the picture (its coordinates)
    // that the user sees, which is decoded first and shown as soon as it is final.
    void setViewSource(std::function<QRect()> view) { viewSource_ = std::move(view); }

    // The file's extension picks the reader; a failure leaves the picture as it was.
    void loadFromFile(const std::string& path);
    // A stored picture record: name length, kind name, byte count, the graphic's bytes.
    void readStoredRecord(ByteSource& in);

    int width() const;
    int height() const;
    const Graphic* graphic() const { return graphic_.get(); }

    // Paints the part `exposed` (picture coordinates) with the picture's top-left at `origin`.
    void draw(QPainter& painter, QPoint origin, const QRect& exposed);

    // From now on large JPEG files decode on the decoding thread, and the cache may decode ahead;
    // until then every decode runs at the first draw. Whatever fails in an event of the picture's
    // own (a decode's ending, its timers) goes to `failureNotice`, a decode's failure once;
    // `settledNotice` hears when the decode of the graphic shown has ended.
    void decodeOnThread(std::function<void(std::exception_ptr)> failureNotice, std::function<void()> settledNotice);
    // No decode of the graphic shown is running or due.
    bool settled() const;
    // A draw now shows pixels of the graphic: it is settled, or its decode has a part to show.
    bool showsPixels() const;

    DecodeCache& cache() { return cache_; }
    const DecodeCache& cache() const { return cache_; }

private:
    std::unique_ptr<Graphic> readGraphicOrFail(GraphicKind kind, ByteSource& in);
    // A load of a file the cache holds: its complete picture, or the file read and the decode running
    // ahead that it is to show.
    struct Loaded {
        std::unique_ptr<Graphic> graphic;
        std::shared_ptr<FileDecode> decode;
    };
    Loaded readChecked(GraphicKind kind, ByteSource& in, const std::string& path);
    void replace(std::unique_ptr<Graphic> graphic, std::string path = {});
    bool decodesAtOnce(const JpegGraphic& jpeg) const;
    // The decode of the graphic shown running on the decoding thread; null when none is.
    const JpegDecoding* decodingShown() const;
    // The part in view of the decode of the graphic shown is final: the user has seen it.
    bool viewOnScreen() const;
    void shownEnded(FileDecode& decode);
    void showNewArea();
    // Runs an event of the picture's own through the failure door.
    void guarded(const std::function<void()>& event) noexcept;

    std::unique_ptr<Graphic> graphic_;
    std::string path_;  // the full path the graphic shown came from; empty for a stored record
    std::function<void()> changeNotice_;
    std::function<void(const QRect&)> areaNotice_;
    std::function<QRect()> viewSource_;
    QRect viewAsked_;  // of the decode of the graphic shown
    QRegion areaShown_;  // of a decode on the decoding thread
    std::function<void(std::exception_ptr)> failureNotice_;
    std::function<void()> settledNotice_;
    std::unique_ptr<QTimer> areaTimer_;  // shows the new part while a decode runs
    std::unique_ptr<QTimer> stepTimer_;  // holds a decode back while the user steps past pictures
    bool steppingOn_ = false;  // the last replacement stopped a decode whose part in view was not there
    // Last: it goes first, and with it every ending that could still reach this picture.
    DecodeCache cache_;
};

}  // namespace vizorel

#pragma once
// The picture the picture control shows: no graphic or one, owned; replaced only by a load that
// succeeds. Once decoding moves to a thread of its own, a first draw starts the decode there and
// shows the rows decoded so far, and the pictures next to it can be made ready ahead.

#include "picture/memory_block.h"
#include "picture/pixel_memory_pool.h"
#include "picture/ready_pictures.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

class QPainter;
class QTimer;

namespace vizorel {

struct AheadDecode;
class ByteSource;
class DecodeWorker;
class Graphic;
class JpegDecoding;
class JpegGraphic;
enum class GraphicKind;

class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Called after every replacement of the graphic, when a decode elsewhere has failed, and when
    // one held back may start: its owner paints again.
    void setChangeNotice(std::function<void()> notice) { changeNotice_ = std::move(notice); }
    // Called while a decode elsewhere runs and when it is complete, with rows first .. end - 1 newly
    // there to show.
    void setRowsNotice(std::function<void(int first, int end)> notice) { rowsNotice_ = std::move(notice); }

    // The file's extension picks the reader; a failure leaves the picture as it was.
    void loadFromFile(const std::string& path);
    // A stored picture record: name length, kind name, byte count, the graphic's bytes.
    void readStoredRecord(ByteSource& in);

    int width() const;
    int height() const;
    const Graphic* graphic() const { return graphic_.get(); }

    // Paints the part `exposed` (picture coordinates) with the picture's top-left at `origin`.
    void draw(QPainter& painter, QPoint origin, const QRect& exposed);

    // From now on large JPEG files decode on a thread of their own; until then every decode runs
    // at the first draw. The failure of a decode that ends there goes to `failureNotice`, once;
    // `settledNotice` hears when the decode of the graphic shown has ended.
    void decodeInBackground(std::function<void(std::exception_ptr)> failureNotice, std::function<void()> settledNotice);
    // No decode of the graphic shown is running or due.
    bool settled() const;
    // A draw now shows pixels of the graphic: it is settled, or its decode has rows to show.
    bool showsRows() const;
    // Makes these files ready, the first first, on the decoding thread; keeps only them ready. What
    // cannot be made ready within the memory bound, or fails, is left to its load.
    void prepareAhead(std::vector<std::string> paths);
    // Keeps only the files of `paths` ready, or being made ready.
    void keepReady(const std::vector<std::string>& paths);
    // Stops decoding ahead and gives back the memory of everything made ready.
    void forgetAhead();
    // Whether the file at that full path is ready.
    bool isReady(const std::string& path) const { return ready_.holds(path); }
    // A file is being made ready on the decoding thread.
    bool preparingAhead() const { return ahead_ != nullptr; }
    // Of that, decoding: a load of that file now takes the decode over.
    bool decodingAhead() const;

private:
    std::unique_ptr<Graphic> readGraphicOrFail(GraphicKind kind, ByteSource& in);
    std::unique_ptr<Graphic> loadReady(GraphicKind kind, ByteSource& in, std::unique_ptr<Graphic> ready);
    void joinAhead(Graphic& graphic, const std::string& path);
    void replace(std::unique_ptr<Graphic> graphic, std::string path = {});
    void recycle(std::unique_ptr<Graphic> graphic);
    void recycle(MemoryBlock pixels);
    bool decodesAtOnce(const JpegGraphic& jpeg) const;
    // The decode of the graphic shown running elsewhere; null when none is.
    const JpegDecoding* decodingShown() const;
    void decodeElsewhere(JpegGraphic& jpeg);
    void decodeEnded(const std::shared_ptr<JpegDecoding>& decoding);
    void showNewRows();
    void stopAhead();
    void startAhead();
    void aheadEnded(const std::shared_ptr<AheadDecode>& job);

    std::unique_ptr<Graphic> graphic_;
    std::string path_;  // the full path the graphic shown came from; empty for a stored record
    MemoryBlock spareFile_;  // the file memory of the graphic replaced last, for the next load
    PixelMemoryPool sparePixels_;  // pixel memory no graphic holds, for the next decode
    std::function<void()> changeNotice_;
    std::function<void(int, int)> rowsNotice_;
    int rowsShown_ = 0;  // of a decode elsewhere
    std::function<void(std::exception_ptr)> failureNotice_;
    std::function<void()> settledNotice_;

    ReadyPictures ready_;
    std::vector<std::string> wanted_;  // to make ready, the first first
    std::vector<std::string> tried_;   // of those, the ones that could not be
    std::shared_ptr<AheadDecode> ahead_;  // running on the decoding thread
    unsigned generation_ = 0;  // counts the times everything made ready was forgotten
    std::shared_ptr<std::atomic<bool>> shownStop_;  // stops the decode of the graphic shown
    std::unique_ptr<QTimer> rowsTimer_;  // shows new rows while a decode runs
    std::unique_ptr<QTimer> stepTimer_;  // holds a decode back while the user steps past pictures
    bool steppingOn_ = false;  // the last replacement stopped a decode under way
    // Last: it goes first, and with it every ending that could still reach this picture.
    std::unique_ptr<DecodeWorker> worker_;
};

}  // namespace vizorel

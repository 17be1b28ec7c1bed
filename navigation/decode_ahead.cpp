#include "navigation/decode_ahead.h"

#include "browse/file_list_box.h"
#include "picture/picture.h"


namespace vizorel {

namespace {

// Long enough that stepping on at once (a held key, a turn of the wheel) decodes nothing ahead,
// short enough that a 24 MP neighbour is ready within a third of a second.
constexpr int restMs = 60;

}  // namespace

DecodeAhead::DecodeAhead(Picture& picture, const TFileListBox& files) : picture_(picture), files_(files)
{
    rest_.setSingleShot(true);
    rest_.setInterval(restMs);
    QObject::connect(&rest_, &QTimer::timeout, [this] { rested(); });
}

void DecodeAhead::aboutToShow(int row)
{
    // Before the file is read, so that what is let go makes room for it.
    picture_.keepReady(pathsOf({row, row - 1, row + 1}));
}

void DecodeAhead::shown(int row)
{
    if (row_ >= 0 && row != row_)
        travel_ = row > row_ ? 1 : -1;
    row_ = row;
    rest_.start();
}

void DecodeAhead::settled()
{
    // The rest counts from the picture complete: a user who steps on as soon as it is there is
    // passing through, and the picture just left is all that is kept.
    if (row_ >= 0)
        rest_.start();
}

void DecodeAhead::folderLeft()
{
    rest_.stop();
    row_ = -1;
    travel_ = 1;
    picture_.forgetAhead();
}

void DecodeAhead::rested()
{
    // A decode of the picture shown still running ends with settled().
    if (row_ < 0 || row_ != files_.itemIndex() || !picture_.settled())
        return;
    picture_.prepareAhead(pathsOf({row_ + travel_, row_ - travel_}));
}

std::vector<std::string> DecodeAhead::pathsOf(std::initializer_list<int> rows) const
{
    std::vector<std::string> paths;
    for (const int row : rows) {
        std::string path = files_.fileNameAt(row);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace vizorel

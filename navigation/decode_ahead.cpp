#include "navigation/decode_ahead.h"

#include "browse/file_list_box.h"
#include "picture/picture.h"

#include <string>
#include <vector>

namespace vizorel {

namespace {

// Long enough that stepping on at once (a held key, a turn of the wheel) decodes nothing ahead.
constexpr int restMs = 100;

}  // namespace

DecodeAhead::DecodeAhead(Picture& picture, const TFileListBox& files) : picture_(picture), files_(files)
{
    rest_.setSingleShot(true);
    rest_.setInterval(restMs);
    QObject::connect(&rest_, &QTimer::timeout, [this] { rested(); });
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
    // The decode of the picture shown ends with settled(), which rests again.
    if (row_ < 0 || row_ != files_.itemIndex() || !picture_.settled())
        return;
    std::vector<std::string> paths;
    for (const int row : {row_ + travel_, row_ - travel_}) {
        std::string path = files_.fileNameAt(row);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    picture_.prepareAhead(std::move(paths));
}

}  // namespace vizorel

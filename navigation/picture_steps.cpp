#include "navigation/picture_steps.h"

#include "app/dispatch.h"
#include "browse/file_list_box.h"
#include "navigation/neighbour_plan.h"
#include "picture/picture.h"
#include "picture/refresh_after_load.h"

namespace vizorel {

PictureSteps::PictureSteps(Picture& picture, const TFileListBox& files) : picture_(picture), files_(files)
{
    rest_.setSingleShot(true);
    QObject::connect(&rest_, &QTimer::timeout, [this] { dispatch([this] { rested(); }); });
}

void PictureSteps::showSelected()
{
    const int row = files_.itemIndex();
    const int travel = row_ >= 0 && row != row_ ? (row > row_ ? 1 : -1) : travel_;
    const NeighbourPlan plan = neighbourPlan(row, travel, files_.count());
    try {
        // Before the file is read, so that what is let go makes room for it.
        picture_.cache().keepOnly(pathsOf(plan.keep));
        picture_.loadFromFile(files_.fileName());
    } catch (...) {
        RefreshAfterLoad();
        throw;
    }
    RefreshAfterLoad();
    row_ = row;
    travel_ = travel;
    rest_.start(plan.restMs);
}

void PictureSteps::settled()
{
    // The rest counts from the picture complete: a user who steps on as soon as it is there is
    // passing through, and the picture just left is all that is kept.
    if (row_ >= 0)
        rest_.start(neighbourPlan(row_, travel_, files_.count()).restMs);
}

void PictureSteps::folderLeft()
{
    rest_.stop();
    row_ = -1;
    travel_ = 1;
    picture_.cache().forget();
}

void PictureSteps::rested()
{
    // A decode of the picture shown still running ends with settled().
    if (row_ < 0 || row_ != files_.itemIndex() || !picture_.settled())
        return;
    picture_.cache().decodeAhead(pathsOf(neighbourPlan(row_, travel_, files_.count()).ahead));
}

std::vector<std::string> PictureSteps::pathsOf(const std::vector<int>& rows) const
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

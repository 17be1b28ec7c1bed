#pragma once
// A step to a picture of the folder, as one call: the decodes of the neighbours kept, the file
// loaded, the view brought up to date with the file list's selection, and once the user rests on
// the picture its neighbours decoded ahead as neighbourPlan() says.

#include <QTimer>

#include <string>
#include <vector>

namespace vizorel {

class Picture;
class TFileListBox;

class PictureSteps {
public:
    PictureSteps(Picture& picture, const TFileListBox& files);

    // Shows the file list's selected entry. The buttons and the wheel's edge flags follow the
    // selection, also when the load raises.
    void showSelected();
    // The decode of the picture shown has ended.
    void settled();
    // The file list has left its folder: nothing of it is kept.
    void folderLeft();

private:
    void rested();
    std::vector<std::string> pathsOf(const std::vector<int>& rows) const;

    Picture& picture_;
    const TFileListBox& files_;
    QTimer rest_;
    int row_ = -1;    // the entry shown last
    int travel_ = 1;  // +1 down the list, -1 up
};

}  // namespace vizorel

#pragma once
// Makes the pictures next to the one shown ready once the user rests on it: the next one in the
// direction of travel first, then the other (often the one just left, which is kept as it was).

#include <QTimer>

#include <initializer_list>
#include <string>
#include <vector>

namespace vizorel {

class Picture;
class TFileListBox;

class DecodeAhead {
public:
    DecodeAhead(Picture& picture, const TFileListBox& files);

    // Before a load of the file list's entry `row`: only it and its neighbours stay ready.
    void aboutToShow(int row);
    // After a load of the file list's entry `row`.
    void shown(int row);
    // The decode of the picture shown has ended.
    void settled();
    // The file list has left its folder: nothing of it stays ready.
    void folderLeft();

private:
    void rested();
    std::vector<std::string> pathsOf(std::initializer_list<int> rows) const;

    Picture& picture_;
    const TFileListBox& files_;
    QTimer rest_;
    int row_ = -1;      // the entry shown last
    int travel_ = 1;    // +1 down the list, -1 up
};

}  // namespace vizorel

#pragma once
// The path the viewer is started with: a folder to start in, or a picture to show in its folder as
// after a click on it. A path it cannot open is reported in the usual failure box once the window
// is up, and the viewer starts in the current folder.

#include "picture/colour_target.h"

#include <exception>
#include <memory>
#include <string>

namespace vizorel {

struct StartPath {
    std::string fileName;         // the entry to select and show; empty: none
    std::exception_ptr failure;   // what the path met, to be shown; empty: nothing
    std::string decoding;         // the full path whose decode began before the window was shown
    std::shared_ptr<const ProfileBytes> decodedFor;  // the screen profile that decode converts to
};

// Makes the path's folder (or the file's folder) the current directory, before the lists read it;
// on a failure the current directory stays as it was. Relative paths are taken from the current
// folder; the path is bytes.
StartPath enterStartPath(const std::string& path);

// As soon as the main window exists, before it is shown: the picture given starts decoding ahead,
// in the primary screen's colours, so that its load finds the decode under way and shows it. On
// one core it waits for its load, as a click's does.
void decodeStartPicture(StartPath& start);

// Once the main window's lists have read the folder: shows the failure, or selects the file's entry
// and shows it as a click in the file list does. A file the list does not hold (its folder cannot
// be listed) is shown all the same, with nothing selected. A decode begun for another screen
// profile than the window's is let go first. Through the dispatch, like every handler.
void showStartPath(const StartPath& start);

}  // namespace vizorel

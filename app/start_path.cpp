#include "app/start_path.h"

#include "app/Unit1.h"
#include "app/dispatch.h"
#include "app/image_control.h"
#include "app/screen_profile.h"
#include "browse/file_list_box.h"
#include "picture/band_pool.h"
#include "picture/colour_target.h"
#include "picture/format_table.h"
#include "picture/refresh_after_load.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/folder_entries.h"
#include "platform/os_error.h"
#include "platform/regular_file.h"

#include <QGuiApplication>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace vizorel {

namespace {

// As the loader names a file in its messages: absolute, "." and ".." resolved by the text alone.
std::string shownPath(const std::string& path)
{
    std::string normal = std::filesystem::path(absolutePath(path)).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

[[noreturn]] void failToOpen(const std::string& path, const std::string& reason)
{
    throw EFOpenError(messages::cannotOpenFile(shownPath(path), reason));
}

std::string enterOrFail(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        failToOpen(path, systemErrorText(errno));
    if (S_ISDIR(status.st_mode)) {
        changeDirectory(path);
        return {};
    }
    if (!S_ISREG(status.st_mode))
        failToOpen(path, "Not a regular file");

    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!listsName(name, TFileListBox::mask())) {
        const std::string extension = extensionOf(name);
        if (!findFormatByExtension(extension))
            throw EInvalidGraphic(messages::unknownExtension(extension));
        failToOpen(path, "Not a picture the file list shows");
    }
    // Only to know that the picture will open; the file list's click opens it again.
    const OpenedFile opened = openRegularFile(path);
    if (!opened.descriptor)
        failToOpen(path, opened.failure);
    changeDirectory(folder);
    return name;
}

}  // namespace

StartPath enterStartPath(const std::string& path)
{
    StartPath start;
    try {
        start.fileName = enterOrFail(path);
    } catch (...) {
        start.failure = std::current_exception();
    }
    return start;
}

void decodeStartPicture(StartPath& start)
{
    // On one core the decode would only take its time from the window's.
    if (start.failure || start.fileName.empty() || BandPool::defaultThreadCount() < 2)
        return;
    // The window is placed on the primary screen; its own screen's profile is read once it is shown.
    setScreenProfile(readScreenProfile(QGuiApplication::primaryScreen()));
    start.decodedFor = screenProfile();
    // Named as the file list names it, which is how its load finds the decode.
    start.decoding = joinPath(currentDirectory(), start.fileName);
    Form1->Image1->picture().cache().decodeAhead({start.decoding});
}

void showStartPath(const StartPath& start)
{
    dispatch([&] {
        if (start.failure)
            std::rethrow_exception(start.failure);
        if (start.fileName.empty())
            return;
        if (start.decodedFor && *start.decodedFor != *screenProfile())
            Form1->Image1->picture().cache().letGo(start.decoding);
        TFileListBox& files = *Form1->FileListBox1;
        // The keys go where a click on the entry would have sent them, not to the drive selector.
        files.setFocus(Qt::OtherFocusReason);
        const int row = files.indexOf(start.fileName);
        if (row < 0) {
            // A folder that can be entered but not listed: the picture given still shows, with
            // nothing selected to step from.
            Form1->Image1->picture().loadFromFile(joinPath(files.directory(), start.fileName));
            RefreshAfterLoad();
            return;
        }
        files.setItemIndex(row);
        Form1->FileListBox1Click(Form1->FileListBox1);
    });
}

}  // namespace vizorel

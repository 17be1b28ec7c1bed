/*
 * Gathers the mount table, volume labels and device facts from the system and hands them to
 * drivesOf, which filters and sorts. mountTable reads and parses the kernel's text; mountedDrives
 * then fills in removability and labels before calling drivesOf, since the drive's kind and text
 * depend on them. The parsing and decoding functions work on text alone. No state is kept between
 * calls, so a new call sees a new mount.
 */
#include "platform/volume_table.h"

#include "platform/current_directory.h"
#include "platform/directory_listing.h"
#include "platform/malloc_memory.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace vizorel {

namespace {

// mountinfo escapes blanks, tabs, line breaks and backslashes as three octal digits.
std::string unescapeOctal(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // A backslash without three octal digits after it, as at the end of the field, is kept as
        // it stands.
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            // "\040" gives 0 << 6 | 4 << 3 | 0 = 32, a blank.
            text.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// Runs of blanks yield no empty fields. The results are views into `line` and live no longer than
// its text.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        // After the last field find gives npos, which min turns into the end of the line.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// Reads up to the end of the stream instead of asking for a size, since files in /proc report 0. A
// file that cannot be opened gives an empty string.
std::string readSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, hence the owner that frees it. A
    // path that does not resolve gives an empty string.
    const MallocMemory<char> resolved(realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Device node (resolved) -> label, from the links udev keeps; reading them touches no medium.
std::map<std::string, std::string> labelsByDevice()
{
    std::map<std::string, std::string> labels;
    const std::string folder = "/dev/disk/by-label";
    DirectoryListing listing(opendir(folder.c_str()));
    if (!listing)
        return labels;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name.starts_with('.'))
            continue;
        const std::string device = realPath(joinPath(folder, name));
        if (!device.empty())
            labels[device] = decodeLabelLink(name);
    }
    return labels;
}

bool isRemovableBlockDevice(const std::string& deviceNode)
{
    // The link resolves to the device's full path, such as ".../sda/sda1", which also names the
    // bus it hangs on; isRemovableDevice looks for that.
    const std::string sysfs = realPath("/sys/class/block/" + baseName(deviceNode));
    if (sysfs.empty())
        return false;
    // A partition has no "removable" of its own; its disk, one folder up, has.
    const bool partition = access((sysfs + "/partition").c_str(), F_OK) == 0;
    const std::string disk = partition ? sysfs.substr(0, sysfs.rfind('/')) : sysfs;
    return isRemovableDevice(sysfs, readSmallFile(disk + "/removable"));
}

}  // namespace

std::vector<MountRecord> parseMountInfo(std::string_view text)
{
    std::vector<MountRecord> records;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::vector<std::string_view> fields = splitFields(text.substr(0, end));
        // Without a final line break `end` is the size of the text, and end + 1 would reach past
        // it; min stops there and ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t separator = 6;
        // The number of optional fields varies, so the "-" is searched for from field 6. In "36 35
        // 98:0 / /mnt rw master:1 - ext4 /dev/sda1 rw" it is field 7, the type 8 and the source 9.
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        // Type and source must both follow the "-"; super options may be absent. If no "-" was
        // found, `separator` equals the field count and the line is dropped here.
        if (fields.size() < 6 || separator + 2 >= fields.size())
            continue;
        MountRecord record;
        // Decoded only after splitting, so that a blank in a path does not break it into two
        // fields.
        record.root = unescapeOctal(fields[3]);
        record.mountPoint = unescapeOctal(fields[4]);
        record.fileSystemType = unescapeOctal(fields[separator + 1]);
        record.source = unescapeOctal(fields[separator + 2]);
        if (separator + 3 < fields.size())
            record.superOptions = unescapeOctal(fields[separator + 3]);
        records.push_back(std::move(record));
    }
    return records;
}

std::string decodeLabelLink(std::string_view name)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 && hex(name[i + 3]) >= 0) {
            // "\x2f" gives 2 * 16 + 15 = 47, a slash, which a link's name could not hold directly.
            text.push_back(static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3])));
            i += 3;
        } else {
            text.push_back(name[i]);
        }
    }
    return text;
}

bool isRemovableDevice(std::string_view sysfsPath, std::string_view removableFlag)
{
    // Only the first character counts, as the file's content ends with a line break. Empty
    // content, from a file that could not be read, does not make a device removable.
    return sysfsPath.find("/usb") != std::string_view::npos || removableFlag.starts_with('1');
}

std::vector<MountRecord> mountTable()
{
    return parseMountInfo(readSmallFile("/proc/self/mountinfo"));
}

std::vector<std::string> driveMountPoints()
{
    // Which mounts are shown does not depend on labels or devices.
    std::vector<std::string> mountPoints;
    for (const Drive& drive : drivesOf(mountTable(), homeFolder()))
        mountPoints.push_back(drive.mountPoint);
    return mountPoints;
}

std::vector<Drive> mountedDrives()
{
    std::vector<MountRecord> mounts = mountTable();
    const std::map<std::string, std::string> labels = labelsByDevice();
    for (MountRecord& mount : mounts) {
        // Sources such as "tmpfs" or "server:/share" have no device node; they keep an empty label
        // and their default removability.
        if (!mount.source.starts_with("/dev/"))
            continue;
        const std::string device = realPath(mount.source);
        // Labels are keyed by resolved node, so a source like "/dev/mapper/x" finds its label only
        // through realPath. If that fails, the name in the table still serves to look the device
        // up in /sys.
        mount.removableDevice = isRemovableBlockDevice(device.empty() ? mount.source : device);
        // A removable medium's label is not read: the drive is listed by its mount point alone.
        const auto label = labels.find(device);
        if (!mount.removableDevice && label != labels.end())
            mount.label = label->second;
    }
    return drivesOf(mounts, homeFolder());
}

std::string fileSystemTypeOf(std::string_view folder)
{
    // Of mounts stacked on one point the last is on top, so a later one wins a tie.
    const std::vector<MountRecord> mounts = mountTable();
    const MountRecord* best = nullptr;
    for (const MountRecord& mount : mounts) {
        // The longest mount point containing the folder wins: for "/mnt/usb/a", "/mnt/usb" beats
        // "/mnt" and "/". Paths are compared as text, so links in `folder` are not followed.
        if (isWithin(folder, mount.mountPoint) && (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    // `best` points into `mounts`, so the type is copied out before the table goes.
    return best ? best->fileSystemType : std::string();
}

std::string homeFolder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    // With no home known, shownAsDrive leaves out its test for mounts inside it.
    return {};
}

}  // namespace vizorel

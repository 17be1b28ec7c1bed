#pragma once
// The real mount table and what the system tells of each device, without touching any volume: the
// table comes from /proc/self/mountinfo, labels from the links in /dev/disk/by-label, removability
// from /sys. Nothing here reads a medium or asks a network server.

#include "platform/volumes.h"

#include <string>
#include <string_view>
#include <vector>

namespace vizorel {

// The records of a mountinfo text, in its order; malformed lines are left out. Labels and device
// facts stay empty.
std::vector<MountRecord> parseMountInfo(std::string_view text);

// A name as udev writes it into /dev/disk/by-label: "\x20" and the like decoded.
std::string decodeLabelLink(std::string_view name);

// Whether a block device counts as removable from its /sys path (a USB device is) and the content of
// its "removable" file.
bool isRemovableDevice(std::string_view sysfsPath, std::string_view removableFlag);

// The mounts of this process, without labels or device facts.
std::vector<MountRecord> mountTable();

// The drives to list now: the mount table with labels and removability, filtered and sorted.
std::vector<Drive> mountedDrives();

// The mount points of the drives that mountedDrives() lists, without reading any label or device.
std::vector<std::string> driveMountPoints();

// The file system type of the volume that holds `folder`; empty when unknown.
std::string fileSystemTypeOf(std::string_view folder);

// The user's home folder: $HOME, else the password database.
std::string homeFolder();

}  // namespace vizorel

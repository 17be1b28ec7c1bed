#pragma once
// The drives of the drive selector are mounted volumes: which mounts a file manager would show, what
// kind each is, the text of its entry, and which one holds a folder. Plain functions over mount
// records, so the rules can be driven with made-up tables; volume_table.h reads the real one.

#include <string>
#include <string_view>
#include <vector>

namespace vizorel {

enum class VolumeKind { Removable, Fixed, Network, CdRom, Ram };

// One mount, as the mount table and the device's entries under /sys and /dev/disk describe it.
struct MountRecord {
    std::string mountPoint;
    std::string root = "/";       // the folder of the file system seen there; "/" unless bind-mounted
    std::string fileSystemType;
    std::string source;           // the device, or the network name of a network mount
    std::string superOptions;     // btrfs names its subvolume here
    std::string label;            // empty when the volume has none or it was not read
    bool removableDevice = false; // a removable or USB block device
};

struct Drive {
    std::string mountPoint;  // the drive's name
    VolumeKind kind = VolumeKind::Fixed;
    std::string text;        // the entry text
};

VolumeKind volumeKind(const MountRecord& mount);

// Whether the drive selector lists the mount: the root, and what is mounted under /media,
// /run/media, /mnt or the home folder; never pseudo file systems nor a folder bind-mounted elsewhere.
bool shownAsDrive(const MountRecord& mount, std::string_view home);

// The mount point, a blank and "[label]" in lower case ("[]" without one); a removable volume its
// mount point only; a network volume its mount point and network name in lower case.
std::string driveText(const MountRecord& mount);

// The shown mounts as drives, sorted by mount point; of mounts stacked on one point the last counts.
std::vector<Drive> drivesOf(const std::vector<MountRecord>& mounts, std::string_view home);

// The index of the mount point that is the longest prefix of `folder`, path piece by piece; -1 when
// none is.
int longestMountPrefix(std::string_view folder, const std::vector<std::string>& mountPoints);

// The drive that holds `folder`: its mount point, or empty when no drive does.
std::string driveOf(std::string_view folder, const std::vector<Drive>& drives);

// Whether names differing only in letter case are different files there. Every Linux volume
// preserves case; a few file systems fold it when comparing.
bool volumeDistinguishesCase(std::string_view fileSystemType);

// Whether `path` is `folder` or lies below it.
bool isWithin(std::string_view path, std::string_view folder);

}  // namespace vizorel

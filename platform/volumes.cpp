/*
 * Decides from mount records alone which mounts are listed as drives, their kind and their text,
 * without asking the system anything. drivesOf keeps the topmost mount of each point and passes it
 * through shownAsDrive, volumeKind and driveText. isWithin serves both that filter and the search
 * for the mount holding a folder; it compares paths as text, so links and ".." in them are not
 * resolved.
 */
#include "platform/volumes.h"

#include <QString>

#include <algorithm>
#include <array>
#include <map>

namespace vizorel {

namespace {

constexpr std::array pseudoFileSystems = {
    "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs",
    "efivarfs", "fuse.gvfsd-fuse", "fuse.portal", "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc",
    "pstore", "rootfs", "rpc_pipefs", "securityfs", "selinuxfs", "sysfs", "tracefs",
};

constexpr std::array networkFileSystems = {
    "9p", "afs", "ceph", "cifs", "coda", "davfs", "fuse.davfs", "fuse.glusterfs", "fuse.rclone",
    "fuse.sshfs", "glusterfs", "ncpfs", "nfs", "nfs4", "smb3", "smbfs", "sshfs",
};

constexpr std::array caseFoldingFileSystems = {
    "cifs", "exfat", "hfs", "hfsplus", "iso9660", "msdos", "smb3", "smbfs", "vfat",
};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<const char*, N>& names)
{
    // Comparing with a string_view compares the characters, not the pointers, and matches whole
    // names only.
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string lowerCase(const std::string& text)
{
    // Goes through QString to lower letters beyond ASCII too. Bytes that are not UTF-8 become
    // U+FFFD, so the result suits display, not opening a path.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// A btrfs subvolume is mounted with a root other than "/" too; it is a volume, not a bind mount.
bool isSubvolumeMount(const MountRecord& mount)
{
    if (mount.fileSystemType != "btrfs")
        return false;
    // The whole option has to match: root "/@home" is found in "rw,subvolid=257,subvol=/@home",
    // but root "/@home/docs" is not, and that mount counts as a bind mount.
    std::string_view options = mount.superOptions;
    while (!options.empty()) {
        const std::size_t end = options.find(',');
        const std::string_view option = options.substr(0, end);
        if (option == "subvol=" + mount.root)
            return true;
        if (end == std::string_view::npos)
            break;
        options.remove_prefix(end + 1);
    }
    return false;
}

bool isCdRomDevice(std::string_view source)
{
    return source.starts_with("/dev/sr") || source.starts_with("/dev/scd");
}

}  // namespace

bool isWithin(std::string_view path, std::string_view folder)
{
    // The root needs its own case: the rule below expects a slash after the folder's name, and in
    // "/usr" the character after "/" is "u".
    if (folder == "/")
        return path.starts_with('/');
    // "/mnt" holds "/mnt" and "/mnt/usb" but not "/mntx". `folder` must not end in a slash, or the
    // paths below it are missed.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

VolumeKind volumeKind(const MountRecord& mount)
{
    const std::string_view type = mount.fileSystemType;
    // The order of the tests decides: a disc in a USB drive is CdRom although its device is
    // removable, and a network type wins over everything after it.
    if (isOneOf(type, networkFileSystems))
        return VolumeKind::Network;
    if (type == "iso9660" || type == "udf" || isCdRomDevice(mount.source))
        return VolumeKind::CdRom;
    if (type == "tmpfs" || type == "ramfs")
        return VolumeKind::Ram;
    if (mount.removableDevice)
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

bool shownAsDrive(const MountRecord& mount, std::string_view home)
{
    // Tested before the root, so a "rootfs" on "/" is left out here and drivesOf adds a plain "/"
    // instead.
    if (isOneOf(std::string_view(mount.fileSystemType), pseudoFileSystems))
        return false;
    // Comes before the bind mount test, because the root of a container may itself be mounted from
    // a subfolder.
    if (mount.mountPoint == "/")
        return true;
    if (mount.root != "/" && !isSubvolumeMount(mount))
        return false;
    const std::string_view at = mount.mountPoint;
    // A home of "/" would make every mount count as inside it, and an empty one would match any
    // absolute path.
    const bool inHome = !home.empty() && home != "/" && isWithin(at, home);
    return isWithin(at, "/media") || isWithin(at, "/run/media") || isWithin(at, "/mnt") || inHome;
}

std::string driveText(const MountRecord& mount)
{
    // Appended, not "[" + ...: GCC 12 warns wrongly (-Wrestrict) on a literal plus a string at -O3.
    std::string volumeText = "[";
    // Only the label is lowered, the mount point keeps its case: "/mnt/Data" labelled "Backup"
    // gives "/mnt/Data [backup]", without a label "/mnt/Data []".
    volumeText += lowerCase(mount.label);
    volumeText += "]";
    switch (volumeKind(mount)) {
    case VolumeKind::Removable:
        return mount.mountPoint;
    case VolumeKind::Network:
        return mount.mountPoint + " " + (mount.source.empty() ? volumeText : lowerCase(mount.source));
    default:
        return mount.mountPoint + " " + volumeText;
    }
}

std::vector<Drive> drivesOf(const std::vector<MountRecord>& mounts, std::string_view home)
{
    // The table lists mounts in the order they were made: a later one on the same point hides the
    // earlier. The map keeps the drives sorted by mount point, byte for byte.
    std::map<std::string, const MountRecord*> top;
    // The map points into `mounts`, which must stay unchanged until the drives are built.
    for (const MountRecord& mount : mounts)
        top[mount.mountPoint] = &mount;
    std::vector<Drive> drives;
    // Among absolute paths "/" sorts first, so looking at the front drive below is enough to tell
    // whether the root is listed.
    for (const auto& [mountPoint, mount] : top) {
        if (shownAsDrive(*mount, home))
            drives.push_back({mountPoint, volumeKind(*mount), driveText(*mount)});
    }
    // Every folder lies on some drive. A chroot or a container may not show the mount that holds
    // its root; the root is then a drive of its own.
    if (drives.empty() || drives.front().mountPoint != "/")
        drives.insert(drives.begin(), {"/", VolumeKind::Fixed, "/ []"});
    return drives;
}

int longestMountPrefix(std::string_view folder, const std::vector<std::string>& mountPoints)
{
    int best = -1;
    for (std::size_t index = 0; index < mountPoints.size(); ++index) {
        const std::string& candidate = mountPoints[index];
        // The test for best < 0 must come first, as it keeps -1 from being used as an index. Of
        // equal mount points the first stays, unlike in fileSystemTypeOf.
        if (isWithin(folder, candidate) && (best < 0 || candidate.size() > mountPoints[best].size()))
            best = static_cast<int>(index);
    }
    return best;
}

std::string driveOf(std::string_view folder, const std::vector<Drive>& drives)
{
    std::vector<std::string> mountPoints;
    mountPoints.reserve(drives.size());
    for (const Drive& drive : drives)
        mountPoints.push_back(drive.mountPoint);
    const int index = longestMountPrefix(folder, mountPoints);
    // A list from drivesOf contains "/", so an absolute folder finds a drive there; a relative one
    // gives an empty string.
    return index < 0 ? std::string() : mountPoints[index];
}

bool volumeDistinguishesCase(std::string_view fileSystemType)
{
    // A type not in the table, the empty one included, counts as telling case apart.
    return !isOneOf(fileSystemType, caseFoldingFileSystems);
}

}  // namespace vizorel

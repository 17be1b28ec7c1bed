// Which mounts become drives, of what kind, with what text; on made-up mount records.

#include "browse/drive_combo_box.h"
#include "platform/volume_table.h"
#include "platform/volumes.h"

#include <gtest/gtest.h>

namespace vizorel {
namespace {

// Builds a mount record from the fields most cases need. root and superOptions keep the defaults
// of MountRecord; a test about bind mounts or subvolumes sets them afterwards.
MountRecord mount(std::string mountPoint, std::string type, std::string source, std::string label = {},
                  bool removable = false)
{
    MountRecord record;
    record.mountPoint = std::move(mountPoint);
    record.fileSystemType = std::move(type);
    record.source = std::move(source);
    record.label = std::move(label);
    record.removableDevice = removable;
    return record;
}

// The home folder given to shownAsDrive and drivesOf. Mounts at it or below it are shown, while a
// mount at /home is not.
const std::string home = "/home/eva";

// One mount with the kind, icon path and entry text it must lead to.
struct KindCase {
    const char* what;
    MountRecord record;
    VolumeKind kind;
    const char* icon;
    const char* text;
};

TEST(Volumes, KindIconAndEntryText)
{
    // The text is the mount point and then, for most kinds, the label in lower case within
    // brackets, with "[]" for no label. A removable drive shows its mount point alone even if the
    // record has a label. A network drive shows its source in lower case, and falls back to the
    // brackets when the source is empty. The ext2 disc on /dev/sr0 is flagged removable and still
    // counts as a CD-ROM, so the disc drive has to be recognised before the flag is looked at.
    const KindCase cases[] = {
        {"ext4 root with a label", mount("/", "ext4", "/dev/nvme0n1p2", "SYSTEM"), VolumeKind::Fixed,
         ":/images/hard.xpm", "/ [system]"},
        {"ext4 without a label", mount("/mnt/data", "ext4", "/dev/sdb1"), VolumeKind::Fixed,
         ":/images/hard.xpm", "/mnt/data []"},
        {"USB stick: mount point only, label unread", mount("/media/eva/STICK", "vfat", "/dev/sdc1", "STICK", true),
         VolumeKind::Removable, ":/images/floppy.xpm", "/media/eva/STICK"},
        {"NFS: the network name in lower case", mount("/mnt/Photos", "nfs4", "NAS:/Export/Photos"),
         VolumeKind::Network, ":/images/network.xpm", "/mnt/Photos nas:/export/photos"},
        {"CIFS", mount("/media/share", "cifs", "//Server/Pictures"), VolumeKind::Network,
         ":/images/network.xpm", "/media/share //server/pictures"},
        {"network without a name shows the volume text", mount("/mnt/net", "fuse.sshfs", ""),
         VolumeKind::Network, ":/images/network.xpm", "/mnt/net []"},
        {"iso9660 disc", mount("/media/eva/HOLIDAY_2004", "iso9660", "/dev/sr0", "HOLIDAY_2004", false),
         VolumeKind::CdRom, ":/images/cdrom.xpm", "/media/eva/HOLIDAY_2004 [holiday_2004]"},
        {"udf disc", mount("/media/eva/dvd", "udf", "/dev/sr1", "Films"), VolumeKind::CdRom,
         ":/images/cdrom.xpm", "/media/eva/dvd [films]"},
        {"a disc drive counts as a CD-ROM, not as removable", mount("/media/cd", "ext2", "/dev/sr0", "", true),
         VolumeKind::CdRom, ":/images/cdrom.xpm", "/media/cd []"},
        {"tmpfs", mount("/mnt/ram", "tmpfs", "tmpfs"), VolumeKind::Ram, ":/images/ram.xpm", "/mnt/ram []"},
        {"label lower-cased beyond ASCII", mount("/mnt/d", "ext4", "/dev/sdd1", "ŽIVOT"), VolumeKind::Fixed,
         ":/images/hard.xpm", "/mnt/d [život]"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(volumeKind(c.record), c.kind);
        // Compares the characters of the two C strings; EXPECT_EQ would compare their addresses.
        EXPECT_STREQ(driveIconPath(volumeKind(c.record)), c.icon);
        EXPECT_EQ(driveText(c.record), c.text);
        // Every record in this table must also pass the filter, so its text is one a user can
        // meet.
        EXPECT_TRUE(shownAsDrive(c.record, home));
    }
}

TEST(Volumes, PseudoFileSystemsAndSystemMountsAreLeftOut)
{
    // Only the folder /etc of the file system is mounted here, so it counts as a second view of
    // files and not as a drive.
    MountRecord bind = mount("/mnt/etc", "ext4", "/dev/vda");
    bind.root = "/etc";
    // The root is not "/" here either, but it equals the subvol option: the subvolume is mounted
    // whole and is shown.
    MountRecord subvolume = mount("/mnt/pool", "btrfs", "/dev/sda3");
    subvolume.root = "/@pool";
    subvolume.superOptions = "rw,ssd,subvol=/@pool";
    // Here the root, /@pool/old, lies below the mounted subvolume /@pool, so this is a bind mount
    // of a part and is left out.
    MountRecord snapshotBind = mount("/media/snap", "btrfs", "/dev/sda3");
    snapshotBind.root = "/@pool/old";
    snapshotBind.superOptions = "rw,subvol=/@pool";

    // Both the place and the type decide. /mnt, /media, /run/media, the home folder and "/" are
    // places for drives, yet proc under /media and autofs under /mnt stay out because of their
    // type. A place must match by whole path parts: /mediathek merely begins with the letters of
    // /media. A tmpfs in /dev/shm is left out, while the test above shows one at /mnt/ram.
    const std::pair<MountRecord, bool> cases[] = {
        {mount("/proc", "proc", "proc"), false},
        {mount("/sys/fs/cgroup", "cgroup2", "cgroup2"), false},
        {mount("/dev/shm", "tmpfs", "tmpfs"), false},
        {mount("/dev/pts", "devpts", "devpts"), false},
        {mount("/run/user/1000", "tmpfs", "tmpfs"), false},
        {mount("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"), false},
        {mount("/boot/efi", "vfat", "/dev/nvme0n1p1"), false},
        {mount("/home", "ext4", "/dev/nvme0n1p3"), false},
        {mount("/snap/core/1", "squashfs", "/dev/loop0"), false},
        {mount("/mnt/auto", "autofs", "systemd-1"), false},
        {mount("/media/proc", "proc", "proc"), false},
        {mount("/mediathek", "ext4", "/dev/sde1"), false},
        {bind, false},
        {snapshotBind, false},
        {subvolume, true},
        {mount("/", "overlay", "overlay"), true},
        {mount("/run/media/eva/CARD", "exfat", "/dev/mmcblk0p1", "", true), true},
        {mount("/home/eva/remote", "fuse.sshfs", "eva@host:"), true},
        {mount("/home/eva", "ext4", "/dev/sda5"), true},
    };
    for (const auto& [record, shown] : cases) {
        SCOPED_TRACE(record.mountPoint + " " + record.fileSystemType);
        EXPECT_EQ(shownAsDrive(record, home), shown);
    }
}

TEST(Volumes, DrivesAreSortedByMountPointAndTheTopMountCounts)
{
    // /mnt/b is mounted twice. The later record covers the earlier one, as a later mount hides
    // what was mounted there before, so the label "second" must win.
    const std::vector<MountRecord> table = {
        mount("/", "ext4", "/dev/vda", "root"),
        mount("/proc", "proc", "proc"),
        mount("/mnt/b", "ext4", "/dev/sdb1", "first"),
        mount("/media/eva/STICK", "vfat", "/dev/sdc1", "", true),
        mount("/mnt/a", "tmpfs", "tmpfs"),
        mount("/mnt/b", "ext4", "/dev/sdd1", "second"),
    };
    const std::vector<Drive> drives = drivesOf(table, home);
    std::vector<std::string> texts;
    for (const Drive& drive : drives)
        texts.push_back(drive.text);
    // Six records give four drives: /proc is dropped and the two for /mnt/b become one.
    EXPECT_EQ(texts, (std::vector<std::string>{"/ [root]", "/media/eva/STICK", "/mnt/a []", "/mnt/b [second]"}));
    // Index 1 is the stick only because the list is sorted by mount point.
    EXPECT_EQ(drives[1].kind, VolumeKind::Removable);
}

TEST(Volumes, CurrentDriveIsTheLongestMountPointAbove)
{
    // Mount points that are nested, and two that share their first letters, to tell a match by
    // path parts from one by characters.
    const std::vector<Drive> drives = drivesOf(
        {mount("/", "ext4", "/dev/vda"), mount("/mnt/data", "ext4", "/dev/sdb1"),
         mount("/mnt/data/archive", "nfs", "nas:/archive"), mount("/mnt/database", "ext4", "/dev/sdc1")},
        home);
    // /mnt/data/archived starts with the letters of the mount /mnt/data/archive but is another
    // folder, so its drive is /mnt/data. /mnt is above two of the mounts and below none but the
    // root.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/usr/share", "/"},
        {"/mnt", "/"},
        {"/mnt/data", "/mnt/data"},
        {"/mnt/data/2004/summer", "/mnt/data"},
        {"/mnt/data/archive", "/mnt/data/archive"},
        {"/mnt/data/archive/x", "/mnt/data/archive"},
        {"/mnt/data/archived", "/mnt/data"},
        {"/mnt/database/x", "/mnt/database"},
    };
    for (const auto& [folder, drive] : cases)
        EXPECT_EQ(driveOf(folder, drives), drive) << folder;
}

TEST(Volumes, TheRootIsADriveEvenWhereTheTableHidesItsMount)
{
    // As in a chroot: the mount that holds the root lies outside it.
    const std::vector<Drive> drives = drivesOf({mount("/mnt/data", "ext4", "/dev/sdb1"), mount("/proc", "proc", "proc")}, home);
    // /proc is left out and the root is added, which again makes two.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].mountPoint, "/");
    // No record describes the added root, so it has no label and counts as a fixed disk.
    EXPECT_EQ(drives[0].text, "/ []");
    EXPECT_EQ(drives[0].kind, VolumeKind::Fixed);
    EXPECT_EQ(driveOf("/mnt/x", drives), "/");
    EXPECT_EQ(driveOf("/mnt/data/x", drives), "/mnt/data");
}

TEST(Volumes, CaseFoldingFileSystems)
{
    // A folder whose mount is not in the table (a chroot's root) is compared letter for letter.
    EXPECT_TRUE(volumeDistinguishesCase(""));
    // The file system type decides, not the kind of drive: iso9660 folds case and udf does not,
    // though both are shown as CD-ROMs.
    for (const char* folding : {"vfat", "msdos", "exfat", "iso9660", "cifs", "smb3"})
        EXPECT_FALSE(volumeDistinguishesCase(folding)) << folding;
    for (const char* distinguishing : {"ext4", "btrfs", "xfs", "tmpfs", "nfs4", "udf"})
        EXPECT_TRUE(volumeDistinguishesCase(distinguishing)) << distinguishing;
}

TEST(MountTable, ParsesMountInfoLines)
{
    // Seven lines in the layout of /proc/self/mountinfo. The number of optional fields, such as
    // "shared:45 master:3", varies, so the type and source have to be found from the lone "-".
    // Spaces and backslashes in paths are written in octal: \040 is 4 * 8 = 32, a space, and \134
    // is 64 + 24 + 4 = 92, a backslash. The last line has no line end.
    const std::string text =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "90 28 8:33 / /media/eva/My\\040Stick rw,nosuid shared:45 master:3 - vfat /dev/sdc1 rw,fmask=0022\n"
        "91 28 254:0 /etc /mnt/etc\\134x rw - ext4 /dev/vda rw\n"
        "malformed line\n"
        "92 28 0:50 / /mnt/net rw - nfs4\n"
        "93 28 0:51 / /mnt/share rw - cifs //server/share rw,vers=3.0";
    const std::vector<MountRecord> records = parseMountInfo(text);
    // "malformed line" and the nfs4 line, which ends before its source, are skipped without
    // stopping the rest. From there the indexes shift: records[4] is the seventh line.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].mountPoint, "/");
    EXPECT_EQ(records[0].fileSystemType, "ext4");
    EXPECT_EQ(records[0].source, "/dev/vda");
    EXPECT_EQ(records[2].mountPoint, "/media/eva/My Stick");
    EXPECT_EQ(records[2].fileSystemType, "vfat");
    EXPECT_EQ(records[2].source, "/dev/sdc1");
    EXPECT_EQ(records[3].root, "/etc");
    EXPECT_EQ(records[3].mountPoint, "/mnt/etc\\x");
    EXPECT_EQ(records[4].source, "//server/share");
    EXPECT_EQ(records[4].superOptions, "rw,vers=3.0");
}

TEST(MountTable, DeviceFacts)
{
    // Labels use hexadecimal escapes, unlike the octal ones in the mount table: \x20 is a space.
    EXPECT_EQ(decodeLabelLink("My\\x20Photos"), "My Photos");
    // \x2f becomes a slash, while \xzz is no hexadecimal number and stays as it is written.
    EXPECT_EQ(decodeLabelLink("a\\x2fb\\xzz"), "a/b\\xzz");
    // A device on the USB bus counts as removable even when its flag reads 0; elsewhere the flag
    // decides, and an empty text counts as not removable. The flag is passed with its line end.
    EXPECT_TRUE(isRemovableDevice("/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdc", "0\n"));
    EXPECT_TRUE(isRemovableDevice("/sys/devices/platform/mmc/block/mmcblk0", "1\n"));
    EXPECT_FALSE(isRemovableDevice("/sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", "0\n"));
    EXPECT_FALSE(isRemovableDevice("/sys/devices/virtual/block/loop0", ""));
}

TEST(MountTable, TheRootIsAlwaysADrive)
{
    // Reads the mounts of the machine that runs the test, so it checks only what holds on any of
    // them: "/" is there and sorts first, and it contains /usr.
    const std::vector<Drive> drives = mountedDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().mountPoint, "/");
    EXPECT_EQ(driveOf("/usr", drives).empty(), false);
}

}  // namespace
}  // namespace vizorel

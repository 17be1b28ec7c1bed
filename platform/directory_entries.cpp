#include "platform/directory_entries.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vizorel {

namespace {

// d_type answers for most entries; links and file systems that leave it blank need a stat.
bool entryIs(int folder, const dirent& entry, unsigned char type, mode_t format)
{
    if (entry.d_type == type)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat target;
    return fstatat(folder, entry.d_name, &target, 0) == 0 && (target.st_mode & S_IFMT) == format;
}

}  // namespace

bool isRegularFileEntry(int folder, const dirent& entry)
{
    return entryIs(folder, entry, DT_REG, S_IFREG);
}

bool isFolderEntry(int folder, const dirent& entry)
{
    return entryIs(folder, entry, DT_DIR, S_IFDIR);
}

}  // namespace vizorel

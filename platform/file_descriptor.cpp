/*
 * Closes a held descriptor once; -1 then marks it empty.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

namespace vizorel {

void FileDescriptor::reset()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

}  // namespace vizorel

#pragma once
// Opening a file to read it whole: only a regular file, and without blocking on anything else.

#include "platform/file_descriptor.h"

#include <cstdint>
#include <string>

namespace vizorel {

struct OpenedFile {
    FileDescriptor descriptor;  // closed when the open failed
    std::uint64_t size = 0;
    std::string failure;  // why it could not be opened, as the system says it; empty on success
};

// Opens `path` for reading. FIFOs, devices and sockets are refused ("Not a regular file") before
// they are opened, which could block or act on a device, and again once opened, in case the name
// changed in between; a folder fails with the system's text for EISDIR.
OpenedFile openRegularFile(const std::string& path);

}  // namespace vizorel

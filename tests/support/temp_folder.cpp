/*
 * Gives a test a new folder of its own under the system's temporary directory and removes it,
 * contents included, when the object goes. The members that write or make something resolve names
 * through file() and return the full path. Failures to create or write throw, while the clean-up
 * passes over errors, since a destructor must not throw.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vizorel::test {

TempFolder::TempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp() replaces the six X's in place, so it needs the string's own writable buffer, and
    // pattern then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Folders a test made unreadable must be opened again before they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The rights are added before the iterator moves on, because moving on is what opens the
        // folder. Symbolic links are left out, as the change would reach the folder they point to.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const
{
    return path_ + "/" + name;
}

std::string TempFolder::write(const std::string& name, const std::vector<unsigned char>& bytes) const
{
    const std::string full = file(name);
    writeFile(full, bytes);
    return full;
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = file(name);
    // An existing file is emptied first, and binary mode keeps the bytes as they are.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempFolder::makeFolder(const std::string& name) const
{
    const std::string full = file(name);
    // Missing parent folders are made as well, and a folder that already exists is no error.
    std::filesystem::create_directories(full);
    return full;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, just like one without content.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string corpusPath(const std::string& relative)
{
    const std::string full = std::string(VIZOREL_CORPUS_DIR) + "/" + relative;
    // Checked here so that a missing corpus file stops the test with its path instead of reading
    // as empty later.
    if (!std::filesystem::exists(full))
        throw std::runtime_error("the corpus has no " + full);
    return full;
}

}  // namespace vizorel::test

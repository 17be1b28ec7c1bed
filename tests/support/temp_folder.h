#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end; for
// the tests and the benchmarks alike.

#include <string>
#include <vector>

namespace vizorel::test {

class TempFolder {
public:
    // Named "<prefix>-XXXXXX".
    explicit TempFolder(const std::string& prefix = "vizorel-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes the bytes to a file of that name (relative to the folder); returns its full path.
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string makeFolder(const std::string& name) const;

private:
    std::string path_;
};

// The whole content of a file, or an empty vector when it cannot be read.
std::vector<unsigned char> readFile(const std::string& path);
// Writes the bytes to the file at `path`, replacing what it held; throws when that fails.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
// A file or folder of the public corpus in tests/corpus; throws when it is not there, so that a
// test over a missing part of the corpus fails instead of passing over nothing.
std::string corpusPath(const std::string& relative);

}  // namespace vizorel::test

#pragma once
// The failures that handlers raise and the one failure display shows. Each carries the text the user
// reads; className() is the kind's name for the "Application Error" box.

#include <exception>
#include <string>

namespace vizorel {

class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    virtual const char* className() const noexcept { return "Exception"; }

private:
    std::string message_;
};

// The argument is a class name, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VIZOREL_FAILURE_KIND(Name)                                             \
    class Name : public Failure {                                              \
    public:                                                                    \
        using Failure::Failure;                                                \
        const char* className() const noexcept override { return #Name; }     \
    }
// NOLINTEND(bugprone-macro-parentheses)

VIZOREL_FAILURE_KIND(EListError);       // "List index out of bounds (%d)"
VIZOREL_FAILURE_KIND(EInOutError);      // a folder that cannot be entered
VIZOREL_FAILURE_KIND(EInvalidGraphic);  // unknown extension, invalid bitmap
VIZOREL_FAILURE_KIND(EFOpenError);      // "Cannot open file ..."
VIZOREL_FAILURE_KIND(EReadError);       // "Stream read error"
VIZOREL_FAILURE_KIND(EStreamError);     // "Out of memory while expanding memory stream"
VIZOREL_FAILURE_KIND(EOutOfMemory);     // "Out of memory"
VIZOREL_FAILURE_KIND(EJPEG);            // "JPEG error #%d"

#undef VIZOREL_FAILURE_KIND

// The texts, kept in one place so that every raiser spells them alike.
namespace messages {
inline std::string listIndexOutOfBounds(int index) { return "List index out of bounds (" + std::to_string(index) + ")"; }
inline std::string unknownExtension(const std::string& ext) { return "Unknown picture file extension (." + ext + ")"; }
inline std::string cannotOpenFile(const std::string& path, const std::string& reason) { return "Cannot open file \"" + path + "\". " + reason; }
inline std::string jpegError(int code) { return "JPEG error #" + std::to_string(code); }
inline constexpr const char* streamRead = "Stream read error";
inline constexpr const char* bitmapInvalid = "Bitmap image is not valid";
inline constexpr const char* iconInvalid = "Icon image is not valid";
inline constexpr const char* metafileInvalid = "Metafile is not valid";
inline constexpr const char* outOfMemory = "Out of memory";
inline constexpr const char* memoryStreamOutOfMemory = "Out of memory while expanding memory stream";
inline constexpr const char* unknownException = "Unknown exception";
}  // namespace messages

}  // namespace vizorel

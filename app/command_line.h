#pragma once
// The program's own arguments: "vizorel [PATH]", --help and --version. Qt never sees them, so its
// options (-reverse, -qwindowtitle, -style ...) change nothing.

#include <optional>
#include <string>
#include <vector>

namespace vizorel {

struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    std::optional<std::string> path;   // a folder to start in or a picture to show; bytes as given
    std::vector<std::string> ignored;  // unknown options and paths after the first
};

// The arguments after the program name. "--" ends the options: what follows is a path even when it
// begins with "-"; a lone "-" is a path too.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What --help and --version print; `program` is the name the program was started by.
std::string usageText(const std::string& program);
std::string versionText(const std::string& program);

}  // namespace vizorel

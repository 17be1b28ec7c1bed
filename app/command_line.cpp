/*
 * Sorts the arguments in one pass into an action, at most one path and a list of leftovers, and
 * builds the texts for the help and version requests. Nothing is printed here: the caller acts on
 * what is returned.
 */
#include "app/command_line.h"

namespace vizorel {

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine command;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        const bool option = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        // Only the first "--" is swallowed; with options ended, a second one is taken as a path,
        // so "-- --" gives the path "--".
        if (option && argument == "--") {
            optionsEnded = true;
        } else if (option && (argument == "--help" || argument == "-h")) {
            // The first request wins: "--version --help" stays Version, and the later option is
            // not added to ignored.
            if (command.action == CommandLine::Action::Run)
                command.action = CommandLine::Action::Help;
        } else if (option && argument == "--version") {
            if (command.action == CommandLine::Action::Run)
                command.action = CommandLine::Action::Version;
        } else if (option || command.path) {
            command.ignored.push_back(argument);
        } else {
            command.path = argument;
        }
    }
    return command;
}

std::string usageText(const std::string& program)
{
    return "Usage: " + program + " [PATH]\n"
           "Picture viewer for bitmap (.bmp) and JPEG (.jpg) files, with a Slovak interface.\n"
           "\n"
           "  PATH       a folder to start in, or a picture to show, selected in its folder's\n"
           "             file list; without it the viewer starts in the current folder\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "The mouse wheel and the toolbar step through the folder's pictures. See " + program + "(1).\n";
}

std::string versionText(const std::string& program)
{
    // VIZOREL_VERSION must be a string literal macro, because it is joined to its neighbours at
    // compile time.
    return program + " " VIZOREL_VERSION "\n"
           "Copyright (C) 2026 the Vizorel developers\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace vizorel

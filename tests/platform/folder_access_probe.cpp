// Runs one folder operation and prints what came of it, so that a test can run it as a user whom
// permissions stop (the tests themselves usually run as root, whom none do).
//   folder_access_probe list <folder>    the subfolders, one a line
//   folder_access_probe enter <folder>   "entered", or the failure's message

#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/subfolders.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string command = argv[1];
    const std::string folder = argv[2];
    if (command == "list") {
        for (const std::string& name : vizorel::listSubfolders(folder).names)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "enter") {
        try {
            vizorel::changeDirectory(folder);
            std::printf("entered\n");
        } catch (const vizorel::EInOutError& failure) {
            std::printf("%s\n", failure.message().c_str());
        }
        return 0;
    }
    return 2;
}

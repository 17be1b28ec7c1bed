/*
 * Answers help and version requests before the display is looked at, so both work without one,
 * then checks the display and only afterwards builds the Qt application and hands over to
 * runApplication.
 */
#include "app/application.h"
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/font_warmup.h"
#include "app/latency_log.h"
#include "app/startup.h"
#include "resources/images.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "vizorel";
    // With argc 0 the minimum is 0 and the range is empty; with argc 3 it covers argv[1] and
    // argv[2].
    const vizorel::CommandLine command = vizorel::parseCommandLine({argv + std::min(argc, 1), argv + argc});
    if (command.action == vizorel::CommandLine::Action::Help) {
        std::fputs(vizorel::usageText(program).c_str(), stdout);
        return 0;
    }
    if (command.action == vizorel::CommandLine::Action::Version) {
        std::fputs(vizorel::versionText(program).c_str(), stdout);
        return 0;
    }
    for (const std::string& argument : command.ignored)
        std::fprintf(stderr, "%s: ignoring the argument %s\n", program.c_str(), argument.c_str());
    if (const auto problem = vizorel::displayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    const vizorel::FontWarmup fonts;
    // Qt gets the program name alone: none of its own options is read from the command line.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    vizorel::Application application(qtArgc, qtArgv);
    // Declared after the application, whose instance it needs, and so destroyed before it.
    const vizorel::LatencyLog latencyLog;
    return vizorel::runApplication(vizorel::initialPictureRecord(), command.path);
}

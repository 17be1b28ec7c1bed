// The program's own arguments, and whether a display is there before Qt is asked for one.

#include "app/command_line.h"
#include "app/display_check.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <map>

namespace vizorel {
namespace {

using Action = CommandLine::Action;

// One row of the table: the arguments and the three results expected from them.
struct ParseCase {
    const char* what;
    std::vector<std::string> arguments;
    Action action;
    // No value means that no path was given, which differs from an empty path: the argument ""
    // must give "".
    std::optional<std::string> path;
    // Arguments that were not used, in the order they were given.
    std::vector<std::string> ignored;
};

class ParseCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, TakesOnePathAndTheTwoOptions)
{
    const ParseCase& c = GetParam();
    const CommandLine command = parseCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.path, c.path);
    EXPECT_EQ(command.ignored, c.ignored);
}

// Unknown options are put aside one by one and take no value with them: after "-qwindowtitle",
// "Foo" is the path. The first path wins and a second is ignored. After "--" even "--help" is a
// path, and "--" itself is not reported as ignored. The byte \xff must come through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, testing::Values(
    ParseCase{"nothing", {}, Action::Run, std::nullopt, {}},
    ParseCase{"a folder", {"Pictures"}, Action::Run, "Pictures", {}},
    ParseCase{"a name that is not UTF-8", {"a\xff.jpg"}, Action::Run, "a\xff.jpg", {}},
    ParseCase{"help", {"--help"}, Action::Help, std::nullopt, {}},
    ParseCase{"short help", {"-h"}, Action::Help, std::nullopt, {}},
    ParseCase{"version", {"--version"}, Action::Version, std::nullopt, {}},
    ParseCase{"help wins when first", {"--help", "--version"}, Action::Help, std::nullopt, {}},
    ParseCase{"Qt's options are not Qt's", {"-reverse", "-qwindowtitle", "Foo"}, Action::Run, "Foo", {"-reverse", "-qwindowtitle"}},
    ParseCase{"a second path", {"a.jpg", "b.jpg"}, Action::Run, "a.jpg", {"b.jpg"}},
    ParseCase{"a name like an option after --", {"--", "-reverse"}, Action::Run, "-reverse", {}},
    ParseCase{"help after -- is a name", {"--", "--help"}, Action::Run, "--help", {}},
    ParseCase{"a lone dash is a name", {"-"}, Action::Run, "-", {}},
    ParseCase{"an empty argument is a path", {""}, Action::Run, "", {}}),
    test::caseName<ParseCase>);

TEST(CommandLineTexts, HelpNamesTheArgumentAndVersionTheRelease)
{
    const std::string usage = usageText("vizorel");
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the rest of the text.
    EXPECT_EQ(usage.rfind("Usage: vizorel [PATH]\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("--version"), std::string::npos);
    // VIZOREL_VERSION is joined to the literals around it at compile time, and the newline after
    // it makes the check cover the whole first line.
    EXPECT_EQ(versionText("vizorel").rfind("vizorel " VIZOREL_VERSION "\n", 0), 0u);
}

// One row: a made-up environment, the answer of a made-up X server, and the outcome expected from
// the two.
struct DisplayCase {
    const char* what;
    std::map<std::string, std::string> environment;
    bool xServerAnswers;
    const char* problem;  // the start of the line; nullptr: no problem
};

class DisplayProblem : public testing::TestWithParam<DisplayCase> {};

// Both the environment lookup and the X server probe are passed in as functions, so the result
// depends on the row alone and not on the machine running the test.
TEST_P(DisplayProblem, IsFoundBeforeQtAborts)
{
    const DisplayCase& c = GetParam();
    std::vector<std::string> probed;
    const auto problem = displayProblem(
        [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            // Like getenv, gives null for a variable that is not set and "" for one set to
            // nothing. The pointer refers to the row's own string, which outlives the call.
            return found == c.environment.end() ? nullptr : found->second.c_str();
        },
        [&](const std::string& display) {
            probed.push_back(display);
            return c.xServerAnswers;
        });
    if (!c.problem) {
        // The streamed text is evaluated only when the check fails, and then there is a problem to
        // dereference.
        EXPECT_FALSE(problem) << *problem;
        return;
    }
    ASSERT_TRUE(problem);
    // Only the start is compared, so a row may leave out the end of the message, as the one for an
    // empty DISPLAY does.
    EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
    EXPECT_EQ(problem->find('\n'), std::string::npos) << "one line";
}

// An empty DISPLAY counts as unset even though the server would answer. Choosing xcb makes DISPLAY
// necessary although WAYLAND_DISPLAY is set, while "xcb;offscreen" passes without either because
// another platform can follow. Options after a colon, as in "xcb:nograb", do not change which
// platform is meant.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayProblem, testing::Values(
    DisplayCase{"nothing set", {}, false, "vizorel: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
    DisplayCase{"empty DISPLAY", {{"DISPLAY", ""}}, true, "vizorel: no display: neither DISPLAY nor WAYLAND_DISPLAY"},
    DisplayCase{"an X server", {{"DISPLAY", ":0"}}, true, nullptr},
    DisplayCase{"an X server that does not answer", {{"DISPLAY", ":9"}}, false, "vizorel: cannot connect to the X display \":9\""},
    DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false, nullptr},
    DisplayCase{"the offscreen platform of the tests", {{"QT_QPA_PLATFORM", "offscreen"}}, false, nullptr},
    DisplayCase{"xcb chosen, no DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, true, "vizorel: no display: QT_QPA_PLATFORM is \"xcb\" but DISPLAY is not set"},
    DisplayCase{"xcb with options", {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, true, nullptr},
    DisplayCase{"a fallback after xcb", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, false, nullptr},
    DisplayCase{"Wayland chosen", {{"QT_QPA_PLATFORM", "wayland"}}, false, nullptr}),
    test::caseName<DisplayCase>);

}  // namespace
}  // namespace vizorel

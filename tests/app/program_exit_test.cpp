// The built program as a shell starts it: what it prints and the code it ends with when it does not
// open a window.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Runs `env -i <environment> vizorel <arguments>`, standard error and output to `stream`.
Outcome run(const std::string& environment, const std::string& arguments, bool stderrOnly)
{
    const std::string command = "env -i " + environment + " '" VIZOREL_EXECUTABLE "' " + arguments
                                + (stderrOnly ? " 2>&1 >/dev/null" : " 2>/dev/null");
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 256> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

TEST(ProgramExit, WithoutADisplayOneLineSaysWhatIsMissingAndTheCodeIsOne)
{
    for (const char* environment : {"", "DISPLAY=", "QT_QPA_PLATFORM=xcb", "DISPLAY=/nonexistent/x:0"}) {
        SCOPED_TRACE(environment);
        const Outcome outcome = run(environment, "", true);
        EXPECT_EQ(outcome.exitCode, 1);
        ASSERT_FALSE(outcome.output.empty());
        EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1) << outcome.output;
        EXPECT_NE(outcome.output.find("DISPLAY"), std::string::npos) << outcome.output;
    }
}

TEST(ProgramExit, HelpAndVersionPrintAndEndWithZeroWithoutADisplay)
{
    const Outcome help = run("", "--help", false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: vizorel [PATH]\n", 0), 0u) << help.output;
    const Outcome version = run("", "--version", false);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("vizorel " VIZOREL_VERSION "\n", 0), 0u) << version.output;
}

}  // namespace

// Folders that permissions close: run through a small probe as an unprivileged user, because the
// tests usually run as root, whom no permission stops.

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vizorel {
namespace {

namespace fs = std::filesystem;
constexpr uid_t nobody = 65534;

struct ProbeResult {
    bool ran = false;
    std::string output;
};

// The probe's output, run as "nobody" when we are root and as ourselves otherwise.
ProbeResult runProbe(const std::string& command, const std::string& folder)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                               setresuid(nobody, nobody, nobody) != 0))
            _exit(111);
        const char* arguments[] = {VIZOREL_FOLDER_PROBE, command.c_str(), folder.c_str(), nullptr};
        execv(VIZOREL_FOLDER_PROBE, const_cast<char**>(arguments));
        _exit(112);
    }
    close(pipeEnds[1]);
    ProbeResult result;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

class FolderAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The probe's user must be able to reach the folders.
        fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                         fs::perms::group_read | fs::perms::group_exec);
        const ProbeResult check = runProbe("list", tree.path());
        if (!check.ran)
            GTEST_SKIP() << "cannot run the probe as an unprivileged user here (no setresuid, or the "
                            "probe or the temporary folder is out of that user's reach)";
    }

    test::TempFolder tree;
};

TEST_F(FolderAccessTest, AFolderThatCanBeEnteredButNotListedShowsNoSubfolders)
{
    const std::string locked = tree.makeFolder("locked");
    tree.makeFolder("locked/inner");
    fs::permissions(locked, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec |
                                fs::perms::group_exec);
    EXPECT_EQ(runProbe("enter", locked).output, "entered\n");
    const ProbeResult listed = runProbe("list", locked);
    EXPECT_TRUE(listed.ran);
    EXPECT_EQ(listed.output, "");
    // The open folder beside it is listed, so the probe does list what it may.
    EXPECT_EQ(runProbe("list", tree.path()).output, "locked\n");
}

TEST_F(FolderAccessTest, AFolderClosedToTheUserIsRefusedWithAccessDenied)
{
    const std::string closed = tree.makeFolder("closed");
    fs::permissions(closed, fs::perms::none);
    EXPECT_EQ(runProbe("enter", closed).output, "File access denied\n");
}

}  // namespace
}  // namespace vizorel

// Folders that permissions close: run through a small probe as an unprivileged user, because the
// tests usually run as root, whom no permission stops.

#include "support/temp_folder.h"
#include "support/unprivileged_probe.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vizorel {
namespace {

namespace fs = std::filesystem;

test::ProbeResult runProbe(const std::string& command, const std::string& folder)
{
    return test::runUnprivileged(VIZOREL_FOLDER_PROBE, {command, folder});
}

class FolderAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The probe's user must be able to reach the folders.
        fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                         fs::perms::group_read | fs::perms::group_exec);
        const test::ProbeResult check = runProbe("list", tree.path());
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
    const test::ProbeResult listed = runProbe("list", locked);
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

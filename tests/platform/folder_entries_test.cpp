// Which names of a folder the file list takes, on real folders.
#include "platform/folder_entries.h"

#include "platform/subfolders.h"
#include "support/case_name.h"
#include "support/failing_listing.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace vizorel {
namespace {

// One name tried against one pattern. Both are plain C strings, so swapping them still compiles;
// the order here is the one in which matchesPattern takes them.
struct PatternCase {
    const char* name;
    const char* pattern;
    bool fits;
};

class Pattern : public testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, Fits)
{
    EXPECT_EQ(matchesPattern(GetParam().name, GetParam().pattern), GetParam().fits)
        << GetParam().name << " against " << GetParam().pattern;
}

// A pattern has to fit the whole name, with letter case ignored. "a.jpg.jpg" fits "*.jpg" although
// ".jpg" also stands earlier in it, and "a.jpg.txt" does not, since text follows the ending. '*'
// may stand for nothing, so ".jpg" fits; '?' needs exactly one character, so "ac" does not fit
// "a?c". An empty pattern does not fit "a". The last name mixes a byte that is invalid in UTF-8
// with a valid two-byte letter.
INSTANTIATE_TEST_SUITE_P(Names, Pattern, testing::Values(
    PatternCase{"b.jpg", "*.jpg", true},
    PatternCase{"PHOTO.JPG", "*.jpg", true},
    PatternCase{"c.BMP", "*.bmp", true},
    PatternCase{"my.holiday.jpg", "*.jpg", true},
    PatternCase{"a.jpg.jpg", "*.jpg", true},
    PatternCase{"x.jpeg", "*.jpg", false},
    PatternCase{"a.jpg.txt", "*.jpg", false},
    PatternCase{"jpg", "*.jpg", false},
    PatternCase{"ajpg", "*.jpg", false},
    PatternCase{"a.jpgjpg", "*.jpg", false},
    PatternCase{".jpg", "*.jpg", true},
    PatternCase{"abc", "a?c", true},
    PatternCase{"ac", "a?c", false},
    PatternCase{"", "*", true},
    PatternCase{"a", "", false},
    PatternCase{"\xe9t\xc3\xa9.JPG", "*.jpg", true}),
    [](const testing::TestParamInfo<PatternCase>& info) { return "case" + std::to_string(info.index); });

// A folder is read in no fixed order, so results are sorted before they are compared. The order is
// by bytes, which puts capitals first: "PHOTO.JPG" stands before "bmp.jpg.bmp".
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MatchingFileNames, TakesTheNamesTheMaskFits)
{
    test::TempFolder folder;
    for (const char* name : {"PHOTO.JPG", "my.holiday.jpg", "c.BMP", "x.jpeg", "jpg", "ajpg", "a.jpg.txt", "bmp.jpg.bmp"})
        folder.write(name, "");
    // The mask is split at ';' and a name is taken if one of the patterns fits. "bmp.jpg.bmp" fits
    // "*.bmp" alone, so it comes once.
    EXPECT_EQ(sorted(matchingFileNames(folder.path(), "*.bmp;*.jpg")),
              (std::vector<std::string>{"PHOTO.JPG", "bmp.jpg.bmp", "c.BMP", "my.holiday.jpg"}));
    // One character, a dot, then anything: "a.jpg.txt" fits at its first dot, while "jpg" has no
    // dot at all.
    EXPECT_EQ(sorted(matchingFileNames(folder.path(), "?.*")), (std::vector<std::string>{"a.jpg.txt", "c.BMP", "x.jpeg"}));
}

TEST(MatchingFileNames, NamesThatTwoPatternsFitAreTakenTwice)
{
    test::TempFolder folder;
    folder.write("a.jpg", "");
    folder.write("b.txt", "");
    // "a.jpg" fits both patterns and is listed once for each; "b.txt" fits only "*".
    EXPECT_EQ(sorted(matchingFileNames(folder.path(), "*.jpg;*")),
              (std::vector<std::string>{"a.jpg", "a.jpg", "b.txt"}));
}

TEST(MatchingFileNames, AFolderThatCannotBeOpenedGivesNoNames)
{
    test::TempFolder folder;
    EXPECT_TRUE(matchingFileNames(folder.file("missing"), "*.jpg").empty());
    // write() gives back the path of the new file, so here a plain file is passed where a folder
    // is expected.
    EXPECT_TRUE(matchingFileNames(folder.write("file.jpg", ""), "*.jpg").empty());
}

struct CutListingCase {
    const char* what;
    int entries;  // handed out before the failure, "." and ".." among them
    int error;    // what the listing fails with
    // The errno the caller should be told of, or 0 when the listing came to its end.
    int stoppedBy;
};

class CutListing : public testing::TestWithParam<CutListingCase> {
protected:
    // Ten files and ten subfolders make 22 entries with "." and "..", so a limit of 7 cuts the
    // listing and one of 1000 is never reached. The prefixes "p" and "sub" let each test ask the
    // listing for its own kind of name.
    CutListing()
    {
        for (int i = 0; i < 10; ++i) {
            folder.write("p" + std::to_string(i) + ".jpg", "");
            folder.makeFolder("sub" + std::to_string(i));
        }
    }

    test::TempFolder folder;
};

// A listing that fails part-way gives what it read and says why; one that reads to its end says
// nothing.
TEST_P(CutListing, FilesReadUntilTheFailureAndItsErrno)
{
    const test::FailingListing listing(folder.path(), GetParam().entries, GetParam().error);
    // Neither 0 nor an errno, so a function that never sets it fails the test.
    int stoppedBy = -1;
    const std::vector<std::string> names = matchingFileNames(folder.path(), "*.jpg", &stoppedBy);
    EXPECT_EQ(stoppedBy, GetParam().stoppedBy);
    // Which files come before the cut depends on the order the folder is read in, so the expected
    // names are asked of the listing itself.
    EXPECT_EQ(sorted(names), listing.namesGiven("p"));
    EXPECT_LE(static_cast<int>(names.size()), GetParam().entries);
}

TEST_P(CutListing, SubfoldersReadUntilTheFailureAndItsErrno)
{
    const test::FailingListing listing(folder.path(), GetParam().entries, GetParam().error);
    int stoppedBy = -1;
    // The names come back as views, so the storage handed to the call is kept alive until they
    // have been copied into strings below.
    std::string storage;
    const std::vector<std::string_view> names = sortedSubfolders(folder.path(), storage, &stoppedBy);
    EXPECT_EQ(stoppedBy, GetParam().stoppedBy);
    EXPECT_EQ(sorted(std::vector<std::string>(names.begin(), names.end())), listing.namesGiven("sub"));
}

INSTANTIATE_TEST_SUITE_P(Listings, CutListing, testing::Values(
    CutListingCase{"failing at the first entry", 0, EIO, EIO},
    CutListingCase{"failing after a few entries", 7, EIO, EIO},
    CutListingCase{"failing with another error", 7, ENOMEM, ENOMEM},
    CutListingCase{"reading to the end", 1000, EIO, 0}),
    test::caseName<CutListingCase>);

// As a folder that can be entered but not listed: no names, and nothing to say.
TEST(MatchingFileNames, AListingRefusedAtItsOpeningGivesNothingAndNoFailure)
{
    test::TempFolder folder;
    folder.write("a.jpg", "");
    folder.makeFolder("sub");
    // Unlike the case that fails at its first entry, where the folder opens and EIO is reported,
    // here the opening itself is refused, and that leaves the error at 0.
    const auto listing = test::FailingListing::refused(folder.path(), EACCES);
    int stoppedBy = -1;
    EXPECT_TRUE(matchingFileNames(folder.path(), "*.jpg", &stoppedBy).empty());
    EXPECT_EQ(stoppedBy, 0);
    std::string storage;
    // Set back to -1, or the 0 left by the first call would satisfy the second check.
    stoppedBy = -1;
    EXPECT_TRUE(sortedSubfolders(folder.path(), storage, &stoppedBy).empty());
    EXPECT_EQ(stoppedBy, 0);
}

}  // namespace
}  // namespace vizorel

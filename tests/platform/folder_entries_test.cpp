// Which names of a folder the file list takes, on real folders.
#include "platform/folder_entries.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vizorel {
namespace {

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
    EXPECT_EQ(sorted(matchingFileNames(folder.path(), "*.bmp;*.jpg")),
              (std::vector<std::string>{"PHOTO.JPG", "bmp.jpg.bmp", "c.BMP", "my.holiday.jpg"}));
    EXPECT_EQ(sorted(matchingFileNames(folder.path(), "?.*")), (std::vector<std::string>{"a.jpg.txt", "c.BMP", "x.jpeg"}));
}

TEST(MatchingFileNames, NamesThatTwoPatternsFitAreTakenTwice)
{
    test::TempFolder folder;
    folder.write("a.jpg", "");
    folder.write("b.txt", "");
    EXPECT_EQ(sorted(matchingFileNames(folder.path(), "*.jpg;*")),
              (std::vector<std::string>{"a.jpg", "a.jpg", "b.txt"}));
}

TEST(MatchingFileNames, AFolderThatCannotBeOpenedGivesNoNames)
{
    test::TempFolder folder;
    EXPECT_TRUE(matchingFileNames(folder.file("missing"), "*.jpg").empty());
    EXPECT_TRUE(matchingFileNames(folder.write("file.jpg", ""), "*.jpg").empty());
}

}  // namespace
}  // namespace vizorel

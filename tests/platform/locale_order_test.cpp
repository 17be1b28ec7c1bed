// The lists' order: the user's locale, case ignored, equal names in byte order.
#include "platform/locale_order.h"

#include "locale_order_support.h"

#include <QCollator>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <optional>

namespace vizorel {
namespace {

// Names as they go in and the order expected for one locale. The texts in what describe the rows;
// the test names use the index.
struct OrderCase {
    const char* what;
    const char* locale;
    std::vector<std::string> names;
    std::vector<std::string> sorted;
};

class LocaleOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(LocaleOrder, Sorts)
{
    std::vector<std::string> names = GetParam().names;
    // QLocale takes the language and country from the name and ignores the ".UTF-8" ending.
    test::sortInLocaleOrder(names, QLocale(QString::fromLatin1(GetParam().locale)));
    EXPECT_EQ(names, GetParam().sorted);
}

// Rows come in Slovak and C pairs where the two differ or must agree. A lone \xe8 or \xe9 is
// invalid UTF-8 and both decode to the same replacement character, so only the byte order puts
// \xe8 first. The "holiday_2004_summer" names share their first sixteen bytes, "holiday_2004_sum",
// once case is folded; they part after "summer", where '.' comes before '_', and then 'a' before
// 'b'.
INSTANTIATE_TEST_SUITE_P(Names, LocaleOrder, testing::Values(
    OrderCase{"Slovak: ch is a letter after h", "sk_SK.UTF-8",
              {"i.jpg", "ch.jpg", "h.jpg", "c.jpg", "d.jpg"}, {"c.jpg", "d.jpg", "h.jpg", "ch.jpg", "i.jpg"}},
    OrderCase{"C: ch is c then h", "C.UTF-8",
              {"i.jpg", "ch.jpg", "h.jpg", "c.jpg", "d.jpg"}, {"c.jpg", "ch.jpg", "d.jpg", "h.jpg", "i.jpg"}},
    OrderCase{"Slovak: case ignored", "sk_SK.UTF-8",
              {"b.jpg", "PHOTO.JPG", "A.bmp", "c.BMP"}, {"A.bmp", "b.jpg", "c.BMP", "PHOTO.JPG"}},
    OrderCase{"C: case ignored", "C.UTF-8",
              {"b.jpg", "PHOTO.JPG", "A.bmp", "c.BMP"}, {"A.bmp", "b.jpg", "c.BMP", "PHOTO.JPG"}},
    OrderCase{"Slovak: accented letters beside their base", "sk_SK.UTF-8",
              {"z.jpg", "\xc5\xa1.jpg", "s.jpg", "t.jpg"}, {"s.jpg", "\xc5\xa1.jpg", "t.jpg", "z.jpg"}},
    OrderCase{"Slovak: equal but for case, in byte order", "sk_SK.UTF-8",
              {"photo.jpg", "Photo.jpg", "PHOTO.jpg"}, {"PHOTO.jpg", "Photo.jpg", "photo.jpg"}},
    OrderCase{"C: equal but for case, in byte order", "C.UTF-8",
              {"photo.jpg", "Photo.jpg", "PHOTO.jpg"}, {"PHOTO.jpg", "Photo.jpg", "photo.jpg"}},
    OrderCase{"names that decode alike, in byte order", "sk_SK.UTF-8",
              {"\xe9.jpg", "\xe8.jpg", "a.jpg"}, {"a.jpg", "\xe8.jpg", "\xe9.jpg"}},
    OrderCase{"C: names that decode alike, in byte order", "C.UTF-8",
              {"\xe9.jpg", "\xe8.jpg"}, {"\xe8.jpg", "\xe9.jpg"}},
    OrderCase{"C: a shared first sixteen bytes, told apart later", "C.UTF-8",
              {"holiday_2004_summer_b.jpg", "HOLIDAY_2004_SUMMER_A.jpg", "holiday_2004_summer.jpg"},
              {"holiday_2004_summer.jpg", "HOLIDAY_2004_SUMMER_A.jpg", "holiday_2004_summer_b.jpg"}},
    OrderCase{"C: beyond ASCII, folded too", "C.UTF-8",
              {"\xc4\x8c.jpg", "z.jpg", "\xc4\x8d.jpg", "A.jpg"}, {"A.jpg", "z.jpg", "\xc4\x8c.jpg", "\xc4\x8d.jpg"}},
    OrderCase{"C: an ASCII name before a longer non-ASCII one", "C.UTF-8",
              {"ab\xc3\xa9.jpg", "AB.jpg", "ab"}, {"ab", "AB.jpg", "ab\xc3\xa9.jpg"}},
    OrderCase{"nothing to sort", "C.UTF-8", {}, {}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return "case" + std::to_string(info.index); });

TEST(SortForDisplay, EachTextStandsBesideItsName)
{
    // The C locale and a language locale are both tried, with an invalid byte and a two-byte
    // letter among the names.
    for (const char* locale : {"C.UTF-8", "sk_SK.UTF-8"}) {
        const DisplayOrder sorted =
            sortForDisplay({"b.jpg", "\xe9.jpg", "A.jpg", "\xc4\x8d.jpg"}, QLocale(QString::fromLatin1(locale)));
        // The loop below uses the rows of names to index texts, so a difference in size has to end
        // the test here.
        ASSERT_EQ(sorted.names.size(), 4u) << locale;
        ASSERT_EQ(sorted.texts.size(), 4) << locale;
        for (std::size_t row = 0; row < sorted.names.size(); ++row)
            EXPECT_EQ(sorted.texts[static_cast<qsizetype>(row)], nameText(sorted.names[row])) << locale << " row " << row;
    }
}

// The lists sort with sort keys of their own; whatever the locale, the order is the one Qt's collator
// gives, ignoring case, with names it finds equal in byte order.
TEST(LocaleOrder, IsTheCollatorsOrderInEveryLocale)
{
    // Picked to upset home-made sort keys: letter pairs that some languages sort as one letter,
    // punctuation, digits, ligatures, invalid bytes and a long shared beginning. Some names are
    // one text in several encodings, such as a with a circumflex and a dot below, written with the
    // marks in either order or as a single character. Literals are split before "b" and "c"
    // because a hex escape would otherwise take those letters as further digits.
    const std::vector<std::string> names = {
        "ch", "Ch", "CH", "cH", "h", "H", "i", "c", "cz", "ca", "d",
        "\xc4\x8d", "\xc4\x8c", "\xc5\xa1", "s", "\xc3\xb4", "o", "\xc3\xa4", "a", "A", "\xc5\xbe", "z",
        "a b", "a-b", "a_b", "a.b", "a,b", "ab", " a", "(a)", "#a", "a'b",
        "1", "10", "2", "a1", "a01", "a10", "a2",
        "a\xcc\x82\xcc\xa3", "a\xcc\xa3\xcc\x82", "\xe1\xba\xad", "A\xcc\x82\xcc\xa3" "b", "\xe1\xba\xad" "c", "o\xcc\x88\xcc\xa3", "o\xcc\xa3\xcc\x88",
        "e\xcc\x81", "\xc3\xa9", "E\xcc\x81", "\xc3\x89", "\xe9", "\xff\xfe", "e\xe9",
        "\xc3\x9f", "ss", "SS", "\xc3\xa6", "ae", "\xef\xac\x81", "fi", "\xce\xb1", "\xd1\x8f", "\xe6\x97\xa5\xe6\x9c\xac",
        "\xf0\x9f\x98\x80", "\xed\x95\x9c",
        "Dovolenka 2003 leto a", "dovolenka 2003 leto B", "DOVOLENKA 2003 LETO c", "dovolenka 2003 leto",
        "photo", "Photo", "PHOTO", "photo.jpg", "Photo.JPG",
    };
    for (const char* locale : {"sk_SK.UTF-8", "cs_CZ.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "en_US.UTF-8"}) {
        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::string> expected = names;
        // The collator decides first and bytes settle its ties, so different names never compare
        // equal and std::sort has just one possible result. "ch", "Ch", "CH" and "cH" tie when
        // case is ignored and come out as "CH", "Ch", "cH", "ch".
        std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            const int byCollator = collator.compare(nameText(a), nameText(b));
            return byCollator != 0 ? byCollator < 0 : a < b;
        });
        std::vector<std::string> sorted = names;
        test::sortInLocaleOrder(sorted, QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(sorted, expected) << locale;
    }
}

TEST(NameText, InvalidBytesShowAsReplacementCharacters)
{
    // Each stray \xe9 gives one replacement character of its own and the letter between them
    // survives; the valid two-byte letters in the next check stay as they are.
    EXPECT_EQ(nameText("\xe9t\xe9.jpg"), QString::fromUtf8("\xef\xbf\xbdt\xef\xbf\xbd.jpg"));
    EXPECT_EQ(nameText("\xc3\xa9t\xc3\xa9.jpg"), QString::fromUtf8("\xc3\xa9t\xc3\xa9.jpg"));
}

// Sets the three variables for one test and puts them back.
class CollationEnvironment : public testing::Test {
protected:
    // TearDown pairs these with saved by index, so both must keep the same order.
    static constexpr const char* variables[] = {"LC_ALL", "LC_COLLATE", "LANG"};

    void SetUp() override
    {
        // Clears the variables as well as saving them, so that a test starts from a known state
        // whatever the user's environment holds.
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv, since the pointer from getenv may not outlive a
            // change to the environment. An unset variable is kept as nullopt, apart from one set
            // to an empty text.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            // A variable that was unset is removed again; setting it to "" would not bring back
            // the same state.
            if (saved[i])
                setenv(variables[i], saved[i]->c_str(), 1);
            else
                unsetenv(variables[i]);
        }
    }

    std::vector<std::optional<std::string>> saved;
};

TEST_F(CollationEnvironment, LcAllComesFirstThenLcCollateThenLang)
{
    // With none of the three set, the order is that of the C locale. Each step below leaves the
    // earlier variables in place and sets a stronger one to the other locale, so the answer has to
    // change every time: sk_SK, C, sk_SK.
    EXPECT_EQ(collationLocale(), QLocale::c());
    setenv("LANG", "sk_SK.UTF-8", 1);
    EXPECT_EQ(collationLocale().name(), "sk_SK");
    setenv("LC_COLLATE", "C.UTF-8", 1);
    EXPECT_EQ(collationLocale(), QLocale::c());
    setenv("LC_ALL", "sk_SK.UTF-8", 1);
    EXPECT_EQ(collationLocale().name(), "sk_SK");
}

}  // namespace
}  // namespace vizorel

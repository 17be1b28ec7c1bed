// The search text and the entry it picks, driven with made-up key times.
#include "browse/type_ahead.h"

#include <gtest/gtest.h>

#include <vector>

namespace vizorel {
namespace {

struct Key {
    QString typed;  // empty: Backspace
    qint64 ms;
};

struct TypeAheadCase {
    const char* what;
    std::vector<Key> keys;
    QString search;
    int target;
};

// The order of the list matters, as the first match wins: "s" fits indexes 1, 2 and 3 and must
// give 1, while "suns" passes over "Sun.jpg" and lands on 2.
const QStringList entries{"apple.jpg", "Sun.jpg", "sunset.jpg", "Summer.bmp", "umbrella.jpg"};

class TypeAheadTable : public testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAheadTable, SearchTextAndTarget)
{
    TypeAhead typeAhead;
    for (const Key& key : GetParam().keys) {
        if (key.typed.isEmpty())
            typeAhead.backspace(key.ms);
        else
            typeAhead.type(key.typed, key.ms);
    }
    EXPECT_EQ(typeAhead.searchText(), GetParam().search);
    EXPECT_EQ(typeAhead.target(entries), GetParam().target);
}

// Rows around the pause differ by a millisecond: keys at 1000 and 1499 join into "su", but at 1500
// the gap is 500, so the text restarts as "u" and picks index 4. Test names come from the row's
// index, so a row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Keys, TypeAheadTable, testing::Values(
    TypeAheadCase{"one letter, ignoring case", {{"s", 0}}, "s", 1},
    TypeAheadCase{"second letter just inside the pause", {{"s", 1000}, {"u", 1499}}, "su", 1},
    TypeAheadCase{"second letter at the pause starts afresh", {{"s", 1000}, {"u", 1500}}, "u", 4},
    TypeAheadCase{"three letters", {{"s", 0}, {"u", 100}, {"m", 200}}, "sum", 3},
    TypeAheadCase{"upper case typed", {{"S", 0}, {"U", 10}, {"N", 20}, {"S", 30}}, "SUNS", 2},
    TypeAheadCase{"no entry begins with it", {{"x", 0}}, "x", -1},
    TypeAheadCase{"no match, then a pause, then a match", {{"x", 0}, {"a", 900}}, "a", 0},
    TypeAheadCase{"Backspace on nothing: first entry", {{"", 0}}, "", 0},
    TypeAheadCase{"Backspace takes the last letter", {{"s", 0}, {"u", 100}, {"m", 200}, {"", 300}}, "su", 1},
    TypeAheadCase{"Backspace after a pause finds nothing to take", {{"u", 0}, {"", 600}}, "", 0},
    TypeAheadCase{"the pause counts from the latest key", {{"s", 0}, {"u", 400}, {"n", 800}}, "sun", 1}),
    [](const testing::TestParamInfo<TypeAheadCase>& info) { return "case" + std::to_string(info.index); });

// Empty search text picks index 0 in a filled list; with no entry to point at, the answer has to
// be -1 instead.
TEST(TypeAhead, EmptyListPicksNothing)
{
    TypeAhead typeAhead;
    typeAhead.backspace(0);
    EXPECT_EQ(typeAhead.target(QStringList{}), -1);
}

TEST(TypeAhead, BackspaceRemovesAWholeCharacterOutsideTheBmp)
{
    TypeAhead typeAhead;
    typeAhead.type("a", 0);
    typeAhead.type(QString::fromUtf8("\xF0\x9F\x93\xB7"), 10);  // a camera, two UTF-16 units
    // Taking off one UTF-16 unit would leave "a" followed by half a surrogate pair, which the
    // comparison below would catch.
    typeAhead.backspace(20);
    EXPECT_EQ(typeAhead.searchText(), "a");
}

TEST(TypeAhead, ClearForgetsTheText)
{
    TypeAhead typeAhead;
    typeAhead.type("s", 0);
    typeAhead.clear();
    // One millisecond after the "s" is well inside the pause, so without clear() the text would be
    // "su".
    typeAhead.type("u", 1);
    EXPECT_EQ(typeAhead.searchText(), "u");
}

}  // namespace
}  // namespace vizorel

// The folder list on real folder trees: its entries, their order, opening and its refusals.

#include "app/dispatch.h"
#include "browse/directory_list_box.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/subfolders.h"
#include "platform/volume_table.h"
#include "support/temp_folder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vizorel {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// Every test moves the process; put it back afterwards.
class FolderListTest : public ::testing::Test {
protected:
    FolderListTest() : previous_(currentDirectory()) {}
    // The destructor's body runs before the members are destroyed, so the process has left the
    // tree by the time tree itself goes.
    ~FolderListTest() override { chdir(previous_.c_str()); }

    // A list that starts in `folder`, built as at the first showing.
    std::unique_ptr<TDirectoryListBox> listIn(const std::string& folder)
    {
        // The process moves first: createWindow starts the list in the current folder, so the
        // other order would build it somewhere else.
        changeDirectory(folder);
        auto list = std::make_unique<TDirectoryListBox>();
        list->createWindow();
        // Opened as the main window opens it.
        QObject::connect(list.get(), &TDirectoryListBox::openRequested, list.get(),
                         [shown = list.get()] { dispatch([shown] { shown->openEntry(shown->selectedRow()); }); });
        return list;
    }

    static std::vector<std::string> texts(const TDirectoryListBox& list)
    {
        std::vector<std::string> shown;
        for (int row = 0; row < list.count(); ++row)
            shown.push_back(list.item(row)->text().toStdString());
        return shown;
    }

    // Gives the first row with this text, or -1 when there is none. Ancestors stand above
    // subfolders, so an ancestor of the same name would be found instead of the subfolder.
    static int rowOf(const TDirectoryListBox& list, const std::string& text)
    {
        const auto shown = texts(list);
        const auto at = std::find(shown.begin(), shown.end(), text);
        return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
    }

    TempFolder tree;

private:
    std::string previous_;
};

// Each component of the path becomes a row one deeper than the one before, the last being the
// current folder, and the subfolders all share the next depth. For "/home/eva/2004" the current
// folder has depth 3 and both subfolders depth 4. The subfolders keep the order they are passed
// in; sorting is done before, by listSubfolders.
TEST(FolderEntries, AncestorsCurrentAndSubfoldersOfAPath)
{
    using K = FolderEntryKind;
    const std::vector<FolderEntry> deep = folderEntries("/home/eva/2004", {"autumn", "Summer"});
    EXPECT_EQ(deep, (std::vector<FolderEntry>{{K::Ancestor, "/", 0}, {K::Ancestor, "home", 1}, {K::Ancestor, "eva", 2},
                                              {K::Current, "2004", 3}, {K::Subfolder, "autumn", 4},
                                              {K::Subfolder, "Summer", 4}}));
    // The root has no ancestors: it is the current folder itself, at row 0 and depth 0.
    EXPECT_EQ(folderEntries("/", {"usr"}), (std::vector<FolderEntry>{{K::Current, "/", 0}, {K::Subfolder, "usr", 1}}));

    // An ancestor's target is the path cut after its component, so row 2 gives "/home/eva". A
    // subfolder's target is the whole path with its name added.
    const std::pair<int, const char*> targets[] = {
        {0, "/"}, {1, "/home"}, {2, "/home/eva"}, {3, "/home/eva/2004"}, {4, "/home/eva/2004/autumn"}, {5, "/home/eva/2004/Summer"},
    };
    for (const auto& [row, target] : targets)
        EXPECT_EQ(entryTarget("/home/eva/2004", deep, row), target) << row;
    // The root already ends in a slash, so joining must not add a second one and give "//usr".
    EXPECT_EQ(entryTarget("/", folderEntries("/", {"usr"}), 1), "/usr");
}

// The last argument says whether the volume tells case apart. With true, "/media/stick/photos" is
// another folder than "/media/Stick/Photos"; with false it is the same one. Ignoring case does not
// loosen the rest: "Photo" still differs from "Photos".
TEST(FolderEntries, SameFolderFollowsTheVolumesCaseRule)
{
    EXPECT_TRUE(sameFolder("/media/Stick/Photos", "/media/Stick/Photos", true));
    EXPECT_FALSE(sameFolder("/media/Stick/Photos", "/media/stick/photos", true));
    EXPECT_TRUE(sameFolder("/media/Stick/Photos", "/media/stick/photos", false));
    EXPECT_FALSE(sameFolder("/media/Stick/Photos", "/media/Stick/Photo", false));
}

// The folder mixes what must be listed with what must not. A link to a folder counts as a
// subfolder, while a hidden folder, a plain file, a broken link and a link to a file are left out.
TEST_F(FolderListTest, DeepFolderShowsAncestorsCurrentAndSortedSubfolders)
{
    const std::string deep = tree.makeFolder("a/b/deep");
    for (const char* name : {"Winter", "Summer", "autumn", "photos", "Photos", ".hidden", "ňa"})
        tree.makeFolder(std::string("a/b/deep/") + name);
    tree.write("a/b/deep/picture.jpg", "x");
    tree.makeFolder("elsewhere");
    fs::create_directory_symlink(tree.file("elsewhere"), deep + "/linked");
    fs::create_directory_symlink(tree.file("nowhere"), deep + "/broken");
    fs::create_symlink(tree.file("a/b/deep/picture.jpg"), deep + "/picture link");

    const auto list = listIn(deep);
    const std::string real = currentDirectory();  // the temporary folder may itself lie under a link
    EXPECT_EQ(list->directory(), real);

    // The rows expected above the subfolders come from the real path, whatever its depth. For
    // "/tmp/t/a/b/deep" they are "/", "tmp", "t", "a", "b" and "deep", which puts the current
    // folder at row 5.
    std::vector<std::string> expected{"/"};
    for (const fs::path& piece : fs::path(real).relative_path())
        expected.push_back(piece.string());
    const std::size_t currentRow = expected.size() - 1;
    for (const char* name : {"autumn", "linked", "Photos", "photos", "Summer", "Winter"})
        expected.push_back(name);
    std::vector<std::string> shown = texts(*list);
    // "ňa" sorts by the locale's rules; wherever it stands, it is listed once.
    const auto accented = std::find(shown.begin(), shown.end(), "ňa");
    // It must stop here when the name is absent, since erasing the end iterator below is
    // undefined.
    ASSERT_NE(accented, shown.end());
    shown.erase(accented);
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(list->selectedRow(), static_cast<int>(currentRow));
    const std::vector<FolderEntry>& entries = list->entries();
    for (std::size_t row = 0; row < entries.size(); ++row) {
        // The kind follows from the position alone: above the current row are ancestors, below it
        // subfolders.
        const FolderEntryKind kind = row < currentRow    ? FolderEntryKind::Ancestor
                                     : row == currentRow ? FolderEntryKind::Current
                                                         : FolderEntryKind::Subfolder;
        EXPECT_EQ(entries[row].kind, kind) << row;
        // Depth grows with the row up to the subfolders and then stays. With the current folder at
        // row 5, rows 6, 7 and later all have depth 6.
        EXPECT_EQ(entries[row].depth, static_cast<int>(std::min(row, currentRow + 1))) << row;
    }
}

TEST_F(FolderListTest, SubfoldersInLocaleOrderWithoutRegardToCase)
{
    for (const char* name : {"Winter", "Summer", "autumn"})
        tree.makeFolder(name);
    // Plain byte order would put "Summer" and "Winter" before "autumn", as capitals have lower
    // codes.
    EXPECT_EQ(listSubfolders(tree.path()).names, (std::vector<std::string>{"autumn", "Summer", "Winter"}));
}

TEST_F(FolderListTest, NamesEqualIgnoringCaseAreAllListedInByteOrder)
{
    for (const char* name : {"photos", "PHOTOS", "Photos"})
        tree.makeFolder(name);
    // Names that tie when case is ignored are ordered by their bytes, so the order is fixed and
    // none is dropped as a duplicate. "PHOTOS" precedes "Photos" because 'H' is lower than 'h'.
    EXPECT_EQ(listSubfolders(tree.path()).names, (std::vector<std::string>{"PHOTOS", "Photos", "photos"}));
}

TEST_F(FolderListTest, ANameThatIsNotUtf8IsListedAndOpens)
{
    // The byte 0xE9 begins a longer UTF-8 sequence that does not follow, so the name cannot be
    // decoded.
    const std::string latin1 = "zim\xe9";
    tree.makeFolder(latin1);
    const auto list = listIn(tree.path());
    // The new folder is the only one in the tree, so it is the last row.
    const int row = list->count() - 1;
    EXPECT_EQ(list->entries()[row].name, latin1);
    // The row shows the replacement character U+FFFD in place of the byte, while the entry keeps
    // the byte itself. Opening has to go by the entry's name, since no folder is called what the
    // row shows.
    EXPECT_EQ(list->item(row)->text(), QString::fromUtf8("zim\xef\xbf\xbd"));
    list->openEntry(row);
    EXPECT_EQ(list->directory(), currentDirectory());
    EXPECT_EQ(list->entries()[list->selectedRow()].name, latin1);
}

TEST_F(FolderListTest, OpeningASubfolderAnAncestorAndTheRoot)
{
    tree.makeFolder("a/b");
    const auto list = listIn(tree.file("a"));
    const std::string a = list->directory();
    QSignalSpy clicks(list.get(), &PickList::clickReported);

    list->openEntry(rowOf(*list, "b"));
    EXPECT_EQ(list->directory(), a + "/b");
    EXPECT_EQ(currentDirectory(), a + "/b");
    EXPECT_EQ(texts(*list).back(), "b");
    EXPECT_EQ(list->selectedRow(), list->count() - 1);

    // "b" has no subfolders, so it is itself the last row and the row before it is its parent "a".
    const int parentRow = list->count() - 2;
    list->openEntry(parentRow);
    EXPECT_EQ(list->directory(), a);
    EXPECT_NE(rowOf(*list, "b"), -1);

    list->openEntry(list->selectedRow());  // the current entry: nothing moves
    EXPECT_EQ(list->directory(), a);

    // Row 0 is the root wherever the list stands. Once opened it turns from an ancestor into the
    // current folder, still at row 0.
    list->openEntry(0);
    EXPECT_EQ(list->directory(), "/");
    EXPECT_EQ(currentDirectory(), "/");
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(list->entries()[0].kind, FolderEntryKind::Current);
    EXPECT_EQ(clicks.count(), 0);  // moves report no click
}

// One way for a folder to become impossible to enter after the list has shown it, with the message
// the failed move must carry. The spoil functions capture nothing, which lets them be held as
// plain function pointers.
struct Refusal {
    const char* what;
    void (*spoil)(const std::string& folder);
    const char* message;
};

// A refused move must leave three things as they were: the list's folder, its rows and the
// process's current folder. Changing any of them before the new folder is known to open would
// break this.
TEST_F(FolderListTest, AFolderThatCannotBeEnteredKeepsTheList)
{
    const Refusal cases[] = {
        {"removed in the meantime", [](const std::string& f) { fs::remove(f); }, "File not found"},
        {"a file where a folder was expected",
         [](const std::string& f) {
             fs::remove(f);
             std::ofstream(f) << "x";
         },
         "Invalid filename"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = tree.makeFolder("target");
        const auto list = listIn(tree.path());
        const std::string before = list->directory();
        const std::vector<std::string> shown = texts(*list);
        const int row = rowOf(*list, "target");
        // Spoiled only after the list was read, so the row is still there to be opened although
        // its folder is not.
        c.spoil(target);
        try {
            list->openEntry(row);
            ADD_FAILURE() << "the move did not fail";
        } catch (const EInOutError& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
        EXPECT_EQ(list->directory(), before);
        EXPECT_EQ(texts(*list), shown);
        EXPECT_EQ(currentDirectory(), before);
        // Copes with both outcomes, a missing target and a file in its place, so the next case can
        // make the folder again.
        fs::remove_all(target);
    }
}

TEST_F(FolderListTest, RereadShowsWhatChangedAndAGoneFolderShowsNoSubfolders)
{
    const std::string inner = tree.makeFolder("inner");
    const auto list = listIn(inner);
    // "inner" is still empty, so this counts the ancestors and the current folder and nothing
    // else.
    const int ancestors = list->count();
    tree.makeFolder("inner/new");
    list->reread();
    EXPECT_EQ(texts(*list).back(), "new");
    // The process leaves the folder before it is removed. The list must then re-read its own
    // folder and not the process's: at the root the selected row would be 0, not the last one.
    chdir("/");
    fs::remove_all(inner);
    list->reread();
    EXPECT_EQ(list->count(), ancestors);
    EXPECT_EQ(list->selectedRow(), ancestors - 1);
}

// The rows are rewritten in place from one build to the next: after moves up, down and across, and
// a re-read after a rename, they stand as in a list built afresh where it has arrived.
TEST_F(FolderListTest, AfterEveryMoveTheRowsAreThoseOfAListBuiltThere)
{
    for (const char* folder : {"a/b/c/x", "a/b/c/y", "a/b/d", "a/b/e/deeper/still"})
        tree.makeFolder(folder);
    const auto list = listIn(tree.file("a/b/c"));
    // Builds a second list in the folder the first has reached and compares texts, entries and
    // selection. listIn changes the current folder, but to the one the process is already in, so
    // the moves that follow are not disturbed.
    const auto sameAsFresh = [&](const char* step) {
        const auto fresh = listIn(list->directory());
        EXPECT_EQ(texts(*list), texts(*fresh)) << step;
        EXPECT_EQ(list->entries(), fresh->entries()) << step;
        EXPECT_EQ(list->selectedRow(), fresh->selectedRow()) << step;
    };
    // The row above the current one is its parent, here "b".
    list->openEntry(list->selectedRow() - 1);
    sameAsFresh("up to b: c turns from the current folder to a subfolder");
    list->openEntry(rowOf(*list, "d"));
    sameAsFresh("across into d, which has no subfolders");
    list->openEntry(list->selectedRow() - 1);
    list->openEntry(rowOf(*list, "e"));
    list->openEntry(rowOf(*list, "deeper"));
    sameAsFresh("down two levels");
    // The number of rows stays the same and one text changes, so a re-read that compared only
    // counts would miss it.
    fs::rename(tree.file("a/b/e/deeper/still"), tree.file("a/b/e/deeper/moved"));
    list->reread();
    sameAsFresh("re-read after a rename");
    list->openEntry(0);
    sameAsFresh("up to the root");
}

TEST_F(FolderListTest, SetDriveMovesOnlyOffTheCurrentDrive)
{
    tree.makeFolder("x");
    const auto list = listIn(tree.file("x"));
    const std::string start = list->directory();
    // An empty drive, as the selector gives when nothing is chosen, moves nothing.
    list->setDrive("");
    EXPECT_EQ(list->directory(), start);
    // The temporary folder is no mount point: the list stands on another drive and moves there.
    list->setDrive(tree.path());
    EXPECT_EQ(list->directory(), currentDirectory());
    // The path is compared with its links resolved, as the temporary folder may lie under one.
    EXPECT_EQ(list->directory(), fs::canonical(tree.path()).string());
    // The drive it stands on now: nothing moves.
    const std::string moved = list->directory();
    const std::vector<std::string> drives = driveMountPoints();
    // Several mount points can begin the same path: "/home/eva" lies under both "/" and "/home",
    // and the longest, "/home", is its drive. Naming that drive leaves the list in its folder and
    // does not take it up to the mount point.
    list->setDrive(drives[longestMountPrefix(moved, drives)]);
    EXPECT_EQ(list->directory(), moved);
}

TEST_F(FolderListTest, EnterOpensWithoutAClickAndADoubleClickClicksFirst)
{
    tree.makeFolder("one/two");
    const auto list = listIn(tree.path());
    // The list needs a size and must be on screen, because the double click below is aimed at a
    // row's position.
    list->resize(200, 400);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QSignalSpy clicks(list.get(), &PickList::clickReported);

    list->selectRow(rowOf(*list, "one"));
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(fs::path(list->directory()).filename(), "one");

    const int two = rowOf(*list, "two");
    const QPoint at = list->visualItemRect(list->item(two)).center();
    // The folder is noted at each click report. Had the opening run before the report, "two" would
    // be noted here.
    std::string directoryAtClick;
    QObject::connect(list.get(), &PickList::clickReported, [&] { directoryAtClick = list->directory(); });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // A double click is made of two presses, so more than one report is allowed; the last one
    // still has to come before the move.
    EXPECT_GE(clicks.count(), 1);
    EXPECT_EQ(fs::path(directoryAtClick).filename(), "one");
    EXPECT_EQ(fs::path(list->directory()).filename(), "two");
}

TEST_F(FolderListTest, TypeAheadHighlightsWithoutOpening)
{
    for (const char* name : {"autumn", "Summer", "sunset"})
        tree.makeFolder(name);
    const auto list = listIn(tree.path());
    // The list reads its time from this variable, so the pauses between keys are exact and do not
    // depend on the machine's speed.
    qint64 now = 1000;
    list->setClock([&] { return now; });
    QSignalSpy clicks(list.get(), &PickList::clickReported);
    QTest::keyClicks(list.get(), "su");
    // The rows run autumn, Summer, sunset. "s" and "su" both find Summer first; "sun", typed 100
    // later on the clock, still extends the text and reaches sunset.
    EXPECT_EQ(list->item(list->selectedRow())->text(), "Summer");
    now += 100;
    QTest::keyClick(list.get(), Qt::Key_N);
    EXPECT_EQ(list->item(list->selectedRow())->text(), "sunset");
    // One report for each key, including the "u" that leaves the selection where it was.
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(list->directory(), currentDirectory());
    EXPECT_EQ(fs::path(list->directory()), fs::canonical(tree.path()));
}

}  // namespace
}  // namespace vizorel

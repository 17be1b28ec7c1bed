// The file list on real folders: what it lists, in which order, and its operations.
#include "browse/file_list_box.h"

#include "platform/current_directory.h"
#include "platform/failure.h"
#include "support/case_name.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vizorel {
namespace {

// Runs the file list on real folders and checks its rows, their order, the selection and the paths
// it gives. The fixture moves the process into a fresh folder; a test first writes its files and
// sets the locale, then calls readList, because createWindow does the first reading. After that,
// new files appear only through reread or a move to another folder, and each reading clears the
// selection. When a reading or move fails, the old rows stay. This helper gives the rows as text
// for the comparisons.
std::vector<std::string> shownNames(const TFileListBox& list)
{
    std::vector<std::string> names;
    for (int row = 0; row < list.count(); ++row)
        names.push_back(list.item(row)->text().toStdString());
    return names;
}

// Each test starts in a fresh folder and leaves the process where it was, and in the locale it had.
class FileListTest : public testing::Test {
protected:
    // The folder and the locale are noted before anything changes them. The locale's value is
    // copied into a string, since the pointer from getenv may not outlive a later setenv.
    void SetUp() override
    {
        startedIn = currentDirectory();
        if (const char* value = std::getenv("LC_ALL"))
            savedLocale = value;
        changeDirectory(folder.path());
    }
    // Runs before the fixture's members are destroyed, so the process is out of the temporary
    // folder by then. A locale that was not set is unset again, which is not the same as setting
    // it to an empty text.
    void TearDown() override
    {
        if (chdir(startedIn.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << startedIn;
        if (savedLocale)
            setenv("LC_ALL", savedLocale->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

    // A list in the current folder, read as at the window's first showing.
    std::unique_ptr<TFileListBox> readList()
    {
        auto list = std::make_unique<TFileListBox>();
        list->createWindow();
        return list;
    }

    test::TempFolder folder;
    std::string startedIn;
    // Empty when LC_ALL was not set at the start.
    std::optional<std::string> savedLocale;
};

TEST_F(FileListTest, MixedFolderListsThePicturesSortedAsStored)
{
    for (const char* name : {"PHOTO.JPG", "b.jpg", "A.bmp", "c.BMP", ".h.jpg", "x.jpeg", "notes.txt"})
        folder.write(name, "x");
    // A file that can only be read is still a picture to list.
    chmod(folder.write("ro.jpg", "x").c_str(), 0444);
    // A folder keeps out of the list even when its name ends like a picture's.
    folder.makeFolder("old.jpg");

    for (const char* locale : {"C.UTF-8", "sk_SK.UTF-8"}) {
        setenv("LC_ALL", locale, 1);
        auto list = readList();
        // Case is ignored both in matching the ending and in sorting, and the names show as
        // stored. By bytes, "PHOTO.JPG" would come before "b.jpg". The hidden file, "x.jpeg" and
        // "notes.txt" are left out.
        EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"A.bmp", "b.jpg", "c.BMP", "PHOTO.JPG", "ro.jpg"}))
            << locale;
        EXPECT_EQ(list->directory(), folder.path());
        EXPECT_EQ(list->itemIndex(), -1);
    }
}

TEST_F(FileListTest, OnlyRegularFilesReachedDirectlyOrThroughLinks)
{
    folder.write("a.jpg", "x");
    folder.makeFolder("sub.bmp");
    // A pipe has a picture's name but is no regular file, and opening one to read could wait for a
    // writer.
    ASSERT_EQ(mkfifo(folder.file("f.jpg").c_str(), 0644), 0);
    // The targets of these links are relative, so they are looked up in the folder that holds the
    // link. Only the link to "a.jpg" with a visible name leads to a regular file and is listed.
    ASSERT_EQ(symlink("gone.jpg", folder.file("broken.jpg").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg", folder.file("link.jpg").c_str()), 0);
    ASSERT_EQ(symlink("sub.bmp", folder.file("folderlink.jpg").c_str()), 0);
    ASSERT_EQ(symlink("a.jpg", folder.file(".hiddenlink.jpg").c_str()), 0);

    auto list = readList();
    EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"a.jpg", "link.jpg"}));
}

struct OrderCase {
    const char* what;
    std::vector<std::string> files;
    const char* locale;
    std::vector<std::string> listed;
};

class FileListOrder : public FileListTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(FileListOrder, FollowsTheUsersLocaleAndKeepsEveryName)
{
    for (const std::string& name : GetParam().files)
        folder.write(name, "x");
    // Set before readList, as the order is settled while the folder is read.
    setenv("LC_ALL", GetParam().locale, 1);
    EXPECT_EQ(shownNames(*readList()), GetParam().listed);
}

// In Slovak "ch" is a letter of its own between "h" and "i", so "ch.jpg" follows "h.jpg";
// elsewhere it sorts as "c" followed by "h". Names that differ only in case tie in both locales
// and fall back to their bytes, so "PHOTO.jpg" comes first and none is lost.
INSTANTIATE_TEST_SUITE_P(Names, FileListOrder, testing::Values(
    OrderCase{"names equal but for case, in byte order", {"photo.jpg", "Photo.JPG", "PHOTO.jpg"}, "C.UTF-8",
              {"PHOTO.jpg", "Photo.JPG", "photo.jpg"}},
    OrderCase{"names equal but for case in Slovak, in byte order", {"photo.jpg", "Photo.JPG", "PHOTO.jpg"},
              "sk_SK.UTF-8", {"PHOTO.jpg", "Photo.JPG", "photo.jpg"}},
    OrderCase{"ch after h in Slovak", {"ch.jpg", "h.jpg", "c.jpg", "i.jpg"}, "sk_SK.UTF-8",
              {"c.jpg", "h.jpg", "ch.jpg", "i.jpg"}},
    OrderCase{"ch before h elsewhere", {"ch.jpg", "h.jpg", "c.jpg", "i.jpg"}, "C.UTF-8",
              {"c.jpg", "ch.jpg", "h.jpg", "i.jpg"}}),
    test::caseName<OrderCase>);

TEST_F(FileListTest, ANameThatIsNotUtf8IsListedAndItsPathOpens)
{
    // Neither 0xE9 byte begins a valid UTF-8 sequence here, so each shows as one replacement
    // character.
    const std::string latin1 = "\xe9t\xe9.jpg";
    folder.write(latin1, "picture bytes");
    auto list = readList();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("\xef\xbf\xbdt\xef\xbf\xbd.jpg"));

    list->setItemIndex(0);
    // The path is built from the stored bytes. Built from the row's text it would name a file that
    // does not exist, and the open below would fail.
    EXPECT_EQ(list->fileName(), folder.path() + "/" + latin1);
    const int descriptor = open(list->fileName().c_str(), O_RDONLY);
    EXPECT_GE(descriptor, 0);
    if (descriptor >= 0)
        close(descriptor);
}

// The process's root moved into a folder for as long as it lives, and moved back after.
class ChangedRoot {
public:
    // The old root is opened before the change, because afterwards no path leads out of the new
    // one. The descriptor is the way back.
    explicit ChangedRoot(const std::string& folder)
        : outside_(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        entered_ = outside_ >= 0 && chroot(folder.c_str()) == 0;
    }
    // First the process steps into the old root through the descriptor, then makes the folder it
    // stands in the root. In the other order "." would still be the folder inside.
    ~ChangedRoot()
    {
        if (entered_ && (fchdir(outside_) != 0 || chroot(".") != 0))
            std::abort();  // nothing after this test could trust a path
        if (outside_ >= 0)
            close(outside_);
    }
    // A copy would move the root back and close the descriptor a second time.
    ChangedRoot(const ChangedRoot&) = delete;
    ChangedRoot& operator=(const ChangedRoot&) = delete;

    // False when the old root could not be opened or the process may not change its root; the
    // destructor then has no root to restore.
    bool entered() const { return entered_; }

private:
    int outside_;
    bool entered_ = false;
};

TEST_F(FileListTest, FullPathHasOneSlashInTheRoot)
{
    EXPECT_EQ(joinPath("/", "photo.jpg"), "/photo.jpg");
    auto list = readList();
    list->setDirectory("/");
    EXPECT_EQ(list->directory(), "/");
    // With nothing selected there is no path, not even the folder's.
    EXPECT_EQ(list->fileName(), "");

    // A root that holds pictures: the test's folder, made the root for the while. The fonts the
    // entries are drawn with lie outside it, so they are found and opened first; found inside, the
    // program would keep none.
    folder.write("a.jpg", "x");
    folder.write("b.bmp", "x");
    QFontDatabase::families();
    QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("a.jpg b.bmp"));
    // Declared after the list, so it is destroyed first: the old root is back before the list goes
    // and before TearDown returns to the starting folder by its path.
    const ChangedRoot root(folder.path());
    if (!root.entered())
        GTEST_SKIP() << "cannot change the root here (it takes root's rights); the root with pictures is untested";
    // The list's folder is still spelled "/", but it now means the test's folder, so only a
    // re-read shows the pictures.
    list->reread();
    EXPECT_EQ(list->directory(), "/");
    ASSERT_EQ(shownNames(*list), (std::vector<std::string>{"a.jpg", "b.bmp"}));
    list->setItemIndex(1);
    EXPECT_EQ(list->fileName(), "/b.bmp");
}

TEST_F(FileListTest, ARemovedFolderFailsToRereadAndKeepsItsEntries)
{
    const std::string sub = folder.makeFolder("sub");
    folder.write("sub/a.jpg", "x");
    folder.write("sub/b.jpg", "x");
    auto list = readList();
    list->setDirectory(sub);
    ASSERT_EQ(list->count(), 2);
    list->setItemIndex(1);
    // Removed after the list has read it and while an entry is selected, so the rows can no longer
    // be matched against the disk.
    std::filesystem::remove_all(sub);

    try {
        list->reread();
        FAIL() << "re-reading a removed folder succeeded";
    } catch (const EInOutError& failure) {
        EXPECT_EQ(failure.message(), "File not found");
    }
    // The failure has to come before the old rows are cleared.
    EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(list->directory(), sub);
}

TEST_F(FileListTest, MovingToAMissingFolderFailsAndKeepsFolderAndEntries)
{
    folder.write("a.jpg", "x");
    auto list = readList();
    // The list's folder may change only once the new one has been entered, or directory() would
    // name a folder that is not there.
    EXPECT_THROW(list->setDirectory(folder.file("missing")), EInOutError);
    EXPECT_EQ(list->directory(), folder.path());
    EXPECT_EQ(list->count(), 1);
}

TEST_F(FileListTest, NothingIsSelectedAfterEveryReading)
{
    folder.write("a.jpg", "x");
    folder.makeFolder("other");
    folder.write("other/b.jpg", "x");
    auto list = readList();
    EXPECT_EQ(list->itemIndex(), -1);
    // An entry is selected before each reading; without it, -1 afterwards would prove nothing.
    list->setItemIndex(0);
    list->reread();
    EXPECT_EQ(list->itemIndex(), -1);
    list->setItemIndex(0);
    list->setDirectory(folder.file("other"));
    EXPECT_EQ(list->itemIndex(), -1);
    // Moving the list moves the process's current folder along with it.
    EXPECT_EQ(currentDirectory(), folder.file("other"));
}

TEST_F(FileListTest, SettingTheSameFolderReadsNothing)
{
    folder.write("a.jpg", "x");
    auto list = readList();
    list->setItemIndex(0);
    folder.write("b.jpg", "x");
    // The file written just before stays unlisted and the selection survives, which shows that the
    // folder was not read again.
    list->setDirectory(folder.path());
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemIndex(), 0);
}

// Since setting the same folder reads nothing, a comparison that ignored case would take the
// second move for no move and leave "small.jpg" in the list. It needs a disk that tells case
// apart.
TEST_F(FileListTest, FoldersSpelledAlikeButForCaseAreTwoFolders)
{
    folder.makeFolder("photos");
    folder.makeFolder("Photos");
    folder.write("photos/small.jpg", "x");
    folder.write("Photos/large.jpg", "x");
    auto list = readList();
    list->setDirectory(folder.file("photos"));
    list->setDirectory(folder.file("Photos"));
    EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"large.jpg"}));
}

TEST_F(FileListTest, EachReadingShowsExactlyTheFolderRead)
{
    // Folders of more, fewer and other pictures than the one shown before, in turn.
    const std::vector<std::vector<std::string>> folders = {
        {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, {"b.jpg", "x.jpg"}, {}, {"a.jpg", "b.jpg", "c.jpg"}, {"z.bmp", "y.bmp", "c.jpg"}};
    auto list = readList();
    for (std::size_t index = 0; index < folders.size(); ++index) {
        const std::string sub = folder.makeFolder("f" + std::to_string(index));
        for (const std::string& name : folders[index])
            folder.write("f" + std::to_string(index) + "/" + name, "x");
        list->setDirectory(sub);
        std::vector<std::string> expected = folders[index];
        // Byte order serves here because the names are plain lower-case letters, which the locale
        // sorts alike.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shownNames(*list), expected) << sub;
        EXPECT_EQ(list->itemIndex(), -1);
        // The empty folder is passed over: count - 1 would be -1, which setItemIndex refuses.
        if (list->count() > 0) {
            list->setItemIndex(list->count() - 1);
            // The last row's path shows that the rows belong to the new folder, with none left
            // from a longer one before it.
            EXPECT_EQ(list->fileName(), sub + "/" + expected.back());
        }
    }
}

// A folder of 100 pictures scrolled to its end, then read again or left for another such folder:
// the list starts at its top, with no row of the earlier reading's position.
TEST_F(FileListTest, EveryReadingStartsAtTheTop)
{
    for (const char* sub : {"a", "b"}) {
        folder.makeFolder(sub);
        // The numbers are padded to three digits, so 7 gives "a007.jpg" and the order of the names
        // is that of the numbers.
        for (int i = 0; i < 100; ++i)
            folder.write(std::string(sub) + "/" + sub + QStringLiteral("%1.jpg").arg(i, 3, 10, QChar('0')).toStdString(), "x");
    }
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "a move to another folder" : "a re-read");
        changeDirectory(folder.file("a"));
        auto list = readList();
        list->setItemHeight(13);
        // Room for ten rows of 13 within the frame, out of 100, so the list has to scroll.
        list->resize(145, 13 * 10 + 2 * list->frameWidth());
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        list->setItemIndex(99);
        QApplication::processEvents();
        // Makes sure that the list has scrolled; otherwise the check for the top would pass
        // without any reset.
        ASSERT_GT(list->verticalScrollBar()->value(), 0);

        if (move)
            list->setDirectory(folder.file("b"));
        else
            list->reread();
        QApplication::processEvents();
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        // A point just inside the top left corner gives the row that is drawn first, so the view
        // is checked as well as the scroll bar.
        const QModelIndex top = list->indexAt(QPoint(2, 2));
        ASSERT_TRUE(top.isValid());
        EXPECT_EQ(top.row(), 0);
        EXPECT_EQ(top.data().toString(), move ? "b000.jpg" : "a000.jpg");
    }
}

TEST_F(FileListTest, ARereadFindsNewFiles)
{
    folder.write("a.jpg", "x");
    auto list = readList();
    folder.write("b.bmp", "x");
    list->createWindow();  // only the first call reads
    EXPECT_EQ(list->count(), 1);
    list->reread();
    EXPECT_EQ(list->count(), 2);
}

TEST_F(FileListTest, AnEmptyFolderHasNoEntries)
{
    folder.write("notes.txt", "x");
    auto list = readList();
    // An empty list is no failure: it has no selection and no path, and its mask stays.
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->itemIndex(), -1);
    EXPECT_EQ(list->fileName(), "");
    EXPECT_EQ(list->mask(), "*.bmp;*.jpg");
}

TEST_F(FileListTest, AFolderThatCanBeEnteredButNotListedShowsNoFiles)
{
    const std::string sub = folder.makeFolder("locked");
    folder.write("locked/a.jpg", "x");
    // Permission to enter without permission to read: the move succeeds, but the names cannot be
    // listed.
    chmod(sub.c_str(), 0111);
    auto list = readList();
    // Root reads every folder: read as nobody, for this one call.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        // The other user must be able to pass through the folder above to reach "locked".
        chmod(folder.path().c_str(), 0711);
        // Only the effective user changes, so the process can take root's rights back below.
        ASSERT_EQ(seteuid(65534), 0);
    }
    // This check does not end the test when it fails, so root's rights are always restored after
    // it.
    EXPECT_NO_THROW(list->setDirectory(sub));
    if (asRoot) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(list->directory(), sub);
    EXPECT_EQ(list->count(), 0);
}

struct SelectCase {
    int position;
    const char* failure;  // nullptr: succeeds
    int selectedAfter;
};

class SelectPosition : public FileListTest, public testing::WithParamInterface<SelectCase> {};

// Starts from position 1, so that a refusal that keeps the selection can be told from one that
// changes it. Selecting by code reports no click, whether it succeeds or fails.
TEST_P(SelectPosition, InAThreeEntryList)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        folder.write(name, "x");
    auto list = readList();
    QSignalSpy clicks(list.get(), &PickList::clickReported);
    list->setItemIndex(1);

    if (GetParam().failure) {
        try {
            list->setItemIndex(GetParam().position);
            FAIL() << "position " << GetParam().position << " was accepted";
        } catch (const EListError& failure) {
            EXPECT_EQ(failure.message(), GetParam().failure);
        }
    } else {
        list->setItemIndex(GetParam().position);
    }
    EXPECT_EQ(list->itemIndex(), GetParam().selectedAfter);
    EXPECT_EQ(clicks.count(), 0);
}

// Position -1 is a case of its own: it fails like the others but also clears the selection. The
// other refused positions, 3 and -2, leave position 1 selected, and both ends of the valid range,
// 0 and 2, are accepted.
INSTANTIATE_TEST_SUITE_P(Positions, SelectPosition, testing::Values(
    SelectCase{-1, "List index out of bounds (-1)", -1},
    SelectCase{3, "List index out of bounds (3)", 1},
    SelectCase{-2, "List index out of bounds (-2)", 1},
    SelectCase{2, nullptr, 2},
    SelectCase{0, nullptr, 0}),
    [](const testing::TestParamInfo<SelectCase>& info) {
        const int position = info.param.position;
        // Test names may not hold a minus sign, so -1 becomes "minus1".
        return (position < 0 ? "minus" + std::to_string(-position) : std::to_string(position));
    });

TEST_F(FileListTest, SelectedPositionGivesTheFullPath)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        folder.write(name, "x");
    auto list = readList();
    list->setItemIndex(2);
    EXPECT_EQ(list->fileName(), folder.path() + "/c.jpg");
}

TEST_F(FileListTest, TypeAheadAndBackspaceReportClicks)
{
    for (const char* name : {"autumn.jpg", "summer.jpg", "sun.jpg", "winter.bmp"})
        folder.write(name, "x");
    auto list = readList();
    // The clock stands still, so no pause ends the typed text between the keys.
    list->setClock([] { return qint64{0}; });
    QSignalSpy clicks(list.get(), &PickList::clickReported);
    QTest::keyClicks(list.get(), "su");
    QTest::keyClick(list.get(), Qt::Key_N);
    // The rows run autumn, summer, sun, winter. "s" and "su" stop at summer, row 1, and "sun" goes
    // on to row 2.
    EXPECT_EQ(list->itemIndex(), 2);
    EXPECT_EQ(list->fileName(), folder.path() + "/sun.jpg");
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    // Three backspaces take the text back from "sun" to nothing, and with no text left the first
    // row is selected.
    EXPECT_EQ(list->itemIndex(), 0);
    // Six keys give six reports, one each, even where the selected row stays the same.
    EXPECT_EQ(clicks.count(), 6);
}

}  // namespace
}  // namespace vizorel

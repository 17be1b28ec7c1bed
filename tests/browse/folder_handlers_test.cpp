// The user stories of the left column through the real main window: a click in the folder list
// re-reads the file list, an opening or a drive choice moves the folder list and the file list
// follows, and the picture stays.

#include "app/Unit1.h"
#include "app/failure_display.h"
#include "app/image_control.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "picture/refresh_after_load.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/volume_table.h"
#include "platform/volumes.h"
#include "resources/images.h"
#include "support/case_name.h"
#include "support/failing_listing.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/start_state.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

namespace vizorel {
namespace {

using test::ShownMainWindow;
using test::TempFolder;
namespace fs = std::filesystem;

struct Buttons {
    bool first, previous, next, last;
    bool operator==(const Buttons&) const = default;
};

Buttons buttonsOf(TForm1& form)
{
    return {form.ToolButton2->isEnabled(), form.ToolButton3->isEnabled(), form.ToolButton4->isEnabled(),
            form.ToolButton5->isEnabled()};
}

std::vector<std::string> fileNames(TForm1& form)
{
    std::vector<std::string> names;
    for (int row = 0; row < form.FileListBox1->count(); ++row)
        names.push_back(form.FileListBox1->item(row)->text().toStdString());
    return names;
}

int rowOf(const TDirectoryListBox& list, const char* text)
{
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text() == QString::fromUtf8(text))
            return row;
    }
    return -1;
}

QPoint centreOf(const TDirectoryListBox& list, int row)
{
    return list.visualItemRect(list.item(row)).center();
}

class FolderHandlersTest : public ::testing::Test {
protected:
    FolderHandlersTest()
    {
        test::writeJpeg(tree.file("start.jpg"), 8, 8, Qt::red);
        tree.makeFolder("pictures");
        test::writeJpeg(tree.file("pictures/one.jpg"), 8, 8, Qt::green);
        test::writeJpeg(tree.file("pictures/two.jpg"), 8, 8, Qt::blue);
        tree.makeFolder("empty");
    }
    TempFolder tree;
};

TEST_F(FolderHandlersTest, ASingleClickHighlightsAndRereadsTheOpenFolder)
{
    ShownMainWindow window(tree.path());
    TForm1& form = window.form();
    TDirectoryListBox& folders = *form.DirectoryListBox1;
    const std::string start = folders.directory();
    EXPECT_EQ(fileNames(form), (std::vector<std::string>{"start.jpg"}));

    test::writeJpeg(tree.file("added.jpg"), 8, 8, Qt::yellow);
    const int pictures = rowOf(folders, "pictures");
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, pictures));

    EXPECT_EQ(folders.selectedRow(), pictures);
    EXPECT_EQ(folders.directory(), start);
    EXPECT_EQ(form.FileListBox1->directory(), start);
    EXPECT_EQ(fileNames(form), (std::vector<std::string>{"added.jpg", "start.jpg"}));
    EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
    EXPECT_EQ(buttonsOf(form), (Buttons{true, false, true, true}));
    EXPECT_TRUE(AtFirst);
    EXPECT_FALSE(AtLast);
    EXPECT_TRUE(window.boxes().empty());
}

TEST_F(FolderHandlersTest, AClickInAFolderWithoutPicturesLeavesNextAndLastOff)
{
    ShownMainWindow window(tree.file("empty"));
    TForm1& form = window.form();
    TDirectoryListBox& folders = *form.DirectoryListBox1;
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, folders.selectedRow()));
    EXPECT_EQ(form.FileListBox1->count(), 0);
    EXPECT_EQ(buttonsOf(form), (Buttons{false, false, false, false}));
    EXPECT_TRUE(AtFirst);
    EXPECT_TRUE(AtLast);
}

struct OpeningCase {
    const char* what;
    std::function<void(TDirectoryListBox&, int row)> open;
};

class FolderOpened : public FolderHandlersTest, public testing::WithParamInterface<OpeningCase> {};

// However a folder is opened, the file list follows at once: read afresh, nothing selected, the
// buttons and labels as after a click in the folder list; the picture shown stays.
TEST_P(FolderOpened, TheFileListFollowsAtOnce)
{
    ShownMainWindow window(tree.path());
    TForm1& form = window.form();
    TDirectoryListBox& folders = *form.DirectoryListBox1;
    const std::string start = folders.directory();
    QTest::mouseClick(form.ToolButton4, Qt::LeftButton);  // start.jpg shown and selected
    ASSERT_EQ(form.FileListBox1->itemIndex(), 0);
    const QSize picture = form.Image1->size();

    GetParam().open(folders, rowOf(folders, "pictures"));
    EXPECT_EQ(folders.directory(), start + "/pictures");
    EXPECT_EQ(folders.item(folders.selectedRow())->text(), "pictures");
    EXPECT_EQ(form.FileListBox1->directory(), start + "/pictures");
    EXPECT_EQ(fileNames(form), (std::vector<std::string>{"one.jpg", "two.jpg"}));
    EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
    EXPECT_EQ(buttonsOf(form), (Buttons{true, false, true, true}));
    EXPECT_TRUE(AtFirst);
    EXPECT_FALSE(AtLast);
    EXPECT_EQ(form.Image1->size(), picture);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 8"));
    EXPECT_TRUE(window.boxes().empty());

    // And the next command steps through the folder opened.
    QTest::mouseClick(form.ToolButton4, Qt::LeftButton);
    EXPECT_EQ(form.FileListBox1->fileName(), start + "/pictures/one.jpg");
}

INSTANTIATE_TEST_SUITE_P(Ways, FolderOpened, testing::Values(
    OpeningCase{"a double click", [](TDirectoryListBox& folders, int row) {
                    QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, row));
                }},
    OpeningCase{"Enter", [](TDirectoryListBox& folders, int row) {
                    folders.setFocus();
                    folders.selectRow(row);
                    QTest::keyClick(&folders, Qt::Key_Return);
                }}),
    test::caseName<OpeningCase>);

TEST_F(FolderHandlersTest, OpeningAFolderRemovedMeanwhileShowsTheFailureAndKeepsTheList)
{
    ShownMainWindow window(tree.path());
    TDirectoryListBox& folders = *window->DirectoryListBox1;
    const std::string start = folders.directory();
    const int count = folders.count();
    folders.selectRow(rowOf(folders, "empty"));
    fs::remove(tree.file("empty"));
    QTest::keyClick(&folders, Qt::Key_Return);
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "File not found.");
    EXPECT_EQ(folders.directory(), start);
    EXPECT_EQ(folders.count(), count);
}

TEST_F(FolderHandlersTest, AClickWhenTheOpenFolderIsGoneFailsAndKeepsTheFileList)
{
    ShownMainWindow window(tree.path());
    TForm1& form = window.form();
    TDirectoryListBox& folders = *form.DirectoryListBox1;
    folders.openEntry(rowOf(folders, "pictures"));
    ASSERT_EQ(fileNames(form), (std::vector<std::string>{"one.jpg", "two.jpg"}));
    QTest::mouseClick(form.ToolButton4, Qt::LeftButton);
    const Buttons before = buttonsOf(form);
    fs::remove_all(tree.file("pictures"));
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, 0));
    // The box waits out the time a second press of a double click could take.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.boxes().empty(); }));
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "File not found.");
    EXPECT_EQ(fileNames(form), (std::vector<std::string>{"one.jpg", "two.jpg"}));
    EXPECT_EQ(form.FileListBox1->itemIndex(), 0);
    EXPECT_EQ(buttonsOf(form), before);
}

// Every click in a vanished folder fails. Its box comes only after the time a double click takes,
// since a box at once would take the second press: the user could never open anything.
TEST_F(FolderHandlersTest, ADoubleClickLeavesAVanishedFolderAndItsBoxStillComes)
{
    tree.makeFolder("gone");
    ShownMainWindow window(tree.file("gone"));
    TDirectoryListBox& folders = *window->DirectoryListBox1;
    const std::string start = folders.directory();
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, folders.selectedRow()));
    ASSERT_EQ(window->FileListBox1->directory(), start);
    fs::remove(tree.file("gone"));

    const int parent = folders.selectedRow() - 1;
    // As the window system sends a double click: a press and a release, then the second press.
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, parent));
    EXPECT_TRUE(window.boxes().empty()) << "the box came before the double click's second press";
    QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, parent));
    QTest::mouseRelease(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, parent));
    EXPECT_EQ(folders.directory(), fs::path(start).parent_path().string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.boxes().empty(); }));
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "File not found.");
}

// A folder of ten pictures and ten subfolders whose listing fails part-way, as on a failing disk.
class CutListingTest : public FolderHandlersTest {
protected:
    CutListingTest()
    {
        tree.makeFolder("disk");
        for (int i = 0; i < 10; ++i) {
            test::writeJpeg(tree.file("disk/p" + std::to_string(i) + ".jpg"), 8, 8, Qt::blue);
            tree.makeFolder("disk/sub" + std::to_string(i));
        }
    }

    static std::vector<std::string> subfolderNames(const TDirectoryListBox& folders)
    {
        std::vector<std::string> names;
        for (const FolderEntry& entry : folders.entries()) {
            if (entry.kind == FolderEntryKind::Subfolder)
                names.push_back(entry.name);
        }
        return names;
    }
};

// The file list shows what was read, the buttons follow it, and the box gives the system's reason.
TEST_F(CutListingTest, AClickRereadingAFolderThatFailsShowsWhatWasReadAndWhy)
{
    ShownMainWindow window(tree.file("disk"));
    TForm1& form = window.form();
    ASSERT_EQ(form.FileListBox1->count(), 10);
    QTest::mouseClick(form.ToolButton5, Qt::LeftButton);  // the last of ten
    ASSERT_EQ(form.FileListBox1->itemIndex(), 9);

    const test::FailingListing listing(tree.file("disk"), 6, EIO);
    TDirectoryListBox& folders = *form.DirectoryListBox1;
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, folders.selectedRow()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.boxes().empty(); }));
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "I/O error 5.");
    const std::vector<std::string> read = listing.namesGiven("p");
    EXPECT_LT(read.size(), 10u);
    EXPECT_EQ(fileNames(form), read);
    EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
    const bool any = !read.empty();
    EXPECT_EQ(buttonsOf(form), (Buttons{any, false, any, any}));
    EXPECT_TRUE(AtFirst);
    EXPECT_EQ(AtLast, !any);
}

TEST_F(CutListingTest, StartedInAFolderThatFailsShowsWhatWasReadAndWhy)
{
    std::optional<test::FailingListing> listing;
    ShownMainWindow window(tree.file("disk"), [&] { listing.emplace(tree.file("disk"), 8, EIO); });
    TForm1& form = window.form();
    ASSERT_EQ(listing->listings(), 2) << "the folder list's listing, then the file list's";
    // Both lists read the one folder whose listing failed: one box says so.
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "I/O error 5.");
    const std::vector<std::string> read = listing->namesGiven("p");
    EXPECT_EQ(fileNames(form), read);
    EXPECT_LT(subfolderNames(*form.DirectoryListBox1).size(), 10u);
    EXPECT_EQ(buttonsOf(form), (Buttons{false, false, !read.empty(), !read.empty()}));
}

TEST_F(CutListingTest, OpeningAFolderThatFailsShowsWhatBothListsReadAndWhy)
{
    ShownMainWindow window(tree.path());
    TForm1& form = window.form();
    TDirectoryListBox& folders = *form.DirectoryListBox1;
    const test::FailingListing listing(tree.file("disk"), 8, EIO);
    folders.setFocus();
    folders.selectRow(rowOf(folders, "disk"));
    QTest::keyClick(&folders, Qt::Key_Return);

    EXPECT_EQ(folders.directory(), fs::canonical(tree.file("disk")).string());
    EXPECT_LT(subfolderNames(folders).size(), 10u);
    EXPECT_EQ(form.FileListBox1->directory(), folders.directory());
    EXPECT_EQ(fileNames(form), listing.namesGiven("p"));
    // Both lists read the one folder whose listing failed: one box says so.
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "I/O error 5.");
}

// The drive that holds `folder` in the real mount table, which the folder list consults.
std::string realDriveOf(const std::string& folder)
{
    const std::vector<std::string> drives = driveMountPoints();
    return drives[longestMountPrefix(fs::canonical(folder).string(), drives)];
}

struct RemovedStartCase {
    const char* what;
    bool pictureLeft;  // in the nearest folder that is left
    Buttons buttons;
};

class StartedInARemovedFolder : public FolderHandlersTest, public testing::WithParamInterface<RemovedStartCase> {};

// After "File not found." the window stands on the nearest folder that is left: the drive shown,
// both lists there, the buttons following the file list.
TEST_P(StartedInARemovedFolder, ShowsTheNearestFolderLeft)
{
    const std::string left = fs::canonical(tree.makeFolder("left")).string();
    if (GetParam().pictureLeft)
        test::writeJpeg(tree.file("left/here.jpg"), 8, 8, Qt::red);
    tree.makeFolder("left/gone/deeper");
    ShownMainWindow window(tree.file("left/gone/deeper"), [&] { fs::remove_all(tree.file("left/gone")); });
    TForm1& form = window.form();
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "File not found.");
    EXPECT_EQ(currentDirectory(), left);
    EXPECT_GE(form.DriveComboBox1->currentIndex(), 0);
    EXPECT_EQ(form.DriveComboBox1->drive(), realDriveOf(left));
    EXPECT_EQ(form.DirectoryListBox1->directory(), left);
    EXPECT_EQ(form.FileListBox1->directory(), left);
    EXPECT_EQ(fileNames(form), GetParam().pictureLeft ? std::vector<std::string>{"here.jpg"} : std::vector<std::string>{});
    EXPECT_EQ(buttonsOf(form), GetParam().buttons);

    window.clearBoxes();
    if (GetParam().pictureLeft) {
        QTest::mouseClick(form.ToolButton4, Qt::LeftButton);
        EXPECT_EQ(form.FileListBox1->itemIndex(), 0);
    }
    EXPECT_TRUE(window.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(NearestFolder, StartedInARemovedFolder, testing::Values(
    RemovedStartCase{"with a picture", true, {false, false, true, true}},
    RemovedStartCase{"without pictures", false, {false, false, false, false}}),
    [](const testing::TestParamInfo<RemovedStartCase>& info) { return info.param.pictureLeft ? "WithAPicture" : "WithoutPictures"; });


// The main window with a drive selector filled from a table of our own, before its first showing.
class FormWithDrives {
    test::StartState startState_;  // first in, last out

public:
    // `mountPoints`, when given, is the mount table the folder list consults.
    FormWithDrives(const std::string& folder, const std::vector<Drive>& drives,
                   std::function<std::vector<std::string>()> mountPoints = {})
    {
        FailureDisplay::setObserver([this](const FailureBox& box) { boxes.push_back(box); });
        changeDirectory(folder);
        form = std::make_unique<TForm1>(initialPictureRecord());
        if (mountPoints)
            form->DirectoryListBox1->setMountPoints(std::move(mountPoints));
        QObject::connect(form->DriveComboBox1, &TDriveComboBox::changed, [this] { ++changes; });
        form->DriveComboBox1->createWindow(drives);
        form->show();
        ShownMainWindow::settle();
    }
    ~FormWithDrives() { form.reset(); }

    std::unique_ptr<TForm1> form;
    std::vector<FailureBox> boxes;
    int changes = 0;
};

TEST_F(FolderHandlersTest, ChoosingADriveMovesBothListsAndKeepsThePicture)
{
    // A folder stands in for a second volume: the folder list moves to a drive's mount point.
    const std::string other = fs::canonical(tree.makeFolder("other volume")).string();
    tree.makeFolder("other volume/inside");
    tree.makeFolder("start/here");
    const std::string own = realDriveOf(tree.path());
    FormWithDrives window(tree.file("start/here"),
                          {{own, VolumeKind::Fixed, own + " [root]"}, {other, VolumeKind::Removable, other}});
    TForm1& form = *window.form;
    EXPECT_EQ(window.changes, 1);
    EXPECT_EQ(form.DriveComboBox1->drive(), own);
    EXPECT_EQ(form.DriveComboBox1->currentText(), QString::fromStdString(own + " [root]"));

    TDirectoryListBox& folders = *form.DirectoryListBox1;
    test::writeJpeg(tree.file("start/here/shown.jpg"), 8, 8, Qt::red);
    test::writeJpeg(tree.file("other volume/on the stick.jpg"), 8, 8, Qt::red);
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, centreOf(folders, folders.selectedRow()));
    QTest::mouseClick(form.ToolButton4, Qt::LeftButton);
    ASSERT_EQ(form.FileListBox1->itemIndex(), 0);
    const QSize picture = form.Image1->size();
    const QString width = form.Label1->text();

    form.DriveComboBox1->setFocus();
    QTest::keyClick(form.DriveComboBox1, Qt::Key_Down);
    EXPECT_EQ(window.changes, 3);  // once at start-up, twice for the choice
    EXPECT_EQ(form.DriveComboBox1->drive(), other);
    EXPECT_EQ(folders.directory(), other);
    EXPECT_EQ(currentDirectory(), other);
    EXPECT_EQ(folders.item(folders.count() - 1)->text(), "inside");
    EXPECT_EQ(form.FileListBox1->directory(), other);
    EXPECT_EQ(fileNames(form), (std::vector<std::string>{"on the stick.jpg"}));
    EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
    EXPECT_EQ(buttonsOf(form), (Buttons{true, false, true, true}));
    EXPECT_EQ(form.Image1->size(), picture);
    EXPECT_EQ(form.Label1->text(), width);
    EXPECT_TRUE(window.boxes.empty());
}

TEST_F(FolderHandlersTest, ADriveThatCannotBeEnteredFailsOnceAndTheSelectorShowsIt)
{
    const std::string gone = tree.makeFolder("unplugged");
    tree.makeFolder("start");
    const std::string own = realDriveOf(tree.path());
    FormWithDrives window(tree.file("start"), {{own, VolumeKind::Fixed, own + " []"}, {gone, VolumeKind::Removable, gone}});
    TForm1& form = *window.form;
    const std::string before = form.DirectoryListBox1->directory();
    fs::remove(gone);

    form.DriveComboBox1->setFocus();
    QTest::keyClick(form.DriveComboBox1, Qt::Key_Down);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "File not found.");
    EXPECT_EQ(form.DriveComboBox1->drive(), gone);
    EXPECT_EQ(form.DirectoryListBox1->directory(), before);

    // Choosing the folder list's drive again brings the selector back in line and moves nothing.
    QTest::keyClick(form.DriveComboBox1, Qt::Key_Up);
    EXPECT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(form.DriveComboBox1->drive(), own);
    EXPECT_EQ(form.DirectoryListBox1->directory(), before);
}

// Unmounted, a volume leaves the live mount table; the folder list still stands on it until it
// moves, so a choice of the drive that held it all along must move it.
TEST_F(FolderHandlersTest, AfterItsVolumeWentTheFolderListMovesToTheDriveChosen)
{
    const std::string stick = fs::canonical(tree.makeFolder("stick")).string();
    tree.makeFolder("stick/photos");
    const std::string own = realDriveOf(tree.path());
    std::vector<std::string> mounted = {own, stick};
    FormWithDrives window(tree.file("stick/photos"), {{own, VolumeKind::Fixed, own + " []"}, {stick, VolumeKind::Removable, stick}},
                          [&] { return mounted; });
    TForm1& form = *window.form;
    ASSERT_EQ(form.DriveComboBox1->drive(), stick);

    fs::remove_all(stick);
    mounted = {own};
    form.DriveComboBox1->setFocus();
    QTest::keyClick(form.DriveComboBox1, Qt::Key_Up);
    EXPECT_EQ(form.DriveComboBox1->drive(), own);
    EXPECT_EQ(form.DirectoryListBox1->directory(), own);
    EXPECT_EQ(currentDirectory(), own);
    EXPECT_TRUE(window.boxes.empty());
}

}  // namespace
}  // namespace vizorel

// The path the viewer is started with: the folder it starts in, the entry it selects and shows, and
// the failure box for a path it cannot open.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/start_path.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "picture/format_table.h"
#include "platform/current_directory.h"
#include "support/case_name.h"
#include "support/failing_listing.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <sys/stat.h>

namespace vizorel {
namespace {

struct StartCase {
    const char* what;
    std::string path;         // relative to the test folder, which is current; "@" stands for it
    std::string folder;       // where the lists start, relative to the test folder
    std::string selected;     // the entry selected and shown; empty: none
    std::string box;          // the failure box's text, "@" for the test folder; empty: none
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.what;
}

class StartPathTest : public testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        folder_.makeFolder("pics");
        test::writeJpeg(folder_.file("pics/b.jpg"), 24, 18, Qt::red);
        test::writeBitmap(folder_.file("pics/a.bmp"), 10, 12, Qt::blue);
        test::writeJpeg(folder_.file("pics/C.JPG"), 8, 8, Qt::green);
        // Qt's file names are text: the bytes are given their name by the system alone.
        std::filesystem::rename(test::writeJpeg(folder_.file("pics/y.jpg"), 14, 6, Qt::yellow), folder_.file("pics/\xff.jpg"));
        test::writeJpeg(folder_.file("pics/.hidden.jpg"), 8, 8, Qt::red);
        test::writeJpeg(folder_.file("pics/photo.jpeg"), 8, 8, Qt::red);
        folder_.write("pics/notes.txt", "x");
        mkfifo(folder_.file("pics/pipe.jpg").c_str(), 0600);
        test::writeJpeg(folder_.file("top.jpg"), 5, 7, Qt::red);
        changeDirectory(folder_.path());
    }
    void TearDown() override { changeDirectory(previous_); }

    static std::string expand(const std::string& text, const std::string& folder)
    {
        std::string out;
        for (const char c : text)
            out += c == '@' ? folder : std::string(1, c);
        return out;
    }

    const std::string previous_ = currentDirectory();
    test::TempFolder folder_;
};

TEST_P(StartPathTest, StartsWhereThePathSaysOrShowsWhyNot)
{
    const StartCase& c = GetParam();
    const StartPath start = enterStartPath(expand(c.path, folder_.path()));
    const std::string folder = c.folder.empty() ? folder_.path() : folder_.file(c.folder);
    EXPECT_EQ(currentDirectory(), folder);

    test::ShownMainWindow window(currentDirectory());
    showStartPath(start);
    window.settle();
    TForm1& form = window.form();
    EXPECT_EQ(form.FileListBox1->directory(), folder);
    if (c.box.empty()) {
        EXPECT_TRUE(window.boxes().empty()) << window.boxes().front().text.toStdString();
    } else {
        ASSERT_EQ(window.boxes().size(), 1u);
        EXPECT_EQ(window.boxes()[0].text.toStdString(), expand(c.box, folder_.path()));
    }
    // Started on a picture, the keys go to the file list, as after a click on it.
    QWidget* const focus = c.selected.empty() ? static_cast<QWidget*>(form.DriveComboBox1) : form.FileListBox1;
    EXPECT_EQ(QApplication::focusWidget(), focus) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    if (c.selected.empty()) {
        EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
        EXPECT_EQ(form.Label1->text(), QString());
        return;
    }
    EXPECT_EQ(form.FileListBox1->fileName(), joinPath(folder, c.selected));
    // Refreshed as after a click: the size readout and the picture's size.
    EXPECT_EQ(form.Label1->text(), QStringLiteral("x: %1").arg(form.Image1->picture().width()));
    EXPECT_EQ(form.Image1->size(), QSize(form.Image1->picture().width(), form.Image1->picture().height()));
    EXPECT_NE(form.Image1->picture().width(), 352) << "still the initial picture";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartPathTest, testing::Values(
    StartCase{"a picture", "pics/b.jpg", "pics", "b.jpg", ""},
    StartCase{"a bitmap by its absolute path", "@/pics/a.bmp", "pics", "a.bmp", ""},
    StartCase{"an extension in capitals", "pics/C.JPG", "pics", "C.JPG", ""},
    StartCase{"a name that is not UTF-8", "pics/\xff.jpg", "pics", "\xff.jpg", ""},
    StartCase{"a picture through ..", "pics/../top.jpg", "", "top.jpg", ""},
    StartCase{"a bare name", "top.jpg", "", "top.jpg", ""},
    StartCase{"a folder", "pics", "pics", "", ""},
    StartCase{"a folder with a slash", "pics/", "pics", "", ""},
    StartCase{"the current folder", ".", "", "", ""},
    StartCase{"a missing file", "missing.jpg", "", "", "Cannot open file \"@/missing.jpg\". No such file or directory."},
    StartCase{"a missing folder", "gone/", "", "", "Cannot open file \"@/gone\". No such file or directory."},
    StartCase{"an empty path", "", "", "", "Cannot open file \"@\". No such file or directory."},
    StartCase{"a file as a folder", "pics/b.jpg/", "", "", "Cannot open file \"@/pics/b.jpg\". Not a directory."},
    StartCase{"no picture", "pics/notes.txt", "", "", "Unknown picture file extension (.txt)"},
    StartCase{"a hidden picture", "pics/.hidden.jpg", "", "", "Cannot open file \"@/pics/.hidden.jpg\". Not a picture the file list shows."},
    StartCase{"a JPEG the mask leaves out", "pics/photo.jpeg", "", "", "Cannot open file \"@/pics/photo.jpeg\". Not a picture the file list shows."},
    StartCase{"a FIFO", "pics/pipe.jpg", "", "", "Cannot open file \"@/pics/pipe.jpg\". Not a regular file."}),
    test::caseName<StartCase>);

// A folder that can be entered but not listed (mode 711 for a user; root is stopped by no mode, so
// the listing is refused as the system refuses it to the user).
TEST(StartPath, APictureInAFolderThatCannotBeListedShowsWithTheListEmptyAndTheButtonsOff)
{
    registerJpegFormats();
    const std::string previous = currentDirectory();
    test::TempFolder folder;
    folder.makeFolder("locked");
    test::writeJpeg(folder.file("locked/b.jpg"), 24, 18, Qt::red);
    test::writeJpeg(folder.file("locked/c.jpg"), 8, 8, Qt::red);
    changeDirectory(folder.path());
    const test::FailingListing refused = test::FailingListing::refused(folder.file("locked"), EACCES);

    const StartPath start = enterStartPath("locked/b.jpg");
    EXPECT_EQ(currentDirectory(), folder.file("locked"));
    {
        // The window puts the process back in the folder it was built in when it goes.
        test::ShownMainWindow window(currentDirectory());
        showStartPath(start);
        window.settle();
        TForm1& form = window.form();
        EXPECT_TRUE(window.boxes().empty()) << window.boxes().front().text.toStdString();
        EXPECT_EQ(form.FileListBox1->count(), 0);
        EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
        EXPECT_EQ(form.Image1->picture().width(), 24);
        EXPECT_EQ(form.Image1->picture().height(), 18);
        EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 24"));
        EXPECT_EQ(form.Label2->text(), QStringLiteral("y: 18"));
        for (QToolButton* button : {form.ToolButton2, form.ToolButton3, form.ToolButton4, form.ToolButton5})
            EXPECT_FALSE(button->isEnabled());
    }
    changeDirectory(previous);
}

}  // namespace
}  // namespace vizorel

// The path the viewer is started with: the folder it starts in, the entry it selects and shows, and
// the failure box for a path it cannot open.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/start_path.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "picture/band_pool.h"
#include "picture/colour_target.h"
#include "picture/format_table.h"
#include "picture/graphic.h"
#include "platform/current_directory.h"
#include "support/case_name.h"
#include "support/failing_listing.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>
#include <sched.h>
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


// A JPEG whose header reads but whose scan names a Huffman table the file never defines: its load
// succeeds, its decode fails.
std::string writeJpegWithoutItsScanTable(const test::TempFolder& folder, const std::string& name)
{
    std::vector<unsigned char> bytes = test::readFile(test::writeJpeg(folder.file(name), 40, 30, Qt::red));
    const unsigned char startOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(bytes.begin(), bytes.end(), std::begin(startOfScan), std::end(startOfScan));
    if (scan == bytes.end() || bytes.end() - scan < 7)
        throw std::runtime_error("no scan in " + name);
    scan[6] = 0x22;  // the first component's tables: DC and AC table 2
    test::writeFile(folder.file(name), bytes);
    return folder.file(name);
}

// What a user sees once a start on the path has settled.
struct StartOutcome {
    std::vector<QString> boxes;
    int width = 0;
    int height = 0;
    QString widthLabel;
    int selected = -1;
    bool keysInTheFileList = false;
    bool complete = false;
    bool operator==(const StartOutcome&) const = default;
};

void PrintTo(const StartOutcome& o, std::ostream* out)
{
    *out << o.width << " x " << o.height << " \"" << o.widthLabel.toStdString() << "\", row " << o.selected
         << (o.keysInTheFileList ? ", keys in the file list" : "") << (o.complete ? ", complete" : "") << ", boxes:";
    for (const QString& box : o.boxes)
        *out << " \"" << box.toStdString() << "\"";
}

// Started on `path` (relative to `folder`, which is current), its decode begun ahead or not.
StartOutcome startOn(const std::string& folder, const std::string& path, bool decodeFirst)
{
    changeDirectory(folder);
    StartPath start = enterStartPath(path);
    StartOutcome outcome;
    {
        test::ShownMainWindow window(currentDirectory());
        if (decodeFirst)
            decodeStartPicture(start);
        showStartPath(start);
        TForm1& form = window.form();
        const auto settled = [&] {
            test::ShownMainWindow::settle();
            return form.Image1->picture().settled() && form.Image1->picture().cache().idle();
        };
        EXPECT_TRUE(QTest::qWaitFor(settled, 30000));
        for (const FailureBox& box : window.boxes())
            outcome.boxes.push_back(box.text);
        outcome.width = form.Image1->picture().width();
        outcome.height = form.Image1->picture().height();
        outcome.widthLabel = form.Label1->text();
        outcome.selected = form.FileListBox1->itemIndex();
        outcome.keysInTheFileList = QApplication::focusWidget() == form.FileListBox1;
        outcome.complete = form.Image1->picture().graphic() && form.Image1->picture().graphic()->complete();
    }
    changeDirectory(folder);
    return outcome;
}

struct DecodeFirstCase {
    const char* what;
    std::string path;  // in the test's folder
    std::size_t boxes;
    bool complete;
};

void PrintTo(const DecodeFirstCase& c, std::ostream* out)
{
    *out << c.what;
}

class StartDecodeTest : public testing::TestWithParam<DecodeFirstCase> {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        test::writeJpeg(folder_.file("a.jpg"), 16, 16, Qt::blue);
        test::writeJpeg(folder_.file("photo.jpg"), 1600, 1200, Qt::green);
        test::writeBitmap(folder_.file("c.bmp"), 30, 20, Qt::yellow);
        writeJpegWithoutItsScanTable(folder_, "scan.jpg");
        folder_.write("header.jpg", std::string("BM this is no JPEG"));
    }
    void TearDown() override { changeDirectory(previous_); }

    const std::string previous_ = currentDirectory();
    test::TempFolder folder_;
};

// The decode begun before the window is shown changes nothing the user sees once the start has
// settled: the same picture, list, keys and boxes, a broken photo's box included.
TEST_P(StartDecodeTest, EndsAsAStartThatDecodesAtTheFirstPaint)
{
    const DecodeFirstCase& c = GetParam();
    const StartOutcome late = startOn(folder_.path(), c.path, false);
    const StartOutcome early = startOn(folder_.path(), c.path, true);
    EXPECT_EQ(early, late);
    EXPECT_EQ(late.boxes.size(), c.boxes);
    EXPECT_EQ(late.complete, c.complete);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartDecodeTest, testing::Values(
    DecodeFirstCase{"a photo", "photo.jpg", 0, true},
    DecodeFirstCase{"a bitmap", "c.bmp", 0, true},
    DecodeFirstCase{"a scan without its table", "scan.jpg", 1, false},
    DecodeFirstCase{"no JPEG header", "header.jpg", 1, true},
    DecodeFirstCase{"a missing file", "missing.jpg", 1, true},
    DecodeFirstCase{"a folder", ".", 0, true}),
    test::caseName<DecodeFirstCase>);

// Started on a 2 MP photo in a folder of its own, the main window shown, the decode not begun yet.
class StartDecode : public testing::Test {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        test::writeJpeg(folder_.file("a.jpg"), 16, 16, Qt::blue);
        test::writeJpeg(folder_.file("photo.jpg"), 1600, 1200, Qt::green);
        changeDirectory(folder_.path());
        start_ = enterStartPath("photo.jpg");
        window_.emplace(currentDirectory());
        listed_ = joinPath(form().FileListBox1->directory(), "photo.jpg");
    }
    void TearDown() override
    {
        window_.reset();
        setScreenProfile({});
        changeDirectory(previous_);
    }

    TForm1& form() { return window_->form(); }
    Picture& picture() { return form().Image1->picture(); }
    bool startDecodeComplete()
    {
        return QTest::qWaitFor([&] { return picture().cache().isComplete(listed_); }, 30000);
    }

    const std::string previous_ = currentDirectory();
    test::TempFolder folder_;
    StartPath start_;
    std::optional<test::ShownMainWindow> window_;
    std::string listed_;  // the photo as the file list names it
};

TEST_F(StartDecode, TheLoadOfThePictureGivenFindsItsDecodeAndShowsItWithoutAnotherDecode)
{
    if (BandPool::defaultThreadCount() < 2)
        GTEST_SKIP() << "on one core nothing is decoded before the load";
    decodeStartPicture(start_);
    ASSERT_TRUE(startDecodeComplete());
    showStartPath(start_);
    // Before any paint: a load that decoded anew would wait for its first draw.
    EXPECT_TRUE(picture().settled());
    ASSERT_TRUE(picture().graphic());
    EXPECT_TRUE(picture().graphic()->complete());
    EXPECT_EQ(picture().width(), 1600);
    EXPECT_TRUE(window_->boxes().empty());
}

// The window's screen states another profile than the primary screen did: the decode begun in the
// primary's colours is not the one shown.
TEST_F(StartDecode, ADecodeForAnotherScreenProfileIsDecodedAgainForTheWindows)
{
    if (BandPool::defaultThreadCount() < 2)
        GTEST_SKIP() << "on one core nothing is decoded before the load";
    decodeStartPicture(start_);
    ASSERT_TRUE(startDecodeComplete());
    setScreenProfile({'n', 'o', 't', ' ', 's', 'R', 'G', 'B'});
    showStartPath(start_);
    EXPECT_FALSE(picture().settled()) << "the decode for the primary screen was shown";
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture().settled(); }, 30000));
}

// On one core the decode ahead would only slow the window: the load decodes, as after a click.
TEST_F(StartDecode, OnOneCoreThePictureGivenWaitsForItsLoad)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    decodeStartPicture(start_);
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_FALSE(picture().cache().find(listed_));
}

}  // namespace
}  // namespace vizorel

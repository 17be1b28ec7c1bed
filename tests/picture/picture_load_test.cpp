// Loading a file into the picture: the extension rule, every failure with its exact text, and the
// rule that a failed load leaves the picture, and the descriptors, as they were.

#include "picture/jpeg/jpeg_test_support.h"
#include "picture/format_table.h"
#include "picture/picture.h"
#include "support/temp_folder.h"
#include "support/unprivileged_probe.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vizorel::test {
namespace {

// Runs Picture::loadFromFile() on real files made in a temporary folder and checks what the
// picture holds afterwards. The PictureLoad tests start from a 16 by 16 JPEG already shown, so a
// refused load has something to lose; such loads go through expectFailure(), which compares
// graphic, size, notices and open descriptors with those from before. The tests of successful
// loads cast the graphic to JpegGraphic and draw it, since a load reads no pixels and the first
// draw decodes them. Both fixtures register the JPEG formats before they look up or load anything.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    // Reading the folder takes a descriptor of its own, which is counted too. It is there in each
    // count, so two counts can be compared, but one count alone is too high.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

struct ExtensionCase {
    const char* path;
    const char* extension;
    // Empty where no format row may be found for the extension.
    std::optional<GraphicKind> kind;
};

class ExtensionRule : public testing::TestWithParam<ExtensionCase> {
protected:
    void SetUp() override { registerJpegFormats(); }
};

// Two steps are checked apart: extensionOf() gives the text after the dot with its case unchanged,
// and the lookup then ignores case. So "/pics/photo.Bmp" must give "Bmp" first and the bitmap row
// second.
TEST_P(ExtensionRule, PicksTheKindFromWhatFollowsTheLastDot)
{
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(extensionOf(c.path), c.extension);
    const FormatRow* row = findFormatByExtension(extensionOf(c.path));
    // Stops the test when only one of the two is there, so *c.kind below is read only when it
    // holds a value.
    ASSERT_EQ(row != nullptr, c.kind.has_value());
    if (row) {
        EXPECT_EQ(row->kind, *c.kind);
    }
}

// The edge cases are a dot in a folder's name, which does not count ("/pictures.old/readme" gives
// ""), a dot with nothing after it, and a name that is all extension (".jpg" gives "jpg").
INSTANTIATE_TEST_SUITE_P(Paths, ExtensionRule, testing::Values(
    ExtensionCase{"/pics/photo.JPG", "JPG", GraphicKind::Jpeg},
    ExtensionCase{"/pics/photo.jpg", "jpg", GraphicKind::Jpeg},
    ExtensionCase{"/pics/photo.Bmp", "Bmp", GraphicKind::Bitmap},
    ExtensionCase{"/pics/x.jpeg", "jpeg", GraphicKind::Jpeg},
    ExtensionCase{"/pics/x.JpEg", "JpEg", GraphicKind::Jpeg},
    ExtensionCase{"/pictures.old/readme", "", std::nullopt},
    ExtensionCase{"/pics/SCAN.TIF", "TIF", std::nullopt},
    ExtensionCase{"/pics/archive.tar.jpg", "jpg", GraphicKind::Jpeg},
    ExtensionCase{"/pics/trailing.", "", std::nullopt},
    ExtensionCase{"/pics/.jpg", "jpg", GraphicKind::Jpeg},
    ExtensionCase{"readme", "", std::nullopt},
    ExtensionCase{"/pics/icon.ICO", "ICO", GraphicKind::Icon},
    ExtensionCase{"/pics/drawing.wmf", "wmf", GraphicKind::Metafile},
    ExtensionCase{"/pics/drawing.EMF", "EMF", GraphicKind::Metafile}));

TEST(FormatTable, HasItsSixRowsInOrder)
{
    registerJpegFormats();
    // The second call must add nothing: each fixture registers again for each test in the same
    // process, and the table still has to hold six rows.
    registerJpegFormats();
    const auto& table = formatTable();
    ASSERT_EQ(table.size(), 6u);
    const char* extensions[] = {"wmf", "emf", "ico", "bmp", "jpeg", "jpg"};
    const char* kindNames[] = {"TMetafile", "TMetafile", "TIcon", "TBitmap", "TJPEGImage", "TJPEGImage"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(table[i].extension, extensions[i]);
        EXPECT_EQ(table[i].kindName, kindNames[i]);
    }
    // Row 5 is "jpg", found here by "JPG". Kind names differ from extensions in two ways: the
    // first of several rows wins (4, not 5, for "TJPEGImage"), and case counts.
    EXPECT_EQ(findFormatByExtension("JPG"), &table[5]);
    EXPECT_EQ(findFormatByKindName("TJPEGImage"), &table[4]);
    EXPECT_EQ(findFormatByKindName("tjpegimage"), nullptr);
}

// A picture that already shows a JPEG, and a count of its change notices.
class PictureLoad : public testing::Test {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        picture_.setChangeNotice([this] { ++notices_; });
        picture_.loadFromFile(folder_.write("previous.jpg", smallJpeg()));
        previous_ = picture_.graphic();
        // The load above has already raised a notice. Starting again from zero lets a test expect
        // exactly 0 after a failure and 1 after a success.
        notices_ = 0;
    }

    // Loads the path, expects the failure text, and expects the picture and descriptors untouched.
    void expectFailure(const std::string& path, const std::string& message)
    {
        // Taken just before the load, so that descriptors the test itself holds, such as a bound
        // socket, are in both counts and do not look like a leak.
        const std::size_t descriptors = openDescriptors();
        EXPECT_EQ(failureOf([&] { picture_.loadFromFile(path); }), message) << path;
        // Compares addresses: the very same graphic must still be there, not an equal one loaded
        // again.
        EXPECT_EQ(picture_.graphic(), previous_);
        EXPECT_EQ(picture_.width(), 16);
        EXPECT_EQ(picture_.height(), 16);
        EXPECT_EQ(notices_, 0);
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
    }

    static std::string cannotOpen(const std::string& path, const std::string& reason)
    {
        return messages::cannotOpenFile(path, reason);
    }

    TempFolder folder_;
    Picture picture_;
    // Belongs to picture_ and is used for its address only.
    const Graphic* previous_ = nullptr;
    int notices_ = 0;
};

TEST_F(PictureLoad, UnknownExtensionsFailBeforeTheFileIsOpened)
{
    // None of these files exists: the extension decides first.
    expectFailure(folder_.file("SCAN.TIF"), messages::unknownExtension("TIF"));
    // The only dot is in the folder's name, so the message is made with an empty extension, as for
    // "trailing." below.
    expectFailure(folder_.file("pictures.old/readme"), messages::unknownExtension(""));
    expectFailure(folder_.file("photo.png"), messages::unknownExtension("png"));
    expectFailure(folder_.file("trailing."), messages::unknownExtension(""));
}

TEST_F(PictureLoad, FilesThatCannotBeOpenedNameTheAbsolutePathAndTheReason)
{
    // A folder named like a picture gets past the extension rule, so the refusal comes from
    // opening it.
    folder_.makeFolder("album.jpg");
    folder_.write("plain.jpg", smallJpeg());
    // The link exists but its target does not. The message must name the link, broken.jpg, and not
    // gone.jpg.
    std::filesystem::create_symlink(folder_.file("gone.jpg"), folder_.file("broken.jpg"));
    expectFailure(folder_.file("missing.jpg"), cannotOpen(folder_.file("missing.jpg"), "No such file or directory"));
    expectFailure(folder_.file("broken.jpg"), cannotOpen(folder_.file("broken.jpg"), "No such file or directory"));
    expectFailure(folder_.file("album.jpg"), cannotOpen(folder_.file("album.jpg"), "Is a directory"));
    expectFailure(folder_.file("plain.jpg/inner.jpg"), cannotOpen(folder_.file("plain.jpg/inner.jpg"), "Not a directory"));
    // The message names the path with ".." already resolved: album.jpg/../missing.jpg is reported
    // as missing.jpg in the folder itself.
    expectFailure(folder_.file("album.jpg/../missing.jpg"), cannotOpen(folder_.file("missing.jpg"), "No such file or directory"));
}

TEST_F(PictureLoad, RelativePathIsReportedAbsolute)
{
    const std::string relative = std::filesystem::relative(folder_.file("missing.jpg")).string();
    // Makes sure the load is really given a relative path; with an absolute one the check below
    // would prove nothing.
    ASSERT_NE(relative.front(), '/');
    expectFailure(relative, cannotOpen(folder_.file("missing.jpg"), "No such file or directory"));
}

TEST_F(PictureLoad, UnreadableFileIsRefused)
{
    // Root reads every file: the load runs in a probe, as a user whom the permissions stop.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    const std::string open = folder_.write("open.jpg", smallJpeg());
    // Sets the mode outright, whatever the umask left, so that other users can read this file.
    chmod(open.c_str(), 0644);
    const std::string locked = folder_.write("locked.jpg", smallJpeg());
    chmod(locked.c_str(), 0);
    // The readable file goes first as a control. Once it loads, a refusal of locked.jpg can only
    // come from that file's own mode, not from the folder or the probe.
    const ProbeResult opened = runUnprivileged(VIZOREL_PICTURE_PROBE, {open});
    ASSERT_TRUE(opened.ran);
    ASSERT_EQ(opened.output, "loaded 16x16\n") << "the probe's user cannot reach the folder";
    EXPECT_EQ(runUnprivileged(VIZOREL_PICTURE_PROBE, {locked}).output, cannotOpen(locked, "Permission denied") + "\n");
}

TEST_F(PictureLoad, AnythingButARegularFileIsRefusedAtOnce)
{
    // A FIFO with no writer would block an ordinary open for ever; a device or a socket is no picture.
    const std::string fifo = folder_.file("x.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    expectFailure(fifo, cannotOpen(fifo, "Not a regular file"));

    const std::string device = folder_.file("null.jpg");
    // The link's name ends in .jpg, but the check must follow it and judge the device it leads to.
    std::filesystem::create_symlink("/dev/null", device);
    expectFailure(device, cannotOpen(device, "Not a regular file"));

    const std::string socketPath = folder_.file("s.jpg");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly smaller, because copy() writes no terminating zero: the last byte must stay the
    // zero that address{} put there.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // bind() alone creates the socket's entry in the folder, so there is no need to listen.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    expectFailure(socketPath, cannotOpen(socketPath, "Not a regular file"));
    close(listener);
}

TEST_F(PictureLoad, ReadersFailuresKeepThePreviousPicture)
{
    Bytes bitmap = {'B', 'M'};
    // Right first two bytes and nothing but zeros after: enough to look like a bitmap to anyone
    // who goes by content.
    bitmap.resize(64, 0);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // The first two rows swap content and extension: the extension alone picks the reader, which
    // then refuses what it finds. The other rows are files of the right name whose content their
    // reader rejects.
    const Case cases[] = {
        {"photo.Bmp", smallJpeg(), messages::bitmapInvalid},
        {"bitmap.jpg", bitmap, messages::jpegError(53)},
        {"twelve.jpg", withPrecision(smallJpeg(), 12), messages::jpegError(15)},
        {"lossless.jpeg", withFrameMarker(smallJpeg(), 0xC3), messages::jpegError(60)},
        {"wide.jpg", withSize(smallJpeg(), 65501, 16), messages::jpegError(41)},
        {"noimage.jpg", {0xFF, 0xD8, 0xFF, 0xD9}, messages::jpegError(51)},
        {"icon.ico", {0, 0, 1, 0}, messages::iconInvalid},
        {"drawing.wmf", {1, 2, 3}, messages::metafileInvalid},
        {"drawing.emf", {1, 2, 3}, messages::metafileInvalid},
    };
    // All rows run against the one picture from SetUp(), so a row that changed it would also fail
    // those after it.
    for (const Case& c : cases)
        expectFailure(folder_.write(c.name, c.bytes), c.message);
}

TEST_F(PictureLoad, SuccessReplacesTheGraphicAndNoticesOnce)
{
    for (const char* name : {"photo.JPG", "photo.jpg", "x.jpeg"}) {
        const std::size_t descriptors = openDescriptors();
        notices_ = 0;
        const Graphic* before = picture_.graphic();
        picture_.loadFromFile(folder_.write(name, smallJpeg()));
        // The addresses are sure to differ only if the new graphic is made while the old one still
        // exists.
        EXPECT_NE(picture_.graphic(), before) << name;
        EXPECT_NE(dynamic_cast<const JpegGraphic*>(picture_.graphic()), nullptr) << name;
        EXPECT_EQ(picture_.width(), 16);
        EXPECT_EQ(notices_, 1);
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

TEST_F(PictureLoad, LoadingTheShownFileAgainMakesANewUndecodedGraphic)
{
    const std::string path = folder_.write("again.jpg", smallJpeg());
    picture_.loadFromFile(path);
    QImage target(16, 16, QImage::Format_RGB32);
    QPainter painter(&target);
    picture_.draw(painter, {0, 0}, QRect(0, 0, 16, 16));
    const auto* first = dynamic_cast<const JpegGraphic*>(picture_.graphic());
    ASSERT_TRUE(first && first->decoded());
    // constBits() never makes QImage copy its pixels, as bits() may, so this is the address of the
    // decoded memory itself.
    const uchar* pixels = first->image().constBits();

    // This load replaces the graphic `first` points to, so from here on only the saved pixel
    // address is used, and only to compare.
    picture_.loadFromFile(path);
    const auto* second = dynamic_cast<const JpegGraphic*>(picture_.graphic());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->decoded());
    picture_.draw(painter, {0, 0}, QRect(0, 0, 16, 16));
    // Decoded again, into the memory of the graphic it replaced.
    EXPECT_TRUE(second->decoded());
    EXPECT_EQ(second->image().constBits(), pixels);
}

TEST_F(PictureLoad, NextLoadCopiesIntoTheFileMemoryOfTheGraphicReplacedBefore)
{
    const std::string path = folder_.write("same.jpg", smallJpeg());
    picture_.loadFromFile(path);
    const std::uint8_t* first = dynamic_cast<const JpegGraphic*>(picture_.graphic())->file().data();
    // One load more is needed because a graphic keeps its file bytes until its successor is ready.
    // The memory of the first is therefore free for the third load, not for the second.
    picture_.loadFromFile(path);  // the first graphic is discarded; its file memory is kept
    picture_.loadFromFile(path);
    const auto* third = dynamic_cast<const JpegGraphic*>(picture_.graphic());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->file().data(), first);
    // The reused memory must hold exactly the new file, with the right length.
    EXPECT_EQ(Bytes(third->file().begin(), third->file().end()), smallJpeg());
}

TEST_F(PictureLoad, JpegLargerThanThePicturesMemoryBoundFailsAtOnceWithoutBeingRead)
{
    // 5 GiB that take nothing on disk: over the bound whatever the machine's memory.
    const std::string path = folder_.write("sparse.jpg", smallJpeg());
    // Sets the length to 5 x 2^30 = 5,368,709,120 bytes; the shift is done in off_t because the
    // result does not fit in a 32-bit int. The start is still a good JPEG, so only the size can be
    // the reason for refusal.
    ASSERT_EQ(::truncate(path.c_str(), off_t{5} << 30), 0);
    expectFailure(path, messages::memoryStreamOutOfMemory);
}

TEST_F(PictureLoad, EmptyJpegIsZeroByZeroAndFailsOnceAtItsFirstDraw)
{
    // Unlike a damaged header, no bytes at all is a successful load, with its one notice.
    picture_.loadFromFile(folder_.write("empty.jpg", Bytes{}));
    EXPECT_EQ(picture_.width(), 0);
    EXPECT_EQ(picture_.height(), 0);
    EXPECT_EQ(notices_, 1);
    QImage target(8, 8, QImage::Format_RGB32);
    QPainter painter(&target);
    EXPECT_EQ(failureOf([&] { picture_.draw(painter, {0, 0}, QRect(0, 0, 8, 8)); }), messages::jpegError(42));
    // The second draw must stay silent, so that a window that repaints does not report the same
    // failure again and again.
    EXPECT_EQ(failureOf([&] { picture_.draw(painter, {0, 0}, QRect(0, 0, 8, 8)); }), "");
    EXPECT_EQ(picture_.width(), 0);
}

TEST_F(PictureLoad, FileCutAfterItsHeaderLoadsWithTheHeadersSize)
{
    Bytes bytes = withSize(smallJpeg(), 16, 16);
    // 0xDA is the marker that starts the scan. Keeping 20 bytes from there leaves the whole
    // header, with the size, but cuts off the picture data.
    bytes.resize(findMarker(bytes, 0xDA) + 20);
    picture_.loadFromFile(folder_.write("cut.jpg", bytes));
    EXPECT_EQ(picture_.width(), 16);
    QImage target(16, 16, QImage::Format_RGB32);
    QPainter painter(&target);
    // Missing picture data is not a failure at the draw either, and the size must stay as the
    // header gave it.
    EXPECT_EQ(failureOf([&] { picture_.draw(painter, {0, 0}, QRect(0, 0, 16, 16)); }), "");
    EXPECT_EQ(picture_.width(), 16);
    EXPECT_EQ(picture_.height(), 16);
}

}  // namespace
}  // namespace vizorel::test

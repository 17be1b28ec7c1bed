/*
 * Takes start-up from format registration to the end of the message loop. The start path is
 * entered before the main window is built, its picture may begin to decode once that window
 * exists, and it is shown from a timer when the loop runs. An exception while the windows are made
 * leads to the failure box and exit code 1.
 */
#include "app/startup.h"

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/application_title.h"
#include "app/dispatch.h"
#include "app/failure_display.h"
#include "app/start_path.h"
#include "picture/format_table.h"
#include "picture/jpeg_reader.h"
#include "platform/failure.h"
#include "resources/images.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace vizorel {

void showStartupFailure() noexcept
{
    try {
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        forCaughtFailure([&module](const Failure& failure) {
            FailureDisplay::showApplicationError(failure, module, reinterpret_cast<const void*>(&runApplication));
        });
    } catch (...) {
        // The box itself failed; the exit code still says that start-up did.
    }
}

int runApplication(std::span<const std::uint8_t> initialPictureRecord, const std::optional<std::string>& startPath)
{
    registerJpegFormats();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a depth of 24 is assumed.
    fixJpegDefaults(screen ? screen->depth() : 24);

    const QString executable = QCoreApplication::applicationFilePath();
    setApplicationTitle(titleFromExecutableName(executable.toStdString()));
    QApplication::setWindowIcon(programIcon());

    // Before the lists exist: they read the current directory.
    StartPath start = startPath ? enterStartPath(*startPath) : StartPath{};

    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TForm2> aboutWindow;
    try {
        mainWindow = std::make_unique<TForm1>(initialPictureRecord);
        // While the rest is made and the window is mapped.
        decodeStartPicture(start);
        aboutWindow = std::make_unique<TForm2>();
        Form2 = aboutWindow.get();
        mainWindow->show();
    } catch (...) {
        showStartupFailure();
        return 1;
    }
    // The timer fires from the message loop, after show() has been called; start is captured by
    // reference and lives in this frame until exec has returned.
    if (startPath)
        QTimer::singleShot(0, [&start] { showStartPath(start); });
    QApplication::exec();
    // The about window goes first, while the main window still exists; that one is destroyed on
    // return.
    aboutWindow.reset();
    Form2 = nullptr;
    return 0;
}

}  // namespace vizorel

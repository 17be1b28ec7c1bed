#include "support/start_state.h"

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/application_title.h"
#include "app/failure_display.h"
#include "picture/format_table.h"
#include "picture/jpeg_reader.h"
#include "picture/refresh_after_load.h"
#include "platform/current_directory.h"

#include <QCoreApplication>
#include <QTimer>

namespace vizorel::test {

namespace {

// What the program has before its main window is built, on a true-colour display.
void setStartValues()
{
    registerJpegFormats();
    fixJpegDefaults(24);
    setApplicationTitle(titleFromExecutableName("vizorel"));
    AtFirst = true;
    AtLast = false;
    Form1 = nullptr;
    Form2 = nullptr;
    FailureDisplay::setObserver(nullptr);
    // A window closed outside the event loop (the exit command) leaves Qt's quit request standing,
    // and every later loop, a message box's too, would return at once. The application's own loop
    // clears it when it starts and when it ends.
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

}  // namespace

StartState::StartState()
    : previousFolder_(currentDirectory())
{
    setStartValues();
}

StartState::~StartState()
{
    setStartValues();
    try {
        changeDirectory(previousFolder_);
    } catch (...) {
    }
}

}  // namespace vizorel::test

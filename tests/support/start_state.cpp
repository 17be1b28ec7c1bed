#include "support/start_state.h"

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/application_title.h"
#include "app/failure_display.h"
#include "picture/format_table.h"
#include "picture/jpeg_reader.h"
#include "picture/refresh_after_load.h"
#include "platform/current_directory.h"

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

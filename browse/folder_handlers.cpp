// The handlers of the left column: drive selector to folder list, an opening in the folder list,
// folder list to file list, on a click and whenever the folder list moves.

#include "app/Unit1.h"

#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "picture/refresh_after_load.h"
#include "platform/failure.h"
#include "platform/os_error.h"

#include <QToolButton>

#include <string>

void TForm1::DriveComboBox1Change(QObject* /*Sender*/)
{
    const vizorel::TDriveComboBox::ReportScope report(*DriveComboBox1);
    DirectoryListBox1->setDrive(DriveComboBox1->drive());
    DirectoryListBox1->reread();
    // At start-up the file list reads the same folder next, and the two say it once.
    if (FileListBox1->created())
        raiseListingFailure();
}

void TForm1::DirectoryListBox1Open(QObject* /*Sender*/)
{
    DirectoryListBox1->openEntry(DirectoryListBox1->selectedRow());
    raiseListingFailure();
}

void TForm1::DirectoryListBox1Change(QObject* Sender)
{
    // A file list still showing the folder left would not be the folder list's.
    DirectoryListBox1Click(Sender);
}

void TForm1::DirectoryListBox1Click(QObject* /*Sender*/)
{
    // The folder opened last, not the entry just highlighted.
    const std::string left = FileListBox1->directory();
    FileListBox1->setDirectory(DirectoryListBox1->directory());
    if (FileListBox1->directory() != left)
        folderLeft();
    FileListBox1->reread();
    ToolButton2->setEnabled(true);
    ToolButton3->setEnabled(true);
    ToolButton4->setEnabled(true);
    ToolButton5->setEnabled(true);
    RefreshAfterLoad();
    raiseListingFailure();
}

void TForm1::raiseListingFailure()
{
    // Raised at the end of a handler, once the window shows what was read. When both lists have
    // just read the same folder and its listing failed, one box says so.
    const int folders = DirectoryListBox1->takeReadingFailure();
    const int files = FileListBox1->takeReadingFailure();
    if (const int failure = files != 0 ? files : folders)
        throw vizorel::EInOutError(vizorel::inOutErrorMessage(failure));
}

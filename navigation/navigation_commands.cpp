// The commands that choose which picture of the folder is shown. Each reads the file list's
// position and count when it runs; the list's selection is the only record of where the user is.

#include "app/Unit1.h"
#include "browse/file_list_box.h"
#include "navigation/picture_steps.h"
#include "picture/refresh_after_load.h"

namespace {

void showSelected()
{
    Form1->pictureSteps().showSelected();
}

void selectAndShow(int position)
{
    Form1->FileListBox1->setItemIndex(position);
    showSelected();
}

}  // namespace

void TForm1::folderLeft()
{
    pictureSteps().folderLeft();
}

void TForm1::FileListBox1Click(QObject*)
{
    showSelected();
}

void TForm1::ToolButton2Click(QObject*)
{
    selectAndShow(0);
}

void TForm1::ToolButton3Click(QObject*)
{
    selectAndShow(FileListBox1->itemIndex() - 1);
}

void TForm1::ToolButton4Click(QObject*)
{
    selectAndShow(FileListBox1->itemIndex() + 1);
}

void TForm1::ToolButton5Click(QObject*)
{
    selectAndShow(FileListBox1->count() - 1);
}

void TForm1::FormMouseWheelDown(QObject*, Qt::KeyboardModifiers, QPoint, bool&)
{
    if (AtLast)
        return;
    selectAndShow(FileListBox1->itemIndex() + 1);
}

void TForm1::FormMouseWheelUp(QObject*, Qt::KeyboardModifiers, QPoint, bool&)
{
    if (AtFirst)
        return;
    selectAndShow(FileListBox1->itemIndex() - 1);
}

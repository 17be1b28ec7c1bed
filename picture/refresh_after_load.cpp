#include "picture/refresh_after_load.h"

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/scroll_box.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/file_list_box.h"
#include "picture/navigation_state.h"

#include <QLabel>
#include <QToolButton>

bool AtFirst = true;
bool AtLast = false;

namespace {

void applyNavigationState(const vizorel::NavigationState& state)
{
    AtFirst = state.atFirst;
    AtLast = state.atLast;
    Form1->ToolButton2->setEnabled(state.first);
    Form1->ToolButton3->setEnabled(state.previous);
    Form1->ToolButton4->setEnabled(state.next);
    Form1->ToolButton5->setEnabled(state.last);
}

}  // namespace

void RefreshAfterLoad()
{
    const int i = Form1->FileListBox1->itemIndex();
    const int n = Form1->FileListBox1->count();
    applyNavigationState(vizorel::navigationState(i, n));

    const int w = Form1->Image1->picture().width();
    const int h = Form1->Image1->picture().height();
    const QSize inner = Form1->ScrollBox1->innerSize();

    Form1->Label1->setCaption(QStringLiteral("x: ") + QString::number(w));
    Form1->Label2->setCaption(QStringLiteral("y: ") + QString::number(h));
    // One file pixel to a device pixel; the control's logical size holds them all.
    Form1->Image1->resizeToPixels(w, h);
    const QSize shown = Form1->Image1->size();

    // Against the inner area, so that every row and column of a picture can be scrolled to.
    if (shown.width() > inner.width() || shown.height() > inner.height()) {
        Form1->ScrollBox1->setAutoScroll(true);
        Form1->ScrollBox1->paintPendingNow();
    } else {
        Form1->ScrollBox1->setAutoScroll(false);
    }
}

void RefreshAfterStartFolderRead()
{
    // Before any selection the first and previous buttons stay as start-up left them.
    const bool entries = Form1->FileListBox1->count() > 0;
    Form1->ToolButton4->setEnabled(entries);
    Form1->ToolButton5->setEnabled(entries);
    AtLast = !entries;
}

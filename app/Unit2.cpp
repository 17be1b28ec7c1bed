#include "app/Unit2.h"

#include "app/image_button.h"
#include "app/sunken_border.h"
#include "app/window_font.h"
#include "app/window_manager_hints.h"
#include "resources/images.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>

TForm2* Form2 = nullptr;

namespace {

constexpr QPoint firstPosition(259, 209);
constexpr QSize clientSize(201, 108);

// Trailing blanks included: the lines are shown exactly as stored.
const char* const memoText =
    "Tento prehlaidač vytvoril \n"
    "Ondrel Vasnik \n"
    "alias \n"
    "Zartok";

}  // namespace

TForm2::TForm2(QWidget* owner)
    // Qt::Window rather than Qt::Dialog: on X11 Qt makes every dialog a transient, which window
    // managers keep above the main window.
    : QDialog(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("O programe"));
    setFont(vizorel::windowFont());
    setFixedSize(clientSize);
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildComponents();
    move(firstPosition);
}

void TForm2::buildComponents()
{
    Memo1 = new QTextEdit(this);
    Memo1->setGeometry(8, 8, 185, 65);
    Memo1->setAcceptRichText(false);
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WordWrap);
    centred.setFlags(QTextOption::IncludeTrailingSpaces);
    Memo1->document()->setDefaultTextOption(centred);
    Memo1->setPlainText(QString::fromUtf8(memoText));
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);  // sunken, as the scroll box's
    vizorel::SunkenBorder::give(Memo1);
    Memo1->setEnabled(false);
    keepMemoBackground();

    BitBtn1 = new vizorel::ImageButton(vizorel::closeImage(), QStringLiteral("&Zatvoriť"), this);
    BitBtn1->setGeometry(64, 80, 75, 25);
    BitBtn1->setIconSize(QSize(18, 18));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(Memo1, BitBtn1);
}

// A disabled text box keeps the window colour behind its text; only the text turns grey.
void TForm2::keepMemoBackground()
{
    QPalette colours = Memo1->palette();
    colours.setBrush(QPalette::Disabled, QPalette::Base, palette().brush(QPalette::Active, QPalette::Base));
    Memo1->setPalette(colours);
}

void TForm2::showInFront()
{
    if (isHidden())
        followActiveScreen();
    // Minimised, it would stay so: it has no taskbar entry to come back from.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    BitBtn1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm2::followActiveScreen()
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == this)
        return;
    const QRect frame = frameGeometry();
    const QScreen* from = QGuiApplication::screenAt(frame.topLeft());
    const QScreen* to = active->screen();
    if (!from || !to || from == to)
        return;
    move(vizorel::positionOnScreen(frame.topLeft(), frame.size(), from->geometry(), to->geometry()));
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    const bool ctrlOrMeta = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape leaves a window that only informs, as it leaves any dialog.
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the focused button; there is no default one.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        return;
    case Qt::Key_Z:
        // The access key works without Alt too, as in any dialog whose focus is on a button;
        // with Alt the button's own shortcut takes it before it gets here.
        if (!ctrlOrMeta) {
            BitBtn1->click();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::showEvent(QShowEvent* event)
{
    // Sent before the window is mapped, the moment the hints must be in place.
    if (!event->spontaneous())
        vizorel::setAboutWindowHints(*this);
    QDialog::showEvent(event);
}

// Top-level windows fill themselves with the window colour; this one has the button face.
void TForm2::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().button());
}

void TForm2::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && Memo1)
        keepMemoBackground();
}

namespace vizorel {

QPoint positionOnScreen(QPoint framePos, QSize frameSize, const QRect& fromScreen, const QRect& toScreen)
{
    QPoint target = toScreen.topLeft() + (framePos - fromScreen.topLeft());
    const int rightEnd = toScreen.x() + toScreen.width();
    const int bottomEnd = toScreen.y() + toScreen.height();
    target.setX(std::min(target.x(), rightEnd - frameSize.width()));
    target.setY(std::min(target.y(), bottomEnd - frameSize.height()));
    return target;
}

}  // namespace vizorel

#include "app/Unit2.h"

#include "app/window_font.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextEdit>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

TForm2* Form2 = nullptr;

namespace {

constexpr QPoint firstPosition(259, 209);
constexpr QSize clientSize(201, 108);

const char* const memoText =
    "Tento prehlaida\xC4\x8D vytvoril \n"
    "Ondrel Vasnik \n"
    "alias \n"
    "Zartok";

// xcb hands out its replies with malloc.
template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool hasAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t atom)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// What Qt cannot say to the window manager. A transient dialog would stay out of the taskbar but also
// above its owner; a normal window with the skip-taskbar state does neither. The frame is a dialog's:
// moved and closed, no resize handles, and no window-menu button, which is where window managers put
// the icon. Qt merges the state into the ones it writes when it maps the window, and window managers
// drop the states when the window is withdrawn, so this runs before each showing.
void setWindowManagerHints(const QWidget& window)
{
    // The offscreen platform offers the same interface without windows of the X server behind it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t motifHints = internAtom(connection, "_MOTIF_WM_HINTS");
    if (motifHints != XCB_ATOM_NONE) {
        enum : std::uint32_t { functionsGiven = 1, decorationsGiven = 2 };
        enum : std::uint32_t { moveFunction = 4, closeFunction = 32 };
        enum : std::uint32_t { borderDecoration = 2, titleDecoration = 8 };
        const std::uint32_t hints[5] = {functionsGiven | decorationsGiven, moveFunction | closeFunction,
                                        borderDecoration | titleDecoration, 0, 0};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motifHints, motifHints, 32, 5, hints);
    }

    const xcb_atom_t states = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (states != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE && !hasAtom(connection, id, states, skipTaskbar))
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, states, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}

// A push button whose image stands 4 pixels left of its caption, the two centred together; the
// styles leave only 2 pixels between them.
class ImageButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        QStyleOptionButton frame = option;
        frame.text.clear();
        frame.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, frame);

        constexpr int spacing = 4;
        QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        if (option.state & (QStyle::State_On | QStyle::State_Sunken))
            label.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                            style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
            textFlags |= Qt::TextHideMnemonic;
        const int textWidth = fontMetrics().boundingRect(label, textFlags, text()).width();
        const QSize image = iconSize();
        const int left = label.x() + (label.width() - (image.width() + spacing + textWidth)) / 2;
        const QRect imageRect(left, label.y() + (label.height() - image.height()) / 2, image.width(), image.height());
        icon().paint(&painter, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QRect textRect(imageRect.right() + 1 + spacing, label.y(), textWidth, label.height());
        style()->drawItemText(&painter, textRect, textFlags, option.palette, isEnabled(), text(), QPalette::ButtonText);
    }
};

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
    Memo1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Memo1->setEnabled(false);
    keepMemoBackground();

    BitBtn1 = new ImageButton(QIcon(QStringLiteral(":/images/close.xpm")), QStringLiteral("&Zatvoriť"), this);
    BitBtn1->setGeometry(64, 80, 75, 25);
    BitBtn1->setIconSize(QSize(18, 18));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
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
    if (isHidden()) {
        followActiveScreen();
        show();
    }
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
        // No cancel button: Esc does nothing.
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
        setWindowManagerHints(*this);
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

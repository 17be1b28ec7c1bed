#include "app/Unit1.h"

#include "app/Unit2.h"
#include "app/accessible_roles.h"
#include "app/dispatch.h"
#include "app/failure_display.h"
#include "app/handler_binding.h"
#include "app/image_control.h"
#include "app/main_layout.h"
#include "app/picture_scroll_keys.h"
#include "app/screen_profile.h"
#include "app/scroll_box.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "app/window_font.h"
#include "app/window_manager_hints.h"
#include "app/window_placement.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "navigation/picture_steps.h"
#include "navigation/wheel_total.h"
#include "picture/memory_source.h"
#include "picture/refresh_after_load.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "resources/images.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

TForm1* Form1 = nullptr;

namespace {

const QColor clSkyBlue(166, 202, 240);
constexpr QSize designedClient(1024, 702);

QToolButton* makeToolButton(QWidget* parent, const QIcon& image)
{
    auto* button = new QToolButton(parent);
    button->setIcon(image);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->resize(23, 22);
    return button;
}

QWidget* makeSeparator(QWidget* parent, int width)
{
    auto* separator = new QWidget(parent);
    separator->resize(width, 22);
    return separator;
}

}  // namespace

TForm1::TForm1(std::span<const std::uint8_t> initialPictureRecord)
    : wheel_(std::make_unique<vizorel::WheelTotal>()),
      // Started in a folder removed before: the lists start on the nearest folder that is left.
      startFolderFailure_(vizorel::leaveVanishedDirectory())
{
    buildComponents(initialPictureRecord);
    new vizorel::ScreenProfileFollower(this);  // owned by the window
    Form1 = this;
    bindEvents();
    vizorel::dispatch([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildComponents(std::span<const std::uint8_t> initialPictureRecord)
{
    setWindowTitle(QStringLiteral("Vizorel"));
    QPalette skyBlue = palette();
    skyBlue.setColor(QPalette::Window, clSkyBlue);
    setPalette(skyBlue);

    MainMenu1 = menuBar();
    // The sky blue is the client area's: the menu bar keeps the system's menu colour.
    QPalette menuColours = MainMenu1->palette();
    menuColours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    MainMenu1->setPalette(menuColours);
    Sbor1 = MainMenu1->addMenu(QStringLiteral("Súbor"));
    Ukoni1 = Sbor1->addAction(QStringLiteral("Ukončiť"));
    Help1 = MainMenu1->addMenu(QStringLiteral("Pomoc"));
    Oprograme1 = Help1->addAction(QStringLiteral("O programe"));
    // F10 opens the first menu, as on the desktops; the menu items themselves keep no keys.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, MainMenu1, [this] {
        MainMenu1->setActiveAction(Sbor1->menuAction());
        Sbor1->setActiveAction(Ukoni1);
    });

    clientScroll_ = new QScrollArea(this);
    clientScroll_->setFrameShape(QFrame::NoFrame);
    clientScroll_->setWidgetResizable(true);
    clientScroll_->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget;
    content_->setFont(vizorel::windowFont());
    content_->setMinimumSize(vizorel::mainLayout(designedClient).contentExtent);
    clientScroll_->setWidget(content_);
    clientScroll_->viewport()->installEventFilter(this);
    setCentralWidget(clientScroll_);

    for (int index = 0; index < 5; ++index)
        ImageList1.append(vizorel::toolbarIcon(index));

    ToolBar1 = new vizorel::TToolBar(content_);
    ToolBar1->setAutoFillBackground(true);
    ToolButton1 = makeSeparator(ToolBar1, 161);
    ToolButton2 = makeToolButton(ToolBar1, ImageList1[3]);
    ToolButton3 = makeToolButton(ToolBar1, ImageList1[2]);
    ToolButton4 = makeToolButton(ToolBar1, ImageList1[1]);
    ToolButton5 = makeToolButton(ToolBar1, ImageList1[0]);
    ToolButton7 = makeSeparator(ToolBar1, 8);
    Label1 = new vizorel::TLabel(ToolBar1);
    ToolButton6 = makeSeparator(ToolBar1, 8);
    Label2 = new vizorel::TLabel(ToolBar1);
    ToolBar1->setItems({ToolButton1, ToolButton2, ToolButton3, ToolButton4, ToolButton5, ToolButton7, Label1, ToolButton6, Label2});

    ScrollBox1 = new vizorel::TScrollBox(content_);
    Image1 = new vizorel::TImage(nullptr);
    Image1->resize(598, 473);
    ScrollBox1->setWidget(Image1);
    vizorel::addPictureScrollKeys(*ScrollBox1);

    DriveComboBox1 = new vizorel::TDriveComboBox(content_);
    FileListBox1 = new vizorel::TFileListBox(content_);
    FileListBox1->setItemHeight(13);
    DirectoryListBox1 = new vizorel::TDirectoryListBox(content_);
    DirectoryListBox1->setItemHeight(16);

    nameForScreenReaders();

    setTabOrder(DriveComboBox1, FileListBox1);
    setTabOrder(FileListBox1, DirectoryListBox1);
    DriveComboBox1->setFocus();

    vizorel::MemorySource record(initialPictureRecord);
    Image1->picture().readStoredRecord(record);

    resize(designedClient.width(), designedClient.height() + MainMenu1->sizeHint().height());
    layoutClientArea();
}

// Each control says what it is; Qt would name the buttons and the lists by nothing and the drive
// selector by its choice, which stays its value.
void TForm1::nameForScreenReaders()
{
    vizorel::installAccessibleRoles();
    ToolButton2->setAccessibleName(QStringLiteral("Prvý"));
    ToolButton3->setAccessibleName(QStringLiteral("Predchádzajúci"));
    ToolButton4->setAccessibleName(QStringLiteral("Ďalší"));
    ToolButton5->setAccessibleName(QStringLiteral("Posledný"));
    Label1->setMeaning(QStringLiteral("Šírka"));
    Label2->setMeaning(QStringLiteral("Výška"));
    DriveComboBox1->setAccessibleName(QStringLiteral("Jednotka"));
    DriveComboBox1->view()->setAccessibleName(QStringLiteral("Jednotky"));
    DirectoryListBox1->setAccessibleName(QStringLiteral("Priečinky"));
    FileListBox1->setAccessibleName(QStringLiteral("Súbory"));
    ScrollBox1->setAccessibleName(QStringLiteral("Obrázok"));
    Image1->setAccessibleName(QStringLiteral("Obrázok"));
}

void TForm1::bindEvents()
{
    using vizorel::bindHandler;
    bindHandler(this, DriveComboBox1, &vizorel::TDriveComboBox::changed, &TForm1::DriveComboBox1Change);
    bindHandler(this, DirectoryListBox1, &vizorel::TDirectoryListBox::openRequested, &TForm1::DirectoryListBox1Open);
    bindHandler(this, DirectoryListBox1, &vizorel::PickList::clickReported, &TForm1::DirectoryListBox1Click);
    bindHandler(this, DirectoryListBox1, &vizorel::TDirectoryListBox::directoryChanged, &TForm1::DirectoryListBox1Change);
    bindHandler(this, FileListBox1, &vizorel::PickList::clickReported, &TForm1::FileListBox1Click);
    bindHandler(this, ToolButton2, &QToolButton::clicked, &TForm1::ToolButton2Click);
    bindHandler(this, ToolButton3, &QToolButton::clicked, &TForm1::ToolButton3Click);
    bindHandler(this, ToolButton4, &QToolButton::clicked, &TForm1::ToolButton4Click);
    bindHandler(this, ToolButton5, &QToolButton::clicked, &TForm1::ToolButton5Click);
    bindHandler(this, Ukoni1, &QAction::triggered, &TForm1::Ukoni1Click);
    bindHandler(this, Oprograme1, &QAction::triggered, &TForm1::Oprograme1Click);
    connect(DirectoryListBox1, &vizorel::TDirectoryListBox::pressBegins, this, &TForm1::holdFailuresBack);
    connect(DirectoryListBox1, &vizorel::TDirectoryListBox::pressEnds, this, &TForm1::releaseFailures);
    connect(Label1, &vizorel::TLabel::resizedToCaption, ToolBar1, &vizorel::TToolBar::layoutItems);
    connect(Label2, &vizorel::TLabel::resizedToCaption, ToolBar1, &vizorel::TToolBar::layoutItems);
    connect(QGuiApplication::primaryScreen(), &QScreen::availableGeometryChanged, this, &TForm1::placeOnWorkArea);
    pictureSteps_ = std::make_unique<vizorel::PictureSteps>(Image1->picture(), *FileListBox1);
    connect(Image1, &vizorel::TImage::pictureSettled, this, [this] { vizorel::dispatch([this] { pictureSteps_->settled(); }); });
}

void TForm1::holdFailuresBack()
{
    // The box of a failure in the press comes once a second press could no longer be taken by it.
    folderPress_.emplace(DirectoryListBox1, QApplication::doubleClickInterval());
}

void TForm1::releaseFailures()
{
    folderPress_.reset();
}

void TForm1::FormCreate(QObject*)
{
    ToolButton2->setEnabled(false);
    ToolButton3->setEnabled(false);
    Image1->setCenter(true);
}

void TForm1::Ukoni1Click(QObject*)
{
    Form1->close();
}

void TForm1::Oprograme1Click(QObject*)
{
    Form2->showInFront();
}

void TForm1::createListWindows()
{
    if (listsCreated_)
        return;
    listsCreated_ = true;
    DriveComboBox1->createWindow();
    DirectoryListBox1->createWindow();
    FileListBox1->createWindow();
    RefreshAfterStartFolderRead();
    if (startFolderFailure_)
        throw vizorel::EInOutError(*std::exchange(startFolderFailure_, std::nullopt));
    // What the lists read of a folder whose listing failed part-way is shown by now.
    raiseListingFailure();
}

void TForm1::placeOnWorkArea()
{
    if (isMaximized() || isFullScreen())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = vizorel::frameExtents(frameGeometry(), geometry());
    const QRect target = vizorel::placedOnWorkArea(screen->availableGeometry(), frame, height());
    QWindow* window = windowHandle();
    if (!testAttribute(Qt::WA_WState_Created)) {
        // A position given before the native window exists is the frame's outer corner, which the
        // window manager keeps whatever frame it draws.
        resize(target.size());
        move(target.topLeft());
    } else if (window && window->isVisible()) {
        // At a scale factor other than 1 the frame's device pixels may have no logical position.
        if (window->devicePixelRatio() != 1.0 && vizorel::placeFramedOnWorkArea(*this, screen->availableGeometry())) {
            awaitingFrame_ = false;
            return;
        }
        // Position and size in one request: icewm shifts a framed window whose size alone changes
        // by its frame's width, and the widget asks for the size alone when the position stays.
        window->setGeometry(target);
    } else {
        setGeometry(target);
    }
    // Placed with its frame already: nothing to wait for.
    if (!frame.isNull())
        awaitingFrame_ = false;
}

bool TForm1::event(QEvent* event)
{
    const bool result = QMainWindow::event(event);
    // Before the window manager has framed the window, its frame counts as none; placed again
    // once the frame is there. Any event will do: on Wayland the decorations' margins come with no
    // move or resize of the window.
    if (awaitingFrame_ && frameGeometry() != geometry()) {
        awaitingFrame_ = false;
        placeOnWorkArea();
    }
    return result;
}

void TForm1::setVisible(bool visible)
{
    // Placed when it first becomes visible, before it is shown.
    if (visible && !listsCreated_ && !isVisible()) {
        awaitingFrame_ = true;
        placeOnWorkArea();
    }
    QMainWindow::setVisible(visible);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (listsCreated_)
        return;
    vizorel::dispatch([this] { createListWindows(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    QCoreApplication::quit();
}

void TForm1::layoutClientArea()
{
    const vizorel::MainLayout layout = vizorel::mainLayout(clientScroll_->viewport()->size());
    ToolBar1->setGeometry(layout.toolBar);
    DriveComboBox1->setGeometry(layout.driveSelector);
    DirectoryListBox1->setGeometry(layout.folderList);
    FileListBox1->setGeometry(layout.fileList);
    ScrollBox1->setGeometry(layout.scrollBox);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == clientScroll_->viewport() && event->type() == QEvent::Resize)
        layoutClientArea();
    return false;
}

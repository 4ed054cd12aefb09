/*
 * Builds and drives a viewer window, TForm1. The constructor lays out the browser, toolbar, hidden
 * search panel and status bar, binds every signal through Handle, and then runs FormCreate.
 * FormCreate applies the manager's settings (title, size, frame, icon, toolbar slots) and opens
 * the first page. Navigation, load and timer events record and commit the manager's history
 * transactions and update the two status panels. Handle counts running handlers, so a closed
 * window deletes itself only when no handler is running and no printout is active. Closing the
 * last window frees ViewerWindows and wakes the dispatcher so that ShowEbook's loop ends.
 * EbookManager must be set before any window is made.
 */
#include "viewer/ui/ViewerWindow.h"

#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/ViewerRules.h"
#include "viewer/ui/LoginDialog.h"
#include "viewer/ui/ViewerGlobals.h"
#include "viewer/ui/ViewerPage.h"
#include "viewer/ui/ViewerWindowPlacement.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QAuthenticator>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quill::viewer {

namespace {

// The window is centred at 792 by 573 until the settings' resolution is applied.
constexpr QSize DesignSize(792, 573);
constexpr QSize DesignButtonSize(78, 36);
constexpr int ToolbarHeight = 38;
constexpr int StatusPanelWidth = 350;
constexpr int SearchPanelHeight = 135;
// How long a shown window looks for the frame the window manager puts around it.
constexpr int FrameWatchInterval = 50;  // ms
// With looks 50 ms apart, the frame is looked for over about two seconds before the watch gives
// up.
constexpr int FrameWatchLooks = 40;

// The settings' toolbar slot of the Home button, SpeedButton8.
constexpr std::size_t HomeSlot = 7;
// The members of the settings' toolbar slots, in slot order.
constexpr std::array<QToolButton* TForm1::*, ToolbarSlotCount> SlotMembers = {
    &TForm1::SpeedButton1, &TForm1::SpeedButton2, &TForm1::SpeedButton3, &TForm1::SpeedButton4,
    &TForm1::SpeedButton5, &TForm1::SpeedButton6, &TForm1::SpeedButton7, &TForm1::SpeedButton8};

// Throws runtime_error, with error as its message, when the bytes do not decode in the given
// format. CreationReachesFirstPage uses this to test the same bytes by catching the exception.
QPixmap PixmapFromBytes(const std::string& bytes, const char* format, const char* error) {
    QPixmap pixmap;
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), format))
        throw std::runtime_error(error);
    return pixmap;
}

// Every manager access in this file goes through here, so a window made without a manager fails
// with logic_error rather than dereferencing null.
TEbookManager& Manager() {
    if (!EbookManager) throw std::logic_error("The viewer window needs the ebook manager.");
    return *EbookManager;
}

// Whether the creation step gets as far as loading the first page: it can read every setting
// that it reads before (the size's two numbers, the icon, the glyphs of the buttons shown).
bool CreationReachesFirstPage(const TResSetup& setup) {
    try {
        // The maximized value has no numbers to parse, so it is skipped here just as
        // ApplyResolution skips it.
        if (setup.Resolution != MaximizedResolution) {
            const ResolutionParts parts = SplitResolution(setup.Resolution);
            StrToInt(parts.Width);
            StrToInt(parts.Height);
        }
        PixmapFromBytes(setup.Icon.Bytes(), "ICO", "");
        for (const TToolButton& button : setup.Toolbar)
            if (button.Exists && !button.Glyph.Bytes().empty()) PixmapFromBytes(button.Glyph.Bytes(), "BMP", "");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// The order matters. BindEvents connects widgets and the timer that BuildLayout creates.
// FormCreate runs inside Handle, so its exceptions pass through Guarded, and a close during it can
// only defer deletion.
TForm1::TForm1() {
    BuildLayout();
    BindEvents();
    Handle([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // Removes this window from the globals so that neither keeps a pointer to it.
    if (ViewerWindows) ViewerWindows->removeOne(this);
    if (FirstViewerWindow == this) FirstViewerWindow = nullptr;
    // The page goes before anything else of the window, and long before the shared profile.
    delete WebBrowser1;
}

void TForm1::BuildLayout() {
    setWindowTitle(QStringLiteral("eBook"));
    // This is a first placement only: event() centres the window again on its first show, once the
    // toolbar width and the frame are known.
    PlaceCentred(DesignSize);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    // The browser must exist before OpenFirstPage navigates it and before it is added to the
    // column.
    BuildBrowser();
    // The engine starts on the first page while the rest of the window is built, when the
    // creation step will get as far as loading it; else that step stops where it fails.
    if (CreationReachesFirstPage(Manager().Setup)) OpenFirstPage();

    TeMenuBar1 = menuBar();
    eBook1 = TeMenuBar1->addMenu(QStringLiteral("eBook"));
    Newwindow1 = eBook1->addAction(QStringLiteral("New window"));
    eBook1->addSeparator();
    Showstartpage1 = eBook1->addAction(QStringLiteral("Show start page"));
    eBook1->addSeparator();
    Close1 = eBook1->addAction(QStringLiteral("Close"));

    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildToolbar();
    column->addWidget(TePanel1);
    column->addWidget(WebBrowser1, 1);

    BuildSearchPanel();
    column->addWidget(GroupBox1);

    BuildStatusBar();

    // The timer starts with the design interval; FormCreate and EmbeddedWB1DocumentComplete switch
    // it to TransTimerInterval.
    TransTimer = new QTimer(this);
    TransTimer->setInterval(DesignTimerInterval);
    TransTimer->start();
}

void TForm1::BuildBrowser() {
    WebBrowser1 = new QWebEngineView(centralWidget());
    ViewerPage::Events events;
    // Every page event runs through Handle, so running_ counts it and Guarded wraps it. The [&]
    // capture is safe because Handle runs the lambda before it returns.
    events.BeforeNavigate = [this](const QUrl& url) { Handle([&] { EmbeddedWB1BeforeNavigate2(url); }); };
    events.FrameLoaded = [this] { Handle([this] { EmbeddedWB1DocumentComplete(); }); };
    events.NewWindow = [this] {
        QWebEnginePage* page = nullptr;
        // If the handler throws, page stays null and the engine is refused the new window.
        Handle([&] { page = WebBrowser1NewWindow2(); });
        return page;
    };
    events.CloseRequested = [this] { Handle([this] { WebBrowser1CloseQuery(); }); };
    // The page is a child of the view, so deleting WebBrowser1 in the destructor deletes the page
    // with it.
    WebBrowser1->setPage(new ViewerPage(WebBrowser1, std::move(events)));
}

QToolButton* TForm1::MakeToolButton(const char* caption) {
    auto* button = new QToolButton(TePanel1);
    button->setText(QString::fromLatin1(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFixedSize(DesignButtonSize);
    return button;
}

void TForm1::BuildToolbar() {
    // The buttons take TePanel1 as their parent, so it must exist before MakeToolButton is called.
    TePanel1 = new QWidget(centralWidget());
    TePanel1->setFixedHeight(ToolbarHeight);
    SpeedButton1 = MakeToolButton("Back");
    SpeedButton2 = MakeToolButton("Forward");
    SpeedButton3 = MakeToolButton("Refresh");
    SpeedButton4 = MakeToolButton("Stop");
    SpeedButton5 = MakeToolButton("Print");
    SpeedButton6 = MakeToolButton("Search");
    SpeedButton7 = MakeToolButton("About");
    SpeedButton8 = MakeToolButton("Home");
    auto* row = new QHBoxLayout(TePanel1);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);
    // The on-screen order (Home, About, Back, Forward, Refresh, Search, Stop, Print) differs from
    // the slot order, which follows the member numbers that SlotMembers uses.
    for (QToolButton* button :
         {SpeedButton8, SpeedButton7, SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton6, SpeedButton4, SpeedButton5})
        row->addWidget(button);
    row->addStretch(1);
}

void TForm1::BuildSearchPanel() {
    GroupBox1 = new QGroupBox(QStringLiteral("Ebook Search Engine"), centralWidget());
    GroupBox1->setFixedHeight(SearchPanelHeight);
    // The panel stays hidden at start and takes no space in the column until it is shown.
    GroupBox1->hide();

    auto* editLabel = new QLabel(QStringLiteral("Text to find"), GroupBox1);
    LabeledEdit1 = new QLineEdit(GroupBox1);
    LabeledEdit1->setFixedWidth(241);
    editLabel->setBuddy(LabeledEdit1);
    LabeledEdit1->setAccessibleName(editLabel->text());
    CheckBox1 = new QCheckBox(QStringLiteral("Case sensitive"), GroupBox1);
    SpeedButton11 = new QPushButton(QStringLiteral("Reset and new Search"), GroupBox1);
    SpeedButton10 = new QPushButton(QStringLiteral("Search"), GroupBox1);
    // The toolbar's Search button is "Search" as well.
    SpeedButton10->setAccessibleName(QStringLiteral("Search the ebook"));
    TeLabel1 = new QLabel(QStringLiteral("Search results:"), GroupBox1);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setFixedSize(513, 84);
    // One line of text each: the list lays out thousands of results without measuring each.
    ListBox1->setUniformItemSizes(true);
    // The buddy and the accessible name give the list the same label for keyboard and for
    // assistive technology.
    TeLabel1->setBuddy(ListBox1);
    ListBox1->setAccessibleName(TeLabel1->text());

    auto* left = new QVBoxLayout;
    left->addWidget(editLabel);
    left->addWidget(LabeledEdit1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addWidget(SpeedButton11);
    buttons->addWidget(SpeedButton10);
    left->addLayout(buttons);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(TeLabel1);
    right->addWidget(ListBox1);
    right->addStretch(1);
    auto* panel = new QHBoxLayout(GroupBox1);
    panel->addLayout(left);
    panel->addLayout(right);
    panel->addStretch(1);
}

void TForm1::BuildStatusBar() {
    TeStatusBar1 = statusBar();
    StPanel1 = new QLabel(TeStatusBar1);
    StPanel2 = new QLabel(TeStatusBar1);
    // Both panels have the same fixed width; StPanel1 shows the page title and StPanel2 the
    // transaction state.
    for (QLabel* panel : {StPanel1, StPanel2}) {
        panel->setFixedWidth(StatusPanelWidth);
        TeStatusBar1->addWidget(panel);
    }
}

void TForm1::BindEvents() {
    // TransTimer comes from BuildLayout, which the constructor runs first.
    connect(TransTimer, &QTimer::timeout, this, [this] { Handle([this] { TransTimerTimer(); }); });
    // loadFinished covers the main frame only; subframes report through the FrameLoaded event, and
    // both run the same handler.
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this](bool) { Handle([this] { EmbeddedWB1DocumentComplete(); }); });
    QWebEnginePage* page = WebBrowser1->page();
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this] { Handle([this] { WebBrowser1CloseQuery(); }); });
    connect(page, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& url, QAuthenticator* authenticator) {
                Handle([&] { WebBrowser1Authenticate(url, authenticator); });
            });
    // The page's own Back and Forward actions change their enabled state as history moves. Each
    // change passes the command id and the new state, so the toolbar buttons follow them.
    const auto bindState = [this, page](QWebEnginePage::WebAction action, int command) {
        QAction* state = page->action(action);
        connect(state, &QAction::changed, this,
                [this, state, command] { Handle([&] { WebBrowser1CommandStateChange(command, state->isEnabled()); }); });
    };
    bindState(QWebEnginePage::Forward, CommandNavigateForward);
    bindState(QWebEnginePage::Back, CommandNavigateBack);

    // FormCreate may delete some of these buttons later; Qt drops a connection when its sender is
    // destroyed.
    const auto bind = [this](QToolButton* button, void (TForm1::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { Handle([&] { (this->*handler)(); }); });
    };
    bind(SpeedButton1, &TForm1::SpeedButton1Click);
    bind(SpeedButton2, &TForm1::SpeedButton2Click);
    bind(SpeedButton3, &TForm1::SpeedButton3Click);
    bind(SpeedButton4, &TForm1::SpeedButton4Click);
    bind(SpeedButton5, &TForm1::SpeedButton5Click);
    bind(SpeedButton6, &TForm1::SpeedButton6Click);
    bind(SpeedButton7, &TForm1::SpeedButton7Click);
    bind(SpeedButton8, &TForm1::SpeedButton8Click);
    connect(Newwindow1, &QAction::triggered, this, [this] { Handle([this] { Newwindow1_oldClick(); }); });
    connect(Showstartpage1, &QAction::triggered, this, [this] { Handle([this] { Navigationpage1Click(); }); });
    connect(Close1, &QAction::triggered, this, [this] { Handle([this] { Close1_oldClick(); }); });
    connect(SpeedButton10, &QPushButton::clicked, this, [this] { Handle([this] { SpeedButton10Click(); }); });
    connect(SpeedButton11, &QPushButton::clicked, this, [this] { Handle([this] { SpeedButton11Click(); }); });
    // Pressing Return in the search field runs the same search as the panel's Search button.
    connect(LabeledEdit1, &QLineEdit::returnPressed, this, [this] { Handle([this] { SpeedButton10Click(); }); });
    // Keys only move the selection; a click, Return, Enter, space (eventFilter) and assistive
    // technology's action open a line.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { Handle([this] { ListBox1Click(); }); });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this,
            [this] { Handle([this] { ResultSelectionChanged(); }); });
    // The list's key presses pass through eventFilter below.
    ListBox1->installEventFilter(this);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { Handle([this] { FindKeyPressed(); }); });
}

// Example: a handler opens a modal dialog, and the window is closed while it is open. closeEvent's
// ReleaseWhenIdle sees running_ at 1 and waits. When the handler returns, running_ is 0 and this
// call schedules the deletion.
template <class Handler>
void TForm1::Handle(Handler&& handler) {
    ++running_;
    Guarded(this, std::forward<Handler>(handler));
    --running_;
    ReleaseWhenIdle();
}

void TForm1::ReleaseWhenIdle() {
    // Deletion waits for four things: the window is closed, no handler is running, no printer_ is
    // active, and no deletion has been requested yet. The last flag keeps deleteLater from being
    // called twice.
    if (!closed_ || running_ != 0 || printer_ || releaseRequested_) return;
    releaseRequested_ = true;
    deleteLater();
}

// Return, Enter and space open the result list's current line.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Other objects and events are not consumed and reach their targets as usual.
    if (watched != ListBox1 || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return false;
    item->setSelected(true);  // the focus alone may have made it current
    Handle([this] { ListBox1Click(); });
    // Consuming the key keeps the list from also acting on it, so space, for instance, does not
    // toggle the selection.
    return true;
}

int TForm1::ButtonWidth(const std::string& caption) const {
    // The width is the caption's pixel advance in the window font plus 50, so an empty caption
    // gives 50.
    return fontMetrics().horizontalAdvance(FromAnsi(caption)) + 50;
}

void TForm1::Navigate(const std::string& url) { WebBrowser1->load(QUrl(FromAnsi(BrowserUrl(url)))); }

// --- Creation ---------------------------------------------------------------------------

void TForm1::ApplyFrame() {
    // The maximize button is offered only while maximizeIcon_ is set.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (maximizeIcon_) flags |= Qt::WindowMaximizeButtonHint;
    // Changing the flags of a visible window hides it, so the flags are set only when they differ.
    if (windowFlags() != flags) setWindowFlags(flags);
    // A window that is not resizable is fixed at its current size. A maximized window keeps free
    // limits so that it can be restored.
    if (!sizeable_ && !(windowState() & Qt::WindowMaximized)) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm1::PlaceCentred(QSize wanted) {
    wantedSize_ = wanted;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QWindow* handle = windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    // Before the window manager reports the frame, the margins are null and frameKnown_ stays
    // false; event() then starts WatchForFrame.
    frameKnown_ = !frame.isNull();
    const QScreen* display = screen();
    // Without a screen there is no area to centre in, so the window only takes the size.
    if (!display) {
        resize(wanted);
        return;
    }
    const QRect area = display->availableGeometry();
    // The layout may keep the window larger than wanted: centre the size it takes.
    resize(CentredPlacement(area, frame, wanted).size());
    // The second placement uses the size the window actually took, which may be larger than
    // wanted.
    setGeometry(CentredPlacement(area, frame, size()));
}

bool TForm1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // This runs once, and only for a normal-state window; a window shown maximized is never
    // re-centred here.
    if (event->type() == QEvent::Show && !placedShown_ && windowState() == Qt::WindowNoState) {
        placedShown_ = true;
        // The toolbar has its final width now.
        PlaceCentred(wantedSize_);
        ApplyFrame();
        if (!frameKnown_) WatchForFrame();
    }
    return handled;
}

void TForm1::WatchForFrame() {
    // The window manager tells the frame shortly after the window is shown, and no event says
    // so: look for it a while, and place the window once more, frame included, when it comes.
    auto* watch = new QTimer(this);
    watch->setInterval(FrameWatchInterval);
    // looks is kept per timer. The watch stops once the frame is known or after FrameWatchLooks
    // ticks.
    connect(watch, &QTimer::timeout, this, [this, watch, looks = 0]() mutable {
        const QWindow* handle = windowHandle();
        const bool known = handle && !handle->frameMargins().isNull();
        // If the user has maximized or hidden the window in the meantime, it is not moved, but the
        // watch still ends once the frame is known.
        if (known && isVisible() && windowState() == Qt::WindowNoState) {
            PlaceCentred(wantedSize_);
            ApplyFrame();
        }
        if (known || ++looks >= FrameWatchLooks) watch->deleteLater();
    });
    watch->start();
}

void TForm1::ApplyResolution(const std::string& resolution) {
    if (resolution == MaximizedResolution) {
        setWindowState(windowState() | Qt::WindowMaximized);
        maximizeIcon_ = true;
        ApplyFrame();
        return;
    }
    const ResolutionParts parts = SplitResolution(resolution);
    // Centred in the area the desktop leaves free and no larger: a window larger than the
    // screen hides its own controls, and its back buffer might not even fit in memory.
    PlaceCentred(QSize(StrToInt(parts.Width), height()));
    ApplyFrame();
    PlaceCentred(QSize(width(), StrToInt(parts.Height)));
    ApplyFrame();
}

void TForm1::FormCreate() {
    const TResSetup& setup = Manager().Setup;
    setWindowTitle(FromAnsi(setup.Title));
    // The frame is applied twice. The first pass offers the maximize button. The second uses the
    // settings' Resizable flag: a fixed window loses the button and is frozen at its size.
    maximizeIcon_ = true;
    ApplyFrame();
    sizeable_ = setup.Resizable;
    if (!sizeable_) maximizeIcon_ = false;
    ApplyFrame();
    ApplyResolution(setup.Resolution);

    const QIcon icon(PixmapFromBytes(setup.Icon.Bytes(), "ICO", "Icon image is not valid"));
    setWindowIcon(icon);
    // The application icon becomes the default for windows and dialogs that set none of their own.
    QApplication::setWindowIcon(icon);

    // ToolButtons is filled for every slot first; the loop below clears the entries of the slots
    // it removes.
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) ToolButtons[slot] = this->*SlotMembers[slot];
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) {
        const TToolButton& entry = setup.Toolbar[slot];
        QToolButton*& button = this->*SlotMembers[slot];
        if (!entry.Exists) {
            // A deleted button leaves the layout, and the null member makes
            // WebBrowser1CommandStateChange skip it.
            delete button;
            button = nullptr;
            ToolButtons[slot] = nullptr;
            continue;
        }
        // A button without a caption is still named for assistive technology: after its
        // command, which its design caption is.
        if (entry.Caption.empty()) button->setAccessibleName(button->text());
        button->setText(FromAnsi(entry.Caption));
        if (entry.Glyph.Bytes().empty()) {
            button->setIcon(QIcon());
        } else {
            const QPixmap glyph = PixmapFromBytes(entry.Glyph.Bytes(), "BMP", "Bitmap image is not valid");
            button->setIcon(QIcon(glyph));
            button->setIconSize(glyph.size());
        }
        // The width follows the settings' caption only, so a button with an empty caption is 50 px
        // wide even with a glyph.
        button->setFixedWidth(ButtonWidth(entry.Caption));
    }

    TransTimer->setInterval(TransTimerInterval);
    // The page opens here only if BuildLayout did not already open it, so it is loaded once.
    if (!firstPageOpened_) OpenFirstPage();
}

void TForm1::OpenFirstPage() {
    firstPageOpened_ = true;
    // The start page, as the Home button opens it, when the settings show that button.
    const TResSetup& setup = Manager().Setup;
    // HomeSlot 7 is the Home button. With it present the start page opens; without it the
    // navigation page opens.
    Navigate(LocalUrl(Manager().PortText, setup.Toolbar[HomeSlot].Exists ? setup.StartPage : NavigationPageName));
}

// --- Transactions -----------------------------------------------------------------------

void TForm1::EmbeddedWB1BeforeNavigate2(const QUrl& url) {
    // The timer stays stopped while a navigation is under way; EmbeddedWB1DocumentComplete
    // restarts it.
    TransTimer->stop();
    const std::string target = ToAnsi(url.toString());
    // Only navigations to the local page server on PortText are recorded as history transactions.
    if (IsLocalNavigation(target, Manager().PortText)) Manager().History->AddTransaction(target);
}

void TForm1::EmbeddedWB1DocumentComplete() {
    TEbookManager& manager = Manager();
    const std::string state = CommitOnDocumentComplete(*manager.History);
    const QWebEnginePage* page = WebBrowser1->page();
    // When the title only repeats the URL, StPanel1 keeps its previous text.
    if (TitleDiffersFromUrl(ToAnsi(page->title()), ToAnsi(page->url().toString()))) StPanel1->setText(page->title());
    StPanel2->setText(FromAnsi(state));
    TransTimer->setInterval(TransTimerInterval);
    manager.ClearHighlight();
    TransTimer->start();
}

void TForm1::TransTimerTimer() {
    // A state comes back only when this tick commits something; otherwise the panel is left as it
    // is.
    if (auto state = CommitOnTimerTick(*Manager().History, WebBrowser1->page()->isLoading()))
        StPanel2->setText(FromAnsi(*state));
}

void TForm1::WebBrowser1CommandStateChange(int command, bool enable) {
    // Either button may have been deleted by FormCreate, hence the null checks.
    if (command == CommandNavigateForward && SpeedButton2) SpeedButton2->setEnabled(enable);
    if (command == CommandNavigateBack && SpeedButton1) SpeedButton1->setEnabled(enable);
}

// --- New windows and closing -------------------------------------------------------------

QWebEnginePage* TForm1::WebBrowser1NewWindow2() { return OpenViewerWindow()->WebBrowser1->page(); }

// close() reaches closeEvent, which does the release bookkeeping.
void TForm1::WebBrowser1CloseQuery() { close(); }

void TForm1::WebBrowser1Authenticate(const QUrl& url, QAuthenticator* authenticator) {
    const std::optional<EnteredLogin> answer = LoginDialogs().Run(this, authenticator->realm(), url);
    if (!answer) {
        *authenticator = QAuthenticator();  // cancelled: the page shows the server's answer
        return;
    }
    authenticator->setUser(answer->User);
    authenticator->setPassword(answer->Password);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Every close is accepted; a viewer window never refuses one.
    event->accept();
    // closed_ turns a second close into a no-op, so the list and the release logic run once.
    if (closed_) return;
    closed_ = true;
    if (ViewerWindows) {
        ViewerWindows->removeOne(this);
        if (ViewerWindows->isEmpty()) {
            delete ViewerWindows;
            ViewerWindows = nullptr;
            // The loop of ShowEbook may be waiting for events: let it see the list is gone.
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
        }
    }
    // When the close comes from a handler, such as WebBrowser1CloseQuery inside Handle, running_
    // is non-zero here. Handle's own ReleaseWhenIdle then schedules the deletion.
    ReleaseWhenIdle();
}

// --- Commands -----------------------------------------------------------------------------

void TForm1::SpeedButton1Click() { WebBrowser1->back(); }

void TForm1::SpeedButton2Click() { WebBrowser1->forward(); }

// Reloads by loading the current address again.
void TForm1::SpeedButton3Click() { WebBrowser1->load(WebBrowser1->url()); }

void TForm1::SpeedButton4Click() { WebBrowser1->stop(); }

void TForm1::SpeedButton7Click() { Navigate(LocalUrl(Manager().PortText, AboutPageName)); }

void TForm1::SpeedButton8Click() { Navigate(LocalUrl(Manager().PortText, Manager().Setup.StartPage)); }

void TForm1::Newwindow1_oldClick() {
    // The address is read before the new window is made.
    const QUrl location = WebBrowser1->url();
    OpenViewerWindow()->WebBrowser1->load(location);
}

void TForm1::Navigationpage1Click() { Navigate(LocalUrl(Manager().PortText, NavigationPageName)); }

void TForm1::Close1_oldClick() { close(); }

TForm1* OpenViewerWindow() {
    auto* window = new TForm1();
    // The window is tracked only while the list exists; after the last window has closed, the list
    // is null.
    if (ViewerWindows) ViewerWindows->append(window);
    // Showing the window triggers event(), which centres it on its first show.
    window->show();
    return window;
}

}  // namespace quill::viewer

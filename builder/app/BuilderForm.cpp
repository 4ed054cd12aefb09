/*
 * Builds the builder's main window and holds the frame's handlers. The constructor loads the
 * window icon, creates the menus, the frame and seven tabs in tab order, then sizes and centres
 * the window and runs FormCreate, which resets the window and shows the Options tab. A tab change
 * reaches TabShown through currentChanged, and TabShown puts that tab's help text in the status
 * line; Previous and Next step through the tabs and wrap around at both ends. Other handlers open
 * web pages, the help file and the About box, set the level button's caption, and put off closing
 * while a launched ebook runs.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/AboutBox.h"
#include "builder/app/BuilderTexts.h"
#include "builder/app/DesktopLinks.h"
#include "builder/app/Pictures.h"
#include "builder/app/ProgramWindows.h"
#include "builder/app/TooltipSwitch.h"
#include "builder/core/BrandNumbers.h"
#include "builder/core/FolderScanner.h"
#include "builder/core/Process.h"
#include "package/ArchiveFormat.h"
#include "package/Streams.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quill::builder {

TBuilderForm::TBuilderForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("BuilderForm"));
    // The program's own folder, kept in 8-bit form.
    BuilderFolder = ToAnsi(QCoreApplication::applicationDirPath());
    setWindowTitle(QStringLiteral("Quillbind"));
    QIcon icon;
    QByteArray iconBytes = PictureBytes(QStringLiteral("quillbind.ico"));
    QBuffer iconFile(&iconBytes);
    // An .ico file can hold several sizes. The do-while reads the first image before
    // jumpToNextImage is asked, adds each image that decodes and skips any that does not, so the
    // icon has every size that loads.
    QImageReader sizes(&iconFile, "ICO");
    do {
        const QImage image = sizes.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    } while (sizes.jumpToNextImage());
    setWindowIcon(icon);

    // The frame must exist before the tabs, because each tab adds itself to Frame.TePageControl1.
    // The call order fixes the tab indexes: Options 0, Files 1, and so on up to Compilation 6.
    CreateMenus();
    CreateFrame();
    CreateOptionsTab();
    CreateFilesTab();
    CreateSecurityTab();
    CreateToolbarTab();
    CreateBookmarksTab();
    CreateBrandingTab();
    CreateCompilationTab();
    // The stored design marks the Files tab; FormCreate shows Options.
    Frame.TePageControl1->setCurrentIndex(1);
    // The signal is connected after the index is set, so that first change runs no show handler.
    // FormCreate's ShowTab(0) then moves the index from 1 to 0, which emits currentChanged and
    // puts the Options help in the status line.
    connect(Frame.TePageControl1, &QTabWidget::currentChanged, this, &TBuilderForm::TabShown);

    resize(760, 560);
    // Centres the window on its screen's available area; if screen() returns null, the window is
    // not moved.
    if (const QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    // Runs last, because it reads and fills controls made by every Create call above.
    FormCreate();
}

TBuilderForm::~TBuilderForm() = default;

void TBuilderForm::CreateFrame() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(central);

    Frame.TePageControl1 = new QTabWidget(central);
    Frame.TePageControl1->setObjectName(QStringLiteral("TePageControl1"));

    // The logo has a row of its own above the tabs, at the right, so that it covers no tab at
    // any width; the tab row shows every tab whole, which sets the window's least width.
    Frame.TeTransPanel1 = new QWidget(central);
    Frame.TeTransPanel1->setObjectName(QStringLiteral("TeTransPanel1"));
    Frame.TeTransPanel1->setAttribute(Qt::WA_TranslucentBackground);
    // The panel has the same fixed size as the logo label placed at 0,0 inside it.
    Frame.TeTransPanel1->setFixedSize(185, 33);
    Frame.Image1 = new ClickLabel(Frame.TeTransPanel1);
    Frame.Image1->setObjectName(QStringLiteral("Image1"));
    QPixmap logo;
    logo.loadFromData(PictureBytes(QStringLiteral("logo.png")));
    Frame.Image1->setPixmap(logo);
    Frame.Image1->setGeometry(0, 0, 185, 33);
    Frame.Image1->setCursor(Qt::PointingHandCursor);
    Frame.Image1->setAccessibleName(QStringLiteral("Quillbind home page"));
    connect(Frame.Image1, &ClickLabel::clicked, this, &TBuilderForm::Image1Click);
    Frame.TePageControl1->setUsesScrollButtons(false);
    Frame.TePageControl1->tabBar()->setElideMode(Qt::ElideNone);
    layout->setContentsMargins(6, 4, 6, 6);
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    header->addWidget(Frame.TeTransPanel1);
    layout->addLayout(header);
    layout->addWidget(Frame.TePageControl1, 1);

    auto* buttons = new QHBoxLayout;
    Frame.TeSpeedButton1 = new QPushButton(QStringLiteral("Launch created eBook"), central);
    Frame.TeSpeedButton1->setObjectName(QStringLiteral("TeSpeedButton1"));
    Frame.TeSpeedButton1->setFlat(true);
    // The launch button starts disabled.
    Frame.TeSpeedButton1->setEnabled(false);
    Frame.TeSpeedButton1->setMinimumSize(129, 25);
    buttons->addWidget(Frame.TeSpeedButton1);
    buttons->addStretch(1);
    Frame.tefxButton18 = new QPushButton(QStringLiteral("Previous"), central);
    Frame.tefxButton18->setObjectName(QStringLiteral("tefxButton18"));
    Frame.tefxButton19 = new QPushButton(QStringLiteral("Next"), central);
    Frame.tefxButton19->setObjectName(QStringLiteral("tefxButton19"));
    const std::pair<QPushButton*, const char*> arrows[] = {{Frame.tefxButton18, "tbBack"},
                                                           {Frame.tefxButton19, "tbForward"}};
    for (const auto& [button, glyphKey] : arrows) {
        button->setIcon(GlyphIcon(DefaultGlyph(glyphKey)));  // the slot's default glyph
        button->setIconSize(QSize(25, 25));
        button->setMinimumSize(89, 32);
        buttons->addWidget(button);
    }
    Frame.tefxButton19->setLayoutDirection(Qt::RightToLeft);  // the arrow after the caption
    connect(Frame.tefxButton18, &QPushButton::clicked, this, &TBuilderForm::TeButton1Click);
    connect(Frame.tefxButton19, &QPushButton::clicked, this, &TBuilderForm::TeButton2Click);
    connect(Frame.TeSpeedButton1, &QPushButton::clicked, this, &TBuilderForm::TeSpeedButton1Click);
    layout->addLayout(buttons);
    setCentralWidget(central);

    Frame.TePanel2 = new QStatusBar(this);
    Frame.TePanel2->setObjectName(QStringLiteral("TePanel2"));
    Frame.TePanel2->setSizeGripEnabled(false);
    // The status bar has a fixed height and no size grip.
    Frame.TePanel2->setFixedHeight(22);
    Frame.TeLabel2 = new QLabel(Frame.TePanel2);
    Frame.TeLabel2->setObjectName(QStringLiteral("TeLabel2"));
    Frame.TeLabel2->setContentsMargins(10, 0, 0, 0);
    // A stretch of 1 lets the help label take the whole width of the status bar.
    Frame.TePanel2->addWidget(Frame.TeLabel2, 1);
    setStatusBar(Frame.TePanel2);
}

// Empties the about memo and the page paths, shows the machine's brand number, applies the tooltip
// colour and texts, and then shows the Options tab.
void TBuilderForm::FormCreate() {
    Options.TeMemo1->clear();
    FilePaths.clear();
    Branding.TeLabeledEdit4->setText(FromAnsi(MachineBrandNumber()));
    // ToolButtons and ToolChecks read the Toolbar tab's rows, made with the tab.
    SetTooltipColor(ColorFromValue(TooltipColorValue));
    ApplyTooltips();
    // CreateMenus leaves "Enable Tooltips" unchecked, so tooltips start switched off.
    SetTooltipsEnabled(Menus.Hints1->isChecked());
    ShowTab(0);
}

// Looks up each tooltip entry's control by object name and skips entries with no match. CR becomes
// LF, so the text "a\rb" shows on two lines, and each tooltip stays for TooltipHidePauseMs.
void TBuilderForm::ApplyTooltips() {
    for (const TooltipEntry& entry : BuilderTooltips()) {
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(entry.Control));
        if (control == nullptr) continue;
        control->setToolTip(FromAnsi(entry.Text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        control->setToolTipDuration(TooltipHidePauseMs);
    }
}

void TBuilderForm::ShowTab(int index) {
    if (index < 0 || index >= Frame.TePageControl1->count()) return;
    // Setting the current index again emits no currentChanged, so for the current tab the show
    // handler is called directly.
    if (Frame.TePageControl1->currentIndex() == index)
        TabShown(index);
    else
        Frame.TePageControl1->setCurrentIndex(index);  // currentChanged runs the tab's show handler
}

void TBuilderForm::TabShown(int index) {
    // Maps a tab index to its show handler; indexes outside 0 to 6 do nothing.
    switch (index) {
    case 0: TeTabSheet2Show(); break;
    case 1: TeTabSheet3Show(); break;
    case 2: TeTabSheet4Show(); break;
    case 3: TeTabSheet5Show(); break;
    case 4: TeTabSheet6Show(); break;
    case 5: TeTabSheet7Show(); break;
    case 6: TeTabSheet8Show(); break;
    default: break;
    }
}

void TBuilderForm::ShowTabHelp(int tab) {
    // TabHelpTexts.at throws std::out_of_range for an index past its end; the call runs inside
    // Guarded.
    Guarded(this, [&] { Frame.TeLabel2->setText(FromAnsi(TabHelpTexts.at(static_cast<std::size_t>(tab)))); });
}

void TBuilderForm::TeTabSheet2Show() { ShowTabHelp(0); }
void TBuilderForm::TeTabSheet3Show() { ShowTabHelp(1); }
void TBuilderForm::TeTabSheet4Show() { ShowTabHelp(2); }
void TBuilderForm::TeTabSheet5Show() { ShowTabHelp(3); }
void TBuilderForm::TeTabSheet6Show() { ShowTabHelp(4); }
void TBuilderForm::TeTabSheet7Show() { ShowTabHelp(5); }
void TBuilderForm::TeTabSheet8Show() { ShowTabHelp(6); }

void TBuilderForm::TeButton1Click() {
    Guarded(this, [&] {
        const int i = Frame.TePageControl1->currentIndex();
        // Previous wraps around: with seven tabs, index 0 goes to 6, and 3 goes to 2.
        ShowTab(i != 0 ? i - 1 : Frame.TePageControl1->count() - 1);
    });
}

void TBuilderForm::TeButton2Click() {
    Guarded(this, [&] {
        const int i = Frame.TePageControl1->currentIndex();
        // Next wraps around: with seven tabs, index 6 goes to 0, and 2 goes to 3.
        ShowTab(i == Frame.TePageControl1->count() - 1 ? 0 : i + 1);
    });
}

void TBuilderForm::Button4Click() {
    Guarded(this, [&] { Compilation.TePopupMenu1->popup(QCursor::pos()); });
}

void TBuilderForm::SetLevelCaption(int levelIndex) {
    Guarded(this, [&] {
        // The four level handlers pass indexes 0 to 3, and LevelTexts.at throws for any index past
        // its end.
        Compilation.tefxButton16->setText(QString::fromLatin1(LevelTexts.at(static_cast<std::size_t>(levelIndex))));
    });
}

void TBuilderForm::None1Click() { SetLevelCaption(0); }
void TBuilderForm::Fastest1Click() { SetLevelCaption(1); }
void TBuilderForm::Default1Click() { SetLevelCaption(2); }
void TBuilderForm::Best1Click() { SetLevelCaption(3); }

void TBuilderForm::Close1_oldClick() {
    Guarded(this, [&] { close(); });
}

void TBuilderForm::Hints1_oldClick() {
    Guarded(this, [&] { SetTooltipsEnabled(Menus.Hints1->isChecked()); });
}

void TBuilderForm::OpenInDesktop(const QUrl& url) {
    // When Desktop().Open returns false, a message built by NoOpenerText for that url is shown
    // instead.
    if (!Desktop().Open(url)) ShowMessage(this, NoOpenerText(url));
}

void TBuilderForm::OpenAddress(const char* address) {
    Guarded(this, [&] { OpenInDesktop(QUrl(QString::fromLatin1(address))); });
}

// Returns nullopt when the dialog is cancelled; otherwise the chosen path is turned into 8-bit
// form and handed to ReadWholeFile.
std::optional<std::string> TBuilderForm::ReadChosenFile(const QString& title, const QString& filter) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = title;
    request.filter = filter;
    const std::optional<QString> path = FileDialogs().Run(this, request);
    if (!path) return std::nullopt;
    return ReadWholeFile(ToAnsi(*path));
}

void TBuilderForm::Image1Click() { OpenAddress(MakerHomePage); }
void TBuilderForm::CustomItem1Click() { OpenAddress(MakerHomePage); }
void TBuilderForm::CustomItem2Click() { OpenAddress(MakerSupportPage); }
void TBuilderForm::CustomItem3Click() { OpenAddress(MakerContactPage); }

void TBuilderForm::Help1_oldClick() {
    Guarded(this, [&] {
        // The help file is looked for in the program's own folder and opened as a local file URL.
        const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(HelpFileName));
        OpenInDesktop(QUrl::fromLocalFile(path));
    });
}

void TBuilderForm::About1_oldClick() {
    Guarded(this, [&] {
        // Does nothing when there is no About box. Otherwise it stops the box's timer and sets the
        // ESC hint before showing it modally.
        if (AboutBox == nullptr) return;
        AboutBox->Timer1->stop();
        AboutBox->Label1->setText(QStringLiteral("Press ESC to close"));
        AboutBox->exec();
    });
}

void TBuilderForm::closeEvent(QCloseEvent* event) {
    if (EbookRunning()) {
        // The builder closes once the ebook it launched has ended.
        closeAfterLaunch_ = true;
        event->ignore();
        return;
    }
    // A running scan is told to stop before the window closes.
    if (runningScan_ != nullptr) runningScan_->Stop();
    QMainWindow::closeEvent(event);
}

}  // namespace quill::builder

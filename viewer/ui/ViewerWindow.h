#pragma once
// The viewer window: menu, toolbar, browser, search panel and status line over the one ebook
// manager (EbookManager). Every handler runs inside the error guard; an error shows in the
// error message box and the window goes on.
//
// A window is never deleted under a handler of its own that is still running (a search or a
// dialog lets other events run): closing hides it at once and deletes it once it is idle.

#include "package/ResSetup.h"

#include <QMainWindow>
#include <QtContainerFwd>
#include <array>
#include <memory>
#include <string>

class QAction;
class QByteArray;
class QAuthenticator;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QWebEnginePage;
class QWebEngineView;

namespace quill::viewer {

class TForm1 : public QMainWindow {
public:
    // Builds the window and runs its creation step (FormCreate); EbookManager must exist.
    TForm1();
    ~TForm1() override;

    // Menu "eBook".
    QMenuBar* TeMenuBar1;
    QMenu* eBook1;
    QAction* Newwindow1;
    QAction* Showstartpage1;
    QAction* Close1;

    // Toolbar, left to right: Home, About, Back, Forward, Refresh, Search, Stop, Print.
    // A button removed by the settings is deleted and its member is null.
    QWidget* TePanel1;
    QToolButton* SpeedButton1;  // Back
    QToolButton* SpeedButton2;  // Forward
    QToolButton* SpeedButton3;  // Refresh
    QToolButton* SpeedButton4;  // Stop
    QToolButton* SpeedButton5;  // Print
    QToolButton* SpeedButton6;  // Search
    QToolButton* SpeedButton7;  // About
    QToolButton* SpeedButton8;  // Home
    // The buttons in the settings' slot order, filled by the creation step.
    std::array<QToolButton*, ToolbarSlotCount> ToolButtons{};

    QWebEngineView* WebBrowser1;

    // Search panel.
    QGroupBox* GroupBox1;
    QLineEdit* LabeledEdit1;
    QCheckBox* CheckBox1;
    QPushButton* SpeedButton11;  // "Reset and new Search"
    QPushButton* SpeedButton10;  // "Search"
    QLabel* TeLabel1;
    QListWidget* ListBox1;

    QStatusBar* TeStatusBar1;
    QLabel* StPanel1;  // page title, search progress
    QLabel* StPanel2;  // transaction state, search message
    QTimer* TransTimer;

    // The width of a toolbar button for caption: its text width in the window's font plus 50.
    int ButtonWidth(const std::string& caption) const;
    // The frame can be resized by dragging its border.
    bool Sizeable() const { return sizeable_; }
    // A printout is on its way to the printer.
    bool Printing() const { return printer_ != nullptr; }

    void Navigate(const std::string& url);

    // Handlers, bound to their controls and browser events by the constructor.
    void FormCreate();
    void EmbeddedWB1BeforeNavigate2(const QUrl& url);
    void EmbeddedWB1DocumentComplete();
    void TransTimerTimer();
    void WebBrowser1CommandStateChange(int command, bool enable);
    QWebEnginePage* WebBrowser1NewWindow2();
    void WebBrowser1CloseQuery();
    void WebBrowser1Authenticate(const QUrl& url, QAuthenticator* authenticator);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    // Ctrl+F: shows the search panel, when the toolbar has its Search button, and focuses it.
    void FindKeyPressed();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void Newwindow1_oldClick();
    void Navigationpage1Click();
    void Close1_oldClick();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void ListBox1Click();

    // Command numbers of WebBrowser1CommandStateChange.
    static constexpr int CommandNavigateForward = 1;
    static constexpr int CommandNavigateBack = 2;

protected:
    // FormClose: every way of closing ends here.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // The result list's keys that open the current line.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildBrowser();
    void BuildToolbar();
    void BuildSearchPanel();
    void BuildStatusBar();
    void BindEvents();
    // The search panel's focus: the field, its text selected, while it takes a text, else the
    // result list.
    void FocusSearchPanel();
    // Searches with the panel disabled and lists the results; the names of pages too big to
    // search go into skipped.
    void RunSearch(const std::string& text, bool caseSensitive, QStringList& skipped);
    // The panel's state and focus once a search has ended, found something or not, or raised.
    void SearchEnded();
    // The field, "Case sensitive" and "Search": a new search's inputs.
    void EnableSearchInputs(bool enabled);
    // A line selected without becoming current (assistive technology's action on it) becomes
    // current and opens; keys and the mouse move the current line with the selection.
    void ResultSelectionChanged();
    QToolButton* MakeToolButton(const char* caption);

    // Runs a handler inside the error guard, counting it as running.
    template <class Handler>
    void Handle(Handler&& handler);
    // Deletes the window once it is closed and nothing of it runs any more.
    void ReleaseWhenIdle();
    void ApplyFrame();
    // Sizes the window to wanted, capped to the screen's available area, and centres it there.
    void PlaceCentred(QSize wanted);
    // Places the window again, frame included, once the window manager has told the frame.
    void WatchForFrame();
    void ApplyResolution(const std::string& resolution);
    // The creation step's last step: the start page when the Home button is shown, else the
    // navigation page.
    void OpenFirstPage();
    // The engine's PDF of the page for the printout in progress, empty when it failed.
    void PrintPdf(const QByteArray& pdf);
    void PrintEnded();

    bool sizeable_ = true;
    bool maximizeIcon_ = true;
    bool closed_ = false;
    QSize wantedSize_;
    bool frameKnown_ = false;   // the last placement counted the window frame
    bool placedShown_ = false;  // placed since the window was first shown
    bool releaseRequested_ = false;
    bool firstPageOpened_ = false;  // the creation step's navigation has begun
    int running_ = 0;               // handlers of this window on the stack
    std::unique_ptr<QPrinter> printer_;  // the printout in progress, if any
};

// Makes a viewer window (its creation step runs inside), adds it at the end of ViewerWindows
// and shows it.
TForm1* OpenViewerWindow();

}  // namespace quill::viewer

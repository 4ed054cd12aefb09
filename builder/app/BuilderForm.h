#pragma once
// The builder window: a menu bar, seven tabs, a row of buttons and a status line. The
// controls are the store of the ebook's settings; other parts of the builder read and write
// them by name, through the groups of BuilderControls.h (form->Files.teButton5).
//
// Source layout: BuilderForm.cpp creates the window and holds the frame's handlers (tabs,
// Previous/Next, status texts, tooltips, Help, About, Close, the level menu); BuilderMenus.cpp
// builds the menus; Builder<Tab>Tab.cpp builds one tab each; <Tab>TabHandlers.cpp holds a
// tab's handlers (FilesTabHandlers.cpp for the page list); WindowState.cpp reads the controls
// into a BuilderState and applies one back; BuildHandlers.cpp writes ebooks and tools,
// ProjectHandlers.cpp saves and opens projects, LaunchHandlers.cpp runs the ebook just built.

#include "builder/app/BuilderControls.h"
#include "builder/app/BuilderWidgets.h"
#include "builder/core/BuilderState.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QSocketNotifier;
class QUrl;

namespace quill::builder {

class PageColumns;
class TFilesScanner;
class TProcess;

class TBuilderForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TBuilderForm(QWidget* parent = nullptr);
    ~TBuilderForm() override;

    // Fields of the window.
    std::vector<std::string> FilePaths;  // full path of every listed page, in list order
    std::uint32_t ListedSize = 0;        // total size in bytes of the listed pages
    int DragFileIndex = -1;              // page-list item where a drag began (-1: none)
    int DragBookmarkIndex = -1;          // bookmark-list item where a drag began (-1: none)
    // The folder of "foliostub.exe", "folioview.dll", "orvane.exe" and "default.qbp": the
    // program's own folder.
    std::string BuilderFolder;

    // The controls, one group each for the menus, the frame and every tab (BuilderControls.h).
    BuilderMenus Menus;
    BuilderFrame Frame;
    OptionsTab Options;
    FilesTab Files;
    SecurityTab Security;
    ToolbarTab Toolbar;
    BookmarksTab Bookmarks;
    BrandingTab Branding;
    CompilationTab Compilation;

    // Shows tab index; an index outside the tabs does nothing.
    void ShowTab(int index);
    // True while "Create list" runs its scan.
    bool ScanRunning() const { return runningScan_ != nullptr; }

    // Tab state for the settings writer and the project files, texts and bytes 8-bit.
    // Options tab (OptionsTabHandlers.cpp). The about text has CR LF between its lines and no
    // line end after the last; setting it accepts CR LF, CR or LF.
    std::string AboutText() const;
    void SetAboutText(std::string_view text);
    // The .ico file bytes shown by Image2, as loaded. Raises "Icon image is not valid" for
    // anything but an icon that decodes; the old icon then stays.
    std::string EbookIcon() const;
    void SetEbookIcon(std::string_view icoBytes);
    // Toolbar tab (ToolbarTabHandlers.cpp), by slot (ToolbarGlyphKeys order, Home last); a
    // slot outside 0 to 7 raises std::out_of_range. The row of a slot, and the preview buttons
    // and their check boxes in slot order. Shown: the check box and the preview button's
    // enabled state, set together. The caption is the edit's (the preview button follows it).
    // The glyph is the .bmp file bytes as loaded; setting raises "Bitmap image is not valid"
    // for bytes that are no bitmap, and empty bytes clear it.
    const ToolbarRow& ToolRow(int slot) const;
    std::array<GlyphButton*, ToolSlots> ToolButtons() const;
    std::array<QCheckBox*, ToolSlots> ToolChecks() const;
    bool ToolShown(int slot) const;
    void SetToolShown(int slot, bool shown);
    std::string ToolCaption(int slot) const;
    void SetToolCaption(int slot, std::string_view caption);
    std::string ToolGlyph(int slot) const;
    void SetToolGlyph(int slot, std::string_view bmpBytes);
    // Security, Bookmarks and Branding tabs: the items of the user list ("name->password"),
    // the bookmark list ("name->target"), the number list and the tag list, in list order.
    std::vector<std::string> UserItems() const;
    void SetUserItems(const std::vector<std::string>& items);
    std::vector<std::string> BookmarkItems() const;
    void SetBookmarkItems(const std::vector<std::string>& items);
    std::vector<std::string> NumberItems() const;
    void SetNumberItems(const std::vector<std::string>& items);
    std::vector<std::string> TagItems() const;
    void SetTagItems(const std::vector<std::string>& items);

    // The whole window as plain data (WindowState.cpp), and back: pages, page combo and
    // FilePaths, labels, edits, check boxes, toolbar slots, icon, lists, level caption. A state
    // whose glyph or icon does not decode raises its error and leaves the window as it was.
    BuilderState ReadWindowState() const;
    void ApplyWindowState(const BuilderState& state);

    // The file name last confirmed in the "Create eBook" dialog: what "Launch created eBook" starts.
    const QString& SaveEbookFileName() const { return saveEbookFileName_; }
    // True while a launched ebook runs.
    bool EbookRunning() const;

    // Reads a project file into the window; nothing changes when it cannot be read or is not valid.
    void LoadProject(const std::string& fileName);
    // The project file last opened or saved (empty: none): a build never replaces it.
    const std::string& ProjectFile() const { return projectFile_; }

public slots:
    // Frame (BuilderForm.cpp).
    void TeButton1Click();  // "Previous"
    void TeButton2Click();  // "Next"
    void TeTabSheet2Show();
    void TeTabSheet3Show();
    void TeTabSheet4Show();
    void TeTabSheet5Show();
    void TeTabSheet6Show();
    void TeTabSheet7Show();
    void TeTabSheet8Show();
    void Button4Click();  // the level button pops up its menu
    void None1Click();
    void Fastest1Click();
    void Default1Click();
    void Best1Click();
    void Close1_oldClick();
    void Hints1_oldClick();  // applies the new check state of "Enable Tooltips"
    void Image1Click();
    void CustomItem1Click();
    void CustomItem2Click();
    void CustomItem3Click();
    void Help1_oldClick();
    void About1_oldClick();

    // Files tab (FilesTabHandlers.cpp).
    void Button1Click();     // "Create list"
    void Button8Click();     // "Remove >"
    void TeButton22Click();  // "Up"
    void TeButton23Click();  // "Down"
    void BitBtn1Click();     // "Assign start page"
    void ListBox1StartDrag(const QPoint& globalPos);
    bool ListBox1DragOver() const;
    void ListBox1EndDrag(const QPoint& globalPos);
    void ListBox3StartDrag(const QPoint& globalPos);
    bool ListBox3DragOver() const;
    void ListBox3EndDrag(const QPoint& globalPos);

    // Options tab (OptionsTabHandlers.cpp).
    void TeButton3lick();     // "Load eBook icon"
    void TeCheckBox1Click();  // size edits enabled exactly when "Maximized" is unticked; the project loader calls it

    // Toolbar tab (ToolbarTabHandlers.cpp): a row's check box enables its preview button, its
    // edit gives the button's caption; a click on any preview button loads its glyph.
    void cbRegisterClick();
    void cbBackClick();
    void cbForwardClick();
    void cbRefreshClick();
    void cbStopClick();
    void cbPrintClick();
    void cbSearchClick();
    void cbAboutClick();
    void ebRegisterChange();
    void ebBackChange();
    void ebForwardChange();
    void ebRefreshChange();
    void ebStopChange();
    void ebPrintChange();
    void ebSearchChange();
    void ebAboutChange();
    void TbBackClick();

    // Security tab (SecurityTabHandlers.cpp).
    void BitBtn3Click();     // "Add user/Change user"
    void ListBox2Click();    // user list: the selected user into the edits
    void BitBtn2Click();     // "Delete user"
    void TeButton21Click();  // "Generate"

    // Bookmarks tab (BookmarksTabHandlers.cpp).
    void BitBtn5Click();   // "Add Bookmark/Update Bookmark"
    void ListBox3Click();  // bookmark list: the selected bookmark into the edits
    void BitBtn6Click();   // "Remove Bookmark"

    // Branding tab (BrandingTabHandlers.cpp).
    void SpeedButton2Click();  // "Default"
    void SpeedButton3Click();  // "Create new"
    void Button6Click();       // "Add" number
    void Button7Click();       // "Remove" number
    void BitBtn7Click();       // "Add tag"
    void Button5Click();       // "Update Tag"
    void BitBtn8Click();       // "Remove tag"
    void ListBox4Click();      // tag list: the selected tag into the edit

    // Building (BuildHandlers.cpp).
    void BitBtn4Click();   // "Create eBook"
    void BitBtn12Click();  // "Create Brander"
    void ShowProgress(int percent);

    // Project files (ProjectHandlers.cpp).
    void Saveconfiguratio1Click();  // File/"Save"
    void Loadconfiguration1Click();  // File/"Open"
    void New1_oldClick();           // File/"New": "default.qbp" beside the builder

    // Launching (LaunchHandlers.cpp): runs the ebook last built; the tabs wait until it ends.
    void TeSpeedButton1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void CreateMenus();
    void CreateFrame();
    void CreateOptionsTab();
    void CreateFilesTab();
    void CreateSecurityTab();
    void CreateToolbarTab();
    void CreateBookmarksTab();
    void CreateBrandingTab();
    void CreateCompilationTab();
    void ApplyTooltips();
    void TabShown(int index);
    void ShowTabHelp(int tab);
    void SetLevelCaption(int levelIndex);
    void OpenAddress(const char* address);
    // Opens url in the desktop's viewer, or says that nothing could.
    void OpenInDesktop(const QUrl& url);
    // The open dialog with title and filter, then the chosen file's bytes; nothing when cancelled.
    std::optional<std::string> ReadChosenFile(const QString& title, const QString& filter);

    // Files tab helpers (FilesTabHandlers.cpp).
    std::string SelectedFolderText() const;
    void SetScanRunning(TFilesScanner* scanner);

    // Toolbar tab helpers (ToolbarTabHandlers.cpp).
    void LoadToolGlyph(GlyphButton* button);

    // Window state helpers (WindowState.cpp).
    void ShowWindowState(const BuilderState& state);

    // Launching helpers (LaunchHandlers.cpp).
    void LaunchEnded();

    TFilesScanner* runningScan_ = nullptr;
    std::vector<std::pair<QObject*, bool>> disabledForScan_;
    QString saveEbookFileName_;  // the file name last confirmed in the "Create eBook" dialog
    // The names the "Create eBook" and "Create Brander" dialogs start with: the last confirmed
    // ones, none after File/"New".
    QString ebookDialogName_;
    QString toolDialogName_;
    std::string projectFile_;    // the project file last opened or saved
    std::unique_ptr<TProcess> launcher_;         // the running ebook
    std::unique_ptr<QSocketNotifier> launchEnd_;  // fires when it ends
    bool closeAfterLaunch_ = false;              // a close request waits for the ebook's end
};

}  // namespace quill::builder

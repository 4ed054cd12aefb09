#pragma once
// The builder window's controls, one group for the menus, one for the frame around the tabs
// and one per tab, each control under its component name (also its object name, which the
// tooltips and the tests look up) with its caption beside it; a control without a caption of
// its own shows the label that names it. Each group is filled when the window is made, by
// BuilderMenus.cpp, BuilderForm.cpp (the frame) and Builder<Tab>Tab.cpp.

#include <array>
#include <cstddef>

class QAction;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeView;
class QWidget;

namespace quill::builder {

class TAnimate;
class ClickLabel;
class DragListBox;
class GlyphButton;
class PictureBox;

constexpr int ToolSlots = 8;

// The menu bar.
struct BuilderMenus {
    QMenuBar* TeMenuBar1 = nullptr;         // "File" and "Help"
    QMenu* File1 = nullptr;                 // "File"
    QAction* New1 = nullptr;                // "New"
    QAction* Openconfiguration1 = nullptr;  // "Open"
    QAction* Saveconfiguration1 = nullptr;  // "Save"
    QAction* N2 = nullptr;                  // the separator
    QAction* Close1 = nullptr;              // "Close"
    QMenu* Help2 = nullptr;                 // "Help"
    QAction* Hints1 = nullptr;              // "Enable Tooltips", checkable
    QAction* CustomItem1 = nullptr;         // "Home Page"
    QAction* CustomItem2 = nullptr;         // "Support"
    QAction* CustomItem3 = nullptr;         // "Contact"
    QAction* Help1 = nullptr;               // "Help", F1
    QAction* About1 = nullptr;              // "About"
};

// The frame: the logo above the tabs, the row of buttons below them and the status line.
struct BuilderFrame {
    QWidget* TeTransPanel1 = nullptr;       // holds the logo
    ClickLabel* Image1 = nullptr;          // the logo, "Quillbind home page"
    QTabWidget* TePageControl1 = nullptr;   // the seven tabs
    QPushButton* TeSpeedButton1 = nullptr;  // "Launch created eBook"
    QPushButton* tefxButton18 = nullptr;    // "Previous"
    QPushButton* tefxButton19 = nullptr;    // "Next"
    QStatusBar* TePanel2 = nullptr;         // the status line
    QLabel* TeLabel2 = nullptr;             // its text
};

// The Options tab: the ebook window's title, about page, size, flags and icon.
struct OptionsTab {
    QWidget* TeTabSheet2 = nullptr;     // "Options"
    QLineEdit* eBookTitle = nullptr;    // "eBook Title"
    QGroupBox* TeGroupBox2 = nullptr;   // "Custom about page setup"
    QPlainTextEdit* TeMemo1 = nullptr;  // the about text, inside "Custom about page setup"
    QGroupBox* TeGroupBox1 = nullptr;   // "eBook window parameters"
    QLabel* Label9 = nullptr;           // "Size:"
    QLineEdit* xwsize = nullptr;        // after "Size:": the width
    QLabel* Label10 = nullptr;          // "X"
    QLineEdit* ywsize = nullptr;        // after "X": the height
    QCheckBox* TeCheckBox1 = nullptr;   // "Maximized"
    QCheckBox* TeCheckBox2 = nullptr;   // "eBook resizable"
    QCheckBox* TeCheckBox3 = nullptr;   // "Enable context menu"
    PictureBox* Image2 = nullptr;      // "eBook icon"
    QPushButton* teButton3 = nullptr;   // "Load eBook icon"
};

// The Files tab: a folder tree, the page list and the buttons between them.
struct FilesTab {
    QWidget* TeTabSheet3 = nullptr;           // "Files"
    QTreeView* TeShellTreeView1 = nullptr;    // "Folder"
    QFileSystemModel* FolderModel = nullptr;  // the folders the tree shows
    QPushButton* teButton5 = nullptr;         // "Create list"
    QPushButton* teButton6 = nullptr;         // "Remove >"
    QPushButton* tefxButton2 = nullptr;       // "Assign start page"
    QGroupBox* TeGroupBox3 = nullptr;         // " Order "
    QPushButton* tefxButton1 = nullptr;       // "Up"
    QPushButton* teButton23 = nullptr;        // "Down"
    DragListBox* TeListBox1 = nullptr;       // "Pages in build order"
    QLabel* Label2 = nullptr;                 // "Root:" at start, then the page folder
    QLabel* Label7 = nullptr;                 // "Total size:" and the listed pages' size
    QLabel* TeLabel1 = nullptr;               // after "Start page:": the start page, "index.htm" at start
};

// The Security tab: the users an ebook asks for.
struct SecurityTab {
    QWidget* TeTabSheet4 = nullptr;       // "Security"
    QLineEdit* TeLabeledEdit1 = nullptr;  // "User name/ID"
    QLineEdit* TeLabeledEdit2 = nullptr;  // "Password/serial"
    QPushButton* tefxButton5 = nullptr;   // "Generate"
    QPushButton* tefxButton3 = nullptr;   // "Add user/Change user"
    QPushButton* tefxButton4 = nullptr;   // "Delete user"
    QListWidget* TeListBox2 = nullptr;    // "Users"
};

// One row of the Toolbar tab, left to right: a check box without caption, the preview button
// (glyph and caption, as the ebook's toolbar shows them) and the caption edit.
struct ToolbarRow {
    int Slot = 0;                    // the row's toolbar slot: its place in ToolbarGlyphKeys
    QCheckBox* Check = nullptr;      // "Show the <role> button" to assistive technology
    GlyphButton* Button = nullptr;  // named after the slot's glyph key; "<role> button picture"
    QLineEdit* Edit = nullptr;       // "<role> caption"
};

// The Toolbar tab: the eight buttons of the ebook's toolbar.
struct ToolbarTab {
    ToolbarTab() = default;
    ToolbarTab(const ToolbarTab&) = delete;  // the names below refer into Rows
    ToolbarTab& operator=(const ToolbarTab&) = delete;

    QWidget* TeTabSheet5 = nullptr;  // "Toolbar"
    // The rows top to bottom, as on screen; the slot order differs (Home is slot 7).
    std::array<ToolbarRow, ToolSlots> Rows{};

    // The rows' controls under their component names, with the captions they start with.
    QCheckBox*& TeCheckBox4 = Rows[0].Check;     // Home row
    GlyphButton*& tbRegister = Rows[0].Button;  // "Start"
    QLineEdit*& ebRegister = Rows[0].Edit;       // "Start"
    QCheckBox*& TeCheckBox5 = Rows[1].Check;     // Back row
    GlyphButton*& tbBack = Rows[1].Button;      // "Back"
    QLineEdit*& ebBack = Rows[1].Edit;           // "Back"
    QCheckBox*& TeCheckBox6 = Rows[2].Check;     // Forward row
    GlyphButton*& tbForward = Rows[2].Button;   // "Next"
    QLineEdit*& ebForward = Rows[2].Edit;        // "Next"
    QCheckBox*& TeCheckBox7 = Rows[3].Check;     // Refresh row
    GlyphButton*& tbRefresh = Rows[3].Button;   // "Refresh"
    QLineEdit*& ebRefresh = Rows[3].Edit;        // "Refresh"
    QCheckBox*& TeCheckBox8 = Rows[4].Check;     // Stop row
    GlyphButton*& tbStop = Rows[4].Button;      // "Stop"
    QLineEdit*& ebStop = Rows[4].Edit;           // "Stop"
    QCheckBox*& TeCheckBox9 = Rows[5].Check;     // Print row
    GlyphButton*& tbPrint = Rows[5].Button;     // "Print"
    QLineEdit*& ebPrint = Rows[5].Edit;          // "Print"
    QCheckBox*& TeCheckBox10 = Rows[6].Check;    // Search row
    GlyphButton*& tbSearch = Rows[6].Button;    // "Search"
    QLineEdit*& ebSearch = Rows[6].Edit;         // "Search"
    QCheckBox*& TeCheckBox11 = Rows[7].Check;    // About row
    GlyphButton*& tbAbout = Rows[7].Button;     // "About"
    QLineEdit*& ebAbout = Rows[7].Edit;          // "About"
};

// The Bookmarks tab: the bookmarks of the ebook's navigation page.
struct BookmarksTab {
    QWidget* TeTabSheet6 = nullptr;       // "Bookmarks"
    QLineEdit* TeLabeledEdit3 = nullptr;  // "Bookmark name"
    QLabel* Label1 = nullptr;             // "Page name"
    QComboBox* TeComboBox1 = nullptr;     // after "Page name": a listed page or a typed address
    QPushButton* tefxButton6 = nullptr;   // "Add Bookmark/Update Bookmark"
    QPushButton* tefxButton7 = nullptr;   // "Remove Bookmark"
    DragListBox* TeListBox3 = nullptr;   // "Bookmarks"
};

// The Branding tab: the ebook's branding number and the rebranding tool's settings.
struct BrandingTab {
    QWidget* TeTabSheet7 = nullptr;       // "Branding"
    QLineEdit* TeLabeledEdit4 = nullptr;  // "eBook number"
    QPushButton* tefxButton8 = nullptr;   // "Default"
    QPushButton* tefxButton9 = nullptr;   // "Create new"
    QPushButton* tefxButton10 = nullptr;  // "Add"
    QPushButton* tefxButton11 = nullptr;  // "Remove"
    QLabel* Label6 = nullptr;             // "eBook number list"
    QListWidget* TeListBox4 = nullptr;    // after "eBook number list"
    QLineEdit* TeLabeledEdit5 = nullptr;  // "Customize tags"
    QPushButton* tefxButton13 = nullptr;  // "Add tag"
    QPushButton* tefxButton14 = nullptr;  // "Update Tag"
    QPushButton* tefxButton15 = nullptr;  // "Remove tag"
    QListWidget* TeListBox5 = nullptr;    // "Tags"
    QLineEdit* TeLabeledEdit6 = nullptr;  // "Branding Password"
    QCheckBox* TeCheckBox12 = nullptr;    // "Light Brander"
    QPushButton* tefxButton12 = nullptr;  // "Create Brander"
};

// The Compilation tab: the level, "Create eBook" and its progress.
struct CompilationTab {
    QWidget* TeTabSheet8 = nullptr;       // "Compilation"
    QLabel* Label32 = nullptr;            // "Select the"
    QPushButton* tefxButton16 = nullptr;  // the level button, "Best compression" at start
    QLabel* Label5 = nullptr;             // "for eBook"
    QPushButton* tefxButton17 = nullptr;  // "Create eBook"
    TAnimate* Animate1 = nullptr;         // "Copying files", the clip shown while an ebook is written
    QProgressBar* Gauge1 = nullptr;       // the build's progress
    // The level button's menu, made with the menus (BuilderMenus.cpp).
    QMenu* TePopupMenu1 = nullptr;  // "None", "Fastest", "Default", "Best"
    QAction* None2 = nullptr;       // "None"
    QAction* Fastest2 = nullptr;    // "Fastest"
    QAction* Default2 = nullptr;    // "Default"
    QAction* Max1 = nullptr;        // "Best"
};

}  // namespace quill::builder

/*
 * Tests the Files tab: a scan of the folder selected in the tree fills the page list, the
 * Bookmarks page combo and FilePaths in step, sets the root label and the total size, and later
 * buttons remove, move, drag or choose the start page. The fixture builds a temporary folder with
 * four files that have an extension (18 + 5 + 6 + 3 = 32 bytes) and two that the tests expect to
 * be skipped. SetUp shows the form and selects the root, so each test starts its scan by clicking
 * teButton5. Pages() is the shared check that the three lists still agree after each step.
 */
#include "BuilderTestSupport.h"

#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>

namespace quill::builder {
namespace {

// Collects the row texts in order, so a whole list can be compared in one EXPECT_EQ.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Collects only the combo's list entries; the combo's edit text is not part of the result, so
// typed text never shows up here.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// Each test gets its own temporary folder, which is filled before the form is shown and the root
// is selected.
class FilesTab : public test::BuilderFixture {
protected:
    void SetUp() override {
        BuilderFixture::SetUp();
        root = dir.Path().string();
        std::filesystem::create_directories(dir.Path() / "img");
        // The four listed sizes add up to the 32 bytes that the first test expects as the total.
        test::WriteFile(dir.Path() / "index.htm", "<html>12345</html>");  // 18 bytes
        test::WriteFile(dir.Path() / "about.htm", "about");                // 5
        test::WriteFile(dir.Path() / "img" / "logo.gif", "GIF89a");       // 6
        test::WriteFile(dir.Path() / "style.css", "p{}");                  // 3
        test::WriteFile(dir.Path() / "NOTES", "no dot, not listed");
        test::WriteFile(dir.Path() / "caf\xE9.htm", "a name that is not UTF-8, not listed");
        form->show();
        // The form is shown on tab 1 before the folder is selected, so the tree and the list are
        // laid out for the tests that measure rows or map them to screen points.
        form->ShowTab(1);
        SelectFolder(root);
    }

    // Selection goes through the model index of the path; an index that is not valid, as in
    // NoFolderSelectedGivesEmptyLists, leaves no folder selected.
    void SelectFolder(const std::string& folder) {
        form->Files.TeShellTreeView1->setCurrentIndex(form->Files.FolderModel->index(QString::fromStdString(folder)));
    }

    // The page names, after checking that FilePaths and the page combo agree with the page list.
    QStringList Pages() const {
        // The page combo must hold the same entries in the same order as the page list.
        const QStringList pages = Items(form->Files.TeListBox1);
        EXPECT_EQ(Items(form->Bookmarks.TeComboBox1), pages);
        EXPECT_EQ(form->FilePaths.size(), static_cast<std::size_t>(pages.size()));
        // The loop is bounded by both sizes, so a size mismatch already reported above cannot
        // index past the end of FilePaths.
        for (int i = 0; i < pages.size() && static_cast<std::size_t>(i) < form->FilePaths.size(); ++i) {
            QString relative = pages[i];
            // The list shows backslashes, while FilePaths holds root joined with forward slashes:
            // "img\logo.gif" must match root + "/img/logo.gif".
            relative.replace('\\', '/');
            EXPECT_EQ(QString::fromStdString(form->FilePaths[static_cast<std::size_t>(i)]),
                      QString::fromStdString(root) + '/' + relative);
        }
        return pages;
    }

    // Returns global coordinates, because the drag handlers take screen positions rather than
    // viewport ones.
    QPoint ItemCenter(QListWidget* list, int row) const {
        return list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
    }

    test::TempDir dir;
    std::string root;
};

// Checks that a scan sorts the pages by name, that a page in a subfolder keeps its folder prefix,
// and that neither the start page label nor the typed combo text is changed.
TEST_F(FilesTab, CreateListReplacesListsRootAndTotal) {
    form->Files.TeLabel1->setText(QStringLiteral("gone.htm"));
    form->Bookmarks.TeComboBox1->setEditText(QStringLiteral("http://example.com/"));
    form->Files.teButton5->click();
    EXPECT_EQ(Pages(), (QStringList{"about.htm", "img\\logo.gif", "index.htm", "style.css"}));
    EXPECT_EQ(form->Files.Label2->text(), QString::fromStdString(root));
    // 18 + 5 + 6 + 3 = 32 bytes.
    EXPECT_EQ(form->ListedSize, 32u);
    EXPECT_EQ(form->Files.Label7->text(), QStringLiteral("Total size: 32 bytes"));
    EXPECT_EQ(form->Files.TeLabel1->text(), QStringLiteral("gone.htm"));  // the start page is not touched
    EXPECT_EQ(form->Bookmarks.TeComboBox1->currentText(), QStringLiteral("http://example.com/"));

    test::WriteFile(dir.Path() / "zeta.htm", "z");
    form->Files.teButton5->click();  // replaces, never appends
    EXPECT_EQ(Pages(), (QStringList{"about.htm", "img\\logo.gif", "index.htm", "style.css", "zeta.htm"}));
    // zeta.htm adds one byte: 32 + 1 = 33.
    EXPECT_EQ(form->ListedSize, 33u);

    SelectFolder((dir.Path() / "img").string());
    form->Files.teButton5->click();
    // Names are relative to the selected folder, so scanning img lists "logo.gif" with no prefix.
    EXPECT_EQ(Items(form->Files.TeListBox1), QStringList{"logo.gif"});
}

// A folder name wider than the tree shows whole, and the tree scrolls sideways to it.
TEST_F(FilesTab, TheFolderTreeScrollsSidewaysToLongNames) {
    const std::string name = "pages-of-a-book-whose-folder-name-is-far-wider-than-the-folder-tree-on-the-files-tab";
    std::filesystem::create_directories(dir.Path() / name);
    QTreeView* tree = form->Files.TeShellTreeView1;
    const QModelIndex folder = form->Files.FolderModel->index(QString::fromStdString((dir.Path() / name).string()));
    // An index that is not valid would mean the model had not yet picked up the new folder, and
    // the width checks below would be meaningless.
    ASSERT_TRUE(folder.isValid());
    tree->setCurrentIndex(folder);
    tree->scrollTo(folder);
    const int textWidth = tree->fontMetrics().horizontalAdvance(QString::fromStdString(name));
    ASSERT_GT(textWidth, tree->viewport()->width());
    // Waits up to 5 s because the view widens the column only after the model and the layout have
    // caught up; the test passes once the item's rect is at least as wide as the text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->visualRect(folder).width() >= textWidth; }, 5000));
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
    EXPECT_NE(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The first scan fills the lists; the second one, with the selection cleared, must empty them
// rather than keep the old result.
TEST_F(FilesTab, NoFolderSelectedGivesEmptyLists) {
    form->Files.teButton5->click();
    form->Files.TeShellTreeView1->setCurrentIndex(QModelIndex());
    form->Files.teButton5->click();
    EXPECT_EQ(Pages(), QStringList{});
    EXPECT_EQ(form->Files.Label2->text(), QString());
    EXPECT_EQ(form->Files.Label7->text(), QStringLiteral("Total size: 0 bytes"));
}

// The zero-delay timer fires only when events are processed, so checked being true after
// Button1Click returns shows that the scan runs the event loop, and the lambda sees its state
// while it runs.
TEST_F(FilesTab, WhileScanningNothingStartsAnotherScanProjectOrBuild) {
    form->Files.Label2->setText(QStringLiteral("/before"));
    bool checked = false;
    QTimer::singleShot(0, [&] {
        checked = true;
        EXPECT_TRUE(form->ScanRunning());
        EXPECT_FALSE(form->Files.teButton5->isEnabled());
        EXPECT_FALSE(form->Menus.New1->isEnabled());
        EXPECT_FALSE(form->Menus.Openconfiguration1->isEnabled());
        EXPECT_FALSE(form->Compilation.tefxButton17->isEnabled());
        EXPECT_FALSE(form->Branding.tefxButton12->isEnabled());
        EXPECT_EQ(form->Files.Label2->text(), QStringLiteral("/before"));  // set only together with the lists
        SelectFolder((dir.Path() / "img").string());
        // Called with img selected, this must not start a scan: afterwards the root's four pages
        // are still listed.
        form->Button1Click();  // a second scan does not start
    });
    form->Button1Click();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(form->ScanRunning());
    EXPECT_EQ(form->Files.Label2->text(), QString::fromStdString(root));
    EXPECT_EQ(Pages().size(), 4);
    for (QWidget* control :
         {static_cast<QWidget*>(form->Files.teButton5), static_cast<QWidget*>(form->Compilation.tefxButton17),
          static_cast<QWidget*>(form->Branding.tefxButton12)})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form->Menus.New1->isEnabled());
    EXPECT_TRUE(form->Menus.Openconfiguration1->isEnabled());
}

// The first click on teButton6 comes with no row selected and must change nothing.
TEST_F(FilesTab, RemoveSubtractsTheFilesCurrentSize) {
    form->Files.teButton5->click();
    form->Files.teButton6->click();  // nothing selected
    EXPECT_EQ(Pages().size(), 4);
    form->Files.TeListBox1->setCurrentRow(2);
    test::WriteFile(dir.Path() / "index.htm", "1234567890");  // 10 bytes now
    // What is subtracted is the size on disk now, 10 bytes, not the 18 counted at the scan: 32 -
    // 10 = 22.
    form->Files.teButton6->click();
    EXPECT_EQ(Pages(), (QStringList{"about.htm", "img\\logo.gif", "style.css"}));
    EXPECT_EQ(form->ListedSize, 22u);
    EXPECT_EQ(form->Files.Label7->text(), QStringLiteral("Total size: 22 bytes"));

    std::filesystem::remove(dir.Path() / "about.htm");
    form->Files.TeListBox1->setCurrentRow(0);
    // A file deleted since the scan still leaves the list, and the total stays at 22.
    form->Files.teButton6->click();  // gone since the scan: removed, nothing subtracted
    EXPECT_EQ(Pages(), (QStringList{"img\\logo.gif", "style.css"}));
    EXPECT_EQ(form->ListedSize, 22u);
}

// Row 2 is index.htm: moving it up lands on row 1, and two moves down take it to row 3, with the
// selection following it each time.
TEST_F(FilesTab, UpAndDownKeepTheMovedPageSelected) {
    form->Files.teButton5->click();
    form->Bookmarks.TeComboBox1->setEditText(QStringLiteral("typed"));
    form->Files.TeListBox1->setCurrentRow(2);
    form->Files.tefxButton1->click();
    EXPECT_EQ(Pages(), (QStringList{"about.htm", "index.htm", "img\\logo.gif", "style.css"}));
    EXPECT_EQ(form->Files.TeListBox1->currentRow(), 1);
    form->Files.teButton23->click();
    form->Files.teButton23->click();
    EXPECT_EQ(Pages(), (QStringList{"about.htm", "img\\logo.gif", "style.css", "index.htm"}));
    EXPECT_EQ(form->Files.TeListBox1->currentRow(), 3);
    form->Files.teButton23->click();  // the last page stays
    form->Files.TeListBox1->setCurrentRow(0);
    form->Files.tefxButton1->click();  // the first page stays
    EXPECT_EQ(Pages(), (QStringList{"about.htm", "img\\logo.gif", "style.css", "index.htm"}));
    // Moving pages must not overwrite text typed into the page combo.
    EXPECT_EQ(form->Bookmarks.TeComboBox1->currentText(), QStringLiteral("typed"));

    // A page picked in the page combo keeps its text there when it moves.
    form->Bookmarks.TeComboBox1->setCurrentIndex(1);
    // The combo shows entry 1, "img\logo.gif"; moving that page to the top must keep the same text
    // in the combo.
    form->Files.TeListBox1->setCurrentRow(1);
    form->Files.tefxButton1->click();
    EXPECT_EQ(Pages(), (QStringList{"img\\logo.gif", "about.htm", "style.css", "index.htm"}));
    EXPECT_EQ(form->Bookmarks.TeComboBox1->currentText(), QStringLiteral("img\\logo.gif"));
}

// With no row chosen after the scan, the test expects index.htm to become the start page; once row
// 1 is chosen, that page is used.
TEST_F(FilesTab, AssignStartPage) {
    form->Files.teButton5->click();
    form->Files.tefxButton2->click();
    EXPECT_EQ(form->Files.TeLabel1->text(), QStringLiteral("index.htm"));
    form->Files.TeListBox1->setCurrentRow(1);
    form->Files.tefxButton2->click();
    EXPECT_EQ(form->Files.TeLabel1->text(), QStringLiteral("img\\logo.gif"));
}

TEST_F(FilesTab, DraggingMovesThePageInAllThreeLists) {
    form->Files.teButton5->click();
    QListWidget* list = form->Files.TeListBox1;
    // Row 3 is style.css; the drop on row 0 moves it to the top in all three lists and selects it.
    form->ListBox1StartDrag(ItemCenter(list, 3));
    EXPECT_EQ(form->DragFileIndex, 3);
    EXPECT_TRUE(form->ListBox1DragOver());
    form->ListBox1EndDrag(ItemCenter(list, 0));
    EXPECT_EQ(Pages(), (QStringList{"style.css", "about.htm", "img\\logo.gif", "index.htm"}));
    EXPECT_EQ(list->currentRow(), 0);

    form->ListBox1StartDrag(ItemCenter(list, 1));
    form->ListBox1EndDrag(ItemCenter(list, 1));  // onto itself
    // A point just above the bottom edge of the viewport lies below the four rows and hits no
    // item, so this drop is ignored.
    form->ListBox1EndDrag(list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 2)));  // no item
    EXPECT_EQ(Pages(), (QStringList{"style.css", "about.htm", "img\\logo.gif", "index.htm"}));

    // A drag that starts on no item records -1, is refused on drag-over, and its later drop on row
    // 0 changes nothing.
    form->ListBox1StartDrag(list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 2)));
    EXPECT_EQ(form->DragFileIndex, -1);
    EXPECT_FALSE(form->ListBox1DragOver());
    form->ListBox1EndDrag(ItemCenter(list, 0));
    EXPECT_EQ(Pages(), (QStringList{"style.css", "about.htm", "img\\logo.gif", "index.htm"}));
}

// The bookmark list is filled directly here; moving row 0 onto row 2 puts "a" last and selects it.
TEST_F(FilesTab, DraggingReordersTheBookmarks) {
    form->ShowTab(4);
    QListWidget* list = form->Bookmarks.TeListBox3;
    list->addItems({"a->1.htm", "b->2.htm", "c->3.htm"});
    form->ListBox3StartDrag(ItemCenter(list, 0));
    EXPECT_TRUE(form->ListBox3DragOver());
    form->ListBox3EndDrag(ItemCenter(list, 2));
    EXPECT_EQ(Items(list), (QStringList{"b->2.htm", "c->3.htm", "a->1.htm"}));
    EXPECT_EQ(list->currentRow(), 2);
}

}  // namespace
}  // namespace quill::builder

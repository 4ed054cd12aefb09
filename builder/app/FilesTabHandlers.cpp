/*
 * Handles the Files tab: scanning a folder into the page list, removing and reordering pages, and
 * dragging in the page and bookmark lists. Each reorder builds a PageColumns adapter on the spot
 * and hands it to the PageList helpers, which call back Delete, Exchange and Move. FilesTabColumns
 * keeps FilePaths, the page list and the bookmark page combo at matching indices; ListColumns
 * touches only the bookmark list. While a scan runs, the controls that could start another one are
 * disabled. Its result then replaces the root label, the total size, the paths and both lists
 * together.
 */
#include "builder/app/BuilderForm.h"

#include "builder/core/PageList.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"
#include "platform/MessagePump.h"

#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace quill::builder {

namespace {

// The same item object is reinserted, and to counts positions after the removal. Moving 0 to 2 in
// a, b, c takes a out, leaving b, c, and then gives b, c, a.
void MoveListItem(QListWidget* list, int from, int to) {
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
}

// Only the texts change places; both item objects stay in their rows.
void ExchangeListItems(QListWidget* list, int a, int b) {
    const QString text = list->item(a)->text();
    list->item(a)->setText(list->item(b)->text());
    list->item(b)->setText(text);
}

// The page combo's items are removed and inserted, never renamed in place: the combo keeps
// its typed text through such changes only (KeepTypedText), also when it shows an item.
void MoveComboItem(QComboBox* combo, int from, int to) {
    const QString text = combo->itemText(from);
    combo->removeItem(from);
    combo->insertItem(to, text);
}

// Each removal is followed by an insertion at the same index, so the other positions never shift.
// With x, y, z and a = 0, b = 2, the steps give z, y, z and then z, y, x.
void ExchangeComboItems(QComboBox* combo, int a, int b) {
    const QString textA = combo->itemText(a);
    const QString textB = combo->itemText(b);
    combo->removeItem(a);
    combo->insertItem(a, textB);
    combo->removeItem(b);
    combo->insertItem(b, textA);
}

// FilePaths, the page list and the page combo as one.
class FilesTabColumns final : public PageColumns {
public:
    // paths is held by reference, so every change lands in the form's FilePaths, and these columns
    // must not outlive it.
    FilesTabColumns(std::vector<std::string>& paths, QListWidget* pages, QComboBox* combo)
        : paths_(paths), pages_(pages), combo_(combo) {}

    int Count() const override { return pages_->count(); }
    void Delete(int index) override {
        // All three columns lose the same index in one step, so row i of each stays on the same
        // page; takeItem hands the item back, so it is deleted here.
        paths_.erase(paths_.begin() + index);
        combo_->removeItem(index);
        delete pages_->takeItem(index);
    }
    void Exchange(int a, int b) override {
        std::swap(paths_[static_cast<std::size_t>(a)], paths_[static_cast<std::size_t>(b)]);
        ExchangeComboItems(combo_, a, b);
        ExchangeListItems(pages_, a, b);
    }
    void Move(int from, int to) override {
        // The same from and to are applied to all three columns.
        MoveItem(paths_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        MoveComboItem(combo_, from, to);
        MoveListItem(pages_, from, to);
    }

private:
    std::vector<std::string>& paths_;
    QListWidget* pages_;
    QComboBox* combo_;
};

// The bookmark list alone.
class ListColumns final : public PageColumns {
public:
    explicit ListColumns(QListWidget* list) : list_(list) {}
    int Count() const override { return list_->count(); }
    void Delete(int index) override { delete list_->takeItem(index); }
    void Exchange(int a, int b) override { ExchangeListItems(list_, a, b); }
    void Move(int from, int to) override { MoveListItem(list_, from, to); }

private:
    QListWidget* list_;
};

// A drag on list that began at item from (-1: none) ends at a screen position: the item moves
// there, in every column, and stays the current one.
void EndDrag(PageColumns& columns, DragListBox* list, int from, const QPoint& globalPos) {
    if (from == -1) return;
    // When DragMovePage gives no target, the current row stays as it was.
    if (const std::optional<int> target = DragMovePage(columns, from, list->ItemIndexAt(globalPos)))
        list->setCurrentRow(*target);
}

}  // namespace

std::string TBuilderForm::SelectedFolderText() const {
    const QModelIndex index = Files.TeShellTreeView1->currentIndex();
    // Empty when the folder tree has no current item.
    if (!index.isValid()) return {};
    return ToAnsi(Files.FolderModel->filePath(index));
}

// With a scanner, saves each blocked control's enabled state and then disables it. With nullptr,
// restores the saved states, so a control that was disabled before the scan stays disabled after
// it.
void TBuilderForm::SetScanRunning(TFilesScanner* scanner) {
    runningScan_ = scanner;
    if (scanner != nullptr) {
        // Nothing that starts another scan, opens a project or builds while the scan runs.
        const std::initializer_list<QObject*> blocked = {Files.teButton5, Menus.New1, Menus.Openconfiguration1,
                                                         Compilation.tefxButton17, Branding.tefxButton12};
        disabledForScan_.clear();
        for (QObject* object : blocked) {
            // The blocked list mixes widgets and menu actions; qobject_cast tells them apart, and
            // an object that is neither is skipped.
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                disabledForScan_.emplace_back(object, widget->isEnabled());
                widget->setEnabled(false);
            } else if (auto* action = qobject_cast<QAction*>(object)) {
                disabledForScan_.emplace_back(object, action->isEnabled());
                action->setEnabled(false);
            }
        }
        return;
    }
    for (const auto& [object, enabled] : disabledForScan_) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setEnabled(enabled);
        else if (auto* action = qobject_cast<QAction*>(object))
            action->setEnabled(enabled);
    }
    disabledForScan_.clear();
}

void TBuilderForm::Button1Click() {
    Guarded(this, [&] {
        // ProcessMessages during Scan can deliver another click here; that click is ignored while
        // a scan runs.
        if (runningScan_ != nullptr) return;
        const std::string root = SelectedFolderText();
        TFilesScanner scanner;
        PreparePageScan(scanner, root);
        scanner.MessagePump = [] { ProcessMessages(); };
        SetScanRunning(&scanner);
        // Done is declared after scanner, so its destructor re-enables the controls and clears
        // runningScan_ before scanner is destroyed. This also happens when Scan or CollectPageScan
        // throws.
        struct Done {
            TBuilderForm* form;
            ~Done() { form->SetScanRunning(nullptr); }
        } done{this};
        scanner.Scan();
        const PageScanResult result = CollectPageScan(root, scanner);

        // The root label and the lists change together, so they always describe one scan.
        Files.Label2->setText(FromAnsi(result.Root));
        ListedSize = result.Size;
        Files.Label7->setText(FromAnsi(TotalSizeText(ListedSize)));
        FilePaths = result.FilePaths;
        // Both lists are refilled from the same names, so row i of each matches FilePaths[i].
        Files.TeListBox1->clear();
        Bookmarks.TeComboBox1->clear();
        for (const std::string& name : result.Names) {
            Files.TeListBox1->addItem(FromAnsi(name));
            Bookmarks.TeComboBox1->addItem(FromAnsi(name));
        }
    });
}

void TBuilderForm::Button8Click() {
    Guarded(this, [&] {
        const int i = Files.TeListBox1->currentRow();
        // With nothing selected, currentRow is -1 and the click does nothing.
        if (i < 0 || i >= Files.TeListBox1->count() || static_cast<std::size_t>(i) >= FilePaths.size()) return;
        // A file that is gone since it was listed subtracts nothing.
        const std::uint32_t size = FileSizeLow32(FilePaths[static_cast<std::size_t>(i)]).value_or(0);
        ListedSize = SubtractSize(ListedSize, size);
        Files.Label7->setText(FromAnsi(TotalSizeText(ListedSize)));
        FilesTabColumns columns(FilePaths, Files.TeListBox1, Bookmarks.TeComboBox1);
        RemovePage(columns, i);
    });
}

void TBuilderForm::TeButton22Click() {
    Guarded(this, [&] {
        FilesTabColumns columns(FilePaths, Files.TeListBox1, Bookmarks.TeComboBox1);
        // MovePageUp gives the new index only when the page moved, and the selection follows the
        // page; the same holds for the move down below.
        if (const std::optional<int> moved = MovePageUp(columns, Files.TeListBox1->currentRow()))
            Files.TeListBox1->setCurrentRow(*moved);
    });
}

void TBuilderForm::TeButton23Click() {
    Guarded(this, [&] {
        FilesTabColumns columns(FilePaths, Files.TeListBox1, Bookmarks.TeComboBox1);
        if (const std::optional<int> moved = MovePageDown(columns, Files.TeListBox1->currentRow()))
            Files.TeListBox1->setCurrentRow(*moved);
    });
}

void TBuilderForm::BitBtn1Click() {
    Guarded(this, [&] {
        if (QListWidgetItem* item = Files.TeListBox1->currentItem();
            item != nullptr && Files.TeListBox1->currentRow() >= 0)
            Files.TeLabel1->setText(item->text());
    });
}

void TBuilderForm::ListBox1StartDrag(const QPoint& globalPos) {
    // ItemIndexAt gives -1 when the press is off any item, and ListBox1DragOver then refuses the
    // drag.
    Guarded(this, [&] { DragFileIndex = Files.TeListBox1->ItemIndexAt(globalPos); });
}

bool TBuilderForm::ListBox1DragOver() const { return DragFileIndex != -1; }

void TBuilderForm::ListBox1EndDrag(const QPoint& globalPos) {
    Guarded(this, [&] {
        FilesTabColumns columns(FilePaths, Files.TeListBox1, Bookmarks.TeComboBox1);
        EndDrag(columns, Files.TeListBox1, DragFileIndex, globalPos);
    });
}

void TBuilderForm::ListBox3StartDrag(const QPoint& globalPos) {
    Guarded(this, [&] { DragBookmarkIndex = Bookmarks.TeListBox3->ItemIndexAt(globalPos); });
}

bool TBuilderForm::ListBox3DragOver() const { return DragBookmarkIndex != -1; }

void TBuilderForm::ListBox3EndDrag(const QPoint& globalPos) {
    Guarded(this, [&] {
        // Bookmark drags reorder only the bookmark list.
        ListColumns columns(Bookmarks.TeListBox3);
        EndDrag(columns, Bookmarks.TeListBox3, DragBookmarkIndex, globalPos);
    });
}

}  // namespace quill::builder

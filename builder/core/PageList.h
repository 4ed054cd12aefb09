#pragma once
// The page list of the Files tab as plain operations. Three lists describe the same pages and
// stay parallel: the full paths, the page names and the page combo's items. Every operation
// removes or moves the same index in all of them.

#include "builder/core/FolderScanner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::builder {

// Parallel lists seen as one: each operation applies to every list at the same index.
class PageColumns {
public:
    virtual ~PageColumns() = default;
    virtual int Count() const = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int a, int b) = 0;
    // Takes the item out at from and inserts it at to, so that it ends at to.
    virtual void Move(int from, int to) = 0;
};

// Parallel lists held in string vectors (not owned).
class VectorColumns final : public PageColumns {
public:
    explicit VectorColumns(std::vector<std::vector<std::string>*> lists) : lists_(std::move(lists)) {}
    int Count() const override;
    void Delete(int index) override;
    void Exchange(int a, int b) override;
    void Move(int from, int to) override;

private:
    std::vector<std::vector<std::string>*> lists_;
};

template <class T>
void MoveItem(std::vector<T>& list, std::size_t from, std::size_t to) {
    T item = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
}

// Each returns nothing when the operation does nothing.
// Removes the selected page; the result is the removed index.
std::optional<int> RemovePage(PageColumns& lists, int selected);
// Moves the selected page one place; the result is its new index, to be selected.
std::optional<int> MovePageUp(PageColumns& lists, int selected);
std::optional<int> MovePageDown(PageColumns& lists, int selected);
// Moves the dragged item onto the target's place (-1: no item there); the result is the target.
std::optional<int> DragMovePage(PageColumns& lists, int dragIndex, int targetIndex);

// The total less one file's size, never below zero.
std::uint32_t SubtractSize(std::uint32_t total, std::uint32_t size);
// The file's size now (low 32 bits), or nothing when it cannot be opened.
std::optional<std::uint32_t> FileSizeLow32(const std::string& path);
// "Total size: " + size + " bytes".
std::string TotalSizeText(std::uint32_t size);

// The path below root with "\" between folders: "/site/img/logo.gif" under "/site" is
// "img\logo.gif"; nothing more than the root text is cut when it ends in "/".
std::string RelativePageName(const std::string& root, const std::string& fullPath);

// What "Create list" shows: the scanned root, the pages in walk order and their total size.
struct PageScanResult {
    std::string Root;
    std::vector<std::string> FilePaths;  // full paths
    std::vector<std::string> Names;      // relative page names
    std::uint32_t Size = 0;
};

// Sets a scanner up for the page list: the folder, every file with the archive bit, "*.*".
// Raises an error for a folder whose name is not valid UTF-8: like such names inside it, it
// cannot be listed.
void PreparePageScan(TFilesScanner& scanner, const std::string& root);
PageScanResult CollectPageScan(const std::string& root, const TFilesScanner& scanner);

}  // namespace quill::builder

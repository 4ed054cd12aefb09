/*
 * Page edits work on PageColumns, parallel columns with one entry per page; VectorColumns applies
 * each edit to every vector it holds. RemovePage, MovePageUp, MovePageDown and DragMovePage return
 * the index to select afterwards, or nullopt when nothing changed. PreparePageScan sets a
 * TFilesScanner to list the regular files below one folder; after its Scan, CollectPageScan turns
 * the FileList into full paths and archive names with backslashes. The size helpers keep the
 * running total in 32 bits.
 */
#include "builder/core/PageList.h"

#include "package/AnsiText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <stdexcept>

namespace quill::builder {

// The count comes from the first column; every edit changes all columns alike, so their lengths
// stay equal.
int VectorColumns::Count() const { return lists_.empty() ? 0 : static_cast<int>(lists_.front()->size()); }

// No range check here: the page functions below check the index first.
void VectorColumns::Delete(int index) {
    for (std::vector<std::string>* list : lists_) list->erase(list->begin() + index);
}

void VectorColumns::Exchange(int a, int b) {
    for (std::vector<std::string>* list : lists_)
        std::swap((*list)[static_cast<std::size_t>(a)], (*list)[static_cast<std::size_t>(b)]);
}

void VectorColumns::Move(int from, int to) {
    for (std::vector<std::string>* list : lists_)
        MoveItem(*list, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
}

// The removed index is returned as it is, so it now selects the next page.
std::optional<int> RemovePage(PageColumns& lists, int selected) {
    if (selected < 0 || selected >= lists.Count()) return std::nullopt;
    lists.Delete(selected);
    return selected;
}

std::optional<int> MovePageUp(PageColumns& lists, int selected) {
    if (selected < 1 || selected >= lists.Count()) return std::nullopt;
    lists.Exchange(selected, selected - 1);
    return selected - 1;
}

std::optional<int> MovePageDown(PageColumns& lists, int selected) {
    // The last page cannot move down; in an empty list Count() - 1 is -1, so every index is
    // refused.
    if (selected < 0 || selected >= lists.Count() - 1) return std::nullopt;
    lists.Exchange(selected, selected + 1);
    return selected + 1;
}

std::optional<int> DragMovePage(PageColumns& lists, int dragIndex, int targetIndex) {
    const int count = lists.Count();
    if (dragIndex < 0 || dragIndex >= count || targetIndex < 0 || targetIndex >= count) return std::nullopt;
    if (dragIndex == targetIndex) return std::nullopt;
    lists.Move(dragIndex, targetIndex);
    return targetIndex;
}

// The total stops at 0 instead of wrapping: 100 less 150 gives 0.
std::uint32_t SubtractSize(std::uint32_t total, std::uint32_t size) { return total >= size ? total - size : 0; }

std::optional<std::uint32_t> FileSizeLow32(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting; the fstat on the open descriptor then lets
    // only regular files through.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!ok) return std::nullopt;
    // Only the low 32 bits are kept: a 5 GiB file gives 1 GiB.
    return static_cast<std::uint32_t>(info.st_size);
}

std::string TotalSizeText(std::uint32_t size) { return "Total size: " + std::to_string(size) + " bytes"; }

std::string RelativePageName(const std::string& root, const std::string& fullPath) {
    std::string name = fullPath;
    // Root "/site" and path "/site/img/a.png" give "img\a.png"; "/site/" as root gives the same,
    // because cut skips one separator only when root has none at its end.
    if (!root.empty() && fullPath.compare(0, root.size(), root) == 0) {
        const std::size_t cut = root.back() == '/' ? root.size() : root.size() + 1;
        name = cut <= fullPath.size() ? fullPath.substr(cut) : std::string();
    }
    // The archive uses "\" as its folder separator.
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

void PreparePageScan(TFilesScanner& scanner, const std::string& root) {
    if (!IsValidUtf8(root))
        throw std::runtime_error("The folder \"" + root +
                                 "\" has a name that is not UTF-8 text, so its pages cannot be listed.");
    scanner.SetScanDir(root);
    scanner.ScanOptions = soSpecifiedDir;
    // Only the archive bit is required, which ListFolder gives regular files.
    scanner.Attributes = TFileAttributes{faArchive};
    scanner.FileMask = "*.*";
}

PageScanResult CollectPageScan(const std::string& root, const TFilesScanner& scanner) {
    PageScanResult result;
    result.Root = root;
    // The size is the scanner's running 32-bit total, not a sum over the list.
    result.Size = scanner.FilesSize();
    for (std::int32_t i = 0; i < scanner.FileList.Count(); ++i) {
        const TFileObject& file = scanner.FileList.Item(i);
        // Path ends in a separator, so the concatenation is the full path.
        result.FilePaths.push_back(file.Path + file.Name);
        result.Names.push_back(RelativePageName(root, result.FilePaths.back()));
    }
    return result;
}

}  // namespace quill::builder

/*
 * TFilesList owns its TFileObjects through unique_ptr and orders them with CompareItems, which
 * picks a comparison from sortMode_. AddItem places each new item with the binary search in
 * FindItem, so a sorted list stays sorted as long as items come only through AddItem. SetSortMode
 * re-sorts the whole list with QuickSort when the mode changes.
 */
#include "builder/core/FoundFiles.h"

#include <algorithm>

namespace quill::builder {

namespace {

// Only ASCII letters are folded; bytes 0x80 and above compare as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

std::int32_t CompareDescending(std::int32_t a, std::int32_t b) {
    if (a < b) return 1;
    if (a > b) return -1;
    return 0;
}

// "Abc" against "abd" gives -1 because 'c' < 'd'; "a" against "AB" gives -1 because the shorter
// name sorts first when one is a prefix of the other.
std::int32_t CompareFileNames(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::int32_t TFilesList::CompareItems(const TFileObject& a, const TFileObject& b) const {
    switch (sortMode_) {
    case soByName: return CompareFileNames(a.Name, b.Name);
    case soBySize: return CompareDescending(a.Size, b.Size);
    case soByTime: return CompareDescending(a.Time, b.Time);
    // soUnsort makes all items equal; AddItem never searches in that mode.
    default: return 0;
    }
}

FindResult TFilesList::FindItem(const TFileObject& item) const {
    FindResult result;
    std::int32_t l = 0;
    std::int32_t h = Count() - 1;
    while (l <= h) {
        const std::int32_t i = (l + h) >> 1;
        const std::int32_t c = CompareItems(*items_[static_cast<std::size_t>(i)], item);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) result.Found = true;
        }
    }
    result.Index = l;
    return result;
}

std::int32_t TFilesList::AddItem(std::unique_ptr<TFileObject> item) {
    const std::int32_t index = sortMode_ != soUnsort ? FindItem(*item).Index : Count();
    items_.insert(items_.begin() + index, std::move(item));
    return index;
}

void TFilesList::DeleteItem(std::int32_t index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TFilesList::ClearItems() {
    items_.clear();
    // shrink_to_fit also frees the vector's capacity, not only its items.
    items_.shrink_to_fit();
}

void TFilesList::SortItems() {
    if (!items_.empty()) QuickSort(0, Count() - 1);
}

void TFilesList::QuickSort(std::int32_t l, std::int32_t r) {
    auto at = [this](std::int32_t k) -> const TFileObject& { return *items_[static_cast<std::size_t>(k)]; };
    // Only the left part recurses; the right part is handled by this loop.
    do {
        std::int32_t i = l;
        std::int32_t j = r;
        // The pivot pointer stays valid across the swaps because only the unique_ptrs move, not
        // the objects.
        const TFileObject* pivot = items_[static_cast<std::size_t>((l + r) >> 1)].get();
        do {
            while (CompareItems(at(i), *pivot) < 0) ++i;
            while (CompareItems(at(j), *pivot) > 0) --j;
            if (i <= j) {
                std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j);
        l = i;
    } while (l < r);
}

void TFilesList::SetSortMode(TSortOptions mode) {
    if (mode == sortMode_) return;
    sortMode_ = mode;
    SortItems();
}

}  // namespace quill::builder

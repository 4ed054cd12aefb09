#pragma once
// The folder scanner's result list: one TFileObject per file found, kept in the order of
// arrival or sorted by name, size or time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quill::builder {

enum TSortOptions : std::uint8_t { soUnsort = 0, soByName = 1, soBySize = 2, soByTime = 3 };

class TFileObject {
public:
    TFileObject(std::string name, std::string path, std::int32_t size, std::int32_t attr, std::int32_t time)
        : Name(std::move(name)), Path(std::move(path)), Size(size), Attr(attr), Time(time) {}

    std::string Name;  // without any folder
    std::string Path;  // the folder it was found in, ending in a separator
    std::int32_t Size;  // low 32 bits of the size in bytes
    std::int32_t Attr;  // attribute bits (read-only 1, hidden 2, system 4, volume 8, directory 16, archive 32)
    std::int32_t Time;  // last write, local time, DOS packed: date high 16 bits, time low 16 bits
};

// 1 when a < b, -1 when a > b, 0 when equal: larger values sort first.
std::int32_t CompareDescending(std::int32_t a, std::int32_t b);

// The platform's file-name order: both names lower-cased, then compared; letter case never decides.
std::int32_t CompareFileNames(const std::string& a, const std::string& b);

struct FindResult {
    bool Found = false;   // an equal item exists
    std::int32_t Index = 0;  // the first position whose item does not sort before the probe
};

class TFilesList {
public:
    TFilesList() = default;
    TFilesList(const TFilesList&) = delete;
    TFilesList& operator=(const TFilesList&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    const TFileObject& Item(std::int32_t index) const { return *items_.at(static_cast<std::size_t>(index)); }
    TSortOptions SortMode() const { return sortMode_; }

    // Inserts at the item's sorted place (at the end when unsorted); returns that index.
    std::int32_t AddItem(std::unique_ptr<TFileObject> item);
    // Frees the item at index; an index outside 0 .. Count()-1 does nothing.
    void DeleteItem(std::int32_t index);
    void ClearItems();
    void SortItems();
    std::int32_t CompareItems(const TFileObject& a, const TFileObject& b) const;
    // Binary search: among equal items a new one belongs before all of them.
    FindResult FindItem(const TFileObject& item) const;
    // Sets the mode and re-sorts when it changed.
    void SetSortMode(TSortOptions mode);

private:
    void QuickSort(std::int32_t l, std::int32_t r);

    std::vector<std::unique_ptr<TFileObject>> items_;
    TSortOptions sortMode_ = soUnsort;
};

}  // namespace quill::builder

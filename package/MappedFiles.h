#pragma once
// The files a program has mapped into memory read-only, so that archives inside them are read
// in place. One list per program: MappingCollection.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quill {

struct TMapping_rec {
    std::string FileName;          // exactly as given when the file was mapped
    int FileHandle = -1;           // the file, open for reading
    const void* MapView = nullptr; // first byte of the read-only view; null when none was made
    std::size_t MapSize = 0;       // length of the view (the file's size when it was mapped)

    TMapping_rec() = default;
    TMapping_rec(const TMapping_rec&) = delete;
    TMapping_rec& operator=(const TMapping_rec&) = delete;
    ~TMapping_rec();  // unmaps the view and closes the file
};

class TMappingCollection {
public:
    TMappingCollection() = default;
    TMappingCollection(const TMappingCollection&) = delete;
    TMappingCollection& operator=(const TMappingCollection&) = delete;
    ~TMappingCollection() { Clear(); }

    int Count() const { return static_cast<int>(records_.size()); }
    TMapping_rec& operator[](int index) { return *records_.at(static_cast<std::size_t>(index)); }
    const TMapping_rec& operator[](int index) const { return *records_.at(static_cast<std::size_t>(index)); }

    void Add(std::unique_ptr<TMapping_rec> record) { records_.push_back(std::move(record)); }
    // Releases the mapping at index; an index outside the list does nothing.
    void DeleteMapping(int index);
    // Releases every mapping, first to last.
    void Clear();

private:
    std::vector<std::unique_ptr<TMapping_rec>> records_;
};

extern TMappingCollection MappingCollection;

}  // namespace quill

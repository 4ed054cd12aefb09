#pragma once
// Helpers shared by the tests: temporary folders, small files, hand-made archives.

#include "package/ResInvoker.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quill::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A small shared library that passes the loader check, standing in for the viewer library
// where a test packs its bytes without running it.
std::string LoadableLibrary();

// How much of an ELF file its loaded segments take; debug sections may follow, never loaded.
std::size_t ElfLoadedLength(const std::string& file);

// One zlib stream of the bytes at zlib level (0 to 9, or -1 for the default).
std::string Deflate(const std::string& bytes, int zlibLevel = 9);

// One zlib stream of inflatedSize zero bytes, made without holding them: a decompression bomb.
std::string DeflateBomb(std::uint64_t inflatedSize);

struct TestEntry {
    std::string Name;
    std::string Data;  // stored as given: pass Deflate(...) for a well-formed entry
};

// An archive laid out as the writers lay it out: header, directory, data back to back.
std::string BuildRawArchive(const std::vector<TestEntry>& entries);
// The same with every entry's content deflated at zlib level 9.
std::string BuildArchive(const std::vector<std::pair<std::string, std::string>>& files);

// The archive behind a head of headSize bytes in a written file, checked to lie inside it.
// The file's bytes must outlive the reader.
TRes_invoker ArchiveBehind(const std::string& file, std::size_t headSize);
TRes_invoker ArchiveBehind(std::string&&, std::size_t) = delete;

// One entry of an archive, inflated.
std::string ExtractBytes(const TRes_invoker& archive, std::int32_t index);

// How many times needle occurs in haystack (non-overlapping).
std::size_t CountOccurrencesOf(const std::string& haystack, const std::string& needle);

}  // namespace quill::test

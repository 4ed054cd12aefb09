#include "TestSupport.h"

#include "package/ArchiveFormat.h"

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <zlib.h>

namespace quill::test {

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("quill-test-" + std::to_string(random()) + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Make read-only folders made by a test removable again.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Deflate(const std::string& bytes, int zlibLevel) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), zlibLevel) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string BuildRawArchive(const std::vector<TestEntry>& entries) {
    TResHeader header{};
    std::memcpy(header.Signature, ArchiveSignature, sizeof header.Signature);
    header.Count = static_cast<std::int32_t>(entries.size());
    std::string archive(reinterpret_cast<const char*>(&header), sizeof header);
    std::string data;
    std::size_t offset = HeaderSize + EntrySize * entries.size();
    for (const auto& e : entries) {
        TResEntry entry{};
        SetEntryName(entry, e.Name);
        entry.Offset = static_cast<std::int32_t>(offset);
        entry.Size = static_cast<std::int32_t>(e.Data.size());
        archive.append(reinterpret_cast<const char*>(&entry), sizeof entry);
        data += e.Data;
        offset += e.Data.size();
    }
    return archive + data;
}

std::string BuildArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<TestEntry> entries;
    for (const auto& [name, content] : files) entries.push_back({name, Deflate(content)});
    return BuildRawArchive(entries);
}

TRes_invoker ArchiveBehind(const std::string& file, std::size_t headSize) {
    return TRes_invoker::OpenChecked(file.data() + headSize, file.size() - headSize);
}

std::string ExtractBytes(const TRes_invoker& archive, std::int32_t index) {
    MemoryStream out;
    archive.ExtractEntry(index, out);
    return out.Bytes();
}

std::size_t CountOccurrencesOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace quill::test

/*
 * Gives tests temporary folders, whole-file reads and writes, zlib streams, and archives built
 * byte by byte. The archive builders lay out header, directory and data, and Deflate fills the
 * entries. DeflateBomb makes a stream that inflates to any size from few bytes: it deflates two
 * mebibytes of zeros and repeats the output of the second. ArchiveBehind and ExtractBytes read
 * such archives back.
 */
#include "TestSupport.h"

#include "package/ArchiveFormat.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <random>
#include <stdexcept>
#include <zlib.h>

namespace quill::test {

TempDir::TempDir() {
    std::random_device random;
    // create_directory returns false when the name is taken, so a clash only moves on to the next
    // attempt; after 100 clashes the constructor throws.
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
    // The loop body runs on each entry before increment descends into it, so a folder gets its
    // owner rights back before it is entered; errors go to ignored, so the destructor does not
    // throw on them.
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
    // Checking the stream after the write catches a failed open as well as a short write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LoadableLibrary() { return ReadFile(QUILL_SMALL_LIBRARY); }

std::size_t ElfLoadedLength(const std::string& file) {
    Elf64_Ehdr header;
    // The file must hold a whole 64-bit ELF header and program header table. With loaded segments
    // at offset 0 of 0x1000 bytes and at 0x2000 of 0x500 bytes, the result is 0x2500.
    std::memcpy(&header, file.data(), sizeof header);
    std::size_t end = 0;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, file.data() + header.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type == PT_LOAD) end = std::max<std::size_t>(end, ph.p_offset + ph.p_filesz);
    }
    return end;
}

std::string Deflate(const std::string& bytes, int zlibLevel) {
    // compressBound leaves room for the worst case; compress2 writes the real size back into size,
    // and the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), zlibLevel) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

namespace {

// Deflates size zero bytes into out, with the flush given.
void DeflateZeros(z_stream& z, std::size_t size, int flush, std::string& out) {
    // Input is taken from one mebibyte of zeros, so size may be at most 1 << 20.
    static const std::string zeros(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(size);
    char buffer[1 << 16];
    int result;
    // deflate is called again while it fills the whole buffer, since more output may be waiting,
    // and with Z_FINISH it is called until it reports the stream's end.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

}  // namespace

std::string DeflateBomb(std::uint64_t inflatedSize) {
    // Each mebibyte is flushed whole, which forgets the ones before it, so every one after the
    // first deflates to the same bytes: they are deflated once and repeated, and the checksum of
    // the whole is written at the end (Adler-32 of n zero bytes: 1 and n modulo 65521).
    constexpr std::uint64_t Piece = 1 << 20;
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit failed");
    std::string out;
    std::uint64_t left = inflatedSize;
    if (left > Piece) {
        // The first piece's output begins with the zlib header, so it is not the one that gets
        // repeated.
        DeflateZeros(z, Piece, Z_FULL_FLUSH, out);
        left -= Piece;
    }
    if (left > Piece) {
        std::string repeated;
        DeflateZeros(z, Piece, Z_FULL_FLUSH, repeated);
        left -= Piece;
        out += repeated;
        for (; left > Piece; left -= Piece) out += repeated;
    }
    // For 3 MiB + 5 bytes this gives one piece written, one deflated and reused, one more copy of
    // it, and then 5 bytes that finish the stream.
    DeflateZeros(z, static_cast<std::size_t>(left), Z_FINISH, out);
    deflateEnd(&z);
    const auto b = static_cast<std::uint32_t>(inflatedSize % 65521);
    // zlib's own trailer covers only the bytes it really deflated, so its four bytes are replaced
    // with the big-endian Adler-32 of all inflatedSize zeros; for 3145733 bytes, 3145733 mod 65521
    // is 725, which gives 02 d5 00 01.
    out.resize(out.size() - 4);
    for (const std::uint32_t byte : {b >> 8, b & 0xFF, 0u, 1u}) out += static_cast<char>(byte);
    return out;
}

std::string BuildRawArchive(const std::vector<TestEntry>& entries) {
    TResHeader header{};
    std::memcpy(header.Signature, ArchiveSignature, sizeof header.Signature);
    header.Count = static_cast<std::int32_t>(entries.size());
    std::string archive(reinterpret_cast<const char*>(&header), sizeof header);
    std::string data;
    // Data begins after the header and directory, and each entry's offset is the running total;
    // entries of 10 and 20 bytes start at HeaderSize + 2 * EntrySize and 10 bytes after that.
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
    // headSize must not exceed the file's size.
    return TRes_invoker::OpenChecked(file.data() + headSize, file.size() - headSize);
}

std::string ExtractBytes(const TRes_invoker& archive, std::int32_t index) {
    MemoryStream out;
    archive.ExtractEntry(index, out);
    return out.Bytes();
}

std::size_t CountOccurrencesOf(const std::string& haystack, const std::string& needle) {
    // The search resumes after each match, so "aa" is found twice in "aaaa", not three times.
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace quill::test

#pragma once
// The resource archive: a 20-byte header, Count directory entries of 264 bytes, then one
// zlib stream per entry, back to back in directory order. Integers are little-endian and
// every offset counts from the archive's first byte.

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

static_assert(std::endian::native == std::endian::little, "the archive format is little-endian");

// The length byte 15 followed by "246-147-347-972". Defined in exactly one translation unit:
// the rebranding tool counts how often a program holds these bytes.
extern const unsigned char ArchiveSignature[16];
constexpr std::size_t ArchiveSignatureSize = 16;

struct TResHeader {
    unsigned char Signature[16];
    std::int32_t Count;
};
static_assert(sizeof(TResHeader) == 20);

struct TResEntry {
    unsigned char Name[256];  // length byte, then up to 255 name bytes
    std::int32_t Offset;      // archive offset of the entry's zlib stream
    std::int32_t Size;        // compressed length
};
static_assert(sizeof(TResEntry) == 264);

constexpr std::size_t HeaderSize = sizeof(TResHeader);
constexpr std::size_t EntrySize = sizeof(TResEntry);
constexpr std::size_t MaxEntryNameLength = 255;

// The most an entry inflated whole may grow to: the viewer library the head loads, a page the
// rebranding tool rewrites. A few megabytes of zlib data can otherwise inflate to gigabytes.
constexpr std::uint64_t MaxInflatedEntrySize = std::uint64_t{256} << 20;
// The most every "config.ini" entry of an archive inflates to, all together.
constexpr std::uint64_t MaxSettingsTextSize = MaxInflatedEntrySize;
// A bound as messages name it: "256 MiB" for whole mebibytes, "4096 bytes" otherwise.
std::string SizeText(std::uint64_t bytes);

constexpr const char* SettingsEntryName = "config.ini";
constexpr const char* ViewerLibraryEntryName = "folioview.dll";

std::string EntryName(const TResEntry& entry);
// Stores the name cut to 255 bytes without splitting a UTF-8 sequence; unused bytes are zero.
void SetEntryName(TResEntry& entry, std::string_view name);

// Directory offset of entry i.
constexpr std::uint64_t EntryPosition(std::uint64_t index) { return HeaderSize + EntrySize * index; }

// Compression levels: index 0 to 3, their texts and zlib levels.
constexpr std::array<const char*, 4> LevelTexts = {
    "No compression", "Fastest compression", "Default compression", "Best compression"};
constexpr std::uint8_t BestLevelIndex = 3;

// Exact comparison with the four texts; any other text is the best level.
std::uint8_t LevelIndexFromText(std::string_view text);
int ZlibLevelOf(std::uint8_t levelIndex);

// Entries whose upper-cased extension is one of these are never highlighted, searched or rebranded.
constexpr std::array<const char*, 6> BinaryExtensions = {".JPG", ".GIF", ".ZIP", ".CLASS", ".PNG", ".EXE"};

// The text from the last "." to the end when no "\" or ":" stands after that "."; otherwise empty.
std::string_view ExtensionOf(std::string_view name);
bool IsBinaryExtension(std::string_view extension);

}  // namespace quill

/*
 * The resource archive's small rules: entry names as a length byte plus bytes, compression level
 * texts and their zlib levels, extension tests for binary entries, and bound texts for messages.
 */
#include "package/ArchiveFormat.h"

#include "package/AnsiText.h"

#include <cstring>
#include <zlib.h>

namespace quill {

std::string EntryName(const TResEntry& entry) {
    // The length byte is at most 255, so the read stays within the 256-byte field.
    return std::string(reinterpret_cast<const char*>(entry.Name) + 1, entry.Name[0]);
}

void SetEntryName(TResEntry& entry, std::string_view name) {
    std::string cut = CutUtf8(name, MaxEntryNameLength);
    std::memset(entry.Name, 0, sizeof entry.Name);
    entry.Name[0] = static_cast<unsigned char>(cut.size());
    std::memcpy(entry.Name + 1, cut.data(), cut.size());
}

std::uint8_t LevelIndexFromText(std::string_view text) {
    for (std::uint8_t i = 0; i < LevelTexts.size(); ++i)
        if (text == LevelTexts[i]) return i;
    return BestLevelIndex;
}

int ZlibLevelOf(std::uint8_t levelIndex) {
    switch (levelIndex) {
    case 0: return Z_NO_COMPRESSION;
    case 1: return Z_BEST_SPEED;
    case 2: return Z_DEFAULT_COMPRESSION;
    // Any index above 2 takes the best level.
    default: return Z_BEST_COMPRESSION;
    }
}

std::string_view ExtensionOf(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A backslash or colon after the dot means the dot lies in a folder or drive part; "a.b\c" has
    // no extension.
    if (name.find_first_of("\\:", dot) != std::string_view::npos) return {};
    return name.substr(dot);
}

bool IsBinaryExtension(std::string_view extension) {
    for (const char* binary : BinaryExtensions)
        if (SameTextAscii(extension, binary)) return true;
    return false;
}

std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    // Zero is not a whole count of mebibytes here and reads "0 bytes".
    if (bytes != 0 && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace quill

/*
 * Reads the .ico head as little-endian 16-bit words and checks that the image directory fits in
 * the bytes given.
 */
#include "builder/core/IconFile.h"

#include <cstddef>
#include <cstdint>

namespace quill::builder {

namespace {

// The caller must ensure at + 1 is inside bytes.
std::uint16_t Word(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

bool IsIconFileHead(std::string_view bytes) {
    constexpr std::size_t HeadSize = 6, DirectoryEntrySize = 16;
    if (bytes.size() < HeadSize) return false;
    const std::size_t count = Word(bytes, 4);
    // With count 2 the bytes must hold at least 6 + 2 * 16 = 38.
    return Word(bytes, 0) == 0 && Word(bytes, 2) == 1 && count >= 1 &&
           bytes.size() >= HeadSize + count * DirectoryEntrySize;
}

}  // namespace quill::builder

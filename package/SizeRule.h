#pragma once
// The value every writer of an executable stores in the PE field SizeOfCode, and that the ebook
// stub may check: the final file size, low 32 bits. Header-only so the stub shares it unlinked.

#include <cstdint>

namespace quill {

constexpr std::uint32_t SizeOfCodeFor(std::uint64_t finalFileSize) {
    return static_cast<std::uint32_t>(finalFileSize & 0xFFFFFFFFu);
}

}  // namespace quill

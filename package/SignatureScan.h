#pragma once
// Finding an archive appended to an executable by its signature.

#include <cstddef>
#include <optional>

namespace quill {

// The offset of the (skip + 1)-th occurrence of ArchiveSignature among the candidate positions
// 0 .. size - endMargin, each occurrence lying wholly inside the data; nothing when there are fewer.
// No byte at or past size is read.
std::optional<std::size_t> FindArchiveSignature(const void* data, std::size_t size, int skip,
                                                std::size_t endMargin);

// An ebook's head holds the signature once; the archive is the next occurrence.
constexpr int EbookHeadSignatureCount = 1;
constexpr std::size_t EbookScanEndMargin = 30;

}  // namespace quill

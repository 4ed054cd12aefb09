/*
 * Scans a byte buffer for the archive signature and returns the position of a chosen occurrence,
 * so a caller can step past signatures that appear earlier in the data.
 */
#include "package/SignatureScan.h"

#include "package/ArchiveFormat.h"

#include <algorithm>
#include <cstring>

namespace quill {

std::optional<std::size_t> FindArchiveSignature(const void* data, std::size_t size, int skip,
                                                std::size_t endMargin) {
    // This check also guards the subtractions below, since with size smaller than endMargin or the
    // signature size, last would wrap around.
    if (data == nullptr || size < ArchiveSignatureSize || size < endMargin) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Last candidate: size - endMargin, and a match must end inside the data.
    const std::size_t last = std::min(size - endMargin, size - ArchiveSignatureSize);
    int seen = 0;
    std::size_t p = 0;
    while (p <= last) {
        // memchr jumps straight to the next possible first byte; the length last - p + 1 keeps
        // every candidate start at or before last.
        const void* hit = std::memchr(bytes + p, ArchiveSignature[0], last - p + 1);
        if (hit == nullptr) break;
        p = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
        if (std::memcmp(bytes + p, ArchiveSignature, ArchiveSignatureSize) == 0) {
            if (seen == skip) return p;
            ++seen;
            // A match is skipped whole, so overlapping occurrences are not counted; with skip 1,
            // the second non-overlapping match is returned.
            p += ArchiveSignatureSize;
        } else {
            ++p;
        }
    }
    return std::nullopt;
}

}  // namespace quill

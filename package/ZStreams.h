#pragma once
// One zlib stream (RFC 1950, 32 KB window) per archive entry.

#include "package/Streams.h"

#include <cstdint>
#include <stdexcept>

namespace quill {

// A zlib failure; the message is zlib's own text ("data error", "buffer error" ...).
class ZlibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compresses source from its position to its end into one zlib stream written to dest.
void CompressStream(Stream& source, Stream& dest, std::uint8_t levelIndex);

// Inflates one zlib stream read from source's position and writes the result to dest.
// Stops at the stream's end even when more input follows; input that ends before the stream
// does raises "buffer error", a preset dictionary "need dictionary", damaged data "data error".
void DecompressStream(Stream& source, Stream& dest);

}  // namespace quill

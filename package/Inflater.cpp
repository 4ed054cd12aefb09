// zlib reads its input through pointers to const.
#define ZLIB_CONST
#include "package/Inflater.h"

#include "package/ArchiveFormat.h"
#include "package/ZStreams.h"

#include <algorithm>
#include <climits>
#include <string>
#include <libdeflate.h>
#include <zlib.h>

namespace quill {

namespace {

// Below this the fast path is not tried: a stream seldom fits, and zlib is as quick there.
constexpr std::size_t FastPathLeast = 4096;

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The calling thread's decompressor of the fast path; null when none could be made.
libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

}  // namespace

InflateLimitError::InflateLimitError(std::uint64_t limit, std::string_view pageName)
    : std::runtime_error("The page " + (pageName.empty() ? std::string() : "\"" + std::string(pageName) + "\" ") +
                         "inflates to more than " + SizeText(limit) + ".") {}

// zlib's stream, made when the fast path does not take the whole stream.
struct Inflater::Z {
    Z() {
        const int result = inflateInit2(&stream, 15);
        if (result != Z_OK) throw ZlibError(zError(result));
    }
    ~Z() { inflateEnd(&stream); }
    Z(const Z&) = delete;
    Z& operator=(const Z&) = delete;

    z_stream stream{};
};

Inflater::Inflater(const void* data, std::size_t size, std::uint64_t limit)
    : next_(static_cast<const unsigned char*>(data)), inputLeft_(size), limit_(limit), left_(limit) {}

Inflater::~Inflater() = default;

std::size_t Inflater::Read(char* buffer, std::size_t capacity) {
    // One byte past the limit is room enough to see that the stream goes past it.
    if (left_ < std::numeric_limits<std::uint64_t>::max()) capacity = std::min<std::uint64_t>(capacity, left_ + 1);
    const std::size_t made = ReadUnbounded(buffer, capacity);
    if (made > left_) throw InflateLimitError(limit_);
    left_ -= made;
    return made;
}

std::size_t Inflater::ReadUnbounded(char* buffer, std::size_t capacity) {
    // A whole stream that fits the first read is inflated in one call by the faster decoder.
    // Anything else (too big, damaged, a dictionary) goes to zlib from the start, which then
    // decides the bytes and the error.
    if (!started_ && capacity >= FastPathLeast) {
        if (libdeflate_decompressor* decompressor = ThreadDecompressor()) {
            std::size_t used = 0;
            std::size_t made = 0;
            if (libdeflate_zlib_decompress_ex(decompressor, next_, inputLeft_, buffer, capacity, &used, &made) ==
                LIBDEFLATE_SUCCESS) {
                started_ = true;
                ended_ = true;
                return made;
            }
        }
    }
    started_ = true;
    if (!z_) z_ = std::make_unique<Z>();
    z_stream& z = z_->stream;
    z.next_out = reinterpret_cast<unsigned char*>(buffer);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));
    const uInt wanted = z.avail_out;
    while (!ended_ && z.avail_out > 0) {
        if (z.avail_in == 0 && inputLeft_ > 0) {
            const auto piece = static_cast<uInt>(std::min<std::size_t>(inputLeft_, UINT_MAX));
            z.next_in = next_;
            z.avail_in = piece;
            next_ += piece;
            inputLeft_ -= piece;
        }
        const uInt inBefore = z.avail_in;
        const uInt outBefore = z.avail_out;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        if (result == Z_NEED_DICT) throw ZlibError(zError(Z_NEED_DICT));
        if (result < 0 && result != Z_BUF_ERROR) throw ZlibError(zError(result));
        // No progress with every input given: the input ended before the stream did.
        if (z.avail_in == inBefore && z.avail_out == outBefore && inputLeft_ == 0) throw ZlibError(zError(Z_BUF_ERROR));
    }
    return wanted - z.avail_out;
}

}  // namespace quill

#pragma once
// Inflates one zlib stream held in memory piece by piece, for answers sent while they are
// inflated: memory stays one piece however far the stream inflates.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace quill {

// A stream that inflates to more than the inflater's limit.
class InflateLimitError : public std::runtime_error {
public:
    // The text names the page when its name is given.
    explicit InflateLimitError(std::uint64_t limit, std::string_view pageName = {});
};

class Inflater {
public:
    // Over the size bytes at data, which must outlive the inflater. Past limit inflated bytes a
    // read raises InflateLimitError instead.
    Inflater(const void* data, std::size_t size, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates up to capacity bytes into buffer; 0 once the stream has ended. Raises ZlibError
    // as DecompressStream does: "buffer error" when the input ends before the stream does,
    // "need dictionary" for a preset dictionary, "data error" for damaged data; InflateLimitError
    // once the stream goes past the limit.
    std::size_t Read(char* buffer, std::size_t capacity);
    bool Ended() const { return ended_; }

private:
    std::size_t ReadUnbounded(char* buffer, std::size_t capacity);

    struct Z;
    std::unique_ptr<Z> z_;       // made at the first read the fast path does not end
    const unsigned char* next_;  // input not yet handed to zlib
    std::size_t inputLeft_;
    std::uint64_t limit_;
    std::uint64_t left_;  // bytes the limit still allows
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace quill

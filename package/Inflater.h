#pragma once
// Inflates one zlib stream held in memory piece by piece, for answers sent while they are
// inflated: memory stays one piece however far the stream inflates.

#include <cstddef>
#include <memory>

namespace quill {

class Inflater {
public:
    // Over the size bytes at data, which must outlive the inflater.
    Inflater(const void* data, std::size_t size);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates up to capacity bytes into buffer; 0 once the stream has ended. Raises ZlibError
    // as DecompressStream does: "buffer error" when the input ends before the stream does,
    // "need dictionary" for a preset dictionary, "data error" for damaged data.
    std::size_t Read(char* buffer, std::size_t capacity);
    bool Ended() const { return ended_; }

private:
    struct Z;
    std::unique_ptr<Z> z_;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace quill

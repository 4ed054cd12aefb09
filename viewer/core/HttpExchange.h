#pragma once
// The page server's HTTP rules apart from its sockets: the limits on a request, the handler's
// call and the framing of answers. The checks on a request head are in HttpRequestHead.h.

#include "viewer/core/PageRequest.h"

#include <array>
#include <cstddef>
#include <stop_token>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::viewer {

using PageHandler = std::function<PageResponse(const PageRequest&)>;

// A request head beyond this gets 431, a body beyond it 413; neither is kept in memory.
inline constexpr std::size_t MaxRequestHeadBytes = 64 * 1024;
inline constexpr std::size_t MaxRequestBodyBytes = 64 * 1024;
// A streamed body goes out in pieces of this size; one piece is all it holds in memory.
inline constexpr std::size_t AnswerPieceBytes = 64 * 1024;

// The one Host header the server on port answers: "127.0.0.1:" + port.
std::string LoopbackHost(std::int32_t port);

// The handler's answer; an exception becomes status 500 with its text as the body. The answer
// may still carry Deferred work.
PageResponse CallHandler(const PageHandler& handler, const PageRequest& request);
// Runs deferred work (and the work it defers in turn) to the answer, with the same rule for an
// exception.
PageResponse RunDeferred(std::function<PageResponse(std::stop_token)> deferred, std::stop_token token);

// A refusal made before any handler runs: the status with a short text, closing the
// connection. A 403 carries no text.
std::string RefusalAnswer(int status);

// An answer as the bytes to send: the head with the first piece of the body, then the further
// pieces, each with its framing, so that every piece is one write. A body whose length is known
// before it is sent (a text, a stored stream, a streamed body that ends within its first piece)
// goes with Content-Length; any other chunked, or, where the client cannot take that, until the
// connection closes. A HEAD answer has the head the GET would have, and no body. Reading a
// BodySource that throws raises the exception here.
class AnswerWriter {
public:
    // buffer holds the pieces of a streamed body; the server keeps one per connection.
    AnswerWriter(PageResponse response, bool headOnly, bool keepAlive, bool chunkedAllowed,
                  std::vector<char>& buffer);

    // The next bytes to send, in three parts (any may be empty); all empty once the answer is
    // complete. Valid until the next call.
    std::array<std::string_view, 3> Next();
    // The connection stays open for another request after this answer.
    bool KeepAlive() const { return keepAlive_; }

private:
    enum class Framing { Length, Chunked, UntilClose };
    // Reads the stream into buffer until it is full or the stream has ended.
    std::size_t Fill();

    PageResponse response_;
    std::vector<char>& buffer_;
    bool headOnly_;
    bool keepAlive_;
    Framing framing_ = Framing::Length;
    std::string head_;
    std::string prefix_;       // the head or a chunk's size line, before a piece
    std::string_view suffix_;  // the chunk's end, and the last chunk, after a piece
    std::size_t pending_ = 0;  // bytes of buffer that are the next piece
    bool headSent_ = false;
    bool streamEnded_ = false;
    bool done_ = false;
};

}  // namespace quill::viewer

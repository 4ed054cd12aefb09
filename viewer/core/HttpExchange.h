#pragma once
// The page server's HTTP rules apart from its sockets: the limits and checks on a request, the
// framing of answers, and one connection's exchange over bytes in memory. The server and the
// fuzz target share them.

#include "viewer/core/PageRequest.h"

#include <array>
#include <cstddef>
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

// The handler's answer; an exception becomes status 500 with its text as the body.
PageResponse CallHandler(const PageHandler& handler, const PageRequest& request);

// A refusal made before any handler runs: the status with a short text, closing the
// connection. A 403 carries no text.
std::string RefusalAnswer(int status);

// An answer as the bytes to send: the head with the first piece of the body, then the further
// pieces. A body whose length is known before it is sent (a text, a stored stream, a streamed
// body that ends within its first piece) goes with Content-Length; any other chunked, or, where
// the client cannot take that, until the connection closes. A HEAD answer sends no body.
class AnswerWriter {
public:
    // buffer holds the pieces of a streamed body; the server keeps one per connection.
    AnswerWriter(PageResponse response, bool headOnly, bool keepAlive, bool chunkedAllowed,
                  std::vector<char>& buffer);

    // The next bytes to send, in two parts (either may be empty); both empty once the answer
    // is complete. Valid until the next call.
    std::array<std::string_view, 2> Next();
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
    std::string head_;         // the head, and the next chunk's size line
    std::size_t pending_ = 0;  // bytes of buffer that are the next piece
    bool headSent_ = false;
    bool chunkSent_ = false;
    bool streamEnded_ = false;
    bool done_ = false;
};

// Answers the requests in bytes as one connection of the server on port answers them (one
// after the other while the connection is kept), and returns what the server writes. A request
// left incomplete gets nothing: the server would wait for the rest until its deadline.
std::string AnswerRawRequests(std::string_view bytes, std::int32_t port, const PageHandler& handler);

}  // namespace quill::viewer

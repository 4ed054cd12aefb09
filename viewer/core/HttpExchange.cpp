/*
 * Turns a PageResponse into HTTP/1.1 wire text, and turns a handler's exception into a 500 answer.
 * AnswerWriter builds the head in its constructor and picks Content-Length when the length is
 * known or fits in the first piece; otherwise it uses chunked or close-delimited framing. Next
 * then hands out the head and each body piece as views. RefusalAnswer gives a complete answer that
 * closes the connection.
 */
#include "viewer/core/HttpExchange.h"

#include "viewer/core/HttpRequestHead.h"

#include <algorithm>
#include <cstdio>

namespace quill::viewer {

namespace http = boost::beast::http;

namespace {

// For example, 404 gives "HTTP/1.1 404 Not Found\r\n"; the reason text comes from Boost.Beast.
std::string StatusLine(int status) {
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
}

std::string ChunkSizeLine(std::size_t size) {
    char line[24];
    // Writes the size in hex followed by CRLF, so 65536 gives "10000\r\n"; 24 bytes hold any
    // 64-bit size.
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    return line;
}

}  // namespace

std::string LoopbackHost(std::int32_t port) { return "127.0.0.1:" + std::to_string(port); }

namespace {

// The answer work gives; an exception becomes status 500 with its text as the body.
template <class Work>
PageResponse AnswerOrError(Work&& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        return PageResponse{500, {{"Content-Type", "text/html"}}, error.what(), nullptr, {}};
    } catch (...) {
        return PageResponse{500, {{"Content-Type", "text/html"}}, "Internal server error", nullptr, {}};
    }
}

}  // namespace

PageResponse CallHandler(const PageHandler& handler, const PageRequest& request) {
    return AnswerOrError([&] { return handler(request); });
}

PageResponse RunDeferred(std::function<PageResponse(std::stop_token)> deferred, std::stop_token token) {
    return AnswerOrError([&] {
        PageResponse response = deferred(token);
        // A deferred answer may defer again. Each one runs in turn until an answer is final or
        // stop is requested; after a stop, the last answer is returned with its Deferred still
        // set.
        while (response.Deferred && !token.stop_requested()) {
            deferred = std::move(response.Deferred);
            response = deferred(token);
        }
        return response;
    });
}

std::string RefusalAnswer(int status) {
    std::string text = StatusLine(status);
    std::string body;
    if (status != 403) {
        // Drops the 9 bytes of "HTTP/1.1 " and the closing CRLF, so 404 gives the heading "404 Not
        // Found". A 403 goes out with an empty body.
        body = "<HTML><BODY><H2>" + text.substr(9, text.size() - 11) + "</H2></BODY></HTML>";
        text += "Content-Type: text/html\r\n";
    }
    if (status == 405) text += "Allow: GET, HEAD, POST\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + body;
}

AnswerWriter::AnswerWriter(PageResponse response, bool headOnly, bool keepAlive, bool chunkedAllowed,
                             std::vector<char>& buffer)
    : response_(std::move(response)), buffer_(buffer), headOnly_(headOnly), keepAlive_(keepAlive) {
    std::optional<std::uint64_t> length;
    if (!response_.Stream) {
        length = response_.Body.size();
    } else if ((length = response_.Stream->Length())) {
    } else {
        // A HEAD reads the first piece too: its head says what the GET's would.
        pending_ = Fill();
        if (streamEnded_) length = pending_;
    }
    if (!length) framing_ = chunkedAllowed ? Framing::Chunked : Framing::UntilClose;
    // When there is neither a length nor chunks, closing the connection is what marks the end of
    // the body.
    if (framing_ == Framing::UntilClose) keepAlive_ = false;

    head_ = StatusLine(response_.Status);
    for (const auto& [name, value] : response_.Headers) head_ += name + ": " + value + "\r\n";
    if (length)
        head_ += "Content-Length: " + std::to_string(*length) + "\r\n";
    else if (framing_ == Framing::Chunked)
        head_ += "Transfer-Encoding: chunked\r\n";
    head_ += keepAlive_ ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
}

std::size_t AnswerWriter::Fill() {
    if (buffer_.size() < AnswerPieceBytes) buffer_.resize(AnswerPieceBytes);
    std::size_t filled = 0;
    // A Read of 0 ends the stream; otherwise reading goes on until the buffer is full.
    while (filled < buffer_.size()) {
        const std::size_t n = response_.Stream->Read(buffer_.data() + filled, buffer_.size() - filled);
        if (n == 0) {
            streamEnded_ = true;
            break;
        }
        filled += n;
    }
    return filled;
}

std::array<std::string_view, 3> AnswerWriter::Next() {
    if (done_) return {};
    prefix_.clear();
    suffix_ = {};
    if (!headSent_) {
        headSent_ = true;
        prefix_ = std::move(head_);
        if (headOnly_ || !response_.Stream) {
            done_ = true;
            return {prefix_, headOnly_ ? std::string_view() : std::string_view(response_.Body), {}};
        }
    } else {
        // The piece the constructor read is kept for the first body call; later calls start empty.
        pending_ = 0;
    }
    if (pending_ == 0 && !streamEnded_) pending_ = Fill();
    const bool last = pending_ == 0 || streamEnded_;
    if (framing_ == Framing::Chunked) {
        if (pending_ != 0) prefix_ += ChunkSizeLine(pending_);
        // A CRLF closes each chunk. The last call adds the zero-size ending chunk, which stands
        // alone when nothing was left to send.
        suffix_ = !last ? "\r\n" : pending_ != 0 ? "\r\n0\r\n\r\n" : "0\r\n\r\n";
    }
    done_ = last;
    // The views point into prefix_, suffix_ and the caller's buffer, and stay valid only until the
    // next call.
    return {prefix_, std::string_view(buffer_.data(), pending_), suffix_};
}

}  // namespace quill::viewer

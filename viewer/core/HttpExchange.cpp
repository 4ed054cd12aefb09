#include "viewer/core/HttpExchange.h"

#include "viewer/core/HttpRequestHead.h"

#include <algorithm>
#include <cstdio>

namespace quill::viewer {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view ContinueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

std::string StatusLine(int status) {
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
}

std::string ChunkSizeLine(std::size_t size) {
    char line[24];
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    return line;
}

}  // namespace

std::string LoopbackHost(std::int32_t port) { return "127.0.0.1:" + std::to_string(port); }

PageResponse CallHandler(const PageHandler& handler, const PageRequest& request) {
    try {
        PageResponse response = handler(request);
        while (response.Deferred) response = response.Deferred(std::stop_token());
        return response;
    } catch (const std::exception& error) {
        return PageResponse{500, {{"Content-Type", "text/html"}}, error.what(), nullptr, {}};
    } catch (...) {
        return PageResponse{500, {{"Content-Type", "text/html"}}, "Internal server error", nullptr, {}};
    }
}

std::string RefusalAnswer(int status) {
    std::string text = StatusLine(status);
    std::string body;
    if (status != 403) {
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
    } else if (!headOnly_) {
        pending_ = Fill();
        if (streamEnded_) length = pending_;
    }
    if (!length) framing_ = chunkedAllowed ? Framing::Chunked : Framing::UntilClose;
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

std::array<std::string_view, 2> AnswerWriter::Next() {
    if (done_) return {};
    if (!headSent_) {
        headSent_ = true;
        if (headOnly_ || !response_.Stream) {
            done_ = true;
            return {head_, headOnly_ ? std::string_view() : std::string_view(response_.Body)};
        }
    } else {
        head_.clear();
        pending_ = 0;
    }
    if (pending_ == 0 && !streamEnded_) pending_ = Fill();
    if (framing_ == Framing::Chunked && chunkSent_) head_ += "\r\n";
    if (pending_ == 0) {
        done_ = true;
        if (framing_ == Framing::Chunked) head_ += "0\r\n\r\n";
        return {head_, {}};
    }
    if (framing_ == Framing::Chunked) head_ += ChunkSizeLine(pending_);
    chunkSent_ = true;
    return {head_, std::string_view(buffer_.data(), pending_)};
}

std::string AnswerRawRequests(std::string_view bytes, std::int32_t port, const PageHandler& handler) {
    std::string written;
    std::vector<char> buffer;
    for (;;) {
        RequestParser parser;
        PrepareParser(parser);
        boost::system::error_code error;
        // Gives the parser what is left; false when nothing is (the server would wait).
        const auto put = [&] {
            if (bytes.empty()) return false;
            bytes.remove_prefix(parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error));
            return true;
        };
        while (!parser.is_header_done() && !error)
            if (!put()) return written;
        if (error) {
            if (const int status = RefusalForReadError(error, true)) written += RefusalAnswer(status);
            return written;
        }
        const RequestPlan plan = PlanRequest(parser, port);
        if (plan.Refusal != 0) return written + RefusalAnswer(plan.Refusal);
        if (!parser.is_done()) {
            if (plan.ExpectsContinue) written += ContinueAnswer;
            parser.body_limit(MaxRequestBodyBytes);
            while (!parser.is_done() && !error)
                if (!put()) return written;
            if (error) {
                if (const int status = RefusalForReadError(error, false)) written += RefusalAnswer(status);
                return written;
            }
        }
        AnswerWriter answer(CallHandler(handler, plan.Request), plan.HeadOnly, plan.KeepAlive,
                             plan.ChunkedAllowed, buffer);
        for (auto parts = answer.Next(); !parts[0].empty() || !parts[1].empty(); parts = answer.Next())
            written.append(parts[0]).append(parts[1]);
        if (!answer.KeepAlive() || bytes.empty()) return written;
    }
}

}  // namespace quill::viewer

#pragma once
// The page server's reading of a request head, on the HTTP parser of Boost.Beast. Only the
// server and the exchange in memory include this.

#include "viewer/core/HttpExchange.h"

#include <boost/beast/http.hpp>

namespace quill::viewer {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A parser for the next request: the head limit, and no body limit until the head has passed.
void PrepareParser(RequestParser& parser);

// What the server does with a request whose head is in.
struct RequestPlan {
    int Refusal = 0;  // a status to refuse with before the handler runs; 0 to go on
    PageRequest Request;
    bool HeadOnly = false;         // HEAD: no body in the answer
    bool KeepAlive = false;        // the client keeps the connection for another request
    bool ChunkedAllowed = false;   // HTTP/1.1 client
    bool ExpectsContinue = false;  // the client waits for "100 Continue" before its body
};

// The checks, in order: the method (GET, HEAD and POST; others 405), exactly one Host header
// (two or more: 400), that Host (another: 403), the Authorization scheme (one header of the
// Basic scheme; another scheme or two headers: 400), the transfer coding (any but "chunked"
// alone: 400), the declared body length (beyond the limit: 413). The body is read only after all of them passed.
RequestPlan PlanRequest(const RequestParser& parser, std::int32_t port);

// The refusal for a failed read: 431 for a head beyond the limit, 413 for a body beyond it,
// 400 for a malformed request; 0 when the connection just ends (closed, reset, out of time).
int RefusalForReadError(const boost::system::error_code& error, bool readingHead);

// The Accept-Encoding value names deflate, or "*", with a weight above zero.
bool AcceptsDeflate(std::string_view acceptEncoding);

}  // namespace quill::viewer

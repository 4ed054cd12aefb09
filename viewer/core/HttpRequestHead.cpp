/*
 * Turns a parsed request head into a RequestPlan. PlanRequest stops at the first failing check,
 * then fills the PageRequest through DecodeRequestPath and AcceptsDeflate, which reads each
 * comma-separated item with ReadCoding. PrepareParser comes before the head is read, and
 * RefusalForReadError maps a failed read to a status, or 0 for none.
 */
#include "viewer/core/HttpRequestHead.h"

#include "package/AnsiText.h"
#include "viewer/core/RequestPath.h"

#include <limits>

namespace quill::viewer {

namespace http = boost::beast::http;

namespace {

// Views the same bytes without a copy, so the result lives only as long as the header storage it
// points into.
std::string_view ViewOf(boost::beast::string_view text) { return {text.data(), text.size()}; }

// One coding of an Accept-Encoding list: its name and whether its weight is above zero.
struct Coding {
    std::string_view Name;
    bool Wanted = true;
};

Coding ReadCoding(std::string_view item) {
    Coding coding;
    const std::size_t semicolon = item.find(';');
    coding.Name = TrimBlanks(item.substr(0, semicolon));
    for (std::size_t at = semicolon; at != std::string_view::npos;) {
        const std::size_t next = item.find(';', at + 1);
        const std::string_view parameter = TrimBlanks(item.substr(at + 1, next - at - 1));
        if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
            // "q=0", "q=0.", "q=0.000": every digit a zero.
            const std::string_view weight = TrimBlanks(parameter.substr(2));
            // "q=0.5" finds the 5 and is wanted; an empty weight, as in "q=", finds nothing and
            // counts as zero; a later q parameter overrides an earlier one.
            coding.Wanted = weight.find_first_not_of("0.") != std::string_view::npos;
        }
        at = next;
    }
    return coding;
}

}  // namespace

void PrepareParser(RequestParser& parser) {
    parser.header_limit(static_cast<std::uint32_t>(MaxRequestHeadBytes));
    // The parser would refuse a declared length beyond its limit before the head can be looked
    // at; the limit is set once the Host has been checked.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

bool AcceptsDeflate(std::string_view acceptEncoding) {
    std::optional<bool> deflate;
    bool any = false;
    // The bound is inclusive so the last item is read too; an empty value is one empty item that
    // matches neither name, which gives false.
    for (std::size_t start = 0; start <= acceptEncoding.size();) {
        const std::size_t comma = std::min(acceptEncoding.find(',', start), acceptEncoding.size());
        const Coding coding = ReadCoding(acceptEncoding.substr(start, comma - start));
        if (SameTextAscii(coding.Name, "deflate")) deflate = coding.Wanted;
        if (coding.Name == "*") any = coding.Wanted;
        start = comma + 1;
    }
    // An explicit deflate item decides over the wildcard: "deflate;q=0, *" gives false, while
    // "gzip, *" gives true.
    return deflate.value_or(any);
}

RequestPlan PlanRequest(const RequestParser& parser, std::int32_t port) {
    const auto& head = parser.get();
    RequestPlan plan;
    const http::verb method = head.method();
    if (method != http::verb::get && method != http::verb::head && method != http::verb::post) {
        plan.Refusal = 405;
        return plan;
    }
    const std::size_t hosts = head.count(http::field::host);
    if (hosts > 1) {
        plan.Refusal = 400;
        return plan;
    }
    // A missing Host is taken as empty and goes through the same comparison.
    plan.Request.Host = hosts == 1 ? std::string(ViewOf(head[http::field::host])) : std::string();
    if (plan.Request.Host != LoopbackHost(port)) {
        plan.Refusal = 403;
        return plan;
    }
    if (head.count(http::field::authorization) > 1) {
        plan.Refusal = 400;
        return plan;
    }
    if (head.count(http::field::authorization) == 1) {
        const std::string_view value = TrimBlanks(ViewOf(head[http::field::authorization]));
        // A blank value leaves Authorization unset, as if no header had come.
        if (!value.empty()) {
            // The scheme runs to the first blank and is compared without regard to letter case, so
            // "basic abc" passes.
            const std::string_view scheme = value.substr(0, value.find_first_of(" \t"));
            if (!SameTextAscii(scheme, "Basic")) {
                plan.Refusal = 400;
                return plan;
            }
            plan.Request.Authorization = std::string(value);
        }
    }
    // The one transfer coding taken is chunked alone: with any other the body's end is unknown.
    if (const std::size_t codings = head.count(http::field::transfer_encoding);
        codings > 1 || (codings == 1 && !SameTextAscii(TrimBlanks(ViewOf(head[http::field::transfer_encoding])), "chunked"))) {
        plan.Refusal = 400;
        return plan;
    }
    // Only a declared length is checked here; a chunked body has none and passes.
    if (const auto length = parser.content_length(); length && *length > MaxRequestBodyBytes) {
        plan.Refusal = 413;
        return plan;
    }
    plan.Request.Path = DecodeRequestPath(ViewOf(head.target()));
    plan.Request.AcceptsDeflate = AcceptsDeflate(ViewOf(head[http::field::accept_encoding]));
    if (const auto secret = head.find(boost::beast::string_view(PageSecretHeader.data(), PageSecretHeader.size()));
        secret != head.end())
        plan.Request.Secret = std::string(ViewOf(secret->value()));
    plan.HeadOnly = method == http::verb::head;
    plan.KeepAlive = head.keep_alive();
    plan.ChunkedAllowed = head.version() >= 11;
    // This holds only while the body is still unread: a request without one, or one already
    // complete, needs no 100 Continue.
    plan.ExpectsContinue = !parser.is_done() && SameTextAscii(ViewOf(head[http::field::expect]), "100-continue");
    return plan;
}

int RefusalForReadError(const boost::system::error_code& error, bool readingHead) {
    if (error == http::error::header_limit) return 431;
    // A full read buffer means the part being read is too large: the head while readingHead, the
    // body otherwise.
    if (error == http::error::buffer_overflow) return readingHead ? 431 : 413;
    if (error == http::error::body_limit) return 413;
    // Every other error of the parser is a malformed request; the connection's own end is none.
    const boost::system::error_code parserError = http::error::end_of_stream;
    // End of stream, a partial message and a need for more bytes mean the client stopped sending;
    // errors of other categories, such as socket errors, also give 0.
    if (error.category() == parserError.category() && error != http::error::end_of_stream &&
        error != http::error::partial_message && error != http::error::need_more)
        return 400;
    return 0;
}

}  // namespace quill::viewer

// The page server's HTTP rules over bytes in memory: what it refuses from the head alone, how
// answers are framed, and connections kept for further requests.

#include "viewer/core/HttpExchange.h"
#include "viewer/core/HttpPageServer.h"
#include "viewer/core/HttpRequestHead.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

constexpr std::int32_t Port = 5055;
const std::string Host = "Host: 127.0.0.1:5055\r\n";

// A body of count bytes of 'p' that tells its length only by ending.
// count bytes of 'p'; then the end, or with failAtEnd an exception as a damaged body gives.
class Pages final : public BodySource {
public:
    explicit Pages(std::size_t count, bool failAtEnd = false) : left_(count), failAtEnd_(failAtEnd) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        // The throw comes only on the read after all count bytes were given, in the place where a
        // return of 0 would have ended the body.
        if (left_ == 0 && failAtEnd_) throw std::runtime_error("damaged");
        // A return of 0 marks the body's end.
        const std::size_t n = std::min(capacity, left_);
        std::fill(buffer, buffer + n, 'p');
        left_ -= n;
        return n;
    }

private:
    std::size_t left_;
    bool failAtEnd_;
};

// Answers every request with its path as a text body, or a streamed body of "/stream/<n>" bytes.
PageResponse EchoPath(const PageRequest& request) {
    PageResponse response;
    // rfind with position 0 tests for a prefix, and substr(8) skips the 8 characters of
    // "/stream/".
    if (request.Path.rfind("/stream/", 0) == 0) {
        response.Stream = std::make_unique<Pages>(std::stoul(request.Path.substr(8)));
    } else {
        // The body echoes what the server parsed. For example, "/x", then " deflate", then " basic
        // YTpi" gives the 21 bytes that the "Basic credentials" case expects.
        response.Body = request.Path + (request.AcceptsDeflate ? " deflate" : "") +
                        (request.Authorization ? " " + *request.Authorization : "");
    }
    return response;
}

// All of bytes is taken as one connection's input, and everything the server writes back is
// returned, with several answers concatenated.
std::string Answer(const std::string& bytes) { return AnswerRawRequests(bytes, Port, EchoPath); }

std::string StatusLineOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

TEST(HttpExchange, RefusesFromTheHeadAlone) {
    std::string manyLines;
    // 20000 lines of 8 bytes make 160000 bytes of head, which the server refuses with 431.
    for (int i = 0; i < 20000; ++i) manyLines += "X-A: b\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    // The order of the cases shows the order of the checks: a foreign Host gives 403 even when the
    // length is also too large. 65537 and 0x10001 are one byte past 65536.
    const Case cases[] = {
        {"foreign Host", "GET / HTTP/1.1\r\nHost: localhost:5055\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"foreign Host before a body too large",
         "POST / HTTP/1.1\r\nHost: evil\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"two Host headers", "GET / HTTP/1.1\r\n" + Host + Host + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"two Host headers, one foreign", "GET / HTTP/1.1\r\n" + Host + "Host: evil\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"body too large", "POST / HTTP/1.1\r\n" + Host + "Content-Length: 65537\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
        {"chunked body too large",
         "POST / HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\n\r\n10001\r\n" + std::string(0x10001, 'x') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"head too large", "GET / HTTP/1.1\r\n" + Host + manyLines + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"Bearer", "GET / HTTP/1.1\r\n" + Host + "Authorization: Bearer abc\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"Digest", "GET / HTTP/1.1\r\n" + Host + "Authorization: Digest username=\"a\"\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"Basic twice",
         "GET / HTTP/1.1\r\n" + Host + "Authorization: Basic YTpi\r\nAuthorization: Basic YTpi\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"PUT", "PUT / HTTP/1.1\r\n" + Host + "\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"malformed", "GET / HTTP/9\r\n" + Host + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"two lengths", "POST / HTTP/1.1\r\n" + Host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 400 Bad Request"},
        // Whatever follows such a head is not read as a next request.
        {"chunked, then another coding",
         "POST / HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\nGET / HTTP/1.1\r\n" + Host + "\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"another coding alone", "POST / HTTP/1.1\r\n" + Host + "Transfer-Encoding: gzip\r\n\r\nGET / HTTP/1.1\r\n" + Host + "\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"chunked twice", "POST / HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"a trailer field the parser cannot hold",
         "POST / HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: " + std::string(65534, 'a') +
             "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"chunk framing beyond the body's bound",
         "POST / HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\n\r\n" + [] {
             std::string chunks;
             // Each chunk is 10 bytes of framing for 1 byte of data. The 30000 data bytes are well
             // under 65536, yet the framing alone comes to 300000 bytes, and that is what draws
             // the 413.
             for (int i = 0; i < 30000; ++i) chunks += "1;x=y\r\na\r\n";
             return chunks;
         }(),
         "HTTP/1.1 413 Payload Too Large"},
    };
    for (const Case& c : cases) {
        const std::string answer = Answer(c.bytes);
        EXPECT_EQ(StatusLineOf(answer), c.status) << c.what << ": " << answer.substr(0, 300);
        // Every refusal closes the connection.
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << c.what;
        // The search begins at position 1, so a second status line anywhere would be found. None
        // is expected: bytes after a refused head are never answered.
        EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << c.what << ": one answer only";
    }
    // A refusal has no body, so it carries Content-Length: 0.
    EXPECT_EQ(Answer("GET / HTTP/1.1\r\nHost: evil\r\n\r\n"), "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(HttpExchange, PassesTheRequestOnAndFramesTheAnswer) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string answer;
    };
    const std::string keep = "Connection: keep-alive\r\n\r\n";
    // In the "text" case, %2B is decoded to '+', a plain '+' stays '+', and the query is dropped,
    // leaving "/a+b+c.htm" at 10 bytes. The scheme of the credentials keeps its own case, as in
    // "basic".
    const Case cases[] = {
        {"text", "GET /a%2Bb+c.htm?q=1 HTTP/1.1\r\n" + Host + "\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n" + keep + "/a+b+c.htm"},
        {"Basic credentials and deflate",
         "GET /x HTTP/1.1\r\n" + Host + "Authorization: basic YTpi\r\nAccept-Encoding: gzip, deflate, br\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 21\r\n" + keep + "/x deflate basic YTpi"},
        {"empty Authorization is none", "GET /x HTTP/1.1\r\n" + Host + "Authorization: \r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n" + keep + "/x"},
        {"HEAD", "HEAD /x HTTP/1.1\r\n" + Host + "\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n" + keep},
        {"chunked with a case of its own", "POST /x HTTP/1.1\r\n" + Host + "Transfer-Encoding: Chunked\r\n\r\n1\r\na\r\n0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n" + keep + "/x"},
        {"small stream", "GET /stream/3 HTTP/1.1\r\n" + Host + "\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n" + keep + "ppp"},
        {"long stream, chunked", "GET /stream/70000 HTTP/1.1\r\n" + Host + "\r\n",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + keep + "10000\r\n" + std::string(0x10000, 'p') +
             "\r\n1170\r\n" + std::string(0x1170, 'p') + "\r\n0\r\n\r\n"},
        {"long stream to HTTP/1.0, to the close", "GET /stream/70000 HTTP/1.0\r\n" + Host + "\r\n",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(70000, 'p')},
        {"body read, then answered", "POST /x HTTP/1.1\r\n" + Host + "Content-Length: 3\r\nConnection: close\r\n\r\nabc",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n/x"},
        {"continue", "POST /x HTTP/1.1\r\n" + Host + "Expect: 100-continue\r\nContent-Length: 1\r\n\r\na",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n" + keep + "/x"},
        {"two requests, the second closing",
         "GET /1 HTTP/1.1\r\n" + Host + "\r\nGET /2 HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\nGET /3 HTTP/1.1\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n" + keep + "/1" +
             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n/2"},
        {"incomplete head", "GET /x HTTP/1.1\r\n" + Host, ""},
        {"incomplete body", "POST /x HTTP/1.1\r\n" + Host + "Content-Length: 5\r\n\r\nab", ""},
    };
    // The 70000-byte stream is sent as chunks of 0x10000 and 0x1170 bytes (65536 + 4464). To
    // HTTP/1.0 it is sent without framing, up to the close. An incomplete head or body gets no
    // answer at all. In the two-request case the third request gets nothing, because the second
    // asked to close.
    for (const Case& c : cases) EXPECT_EQ(Answer(c.bytes), c.answer) << c.what;
}

TEST(HttpExchange, AnErrorOfTheHandlerIsStatus500WithItsText) {
    // Whatever the handler throws becomes a 500. Its message is the text/html body, and the
    // connection is closed.
    const std::string answer = AnswerRawRequests("GET /x HTTP/1.1\r\n" + Host + "Connection: close\r\n\r\n", Port,
                                                 [](const PageRequest&) -> PageResponse { throw std::runtime_error("broken"); });
    EXPECT_EQ(answer, "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\nContent-Length: 6\r\n"
                      "Connection: close\r\n\r\nbroken");
}

// A HEAD answer is the GET's head, framing included, without the body.
TEST(HttpExchange, HeadAnswersCarryTheHeadOfTheGet) {
    // The stream lengths 65536 and 70000 lie on either side of the size at which the 70000-byte
    // stream is chunked. Both HTTP versions are tried, so the framing choices in HEAD answers
    // match those in GET answers.
    for (const std::string path : {"/x", "/stream/3", "/stream/65536", "/stream/70000"})
        for (const std::string version : {"HTTP/1.1", "HTTP/1.0"}) {
            const std::string get = Answer("GET " + path + " " + version + "\r\n" + Host + "\r\n");
            const std::string head = Answer("HEAD " + path + " " + version + "\r\n" + Host + "\r\n");
            // The expected HEAD answer is the GET answer cut just after the blank line that ends
            // its head.
            EXPECT_EQ(head, get.substr(0, get.find("\r\n\r\n") + 4)) << path << " " << version;
        }
}

// A body that fails before its first byte is sent gives a 500 that closes the connection; one
// that fails later cuts the answer short. Either way the connection ends there.
TEST(HttpExchange, ABodyThatThrowsEndsItsConnection) {
    const auto failing = [](const PageRequest& request) {
        PageResponse response;
        // "/0" fails on the first read; "/100000" fails after 100000 bytes, which is past the
        // first 0x10000-byte chunk.
        response.Stream = std::make_unique<Pages>(std::stoul(request.Path.substr(1)), true);
        return response;
    };
    const std::string next = "GET /1 HTTP/1.1\r\n" + Host + "\r\n";
    EXPECT_EQ(StatusLineOf(AnswerRawRequests("GET /0 HTTP/1.1\r\n" + Host + "\r\n" + next, Port, failing)),
              "HTTP/1.1 500 Internal Server Error");
    const std::string cut = AnswerRawRequests("GET /100000 HTTP/1.1\r\n" + Host + "\r\n" + next, Port, failing);
    EXPECT_EQ(StatusLineOf(cut), "HTTP/1.1 200 OK");
    EXPECT_NE(cut.find("Transfer-Encoding: chunked"), std::string::npos);
    // The last chunk "0\r\n\r\n" is never written, so a client cannot take the cut body for a
    // whole one.
    EXPECT_EQ(cut.find("0\r\n\r\n"), std::string::npos) << "a cut answer must not look complete";
    // A single status line means the pipelined next request was never answered.
    EXPECT_EQ(test::CountOccurrencesOf(cut, "HTTP/1.1"), 1u);
}

TEST(HttpExchange, DeflateIsTakenUnlessItsWeightIsZero) {
    struct Case {
        const char* value;
        bool deflate;
    };
    // Any weight made only of zeros refuses deflate. "*" accepts deflate unless its own weight is
    // 0, and an explicit "deflate;q=0" overrides "*". Names match whole and without regard to
    // case, so "deflated" does not count as deflate.
    const Case cases[] = {
        {"gzip, deflate, br", true}, {"DEFLATE", true},       {"deflate;q=0.5", true},    {"deflate ; q=1", true},
        {"", false},                 {"gzip, br", false},     {"deflate;q=0", false},     {"deflate; q=0.000", false},
        {"*", true},                 {"*;q=0", false},        {"*, deflate;q=0", false},  {"identity", false},
        {"deflated", false},         {"gzip;q=0, *", true},
    };
    for (const Case& c : cases) EXPECT_EQ(AcceptsDeflate(c.value), c.deflate) << c.value;
}

}  // namespace
}  // namespace quill::viewer

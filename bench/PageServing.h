#pragma once
// What the serving benchmarks share: a book served by the page server as the viewer serves it
// (its engine's secret, a navigation pending), the requests the viewer's browser engine makes for
// the book's files, and the answers' bodies decoded for a check against the files.

#include "viewer/core/EbookManager.h"

#include <memory>
#include <string>
#include <vector>

namespace quill::bench {

// The secret the benchmarks' clients send in viewer::PageSecretHeader, as the engine does.
extern const std::string BenchPageSecret;

// An ebook archive served by the page server from port 17055 upward (above where the tests'
// port searches begin), with the benchmarks' secret and a navigation that stays pending, as
// while the window loads a page.
struct ServedBook {
    explicit ServedBook(std::string archiveBytes);
    std::string Archive;
    std::unique_ptr<viewer::TEbookManager> Manager;
    int Port() const { return Manager->Port; }
    std::string Host() const;
};

// The ebook archive of Debian's cppreference pages as the builder writes it at "Best
// compression", start page WelcomePage; pages gets the pages' file names ("/" between folders),
// in the builder's list order.
constexpr const char* WelcomePage = "en/index.html";
std::string BuildCppReferenceArchive(std::vector<std::string>& pages);

// What a request asks for, as the engine tells the server in its headers.
enum class Fetched { Document, StyleSheet, Script, Image, Other };
Fetched FetchedAs(const std::string& path);

struct RequestStyle {
    bool BrowserHeaders = true;  // the engine's headers; else Host and Connection only
    bool CloseEach = false;      // Connection: close, else keep-alive
    bool Secret = true;          // the engine's secret header
};

// The request for path ("/" between folders, no leading "/") under prefix ("/" for the page
// server), with the headers of the engine (Chrome 102 in Qt WebEngine 6.4) for that kind of file.
std::string EngineRequest(const std::string& prefix, const std::string& path, const std::string& host,
                          const RequestStyle& style);

// The body of an answer with its Content-Encoding undone (deflate, as a zlib stream or raw, and
// gzip); raises on a coding it does not know or a damaged stream.
std::string DecodedBody(const std::string& body, const std::string& contentEncoding);

}  // namespace quill::bench

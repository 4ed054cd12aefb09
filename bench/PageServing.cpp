/*
 * Sets up a book served the way the viewer serves it, builds the requests for it, and decodes the
 * answers that the serving benchmarks compare against the book's files. ServedBook owns the
 * archive bytes and a TEbookManager over them, with a navigation recorded in the manager's
 * history. EngineRequest composes a GET whose extra headers depend on the kind FetchedAs infers
 * from the path's extension. DecodedBody undoes gzip or deflate with zlib so bodies can be
 * compared byte for byte. BuildCppReferenceArchive lists the reference folder, writes it with the
 * builder's archive writer into a temporary folder and returns the file's bytes.
 */
#include "bench/PageServing.h"

#include "bench/BenchSupport.h"
#include "bench/RealBooks.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ArchiveFormat.h"
#include "package/Streams.h"
#include "viewer/core/HttpExchange.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <zlib.h>

namespace quill::bench {

// Given to each ServedBook's manager and sent by EngineRequest when the style asks for it, so the
// two always agree.
const std::string BenchPageSecret = "bench-3f9a61c2d84e07b5";

namespace {

constexpr std::int32_t FirstPort = 17055;

const char* const UserAgent =
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 "
    "Chrome/102.0.5005.177 Safari/537.36";

// The engine's headers by what is fetched, after Host and Connection.
std::vector<std::string> EngineHeaders(Fetched kind, const std::string& referer) {
    // Each kind gets its own header set. Only documents carry no Referer, and Other falls through
    // to the generic set below.
    switch (kind) {
    case Fetched::Document:
        return {"Upgrade-Insecure-Requests: 1", UserAgent,
                "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;"
                "q=0.8,application/signed-exchange;v=b3;q=0.9",
                "Sec-Fetch-Site: none", "Sec-Fetch-Mode: navigate", "Sec-Fetch-User: ?1", "Sec-Fetch-Dest: document",
                "Accept-Encoding: gzip, deflate, br"};
    case Fetched::StyleSheet:
        return {UserAgent, "Accept: text/css,*/*;q=0.1", "Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: no-cors",
                "Sec-Fetch-Dest: style", "Referer: " + referer, "Accept-Encoding: gzip, deflate, br"};
    case Fetched::Script:
        return {UserAgent, "Accept: */*", "Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: no-cors",
                "Sec-Fetch-Dest: script", "Referer: " + referer, "Accept-Encoding: gzip, deflate, br"};
    case Fetched::Image:
        return {UserAgent, "Accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8",
                "Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: no-cors", "Sec-Fetch-Dest: image",
                "Referer: " + referer, "Accept-Encoding: gzip, deflate, br"};
    case Fetched::Other:
        break;
    }
    return {UserAgent, "Accept: */*", "Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: cors", "Sec-Fetch-Dest: empty",
            "Referer: " + referer, "Accept-Encoding: gzip, deflate, br"};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size check comes first so that the subtraction cannot wrap around for a short text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Inflated(const std::string& body, int windowBits) {
    z_stream stream{};
    // windowBits selects the format: 16 + MAX_WBITS expects a gzip header, MAX_WBITS a zlib
    // header, and a negative value raw deflate.
    if (inflateInit2(&stream, windowBits) != Z_OK) throw std::runtime_error("zlib does not start");
    // zlib's input pointer is not const, but inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    std::string out;
    char buffer[65536];
    int status = Z_OK;
    // Inflates into the 64 KiB buffer over and over, appending what each call produced, until zlib
    // stops returning Z_OK.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        // Z_BUF_ERROR with no input left means the body ended before the stream did. The loop
        // stops and the check below raises.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    // Only a complete stream is accepted, and any input after its end is ignored.
    if (status != Z_STREAM_END) throw std::runtime_error("a damaged compressed body");
    return out;
}

}  // namespace

ServedBook::ServedBook(std::string archiveBytes) : Archive(std::move(archiveBytes)) {
    viewer::ManagerOptions options;
    options.FirstPort = FirstPort;
    options.PageSecret = BenchPageSecret;
    // The manager receives a pointer into Archive. Archive is declared, and so constructed, before
    // Manager, and it must not change afterwards.
    Manager = std::make_unique<viewer::TEbookManager>(Archive.data(), options);
    // Records a navigation to the page server's own root in the manager's history.
    Manager->History->AddTransaction("http://127.0.0.1:" + Manager->PortText + "/");
}

std::string ServedBook::Host() const { return viewer::LoopbackHost(Manager->Port); }

std::string BuildCppReferenceArchive(std::vector<std::string>& pages) {
    RealCorpus corpus = ListCorpus({CppReferenceFolder});
    pages.clear();
    for (std::string name : corpus.Pages) {
        // The builder's names use backslashes, while the returned names use slashes for URLs.
        std::replace(name.begin(), name.end(), '\\', '/');
        pages.push_back(std::move(name));
    }
    builder::TResourceCollection_v2 writer(corpus.Root, BestLevelIndex);
    // The backslash names move into the writer only after the slash copies have been made.
    writer.FileNames = std::move(corpus.Pages);
    writer.Settings.WriteString("params", "start", std::string(WelcomePage));
    TempFolder scratch;
    // The writer takes its library from a lib folder that holds a loadable library under that file
    // name.
    WriteFile(scratch.Path() / "lib" / "folioview.dll", test::LoadableLibrary());
    const std::string path = (scratch.Path() / "book.bin").string();
    {
        FileStream output(path, FileStream::Mode::Create);
        writer.WriteEbookArchive(output, (scratch.Path() / "lib").string(), {});
    }
    std::printf("book: %zu files of %s at \"Best compression\"\n", pages.size(), CppReferenceFolder);
    return ReadWholeFile(path);
}

Fetched FetchedAs(const std::string& path) {
    // Suffixes are matched case-sensitively, so "page.HTML" counts as Other.
    for (const char* tail : {".html", ".htm", ".php"})
        if (EndsWith(path, tail)) return Fetched::Document;
    if (EndsWith(path, ".css")) return Fetched::StyleSheet;
    if (EndsWith(path, ".js")) return Fetched::Script;
    for (const char* tail : {".png", ".svg", ".gif", ".jpg", ".jpeg", ".ico", ".webp"})
        if (EndsWith(path, tail)) return Fetched::Image;
    return Fetched::Other;
}

std::string EngineRequest(const std::string& prefix, const std::string& path, const std::string& host,
                          const RequestStyle& style) {
    std::string request = "GET " + prefix + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: " +
                          (style.CloseEach ? "close" : "keep-alive") + "\r\n";
    // The Referer is always the welcome page under the prefix, whatever file is requested.
    if (style.BrowserHeaders)
        for (const std::string& header : EngineHeaders(FetchedAs(path), "http://" + host + prefix + WelcomePage))
            request += header + "\r\n";
    if (style.Secret) request += std::string(viewer::PageSecretHeader) + ": " + BenchPageSecret + "\r\n";
    return request + "\r\n";
}

std::string DecodedBody(const std::string& body, const std::string& contentEncoding) {
    // An absent or identity coding returns the body unchanged.
    if (contentEncoding.empty() || contentEncoding == "identity") return body;
    if (contentEncoding == "gzip") return Inflated(body, 16 + MAX_WBITS);
    // Deflate may arrive as a zlib stream or as raw deflate. The zlib form is tried first, and any
    // failure retries the body as raw.
    if (contentEncoding == "deflate") {
        try {
            return Inflated(body, MAX_WBITS);
        } catch (const std::runtime_error&) {
            return Inflated(body, -MAX_WBITS);
        }
    }
    throw std::runtime_error("an answer in " + contentEncoding);
}

}  // namespace quill::bench

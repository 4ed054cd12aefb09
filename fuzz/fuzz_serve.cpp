// One request of any path, Host and Authorization header to the page server's handler, over a
// fixed small ebook with and without users, with and without a pending navigation and with
// highlighting on or off, from the viewer's engine or another client. No socket is opened.
//
// Input: one byte of flags, then the fields request target, Host, Authorization and search
// text, separated by "\n".

#include "FuzzArchive.h"
#include "package/AnsiText.h"
#include "package/IniText.h"
#include "package/PasswordVerifier.h"
#include "package/ValueCodec.h"
#include "package/ZStreams.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/GeneratedPages.h"
#include "viewer/core/RequestPath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

enum Flags : std::uint8_t {
    WithUsers = 1,
    Pending = 2,
    HighlightOn = 4,
    CaseSensitive = 8,
    OwnHost = 16,       // the Host field is ignored and the right one sent
    NoAuthorization = 32,
    TakesDeflate = 64,  // the request accepts deflate: a single entry goes as stored
    FromEngine = 128,   // the request carries the engine's secret; else the Authorization field as one
};

std::string Settings(bool withUsers) {
    quill::MemIniFile ini;
    ini.WriteString("params", "start", "index.htm");
    ini.WriteBytes("params", "about", "<p>About <img src=\"http://ebook.local/pic.jpg\"></p>\r\nebook.local\r\n");
    ini.WriteString("bookmarks", "Start", "index.htm");
    ini.WriteString("bookmarks", "Away", "http://example.org/");
    if (withUsers) {
        ini.WriteString("users", "ann", "secret");
        ini.WriteString("users", "bob", "");
        // A verifier of few rounds keeps each guess cheap.
        ini.WriteString("users", "cid", quill::MakePasswordVerifier("word", 1));
    }
    return ini.ToText();
}

std::string Ebook(bool withUsers) {
    return quill::fuzz::BuildArchive({
        {"config.ini", Settings(withUsers)},
        {"folioview.dll", "\x7f" "ELF library bytes"},
        {"index.htm", "<html><body><a href=\"page.htm\">Page</a> Text text TEXT <b>text</b></body></html>"},
        {"sub\\page.htm", "<p>In a sub folder: text</p>"},
        {"c++.htm", "plus <i>page</i>"},
        {"pic.jpg", "\xff\xd8\xff text in a picture"},
        {"style.css", "body { color: black } /* text */"},
        {"empty.htm", ""},
        {"twice.htm", "first <p>text</p>"},
        {"twice.htm", "second text"},
        {"damaged.htm", "\x78\xda not deflate data", true},
        {"cut.htm", std::string("\x78\xda\x2b\x49\xad\x28", 6), true},
    });
}

const std::string& ArchiveOf(bool withUsers) {
    static const std::string plain = Ebook(false), guarded = Ebook(true);
    return withUsers ? guarded : plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const auto fields =
        quill::fuzz::SplitFields(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), 4);
    const std::string& target = fields[0];
    const bool withUsers = flags & WithUsers;

    quill::viewer::PageRequest request;
    request.Path = quill::viewer::DecodeRequestPath(target);
    // Escapes only shorten the path, and "%00" never becomes a NUL byte.
    if (request.Path.size() > target.size() ||
        std::count(request.Path.begin(), request.Path.end(), '\0') > std::count(target.begin(), target.end(), '\0'))
        std::abort();
    if (target.find('%') == std::string::npos && request.Path != target.substr(0, target.find('?'))) std::abort();

    quill::viewer::ManagerOptions options;
    options.Listen = false;
    quill::viewer::TEbookManager manager(ArchiveOf(withUsers).data(), options);
    request.Host = (flags & OwnHost) ? "127.0.0.1:" + manager.PortText : fields[1];
    request.Secret = (flags & FromEngine) ? manager.PageSecret() : fields[2];
    if (!(flags & NoAuthorization)) request.Authorization = fields[2];
    if (flags & Pending) manager.History->AddTransaction("http://127.0.0.1:" + manager.PortText + target);
    if (flags & HighlightOn) manager.SetHighlight(fields[3], flags & CaseSensitive);

    request.AcceptsDeflate = flags & TakesDeflate;

    quill::viewer::PageResponse response = manager.ServePage(request);
    while (response.Deferred) response = response.Deferred(std::stop_token());
    // A stored stream goes out as it is: a single entry that inflates to something.
    if (response.Header("Content-Encoding") == "deflate" && (!response.Stream || !response.Stream->Length()))
        std::abort();
    response.ReadStreamIntoBody();
    // ... and only once it is known to be whole.
    if (response.Header("Content-Encoding") == "deflate") {
        quill::MemoryView stored(response.Body.data(), response.Body.size());
        quill::MemoryStream inflated;
        quill::DecompressStream(stored, inflated);
    }

    if (request.Host != "127.0.0.1:" + manager.PortText) {
        if (response.Status != 403 || !response.Body.empty()) std::abort();
        return 0;
    }
    if (request.Path.empty() || request.Path == "/") {
        if (response.Status != 200 || !response.Body.empty() || !response.Headers.empty()) std::abort();
        return 0;
    }
    if (response.Header("Cache-Control") != "no-cache") std::abort();
    // Pages of other origins in the window get nothing of an answer with a body.
    if (response.Header("Cross-Origin-Resource-Policy") != "same-origin") std::abort();
    // Any other client gets the answer given outside a navigation and commits nothing.
    if (!(flags & FromEngine)) {
        if (response.Status != 200 || response.Body != quill::viewer::TransactionNotInitiatedText ||
            manager.History->HasPending() != bool(flags & Pending))
            std::abort();
        return 0;
    }
    if (response.Status == 401) {
        // Only an ebook with users asks, and never for the two generated pages.
        if (!withUsers || request.Path == quill::viewer::NavigationPagePath ||
            request.Path == quill::viewer::AboutPagePath)
            std::abort();
        if (response.Header("WWW-Authenticate") != "Basic realm=\"Protected\"") std::abort();
    } else if (response.Status != 200) {
        std::abort();
    }
    // A page not found commits the one navigation; every other answer leaves it pending.
    if ((flags & Pending) && (response.Body == quill::viewer::PageNotFoundText) == manager.History->HasPending())
        std::abort();
    return 0;
}

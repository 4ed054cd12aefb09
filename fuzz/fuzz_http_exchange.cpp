// Raw request bytes, as one client connection sends them, through the page server's own
// connection code (over a socket pair) to the request handler of a small ebook, and the bytes
// the server answers. No port is opened.
//
// Input: one byte of flags, then the bytes of the connection.

#include "FuzzArchive.h"
#include "package/PasswordVerifier.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/HttpPageServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

enum Flags : std::uint8_t {
    WithUsers = 1,
    Pending = 2,
    HighlightOn = 4,
    Deferring = 8,    // every answer comes from deferred work
    FromEngine = 16,  // every request carries the engine's secret, whatever its header says
};

std::string Ebook(bool withUsers) {
    return quill::fuzz::BuildArchive({
        {"config.ini", std::string("[params]\r\nstart=index.htm\r\n") +
                           (withUsers ? "[users]\r\nann=secret\r\ncid=" + quill::MakePasswordVerifier("word", 1) + "\r\n" : "")},
        {"folioview.dll", "\x7f" "ELF library bytes"},
        {"index.htm", "<html><body>Text <b>text</b></body></html>"},
        {"big.htm", std::string(200000, 't')},
        {"c++.htm", "plus"},
        {"empty.htm", ""},
        {"twice.htm", "first"},
        {"twice.htm", "second"},
        {"damaged.htm", "\x78\xda not deflate data", true},
    });
}

const std::string& ArchiveOf(bool withUsers) {
    static const std::string plain = Ebook(false), guarded = Ebook(true);
    return withUsers ? guarded : plain;
}

bool StartsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    quill::viewer::ManagerOptions options;
    options.Listen = false;
    quill::viewer::TEbookManager manager(ArchiveOf(flags & WithUsers).data(), options);
    if (flags & Pending) manager.History->AddTransaction("navigation");
    if (flags & HighlightOn) manager.SetHighlight("text", false);
    int requests = 0;
    const std::string answer =
        quill::viewer::AnswerRawRequests(bytes, manager.Port, [&](const quill::viewer::PageRequest& request) {
            ++requests;
            // What reaches the handler passed the server's checks.
            if (request.Host != quill::viewer::LoopbackHost(manager.Port)) std::abort();
            if (request.Authorization && request.Authorization->size() >= quill::viewer::MaxRequestHeadBytes)
                std::abort();
            quill::viewer::PageRequest asked = request;
            if (flags & FromEngine) asked.Secret = manager.PageSecret();
            if (!(flags & Deferring)) return manager.ServePage(asked);
            quill::viewer::PageResponse later;
            later.Deferred = [&manager, asked](std::stop_token) { return manager.ServePage(asked); };
            return later;
        });

    if (answer.empty()) return 0;
    if (!StartsWith(answer, "HTTP/1.1 ")) std::abort();
    // A refusal is the connection's last answer and comes before any handler.
    const int status = std::atoi(answer.c_str() + 9);
    if (status == 400 || status == 403 || status == 405 || status == 413 || status == 431) {
        if (requests != 0) return 0;  // an earlier request was answered; the refusal is later
        if (answer.find("Connection: close\r\n") == std::string::npos) std::abort();
        if (answer.find("HTTP/1.1 ", 1) != std::string::npos) std::abort();
    } else if (status != 100 && status != 200 && status != 401 && status != 500) {
        std::abort();
    }
    return 0;
}

// The page server's request handler.

#include "viewer/core/EbookManager.h"

#include "package/AnsiText.h"
#include "package/ArchiveFormat.h"
#include "package/HtmlHighlighter.h"
#include "viewer/core/EntryBody.h"
#include "viewer/core/GeneratedPages.h"
#include "viewer/core/HttpExchange.h"
#include "viewer/core/RequestPath.h"

#include <algorithm>

namespace quill::viewer {

namespace {

PageResponse HtmlAnswer(int status, std::string body) {
    PageResponse response;
    response.Status = status;
    response.SetHeader("Cache-Control", "no-cache");
    response.SetHeader("Content-Type", "text/html");
    response.Body = std::move(body);
    return response;
}

// The generated pages hold the settings' 8-bit text, which is UTF-8.
PageResponse GeneratedAnswer(std::string page) {
    PageResponse response = HtmlAnswer(200, std::move(page));
    response.SetHeader("Content-Type", "text/html; charset=utf-8");
    return response;
}

PageResponse LoginAnswer() {
    PageResponse response = HtmlAnswer(401, "<HTML><BODY><H2>401 Unauthorized</H2></BODY></HTML>");
    response.SetHeader("WWW-Authenticate", "Basic realm=\"" + std::string(LoginRealm) + "\"");
    return response;
}

// Highlighting marks only HTML pages (by the path's extension, as the answer's type is chosen):
// style sheets, scripts, plain text and pictures go out as they are.
bool ShowsAsPage(std::string_view path) {
    return !IsBinaryExtension(ExtensionOf(path)) && ContentTypeOf(path) == "text/html";
}

std::string HighlightSpan(std::string_view searchText) {
    return "<span style=\"background:yellow;mso-highlight:yellow\">" + std::string(searchText) + "</span>";
}

}  // namespace

PageResponse TEbookManager::ServePage(const PageRequest& request) {
    // Pages of other sites that reach this port through a name of their own get nothing.
    if (request.Host != LoopbackHost(Port)) return PageResponse{403, {}, {}, nullptr, {}};
    const std::string& path = request.Path;
    if (path.empty() || path == "/") return PageResponse{};
    if (!History->HasPending()) return HtmlAnswer(200, std::string(TransactionNotInitiatedText));
    if (path == NavigationPagePath) return GeneratedAnswer(BuildNavigationPage());
    if (path == AboutPagePath) return GeneratedAnswer(BuildAboutPage());
    if (!LoginAccepts(request)) return LoginAnswer();

    std::vector<std::int32_t> entries = MatchingEntries(path);
    const HighlightState highlight = Highlight();
    if (std::all_of(entries.begin(), entries.end(),
                    [this](std::int32_t index) { return checks_.Known(index).has_value(); }))
        return AnswerEntries(path, entries, request.AcceptsDeflate, highlight);
    // An entry's stream is checked whole once before it is served: slow work, run off the server's
    // I/O threads. It stops when asked, between pieces, and then touches nothing more.
    PageResponse checking;
    checking.Deferred = [this, path, entries = std::move(entries), acceptsDeflate = request.AcceptsDeflate,
                         highlight](std::stop_token stop) {
        for (const std::int32_t index : entries)
            if (!checks_.Check(*Invoker, index, stop)) return PageResponse{};
        if (stop.stop_requested()) return PageResponse{};
        return AnswerEntries(path, entries, acceptsDeflate, highlight);
    };
    return checking;
}

bool TEbookManager::LoginAccepts(const PageRequest& request) {
    if (Setup.Users.empty()) return true;
    if (!request.Authorization) return false;
    std::optional<Credentials> credentials = ParseBasicCredentials(*request.Authorization);
    if (!credentials || !login_.Accepts(Setup.Users, *credentials)) return false;
    Authorized = true;
    return true;
}

std::vector<std::int32_t> TEbookManager::MatchingEntries(const std::string& path) const {
    const std::string key = UpperCaseAscii(path);
    auto match = std::lower_bound(entryKeys_.begin(), entryKeys_.end(), key,
                                  [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
    std::vector<std::int32_t> entries;
    for (; match != entryKeys_.end() && match->first == key; ++match) entries.push_back(match->second);
    return entries;
}

PageResponse TEbookManager::AnswerEntries(const std::string& path, const std::vector<std::int32_t>& entries,
                                          bool acceptsDeflate, const HighlightState& highlight) {
    bool empty = true;
    for (const std::int32_t index : entries) {
        const EntryCheck check = *checks_.Known(index);
        // One answer for a damaged entry whatever the request takes: the error's text, as a page.
        if (!check.Error.empty()) return HtmlAnswer(200, check.Error);
        empty = empty && check.Empty;
    }
    if (empty) {
        History->CommitNext();
        return HtmlAnswer(200, std::string(PageNotFoundText));
    }
    PageResponse response = HtmlAnswer(200, {});
    response.SetHeader("Content-Type", std::string(ContentTypeOf(path)));
    if (highlight.Highlight && !highlight.SearchText.empty() && ShowsAsPage(path)) {
        response.Stream = std::make_unique<InflatedEntries>(
            *Invoker, entries, checks_.Limit(),
            HtmlHighlighter(highlight.SearchText, HighlightSpan(highlight.SearchText), highlight.CaseSensitive));
    } else if (acceptsDeflate && entries.size() == 1) {
        // Checked whole: the stored stream itself can go out.
        response.SetHeader("Content-Encoding", "deflate");
        response.Stream = std::make_unique<StoredEntry>(*Invoker, entries.front());
    } else {
        response.Stream = std::make_unique<InflatedEntries>(*Invoker, entries, checks_.Limit());
    }
    return response;
}

}  // namespace quill::viewer

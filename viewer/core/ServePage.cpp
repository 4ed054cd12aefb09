// The page server's request handler.

#include "viewer/core/EbookManager.h"

#include "package/AnsiText.h"
#include "package/ArchiveFormat.h"
#include "package/PageText.h"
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

    PageResponse response = HtmlAnswer(200, {});
    response.SetHeader("Content-Type", std::string(ContentTypeOf(path)));
    const std::vector<std::int32_t> entries = MatchingEntries(path);
    const HighlightState highlight = Highlight();
    if (highlight.Highlight && !IsBinaryExtension(ExtensionOf(path))) {
        try {
            response.Body = HighlightedEntries(entries, highlight);
        } catch (const std::exception& error) {
            // The status line has gone out by now: the error's text is the body.
            response.Body = error.what();
            return response;
        }
        if (!response.Body.empty()) return response;
    } else if (SetEntryBody(entries, request.AcceptsDeflate, response)) {
        return response;
    }
    response.SetHeader("Content-Type", "text/html");
    response.Body = PageNotFoundText;
    History->CommitNext();
    return response;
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

std::string TEbookManager::HighlightedEntries(const std::vector<std::int32_t>& entries,
                                              const HighlightState& highlight) const {
    const std::string span = HighlightSpan(highlight.SearchText);
    MemoryStream body;
    for (const std::int32_t index : entries) {
        MemoryStream page;
        Invoker->ExtractEntry(index, page);
        ReplaceOutsideTags(page, body, highlight.SearchText, span, highlight.CaseSensitive);
    }
    return std::move(body.Bytes());
}

bool TEbookManager::SetEntryBody(const std::vector<std::int32_t>& entries, bool acceptsDeflate,
                                PageResponse& response) const {
    std::vector<EntryStart> starts;
    for (const std::int32_t index : entries) starts.push_back(PeekEntry(*Invoker, index));
    if (std::all_of(starts.begin(), starts.end(), [](EntryStart start) { return start == EntryStart::Empty; }))
        return false;
    // A damaged stream is inflated, so that its error is the answer rather than the browser's.
    if (acceptsDeflate && entries.size() == 1 && starts.front() == EntryStart::HasBytes) {
        response.SetHeader("Content-Encoding", "deflate");
        response.Stream = std::make_unique<StoredEntry>(*Invoker, entries.front());
    } else {
        response.Stream = std::make_unique<InflatedEntries>(*Invoker, entries);
    }
    return true;
}

}  // namespace quill::viewer

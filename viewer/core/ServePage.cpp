// The page server's request handler.

#include "viewer/core/EbookManager.h"

#include "package/AnsiText.h"
#include "package/ArchiveFormat.h"
#include "package/HtmlHighlighter.h"
#include "package/PasswordVerifier.h"
#include "viewer/core/EntryBody.h"
#include "viewer/core/GeneratedPages.h"
#include "viewer/core/HttpExchange.h"
#include "viewer/core/RequestPath.h"

#include <algorithm>

namespace quill::viewer {

namespace {

// Every answer with a body starts here. The engine sends the secret with the requests of any
// page shown in the window; the policy keeps a page of another origin from using the answer.
PageResponse HtmlAnswer(int status, std::string body) {
    PageResponse response;
    response.Status = status;
    response.SetHeader("Cache-Control", "no-cache");
    response.SetHeader("Cross-Origin-Resource-Policy", "same-origin");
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

PageResponse LoginPrompt() {
    PageResponse response = HtmlAnswer(401, "<HTML><BODY><H2>401 Unauthorized</H2></BODY></HTML>");
    response.SetHeader("WWW-Authenticate", "Basic realm=\"" + std::string(LoginRealm) + "\"");
    return response;
}

// Entry answers differ with Accept-Encoding: the stored stream or the inflated page.
PageResponse VaryByEncoding(PageResponse response) {
    if (response.Deferred)
        response.Deferred = [work = std::move(response.Deferred)](std::stop_token stop) {
            return VaryByEncoding(work(stop));
        };
    else
        response.SetHeader("Vary", "Accept-Encoding");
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
    // Any client but the viewer's own engine gets the answer given while no navigation is
    // pending, before the login and before the transaction list is looked at.
    if (!request.Secret || !SameBytes(*request.Secret, pageSecret_))
        return HtmlAnswer(200, std::string(TransactionNotInitiatedText));
    if (path == NavigationPagePath) return GeneratedAnswer(BuildNavigationPage());
    if (path == AboutPagePath) return GeneratedAnswer(BuildAboutPage());
    if (std::optional<PageResponse> login = LoginAccepts(request)) return std::move(*login);
    return VaryByEncoding(ServeEntry(request));
}

std::optional<PageResponse> TEbookManager::LoginAccepts(const PageRequest& request) {
    if (Setup.Users.empty()) return std::nullopt;
    std::optional<Credentials> credentials;
    if (request.Authorization) credentials = ParseBasicCredentials(*request.Authorization);
    if (!credentials) return LoginPrompt();
    if (login_->Remembers(*credentials)) return std::nullopt;
    // The key derivation runs on the server's workers, apart from other deferred work, with what
    // it needs shared, and serves the entry only while the manager is still there.
    PageResponse checked;
    checked.DerivesKey = true;
    checked.Deferred = [this, request, credentials = std::move(*credentials), users = users_, login = login_,
                        life = life_](std::stop_token stop) -> PageResponse {
        if (stop.stop_requested()) return {};
        const bool accepted = login->Accepts(*users, credentials);
        std::shared_lock alive(life->Lock);
        if (life->Ended || stop.stop_requested()) return {};
        if (!accepted) return LoginPrompt();
        Authorized = true;
        return VaryByEncoding(ServeEntry(request));
    };
    return checked;
}

PageResponse TEbookManager::ServeEntry(const PageRequest& request) {
    const std::string& path = request.Path;
    std::vector<std::int32_t> entries = MatchingEntries(path);
    const HighlightState highlight = Highlight();
    std::vector<EntryCheck> known;
    for (const std::int32_t index : entries) {
        std::optional<EntryCheck> check = checks_.Known(index);
        if (!check) break;
        known.push_back(std::move(*check));
    }
    if (known.size() == entries.size()) return AnswerEntries(path, entries, known, request.AcceptsDeflate, highlight);
    // An entry's stream is checked whole once before it is served: slow work for the server's
    // workers, done only while the manager is still there, and stopped between pieces when asked.
    PageResponse checking;
    checking.Deferred = [this, path, entries = std::move(entries), acceptsDeflate = request.AcceptsDeflate, highlight,
                         life = life_](std::stop_token stop) -> PageResponse {
        std::shared_lock alive(life->Lock);
        if (life->Ended) return {};
        std::vector<EntryCheck> checks;
        for (const std::int32_t index : entries) {
            std::optional<EntryCheck> check = checks_.Check(*Invoker, index, stop);
            if (!check) return {};
            checks.push_back(std::move(*check));
        }
        if (stop.stop_requested()) return {};
        return AnswerEntries(path, entries, checks, acceptsDeflate, highlight);
    };
    return checking;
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
                                          const std::vector<EntryCheck>& checks, bool acceptsDeflate,
                                          const HighlightState& highlight) {
    bool empty = true;
    for (const EntryCheck& check : checks) {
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

// The page server's request handler.

#include "viewer/core/EbookManager.h"

#include "package/AnsiText.h"
#include "package/ArchiveFormat.h"
#include "package/PageText.h"
#include "viewer/core/GeneratedPages.h"
#include "viewer/core/RequestPath.h"

namespace quill {

namespace {

TPageResponse HtmlAnswer(int status, std::string body) {
    TPageResponse response;
    response.Status = status;
    response.SetHeader("Cache-Control", "no-cache");
    response.SetHeader("Content-Type", "text/html");
    response.Body = std::move(body);
    return response;
}

// The generated pages hold the settings' 8-bit text, which is UTF-8.
TPageResponse GeneratedAnswer(std::string page) {
    TPageResponse response = HtmlAnswer(200, std::move(page));
    response.SetHeader("Content-Type", "text/html; charset=utf-8");
    return response;
}

TPageResponse LoginAnswer() {
    TPageResponse response = HtmlAnswer(401, "<HTML><BODY><H2>401 Unauthorized</H2></BODY></HTML>");
    response.SetHeader("WWW-Authenticate", "Basic realm=\"" + std::string(LoginRealm) + "\"");
    return response;
}

std::string HighlightSpan(std::string_view searchText) {
    return "<span style=\"background:yellow;mso-highlight:yellow\">" + std::string(searchText) + "</span>";
}

}  // namespace

TPageResponse TEbookManager::ServePage(const TPageRequest& request) {
    // Pages of other sites that reach this port through a name of their own get nothing.
    if (request.Host != "127.0.0.1:" + PortText) return TPageResponse{403, {}, {}};
    const std::string& path = request.Path;
    if (path.empty() || path == "/") return TPageResponse{};
    if (!History->HasPending()) return HtmlAnswer(200, std::string(TransactionNotInitiatedText));
    if (path == NavigationPagePath) return GeneratedAnswer(BuildNavigationPage());
    if (path == AboutPagePath) return GeneratedAnswer(BuildAboutPage());
    if (!LoginAccepts(request)) return LoginAnswer();

    TPageResponse response = HtmlAnswer(200, {});
    response.SetHeader("Content-Type", std::string(ContentTypeOf(path)));
    try {
        response.Body = ReadEntries(path, Highlight());
    } catch (const std::exception& error) {
        // The status line has gone out by now: the error's text is the body.
        response.Body = error.what();
        return response;
    }
    if (response.Body.empty()) {
        response.SetHeader("Content-Type", "text/html");
        response.Body = PageNotFoundText;
        History->CommitNext();
    }
    return response;
}

bool TEbookManager::LoginAccepts(const TPageRequest& request) {
    if (Setup.Users.empty()) return true;
    if (!request.Authorization) return false;
    std::optional<TCredentials> credentials = ParseBasicCredentials(*request.Authorization);
    if (!credentials || !login_.Accepts(Setup.Users, *credentials)) return false;
    Authorized = true;
    return true;
}

std::string TEbookManager::ReadEntries(const std::string& path, const THighlightState& highlight) const {
    const std::string key = UpperCaseAscii(path);
    const bool highlighted = highlight.Highlight && !IsBinaryExtension(ExtensionOf(path));
    const std::string span = highlighted ? HighlightSpan(highlight.SearchText) : std::string();
    MemoryStream body;
    for (std::size_t i = 0; i < entryKeys_.size(); ++i) {
        if (entryKeys_[i] != key) continue;
        const auto index = static_cast<std::int32_t>(i);
        if (!highlighted) {
            Invoker->ExtractEntry(index, body);
            continue;
        }
        MemoryStream page;
        Invoker->ExtractEntry(index, page);
        ReplaceOutsideTags(page, body, highlight.SearchText, span, highlight.CaseSensitive);
    }
    return std::move(body.Bytes());
}

}  // namespace quill

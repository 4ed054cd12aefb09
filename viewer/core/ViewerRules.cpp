/*
 * Holds the viewer window's rules that need no widgets. It builds loopback URLs and tests
 * navigations against them. It commits one queued transaction per finished document or idle timer
 * tick and reports the status text. It also splits the window size setting and parses integer
 * settings.
 */
#include "viewer/core/ViewerRules.h"

#include "package/AnsiText.h"

#include <algorithm>

namespace quill::viewer {

namespace {
constexpr std::string_view LoopbackHost = "127.0.0.1:";
}

std::string LocalUrl(std::string_view portText, std::string_view path) {
    std::string url = "http://";
    url += LoopbackHost;
    url += portText;
    url += '/';
    url += path;
    return url;
}

std::string BrowserUrl(std::string_view url) {
    std::string text(url);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool IsLocalNavigation(std::string_view url, std::string_view portText) {
    std::string host(LoopbackHost);
    host += portText;
    return url.find(host) != std::string_view::npos;
}

// Commits without checking first, then reports Pending while more transactions remain, so the
// status shows that another commit is still due.
std::string CommitOnDocumentComplete(TTransaction_history& history) {
    history.CommitNext();
    return std::string(history.HasPending() ? PendingText : CommittedText);
}

std::optional<std::string> CommitOnTimerTick(TTransaction_history& history, bool browserBusy) {
    if (browserBusy || !history.HasPending()) return std::nullopt;
    history.CommitNext();
    return std::string(TimerCommittedText);
}

bool TitleDiffersFromUrl(std::string_view title, std::string_view url) {
    if (title.empty() || title == url) return false;
    const std::size_t scheme = url.find("://");
    return scheme == std::string_view::npos || title != url.substr(scheme + 3);
}

// "Maximized" itself holds a lower-case x and would split into "Ma" and "imized", so it has to be
// compared with MaximizedResolution before splitting; "800x600" gives "800" and "600".
ResolutionParts SplitResolution(std::string_view resolution) {
    const std::size_t x = resolution.find('x');
    if (x == std::string_view::npos) return {};
    return {std::string(resolution.substr(0, x)), std::string(resolution.substr(x + 1))};
}

std::int32_t StrToInt(std::string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace quill::viewer

/*
 * Builds the navigation and about pages as HTML strings wrapped in one font-setting head and tail.
 * Their links point at the loopback server on the given port.
 */
#include "viewer/core/GeneratedPages.h"

#include "package/ParamSplit.h"

#include <stdexcept>

namespace quill::viewer {

namespace {

constexpr std::string_view PageHead =
    "<HTML><BODY><font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"2\">";
constexpr std::string_view PageTail = "</font></BODY></HTML>";

std::string LocalUrl(std::string_view portText, std::string_view path) {
    std::string url = "http://127.0.0.1:";
    url += portText;
    url += "/";
    url += path;
    return url;
}

}  // namespace

// For example, source "aaa" with search "aa" and replacement "a": the match at 0 gives "aa", from
// stays 0, the next match gives "a", and nothing more matches.
std::string ReplaceAll(std::string_view source, std::string_view search, std::string_view replacement) {
    std::string result(source);
    if (search.empty()) return result;
    if (replacement.find(search) != std::string_view::npos)
        throw std::invalid_argument("The replacement holds the text it replaces.");
    // The text before a replacement held no occurrence, so a new one begins at most
    // search.size() - 1 bytes before it: searching from there finds what a search from the
    // start would find.
    std::size_t from = 0;
    for (std::size_t at = result.find(search, from); at != std::string::npos; at = result.find(search, from)) {
        result.replace(at, search.size(), replacement);
        // Backing up search.size() - 1 bytes finds an occurrence that spans earlier text and the
        // replacement. Near the start of the text it stops at 0.
        from = at >= search.size() - 1 ? at - (search.size() - 1) : 0;
    }
    return result;
}

std::string BuildNavigationPage(const TResSetup& setup, std::string_view portText) {
    std::string page(PageHead);
    page += "<a href=\"" + LocalUrl(portText, setup.StartPage) + "\">Go to start page</a>";
    page += "<H3>Bookmarks:</H3>";
    for (const std::string& line : setup.Bookmarks) {
        TParamRec bookmark = SplitParam(line);
        const bool external = bookmark.Value.find("http://") != std::string::npos;
        page += "<p><a href=\"";
        page += external ? bookmark.Value : LocalUrl(portText, bookmark.Value);
        page += "\">" + bookmark.Name + "</a></p>";
    }
    page += PageTail;
    return page;
}

std::string BuildAboutPage(const TResSetup& setup, std::string_view portText) {
    std::string page(PageHead);
    // The lines are joined with nothing between them, and the token is replaced after the head and
    // tail are added.
    for (const std::string& line : setup.About) page += line;
    page += PageTail;
    return ReplaceAll(page, AboutHostToken, "127.0.0.1:" + std::string(portText));
}

}  // namespace quill::viewer

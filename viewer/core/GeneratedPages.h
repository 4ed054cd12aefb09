#pragma once
// The two pages the page server builds itself, and the text replacement the about page uses.

#include "package/GeneratedPageNames.h"
#include "package/ResSetup.h"

#include <string>
#include <string_view>

namespace quill::viewer {

// The request paths of the two pages, compared exactly.
inline constexpr std::string_view NavigationPagePath = "/navigation_bar/navigate.h";
inline constexpr std::string_view AboutPagePath = "/navigation_bar/about.h";
static_assert(NavigationPagePath.substr(1) == NavigationPageName && AboutPagePath.substr(1) == AboutPageName);

// Replaces every occurrence of search, letter case counting, and again every occurrence that a
// replacement forms with the text around it, until none is left. An empty search changes
// nothing; a replacement that holds the search would never end and is refused.
std::string ReplaceAll(std::string_view source, std::string_view search, std::string_view replacement);

// The start link and one link per bookmark; portText is the server's port in decimal.
std::string BuildNavigationPage(const TResSetup& setup, std::string_view portText);
// The about text's lines joined, with AboutHostToken pointing at this server.
std::string BuildAboutPage(const TResSetup& setup, std::string_view portText);

}  // namespace quill::viewer

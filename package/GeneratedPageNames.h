#pragma once
// The two pages the viewer makes itself, by their paths below its page server's root
// ("http://127.0.0.1:<port>/" + name). Its server knows them by these exact spellings, letter
// case included; the builder accepts either as an ebook's start page.

#include <string_view>

namespace quill {

inline constexpr std::string_view NavigationPageName = "navigation_bar/navigate.h";
inline constexpr std::string_view AboutPageName = "navigation_bar/about.h";

}  // namespace quill

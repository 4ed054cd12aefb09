#pragma once
// The builder window's fixed texts: tooltips, tab help texts and the maker's addresses.

#include <array>
#include <string>
#include <vector>

namespace quill::builder {

struct TooltipEntry {
    const char* Control;  // the control's object name
    std::string Text;     // 8-bit; "\r" breaks a line
};

// The tooltips of the builder window's controls, in the order they are given.
const std::vector<TooltipEntry>& BuilderTooltips();

// The status text each tab writes when it is shown, in page order.
extern const std::array<const char*, 7> TabHelpTexts;

// The tooltip colour as the platform's colour value: the lowest byte is red.
constexpr unsigned TooltipColorValue = 0xE7D3CE;
constexpr int TooltipHidePauseMs = 10000;

extern const char* const MakerHomePage;
extern const char* const MakerSupportPage;
extern const char* const MakerContactPage;
// The help page, shipped beside the program.
extern const char* const HelpFileName;

}  // namespace quill::builder

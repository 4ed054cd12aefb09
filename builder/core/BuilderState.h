#pragma once
// The builder window's settings as plain data: what the settings writer reads and what a
// project file saves and restores. The window fills it from its controls and applies it back;
// every text is 8-bit (UTF-8).

#include "package/ResSetup.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::builder {

// One toolbar slot: its caption edit, whether its preview button is enabled (the slot is shown
// in the ebook), and its glyph's .bmp file bytes exactly as loaded.
struct ToolSlotState {
    std::string Caption;
    bool Enabled = true;
    std::string Glyph;

    bool operator==(const ToolSlotState&) const = default;
};

// Captions of a new window, in slot order (Back ... About, Home).
constexpr std::array<const char*, ToolbarSlotCount> DefaultToolCaptions = {
    "Back", "Next", "Refresh", "Stop", "Print", "Search", "About", "Start"};

struct BuilderState {
    BuilderState();

    std::string StartPage = "index.htm";   // start page label
    std::vector<std::string> Pages;         // page list: names relative to Root, "\" between folders
    std::string Root = "Root:";             // root label: the page folder
    std::uint32_t ListedSize = 0;           // total size of the listed pages
    std::vector<std::string> Users;         // "name->password"
    std::vector<std::string> Bookmarks;     // "name->target"
    std::string About;                      // about memo text, lines separated by CR LF
    std::string Title;
    std::string BrandID;
    bool Maximized = false;
    std::string Width = "800";              // size edits, as typed
    std::string Height = "600";
    bool Context = false;
    bool Resizable = false;
    std::array<ToolSlotState, ToolbarSlotCount> Toolbar;  // slot order
    std::string Icon;                       // .ico file bytes exactly as loaded
    bool Light = false;                     // "Light Brander"
    std::vector<std::string> Numbers;       // branding numbers the tool accepts
    std::vector<std::string> Tags;          // the tool's predefined tags
    std::string ToolPassword;               // "Branding Password"; empty: none
    std::string LevelCaption = "Best compression";  // caption of the level button

    bool operator==(const BuilderState&) const = default;
};

// "Resolution": "Maximized" when ticked, whatever the size edits hold; otherwise width "x" height.
std::string ResolutionText(const BuilderState& state);

// The full path of every listed page, in list order (the window's FilePaths).
std::vector<std::string> FullPagePaths(const BuilderState& state);

// The memo's text with every line break (CR LF, CR, LF, U+2028, U+2029) as CR LF, and back to
// LF for the memo.
std::string AboutTextFromMemo(std::string_view memoText);
std::string MemoTextFromAbout(std::string_view aboutText);

}  // namespace quill::builder

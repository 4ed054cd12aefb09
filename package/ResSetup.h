#pragma once
// An ebook's settings ("config.ini") and the rebranding tool's own settings (section "brander").

#include "package/IniText.h"
#include "package/Streams.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

constexpr std::size_t ToolbarSlotCount = 8;
// Slot order: Back, Forward, Refresh, Stop, Print, Search, About, Home.
constexpr std::array<const char*, ToolbarSlotCount> ToolbarGlyphKeys = {
    "tbBack", "tbForward", "tbRefresh", "tbStop", "tbPrint", "tbSearch", "tbAbout", "tbRegister"};
constexpr std::array<const char*, ToolbarSlotCount> ToolbarCaptionKeys = {
    "eBack", "eForward", "eRefresh", "eStop", "ePrint", "eSearch", "eAbout", "eRegister"};

// The host word by which an about text points at the ebook's own files:
// "http://" + AboutHostToken + "/" + entry path; the viewer puts its own server's address in its
// place. It cannot occur inside "127.0.0.1:" + digits.
inline constexpr std::string_view AboutHostToken = "ebook.local";

struct TToolButton {
    bool Exists = false;   // the glyph key is present: the button is shown
    std::string Caption;
    MemoryStream Glyph;    // a .bmp file image; empty unless Exists
};

struct TResSetup {
    std::vector<std::string> Users;      // lines "name=password"
    std::vector<std::string> Bookmarks;  // lines "name=target"
    std::vector<std::string> About;      // lines of the about text
    std::string StartPage;
    std::string Title;
    std::string BrandID;
    std::string Resolution;
    bool Resizable = false;
    bool Context = false;
    std::array<TToolButton, ToolbarSlotCount> Toolbar;
    MemoryStream Icon;                   // an .ico file image; empty when absent
    std::uint8_t CompressLevel = 3;
};

struct TResBranderSetup {
    std::vector<std::string> Numbers;  // accepted branding numbers
    std::vector<std::string> Tags;     // predefined texts to brand
    bool Light = true;
    std::string Password;              // empty: none asked
};

// Reads settings text into the records, with every default of an absent key.
class TResSetupObject {
public:
    // Loads the whole text of the stream (from its first byte).
    explicit TResSetupObject(Stream& text);

    void ReadSetup(TResSetup& setup) const;
    void ReadBranderSetup(TResBranderSetup& setup) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    const MemIniFile& Ini() const { return ini_; }

private:
    std::vector<std::string> lines_;
    MemIniFile ini_;
};

// Releases the record's lists and streams.
void FreeResSetup(TResSetup& setup);
void ClearBranderSetup(TResBranderSetup& setup);

}  // namespace quill

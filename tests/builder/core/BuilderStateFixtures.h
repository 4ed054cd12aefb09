#pragma once
// One builder state with something in every field, for the settings and project tests.

#include "builder/core/BuilderState.h"
#include "support/TestSupport.h"

#include <string>

namespace quill::builder::test {

using namespace quill::test;  // the shared helpers of tests/support

// A 14-byte stand-in for a slot's .bmp: "BM" and twelve bytes of the slot number.
inline std::string SlotGlyph(std::size_t slot) { return "BM" + std::string(12, static_cast<char>(slot)); }

inline BuilderState SampleState() {
    BuilderState state;
    state.StartPage = "index.htm";
    state.Pages = {"index.htm", "img\\logo.gif"};
    state.Root = "/books/site";
    state.ListedSize = 1234;
    state.Users = {"bob->secret", "alice->a=b->c", "BOB->second", "xyz"};
    state.Bookmarks = {"Home->index.htm", "Site->http://example.com/"};
    state.About = "Line one\r\n<b>two</b>";
    state.Title = "My Book";
    state.BrandID = "0123456789ABCDEF";
    state.Width = "640";
    state.Height = "480";
    state.Context = true;
    state.Resizable = false;
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) state.Toolbar[slot].Glyph = SlotGlyph(slot);
    state.Toolbar[3].Enabled = false;  // Stop
    state.Toolbar[1].Caption = "Forward";
    state.Icon = std::string("\0\0\1\0\1\0ICON", 10);
    state.Light = true;
    state.Numbers = {"0123456789ABCDEF", "FEDCBA9876543210"};
    state.Tags = {"Acme", "acme.example"};
    state.ToolPassword = "tool pw";
    state.LevelCaption = "Fastest compression";
    return state;
}

// The [toolbar] and [icon] sections of SampleState, as the ebook settings and the project file
// both write them.
inline const std::string SampleToolbarAndIconText =
    "[toolbar]\r\n"
    "eBack=Back\r\n"
    "eForward=Forward\r\n"
    "eRefresh=Refresh\r\n"
    "eStop=Stop\r\n"
    "ePrint=Print\r\n"
    "eSearch=Search\r\n"
    "eAbout=About\r\n"
    "eRegister=Start\r\n"
    "tbBack=424D000000000000000000000000\r\n"
    "tbForward=424D010101010101010101010101\r\n"
    "tbRefresh=424D020202020202020202020202\r\n"
    "tbPrint=424D040404040404040404040404\r\n"
    "tbSearch=424D050505050505050505050505\r\n"
    "tbAbout=424D060606060606060606060606\r\n"
    "tbRegister=424D070707070707070707070707\r\n"
    "\r\n"
    "[icon]\r\n"
    "bitmap=00000100010049434F4E\r\n"
    "\r\n";

}  // namespace quill::builder::test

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

}  // namespace quill::builder::test

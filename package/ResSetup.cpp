/*
 * Turns settings text into the ebook record and the brander record. The constructor reads the
 * whole stream once and keeps both its split lines and a parsed ini. Each Read method then fills a
 * record from that ini, with a default for every absent key. FreeResSetup and ClearBranderSetup
 * reset records afterwards, to different extents.
 */
#include "package/ResSetup.h"

#include "package/AnsiText.h"
#include "package/ArchiveFormat.h"

namespace quill {

namespace {

// Seeking to the start first makes the result independent of where earlier reads left the stream.
// The second resize trims the string to what Read actually returned, in case it delivers fewer
// bytes than Size reported.
std::string ReadAll(Stream& stream) {
    stream.Seek(0);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(stream.Size()));
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

TResSetupObject::TResSetupObject(Stream& text) {
    std::string bytes = ReadAll(text);
    lines_ = SplitLines(bytes);
    ini_ = MemIniFile::Parse(bytes);
}

void TResSetupObject::ReadSetup(TResSetup& setup) const {
    setup.Users = ini_.ReadSectionValues("users");
    setup.Bookmarks = ini_.ReadSectionValues("bookmarks");
    setup.About = SplitLines(ini_.ReadBytes("params", "about"));
    setup.StartPage = ini_.ReadString("params", "start", "index.htm");
    setup.Title = ini_.ReadString("params", "title", "unnamed - EBook");
    setup.Resolution = ini_.ReadString("params", "Resolution", "800x600");
    setup.BrandID = ini_.ReadString("params", "BrandID", "undefined");
    setup.Resizable = ini_.ReadBool("params", "Resizable", false);
    setup.Context = ini_.ReadBool("params", "Context", false);
    setup.Icon = MemoryStream(ini_.ReadBytes("Icon", "Bitmap"));
    // A glyph is read only when its key exists, so Exists and an empty Glyph stay in step.
    // Captions are read in a separate pass and default to empty.
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) {
        TToolButton& button = setup.Toolbar[slot];
        button.Exists = ini_.ValueExists("Toolbar", ToolbarGlyphKeys[slot]);
        button.Glyph = MemoryStream(button.Exists ? ini_.ReadBytes("Toolbar", ToolbarGlyphKeys[slot]) : "");
    }
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        setup.Toolbar[slot].Caption = ini_.ReadString("Toolbar", ToolbarCaptionKeys[slot], "");
    setup.CompressLevel = LevelIndexFromText(ini_.ReadString("compress", "level", ""));
}

void TResSetupObject::ReadBranderSetup(TResBranderSetup& setup) const {
    setup.Numbers = ini_.ReadTextList("brander", "numbers");
    setup.Tags = ini_.ReadTextList("brander", "tags");
    setup.Light = ini_.ReadBool("brander", "light", true);
    setup.Password = ini_.ReadString("brander", "password", "");
}

void FreeResSetup(TResSetup& setup) { setup = TResSetup{}; }

// Only the two lists are emptied; Light and Password keep their values, unlike FreeResSetup, which
// resets the whole record to its defaults.
void ClearBranderSetup(TResBranderSetup& setup) {
    setup.Numbers.clear();
    setup.Tags.clear();
}

}  // namespace quill

/*
 * Turns builder state into ini keys; the order of the Write calls sets the order of the keys in
 * the text. WriteEbookSettings writes the start page, users, bookmarks, the window keys shared
 * with project files, and the compress level, in that order. WriteToolSettings fills only section
 * "brander". Both take a MemIniFile that the caller passes empty, and add to it.
 */
#include "builder/core/SettingsWriter.h"

#include "package/ParamSplit.h"
#include "package/PasswordVerifier.h"

namespace quill::builder {

void WriteWindowKeys(const BuilderState& state, MemIniFile& ini) {
    ini.WriteBytes("params", "about", state.About);
    ini.WriteString("params", "title", state.Title);
    ini.WriteString("params", "BrandID", state.BrandID);
    ini.WriteString("params", "Resolution", ResolutionText(state));
    ini.WriteBool("params", "Context", state.Context);
    ini.WriteBool("params", "Resizable", state.Resizable);
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        ini.WriteString("toolbar", ToolbarCaptionKeys[slot], state.Toolbar[slot].Caption);
    // Captions are written for every slot, but glyphs only for enabled slots, so a hidden button
    // carries no glyph bytes.
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        if (state.Toolbar[slot].Enabled) ini.WriteBytes("toolbar", ToolbarGlyphKeys[slot], state.Toolbar[slot].Glyph);
    ini.WriteBytes("icon", "bitmap", state.Icon);
}

void WriteEbookSettings(const BuilderState& state, MemIniFile& ini) {
    ini.WriteString("params", "start", state.StartPage);
    // Written as keys: a later item whose name equals an earlier one (letter case ignored)
    // replaces that line in place.
    for (const std::string& item : state.Users) {
        // Each item is split into Name and Value, and the Name becomes the key.
        TParamRec user = SplitArrowParam(item);
        // Only a verifier of the typed password reaches the settings, never the password itself.
        ini.WriteString("users", user.Name, MakePasswordVerifier(user.Value));
    }
    for (const std::string& item : state.Bookmarks) {
        TParamRec bookmark = SplitArrowParam(item);
        ini.WriteString("bookmarks", bookmark.Name, bookmark.Value);
    }
    // The window keys follow users and bookmarks, and the compress level comes last.
    WriteWindowKeys(state, ini);
    ini.WriteString("compress", "level", state.LevelCaption);
}

void WriteToolSettings(const BuilderState& state, MemIniFile& ini) {
    ini.WriteBool("brander", "light", state.Light);
    ini.WriteTextList("brander", "numbers", state.Numbers);
    ini.WriteTextList("brander", "tags", state.Tags);
    // A non-empty password becomes a verifier.
    ini.WriteString("brander", "password",
                    state.ToolPassword.empty() ? std::string() : MakePasswordVerifier(state.ToolPassword));
}

}  // namespace quill::builder

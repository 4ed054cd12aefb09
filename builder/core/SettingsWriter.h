#pragma once
// Turns the builder's state into the settings that become entry "config.ini": an ebook's
// sections params, users, bookmarks, toolbar, icon and compress, or a tool's section brander.
// Distributed files carry no clear password: user passwords and the tool password are written
// as verifiers.

#include "builder/core/BuilderState.h"
#include "package/IniText.h"

namespace quill::builder {

// The keys an ebook's settings and a project file share, in their order: params about, title,
// BrandID, Resolution, Context, Resizable; the toolbar captions, then the glyphs of the shown
// buttons; icon bitmap.
void WriteWindowKeys(const BuilderState& state, MemIniFile& ini);

// Writes the ebook keys into ini, which the caller passes empty.
void WriteEbookSettings(const BuilderState& state, MemIniFile& ini);

// Writes section "brander" into ini, which the caller passes empty. An empty tool password
// stays empty: the tool then asks for none.
void WriteToolSettings(const BuilderState& state, MemIniFile& ini);

}  // namespace quill::builder

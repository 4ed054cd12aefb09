#pragma once
// What the builder window accepts as pictures, for checks made before the window changes.

#include "builder/core/ProjectFile.h"

namespace quill::builder {

// An .ico file image with a sound head that the window's controls decode.
bool IsValidIconFile(std::string_view bytes);

// A glyph is a bitmap and an icon an icon file that the window's own controls decode.
PictureChecks WindowPictureChecks();

}  // namespace quill::builder

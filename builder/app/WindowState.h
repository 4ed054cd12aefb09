#pragma once
// What the builder window accepts as pictures, for checks made before the window changes.

#include "builder/core/ProjectFile.h"

namespace quill {

// A glyph is a bitmap and an icon an icon file that the window's own controls decode.
TPictureChecks WindowPictureChecks();

}  // namespace quill

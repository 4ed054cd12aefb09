#pragma once
// The head of an .ico file image, checked before the picture is decoded.

#include <string_view>

namespace quill::builder {

// Reserved 0, type 1 (icon, not cursor), at least one image, and the whole image directory
// (16 bytes per image after the 6-byte head) inside the bytes.
bool IsIconFileHead(std::string_view bytes);

}  // namespace quill::builder

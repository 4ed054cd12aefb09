#pragma once
// The host word by which an about text refers to the ebook's own files; the viewer's about
// page replaces it by its loopback address and port.
// TODO(lead): one definition shared with the viewer once both sides are merged.

namespace quill {

inline constexpr const char* AboutHostToken = "ebook.local";

}  // namespace quill

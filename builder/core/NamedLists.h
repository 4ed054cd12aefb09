#pragma once
// The list edits of the Security, Bookmarks and Branding tabs as plain operations on 8-bit
// items: user and bookmark items are name + "->" + value, numbers and tags plain texts.
//
// Texts that would break the settings text are refused without change: a line break or a NUL
// anywhere, and for user and bookmark names also "=" or "->", a leading ";" or "[", or nothing
// left after trimming blanks. Every operation returns whether the list changed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::builder {

using ListItems = std::vector<std::string>;
// Whether two texts count as the same list entry.
using TextEquals = std::function<bool(std::string_view, std::string_view)>;

// No CR, LF or NUL: the text fits one settings line (or one item of a text list).
bool FitsSettingsLine(std::string_view text);
// A name that can stand as a key of the "users" or "bookmarks" settings section.
bool IsValidItemName(std::string_view name);
// Names are the same key as the settings reader sees it: blanks trimmed, ASCII letter case ignored.
bool SameItemName(std::string_view a, std::string_view b);

std::string ArrowItem(std::string_view name, std::string_view value);

// Replaces every item whose name part is the same name by name + "->" + value; appends it when
// none is. Users: an empty value is accepted.
bool AddOrUpdateUser(ListItems& items, std::string_view name, std::string_view password);
// As for users, but an empty target does nothing.
bool AddOrUpdateBookmark(ListItems& items, std::string_view name, std::string_view target);

// Appends text unless an item equal to it is listed. Numbers: an empty text is appended once.
bool AddNumber(ListItems& items, std::string_view number, const TextEquals& same);
// Tags: as numbers, but an empty text is never appended.
bool AddTag(ListItems& items, std::string_view tag, const TextEquals& same);
// Replaces item index (0 <= index < count) by text, empty or listed as it may be.
bool UpdateTagAt(ListItems& items, int index, std::string_view tag);

}  // namespace quill::builder

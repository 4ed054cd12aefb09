/*
 * The list edits check each text against what a settings line can hold, then add, replace or
 * append. User and bookmark items share AddOrUpdate, which matches by the name part of
 * "name->value"; numbers and tags share AppendUnlessListed, which asks the caller's equality test
 * whether the text is already listed.
 */
#include "builder/core/NamedLists.h"

#include "package/AnsiText.h"
#include "package/ParamSplit.h"

#include <algorithm>

namespace quill::builder {

namespace {

// Every item with the same name is overwritten, so duplicates all get the new value; true is
// returned even when the text was already the same.
bool AddOrUpdate(ListItems& items, std::string_view name, std::string_view value) {
    if (!IsValidItemName(name) || !FitsSettingsLine(value)) return false;
    const std::string item = ArrowItem(name, value);
    bool matched = false;
    for (std::string& existing : items) {
        // Names compare trimmed and without ASCII letter case, so " Bob " matches "bob".
        if (SameItemName(SplitArrowParam(existing).Name, name)) {
            existing = item;
            matched = true;
        }
    }
    if (!matched) items.push_back(item);
    return true;
}

// The caller's same decides what counts as a duplicate, for example letter case ignored.
bool AppendUnlessListed(ListItems& items, std::string_view text, const TextEquals& same) {
    if (!FitsSettingsLine(text)) return false;
    if (std::any_of(items.begin(), items.end(), [&](const std::string& item) { return same(item, text); }))
        return false;
    items.emplace_back(text);
    return true;
}

bool ValidIndex(const ListItems& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

}  // namespace

bool FitsSettingsLine(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; a plain "\r\n\0" literal would end before
    // it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool IsValidItemName(std::string_view name) {
    if (!FitsSettingsLine(name)) return false;
    if (name.find('=') != std::string_view::npos || name.find("->") != std::string_view::npos) return false;
    const std::string_view trimmed = TrimControl(name);
    // The ";" and "[" test looks at the trimmed name, so " ;x" is refused as well.
    return !trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '[';
}

bool SameItemName(std::string_view a, std::string_view b) {
    return SameTextAscii(TrimControl(a), TrimControl(b));
}

std::string ArrowItem(std::string_view name, std::string_view value) {
    std::string item(name);
    item += "->";
    item += value;
    return item;
}

bool AddOrUpdateUser(ListItems& items, std::string_view name, std::string_view password) {
    return AddOrUpdate(items, name, password);
}

bool AddOrUpdateBookmark(ListItems& items, std::string_view name, std::string_view target) {
    if (target.empty()) return false;
    return AddOrUpdate(items, name, target);
}

bool AddNumber(ListItems& items, std::string_view number, const TextEquals& same) {
    return AppendUnlessListed(items, number, same);
}

bool AddTag(ListItems& items, std::string_view tag, const TextEquals& same) {
    if (tag.empty()) return false;
    return AppendUnlessListed(items, tag, same);
}

bool UpdateTagAt(ListItems& items, int index, std::string_view tag) {
    // No duplicate check here: the same text may end up listed twice.
    if (!ValidIndex(items, index) || !FitsSettingsLine(tag)) return false;
    items[static_cast<std::size_t>(index)] = std::string(tag);
    return true;
}

}  // namespace quill::builder

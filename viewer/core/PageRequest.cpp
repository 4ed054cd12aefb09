/*
 * Looks up and updates headers by case-insensitive name over the Headers list, and drains a Stream
 * into Body.
 */
#include "viewer/core/PageRequest.h"

#include "package/AnsiText.h"

namespace quill::viewer {

std::string PageResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers)
        if (SameTextAscii(key, name)) return value;
    return {};
}

void PageResponse::SetHeader(std::string name, std::string value) {
    for (auto& [key, old] : Headers)
        if (SameTextAscii(key, name)) {
            // The first match keeps its own spelling of the name; only its value changes.
            old = std::move(value);
            return;
        }
    Headers.emplace_back(std::move(name), std::move(value));
}

void PageResponse::ReadStreamIntoBody() {
    if (!Stream) return;
    Body.clear();
    char piece[16384];
    while (const std::size_t n = Stream->Read(piece, sizeof piece)) Body.append(piece, n);
    // Reset so that the answer sends Body.
    Stream.reset();
}

}  // namespace quill::viewer

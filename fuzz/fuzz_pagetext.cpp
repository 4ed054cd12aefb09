// Page text of any bytes: counting and replacing agree, and replacing a text by itself copies.
#include "package/PageText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool caseSensitive = data[0] & 1;
    const std::size_t searchLength = std::min<std::size_t>(data[1] % 8, size - 2);
    const std::string search(reinterpret_cast<const char*>(data + 2), searchLength);
    const std::string page(reinterpret_cast<const char*>(data + 2 + searchLength), size - 2 - searchLength);

    const int count = quill::CountOccurrences(std::string_view(page), search, caseSensitive);
    quill::MemoryStream longer;
    quill::ReplaceOutsideTags(std::string_view(page), longer, search, search + "#", caseSensitive);
    if (longer.Size() != page.size() + static_cast<std::size_t>(count)) std::abort();
    if (caseSensitive) {
        quill::MemoryStream same;
        quill::ReplaceOutsideTags(std::string_view(page), same, search, search, true);
        if (same.Bytes() != page) std::abort();
    }
    return 0;
}

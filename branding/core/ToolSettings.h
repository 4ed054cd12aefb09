#pragma once
// The tool's own settings and the ebooks it opens: reading both archives with every entry
// checked against the file, and the rule by which an ebook is accepted.

#include "package/ResInvoker.h"
#include "package/ResSetup.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quill::branding {

// Section "brander" of the tool's own "config.ini". Raises ArchiveError when the archive
// reaches outside length, ZlibError when a settings entry does not inflate.
TResBranderSetup ReadToolSettings(const unsigned char* archive, std::uint64_t length);

struct EbookArchive {
    TRes_invoker Invoker;
    std::uint64_t Length;  // bytes from the archive's first byte to the end of the file
    TResSetup Setup;
};

// The archive found in a file the reseller chose, with its settings. Nothing when it is not a
// well-formed ebook archive: fewer than two entries, an entry outside the file, or settings
// that do not inflate.
std::optional<EbookArchive> ReadEbookArchive(const unsigned char* archive, std::uint64_t length);

// An ebook is native when its BrandID equals one line of the tool's numbers, the whole line,
// ASCII letter case ignored, nothing trimmed.
bool IsNativeEbook(const TResBranderSetup& tool, std::string_view brandId);

}  // namespace quill::branding

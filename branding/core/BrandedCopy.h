#pragma once
// Writing the branded copy of an opened ebook: its head bytes, the rebranded archive and the
// header patch, in a temporary file beside the target that replaces the target only when
// everything succeeded.

#include "branding/core/Daruravor.h"
#include "package/MappedFiles.h"

#include <cstdint>
#include <string>

namespace quill::branding {

struct BrandedCopy {
    const TMapping_rec* Source = nullptr;     // the opened ebook's mapping
    const unsigned char* Archive = nullptr;   // its archive inside the view
    std::uint64_t ArchiveLength = 0;          // bytes from Archive to the end of the file
    std::uint8_t Level = 3;                   // the ebook's own level index
    TBrandCallback Callback;                  // rewrites each page
    std::uint64_t PageLimit = MaxInflatedEntrySize;  // see TDaruravor::PageLimit; lowered only by tests
};

// Writes the copy to target with the source file's read, write and execute bits. On any error (a
// page past PageLimit among them) the target is left as it was, nothing is written and the
// error is raised.
void WriteBrandedEbook(const BrandedCopy& copy, const std::string& target);

}  // namespace quill::branding

/*
 * Writes a branded ebook into an OutputFile that becomes the target only at Commit: first the head
 * bytes from the opened view, then the rebranded archive, then the header patch on the written
 * file.
 */
#include "branding/core/BrandedCopy.h"

#include "package/ExeImage.h"
#include "package/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace quill::branding {

void WriteBrandedEbook(const BrandedCopy& copy, const std::string& target) {
    const TMapping_rec& source = *copy.Source;
    struct stat st {};
    if (::fstat(source.FileHandle, &st) != 0)
        throw std::runtime_error("Cannot read file \"" + source.FileName + "\". " + std::strerror(errno));
    const auto* view = static_cast<const unsigned char*>(source.MapView);

    // Built before the output exists, so an archive that fails its check raises before any file is
    // created.
    TDaruravor daruravor(copy.Archive, copy.ArchiveLength, copy.Callback);
    daruravor.Level = copy.Level;
    daruravor.PageLimit = copy.PageLimit;

    // Only the source's permission bits are kept.
    OutputFile output(target, static_cast<unsigned>(st.st_mode) & 0777u);
    // The head is everything before the archive; with the archive 4096 bytes into the view, it is
    // those 4096 bytes.
    output.Stream().Write(view, static_cast<std::size_t>(copy.Archive - view));
    daruravor.Rebrand(output.Stream());
    PatchSizeOfCode(output.Handle());
    output.Commit();
}

}  // namespace quill::branding

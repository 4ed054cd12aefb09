/*
 * Reads two kinds of archive. For the tool's own archive, errors propagate; for a chosen ebook's
 * archive, archive and zlib errors become an empty result. IsNativeEbook then compares an ebook's
 * brand ID with the tool's numbers.
 */
#include "branding/core/ToolSettings.h"

#include "package/AnsiText.h"
#include "package/ZStreams.h"

namespace quill::branding {

TResBranderSetup ReadToolSettings(const unsigned char* archive, std::uint64_t length) {
    TRes_invoker invoker = TRes_invoker::OpenChecked(archive, length);
    MemoryStream text = invoker.ExtractSettingsText();
    TResBranderSetup setup;
    TResSetupObject(text).ReadBranderSetup(setup);
    return setup;
}

std::optional<EbookArchive> ReadEbookArchive(const unsigned char* archive, std::uint64_t length) {
    try {
        TRes_invoker invoker = TRes_invoker::OpenChecked(archive, length);
        // Checked before the settings are extracted, so an archive with too few entries to be an
        // ebook never reaches extraction.
        if (invoker.EntryCount() < 2) return std::nullopt;
        MemoryStream text = invoker.ExtractSettingsText();
        EbookArchive ebook{invoker, length, {}};
        TResSetupObject(text).ReadSetup(ebook.Setup);
        return ebook;
    } catch (const ArchiveError&) {
        return std::nullopt;
    } catch (const ZlibError&) {
        return std::nullopt;
    }
}

bool IsNativeEbook(const TResBranderSetup& tool, std::string_view brandId) {
    // A linear scan: the first matching line accepts the ebook, and an empty list accepts none.
    for (const std::string& number : tool.Numbers)
        if (SameTextAscii(number, brandId)) return true;
    return false;
}

}  // namespace quill::branding

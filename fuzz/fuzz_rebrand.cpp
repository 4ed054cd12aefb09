// The rebranding engine over an archive of any bytes: it refuses the archive, or stops on a
// damaged entry, or writes an archive in which every entry is where its record says, the copied
// entries unchanged and the rebranded ones the branded text of their source.
//
// Input: one byte of flags (callback, case, level, head bytes), then the archive.

#include "branding/core/Daruravor.h"
#include "builder/core/ArchiveWriter.h"
#include "package/ZStreams.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The flag bits are: bit 0 adds the brand callback, bit 1 makes matching case-sensitive, bits 2
// and 3 give the level, and bit 4 writes head bytes before the archive.
enum Flags : std::uint8_t { WithCallback = 1, CaseSensitive = 2, HeadBytes = 16 };
// Level is (flags >> 2) & 3, so 0 to 3; for example, flags 0x0C gives level 3.
constexpr int LevelShift = 2;

// Low enough for small inputs to reach: pages that inflate or grow past it are refused.
constexpr std::uint64_t PageLimit = 4096;

// These pairs cover an empty replacement, one that grows ">" to ">>", and one that produces
// markup. With case ignored, "text" and "TEXT" meet the same words.
const quill::branding::ReplacementList Pairs = {{"text", "TEXT-ed"}, {"a=b", ""}, {">", ">>"}, {"TEXT", "<b>t</b>"}};

std::string Inflate(const quill::TRes_invoker& invoker, std::int32_t index) {
    quill::MemoryStream out;
    invoker.ExtractEntry(index, out);
    return out.Bytes();
}

// Gives an entry's stored bytes without inflating them, from the archive start plus its Offset, so
// copied entries can be compared byte for byte.
std::string_view DataOf(const quill::TRes_invoker& invoker, std::int32_t index) {
    const quill::TResEntry entry = invoker.GetEntry(index);
    return {reinterpret_cast<const char*>(invoker.Archive) + entry.Offset, static_cast<std::size_t>(entry.Size)};
}

// Reads the whole memfd from offset 0, head bytes included.
std::string ReadAll(int fd) {
    std::string bytes(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const bool caseSensitive = flags & CaseSensitive;
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);

    quill::branding::TBrandCallback callback;
    if (flags & WithCallback)
        callback = [&](quill::MemoryStream& page, quill::MemoryStream& target, int percent) {
            // The callback must get a page read to its end, an empty target and a percent from 0
            // to 100. It then brands with the same pairs and limit that the check below uses.
            if (percent < 0 || percent > 100 || page.Position() != page.Size() || target.Size() != 0) std::abort();
            quill::branding::BrandStream(page, target, Pairs, caseSensitive, PageLimit);
        };
    std::optional<quill::branding::TDaruravor> engine;
    try {
        // An archive the engine refuses ends the run without a finding.
        engine.emplace(source.data(), source.size(), callback);
    } catch (const quill::ArchiveError&) {
        return 0;
    }
    engine->Level = static_cast<std::uint8_t>((flags >> LevelShift) & 3);
    engine->PageLimit = PageLimit;

    const int fd = memfd_create("fuzz-branded", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    // Head bytes put the archive at a non-zero file offset. The checks then read it from after the
    // head, so record offsets must count from the archive's start.
    const std::string head = (flags & HeadBytes) ? "head" : "";
    std::string written;
    try {
        quill::FileStream output(fd, "branded");
        output.Write(head);
        engine->Rebrand(output);
        written = ReadAll(fd);
    } catch (const quill::ZlibError&) {
        return 0;
    } catch (const quill::branding::PageTooLargeError&) {
        // Pages are branded only through the callback, so a page that is too large without one is
        // a finding.
        if (!callback) std::abort();
        return 0;
    }

    const quill::TRes_invoker& from = engine->Invoker();
    const std::string_view archive = std::string_view(written).substr(head.size());
    // This open is not guarded, so an output the checked open refuses ends the run.
    const quill::TRes_invoker to = quill::TRes_invoker::OpenChecked(archive.data(), archive.size());
    const std::int32_t count = from.EntryCount();
    if (to.EntryCount() != count) std::abort();
    // Entry 0's data must begin at EntryPosition(count), and each later entry directly after the
    // previous one's Size bytes.
    std::uint64_t end = quill::EntryPosition(static_cast<std::uint64_t>(count));
    for (std::int32_t d = 0; d < count; ++d) {
        const quill::TResEntry before = from.GetEntry(d), after = to.GetEntry(d);
        if (std::memcmp(before.Name, after.Name, sizeof before.Name) != 0) std::abort();
        if (static_cast<std::uint64_t>(after.Offset) != end) std::abort();
        end += static_cast<std::uint64_t>(after.Size);
        // Without a callback every entry is copied. With one, the first two entries and entries
        // with a binary extension are still copied.
        const bool rebranded = d >= 2 && callback && !quill::IsBinaryExtension(quill::ExtensionOf(quill::EntryName(before)));
        if (!rebranded) {
            if (DataOf(from, d) != DataOf(to, d)) std::abort();
            continue;
        }
        quill::MemoryStream page(Inflate(from, d));
        quill::MemoryStream branded;
        quill::branding::BrandStream(page, branded, Pairs, caseSensitive, PageLimit);
        // A rebranded entry must inflate to exactly what branding its inflated source gives again,
        // both within PageLimit.
        if (page.Size() > PageLimit || branded.Size() > PageLimit || Inflate(to, d) != branded.Bytes()) std::abort();
    }
    // The last entry must end at the archive's end, with no bytes after it.
    if (end != archive.size()) std::abort();
    return 0;
}

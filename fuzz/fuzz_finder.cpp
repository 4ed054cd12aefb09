// A file of any bytes opened by the rebranding tool: as an ebook (the archive after the head's
// one signature, checked against the file, with its settings) and as the tool's own executable
// (its own archive and section "brander"). The file is mapped as the tool maps it.

#include "branding/core/ArchiveFinder.h"
#include "branding/core/ToolSettings.h"
#include "package/ArchiveFormat.h"
#include "package/ZStreams.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory file, rewritten for every input, under a name the finders can open.
struct MemoryFile {
    MemoryFile() : fd(memfd_create("fuzz-ebook", MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(fd)) {
        if (fd < 0) std::abort();
        quill::branding::SetFinderHooks({[](const std::string&, const std::string&) {}, [] {}});
    }
    void Fill(const std::uint8_t* data, std::size_t size) const {
        if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
            std::abort();
    }
    int fd;
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile file;
    file.Fill(data, size);

    quill::TMappingCollection list;
    const void* view = quill::branding::MapFile(list, file.path);
    const int index = quill::branding::IndexOfFile(list, file.path);
    if (index != list.Count() - 1 || (size > 0) != (view != nullptr)) std::abort();
    bool found = false;
    const unsigned char* archive = quill::branding::ResourceEntryPoint(list, index, found);
    if (found) {
        const auto at = static_cast<std::size_t>(archive - static_cast<const unsigned char*>(view));
        if (at + quill::branding::EbookFinderEndMargin > size ||
            std::memcmp(archive, quill::ArchiveSignature, quill::ArchiveSignatureSize) != 0)
            std::abort();
        const std::uint64_t length = quill::branding::MappedBytesFrom(list[index], archive);
        if (length != size - at) std::abort();
        if (auto ebook = quill::branding::ReadEbookArchive(archive, length)) {
            if (ebook->Invoker.EntryCount() < 2) std::abort();
            (void)quill::branding::IsNativeEbook(quill::TResBranderSetup{{"0123456789ABCDEF"}, {}, true, {}},
                                                 ebook->Setup.BrandID);
        }
    }

    if (quill::branding::LocateOwnResources(file.path)) {
        try {
            quill::TResBranderSetup tool =
                quill::branding::ReadToolSettings(quill::branding::OwnResources, quill::branding::OwnResourcesLength);
            (void)tool;
        } catch (const quill::ZlibError&) {
        }
    }
    quill::MappingCollection.Clear();
    return 0;
}

// The head's check-and-load step over a viewer library of any bytes: the check refuses it, or
// the loader loads it or reports an error, and never faults. An image whose loading would run
// code of its own (initialisers, indirect functions) is checked but not loaded: what that code
// does is the library's business, not the loader's.
//
// Input: the library's bytes, as the head holds them after inflating entry 1.

#include "package/ElfImage.h"
#include "stub/ViewerLoader.h"
#include "viewer/ShowEbookApi.h"

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    quill::ElfImageFacts facts;
    try {
        facts = quill::CheckElfImage(image, quill::ElfImageKind::Library);
    } catch (const quill::ElfImageError&) {
        return 0;
    }
    if (facts.RunsCodeWhenLoaded) return 0;

    const int fd = memfd_create("fuzz-viewer", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    try {
        void* library = quill::stub::LoadViewerLibrary(fd);
        (void)dlsym(library, ShowEbookSymbol);
        dlclose(library);
    } catch (const quill::stub::StubError&) {
    }
    close(fd);
    return 0;
}

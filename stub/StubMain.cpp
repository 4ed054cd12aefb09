// foliostub: the head of every ebook. Finds the archive appended to its own file, loads the
// viewer library from the archive without writing it to disk, and hands the archive over.

#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"
#include "package/SignatureScan.h"
#include "stub/ViewerLoader.h"
#include "viewer/ShowEbookApi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using quill::stub::StubError;

// The program's own file, mapped read-only for the whole run.
struct OwnImage {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Maps the running executable through /proc/self/exe, privately and read-only. The descriptor is
// closed right after mmap because the mapping stays valid without it. An empty file, or one whose
// size cannot be read, is refused before mapping.
OwnImage MapOwnFile() {
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw StubError(std::string("cannot open its own file: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        throw StubError("cannot read the size of its own file");
    }
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) throw StubError(std::string("cannot map its own file: ") + std::strerror(errno));
    return {static_cast<const unsigned char*>(view), static_cast<std::size_t>(st.st_size)};
}

int Run() {
    OwnImage image = MapOwnFile();
    // The arguments bound the search for the appended archive's signature; an empty result means
    // no archive follows the head, for example a bare head or a truncated file.
    auto start = quill::FindArchiveSignature(image.data, image.size, quill::EbookHeadSignatureCount,
                                             quill::EbookScanEndMargin);
    if (!start) throw StubError("this ebook holds no archive; the file is damaged or cut short");
    // Archive format errors are reworded as StubError so main prints them under one wording; the
    // lambda lets invoker be initialised directly from the checked open.
    quill::TRes_invoker invoker = [&] {
        try {
            return quill::TRes_invoker::OpenChecked(image.data + *start, image.size - *start);
        } catch (const quill::ArchiveError& e) {
            throw StubError(std::string("this ebook is damaged or cut short: ") + e.what());
        }
    }();

    // The extracted stream is dropped when the lambda returns, after dlopen has already loaded the
    // library from its descriptor.
    void* handle = [&] {
        std::unique_ptr<quill::FileStream> library = quill::stub::ExtractViewerLibrary(invoker);
        return quill::stub::LoadViewerLibrary(library->Handle());
    }();
    // The handle is not closed in Run, so the library stays loaded while showEbook runs and until
    // the process exits.
    auto showEbook = reinterpret_cast<ShowEbookFunction>(::dlsym(handle, ShowEbookSymbol));
    if (showEbook == nullptr) throw StubError("the viewer library inside this ebook has no ShowEbook");
    // The archive stays mapped until the process ends, beyond ShowEbook's return.
    try {
        showEbook(image.data + *start, 0);
    } catch (const std::exception& e) {
        // Only std::exception types are reworded here; anything else thrown by the library reaches
        // main's catch-all.
        throw StubError(std::string("the ebook cannot be shown: ") + e.what());
    }
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        // program_invocation_short_name is the glibc name the process was started under, so each
        // message leads with the ebook's own file name.
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown error\n", program_invocation_short_name);
    }
    // Every failure path ends here with exit code 1.
    return 1;
}

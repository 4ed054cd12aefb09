// foliostub: the head of every ebook. Finds the archive appended to its own file, loads the
// viewer library from the archive without writing it to disk, and hands the archive over.

#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"
#include "package/SignatureScan.h"
#include "viewer/ShowEbookApi.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class StubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's own file, mapped read-only for the whole run.
struct OwnImage {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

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

// Loads the viewer library from memory through an anonymous file.
void* LoadViewerLibrary(const std::string& bytes) {
    int fd = ::memfd_create("folioview.dll", MFD_CLOEXEC);
    if (fd < 0) throw StubError(std::string("cannot hold the viewer library: ") + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            throw StubError(std::string("cannot hold the viewer library: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (library == nullptr) throw StubError(std::string("cannot load the viewer library: ") + ::dlerror());
    return library;
}

int Run() {
    OwnImage image = MapOwnFile();
    auto start = quill::FindArchiveSignature(image.data, image.size, quill::EbookHeadSignatureCount,
                                             quill::EbookScanEndMargin);
    if (!start) throw StubError("this ebook holds no archive; the file is damaged or cut short");
    quill::TRes_invoker invoker = [&] {
        try {
            return quill::TRes_invoker::OpenChecked(image.data + *start, image.size - *start);
        } catch (const quill::ArchiveError& e) {
            throw StubError(std::string("this ebook is damaged or cut short: ") + e.what());
        }
    }();
    if (invoker.EntryCount() < 2 || quill::EntryName(invoker.GetEntry(1)) != quill::ViewerLibraryEntryName)
        throw StubError("this ebook carries no viewer library");

    quill::MemoryStream library;
    try {
        invoker.ExtractEntry(1, library);
    } catch (const std::exception& e) {
        throw StubError(std::string("the viewer library inside this ebook is damaged: ") + e.what());
    }
    void* handle = LoadViewerLibrary(library.Bytes());
    library.Clear();
    auto showEbook = reinterpret_cast<ShowEbookFunction>(::dlsym(handle, ShowEbookSymbol));
    if (showEbook == nullptr) throw StubError("the viewer library inside this ebook has no ShowEbook");
    // The archive stays mapped until the process ends, beyond ShowEbook's return.
    try {
        showEbook(image.data + *start, 0);
    } catch (const std::exception& e) {
        throw StubError(std::string("the ebook cannot be shown: ") + e.what());
    }
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown error\n", program_invocation_short_name);
    }
    return 1;
}

/*
 * Turns page names into file-system paths, tests names for a safe relative form, and reads pages
 * through a folder object that opens first and checks afterwards. PageFolder resolves its root's
 * real path once, at construction. Each Open opens the page without blocking, refuses anything
 * that is not a regular file, then compares the path the kernel records for the descriptor with
 * that root. The file checked is therefore the one read, and each refusal carries a PageFault
 * naming its reason.
 */
#include "builder/core/PagePaths.h"

#include "builder/core/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::builder {

std::string PageFilePath(std::string_view root, std::string_view pageName) {
    std::string path(root);
    path += '/';
    path += pageName;
    // Only the part after the root is rewritten, so a "\" inside the root text stays. Example:
    // root "/a" and name "img\logo.gif" give "/a/img/logo.gif".
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end(), '\\', '/');
    return path;
}

bool IsSafePageName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The test is "<=" so that the part after the last separator is checked too. Example: "a\.."
    // splits into "a" and "..", and is refused. After the last part, start becomes size + 1 and
    // the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

namespace {

// The real path of the file open at fd, as the kernel records it.
std::string DescriptorPath(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink does not end the text with a NUL, so the length bounds the copy. A failure, or a
    // path that fills the whole buffer and may be cut short, gives an empty string.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// realRoot_ is taken from root_, not from root, because root has already been moved out; root_ is
// declared first, so it is set first.
PageFolder::PageFolder(std::string root) : root_(std::move(root)), realRoot_(RealPath(root_)) {}

std::unique_ptr<FileStream> PageFolder::Open(std::string_view pageName) const {
    const std::string path = PageFilePath(root_, pageName);
    // Not blocking: a pipe put in a page's place must not stall the build.
    int fd = -1;
    // The open is retried when a signal interrupts it.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ENOTDIR also covers a name whose folder part is an ordinary file, so that case reads as
        // a missing page.
        if (errno == ENOENT || errno == ENOTDIR)
            throw PageFileError(PageFault::Missing, "The page " + Quoted(pageName) +
                                                        " does not exist in the page folder " + Quoted(root_) + ".");
        throw PageFileError(PageFault::Unreadable,
                            "Cannot open the page " + Quoted(pageName) + ". " + std::strerror(errno));
    }
    auto file = std::make_unique<FileStream>(fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw PageFileError(PageFault::NotAFile, "The page " + Quoted(pageName) + " is not a file.");
    // When the folder did not exist at construction, realRoot_ is empty and every page is refused
    // as Outside.
    if (realRoot_.empty() || !IsPathUnder(DescriptorPath(fd), realRoot_))
        throw PageFileError(PageFault::Outside, "The page " + Quoted(pageName) + " leads outside the page folder " +
                                                    Quoted(root_) + ".");
    return file;
}

std::string PageFolder::Read(std::string_view pageName) const {
    const std::unique_ptr<FileStream> file = Open(pageName);
    return ReadRest(*file);
}

}  // namespace quill::builder

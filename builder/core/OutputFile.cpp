/*
 * The constructor makes a unique temporary file in the target's folder with mkostemp, sets its
 * mode with fchmod and wraps the descriptor in a FileStream. Commit flushes it to disk, closes it
 * and renames it over the target; the destructor closes and removes it unless Commit succeeded.
 * Keeping the temporary file in the target's folder keeps the rename within one file system. The
 * free functions give the default executable mode, an existing file's mode, and same-file tests by
 * device and inode.
 */
#include "builder/core/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

std::string SystemText() { return std::strerror(errno); }

// A bare "a.bin" has no parent and gives "."; "/x" gives "/".
std::string FolderOf(const std::string& target) {
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The umask without changing it (changing it races with other threads creating files).
bool ReadUmask(mode_t& mask) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The field is octal: "Umask:\t0022" gives 022 (strtoul skips the tab).
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            return true;
        }
    }
    return false;
}

}  // namespace

OutputFile::OutputFile(std::string target, unsigned mode) : target_(std::move(target)) {
    std::string pattern = FolderOf(target_) + "/.quill-out-XXXXXX";
    // mkostemp replaces the XXXXXX in pattern itself, so pattern then holds the real name.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Cannot create a file in the folder \"" + FolderOf(target_) + "\". " + SystemText());
    temporary_ = pattern;
    stream_ = std::make_unique<FileStream>(fd, temporary_);
    // fchmod sets the bits exactly; the umask applies only at file creation.
    if (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
        // The message text is taken before Close and unlink can change errno.
        std::string reason = SystemText();
        stream_->Close();
        ::unlink(temporary_.c_str());
        throw std::runtime_error("Cannot set the permissions of \"" + temporary_ + "\". " + reason);
    }
}

OutputFile::~OutputFile() {
    // After a commit the temporary name is the target, so nothing is removed.
    if (committed_) return;
    stream_->Close();
    ::unlink(temporary_.c_str());
}

void OutputFile::Commit() {
    if (committed_) return;
    // fsync comes before the rename so the file's data is on disk before it takes the target's
    // name.
    if (::fsync(stream_->Handle()) != 0)
        throw std::runtime_error("Cannot write file \"" + target_ + "\". " + SystemText());
    stream_->Close();
    // On failure committed_ stays false, so the destructor still removes the temporary file.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw std::runtime_error("Cannot replace file \"" + target_ + "\". " + SystemText());
    committed_ = true;
}

unsigned DefaultExecutableMode() {
    mode_t mask = 022;
    if (!ReadUmask(mask)) {
        // umask returns the old mask while setting 022; the next line puts the old mask back.
        mask = ::umask(022);
        ::umask(mask);
    }
    // A umask of 022 gives 0755; 077 gives 0700.
    return 0755u & ~static_cast<unsigned>(mask);
}

unsigned FileModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("Cannot read file \"" + path + "\". " + SystemText());
    return static_cast<unsigned>(st.st_mode) & 07777u;
}

namespace {

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool IsSameFile(const std::string& pathA, const std::string& pathB) {
    struct stat a {};
    struct stat b {};
    return ::stat(pathA.c_str(), &a) == 0 && ::stat(pathB.c_str(), &b) == 0 && SameInode(a, b);
}

bool IsSameFileAs(const std::string& path, int fd) {
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && SameInode(a, b);
}

}  // namespace quill

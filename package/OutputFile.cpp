#include "package/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

std::string SystemText() { return std::strerror(errno); }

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
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            return true;
        }
    }
    return false;
}

constexpr const char* TemporaryPrefix = "/.quill-out-";

[[noreturn]] void FailWrite(const std::string& target) {
    throw std::runtime_error("Cannot write file \"" + target + "\". " + SystemText());
}

// What a file that is not a regular file is, for the message refusing it as a target.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

void RefuseUnlessRegular(const struct stat& info, const std::string& target) {
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("Cannot write file \"" + target + "\". It is " + KindOf(info.st_mode) +
                                 ", not a regular file.");
}

// The name the kernel reached for the file open at fd, whose identity is info; it must still
// name that file.
std::string RealPathOf(int fd, const struct stat& info, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(self.c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) == path.size() || path.front() != '/') FailWrite(target);
    path.resize(static_cast<std::size_t>(length));
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino)
        throw std::runtime_error("Cannot write file \"" + target + "\". It was moved or removed while it was opened.");
    return path;
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int Fd;
    ~Descriptor() {
        if (Fd >= 0) ::close(Fd);
    }
};

// Where the output goes: the target, or the file a link at the target leads to.
struct ResolvedTarget {
    std::string Path;
    std::optional<FileId> Created;  // the empty file made for a link to nothing
};

// A symbolic link is followed only by the kernel, with its rules for this process (a link in a
// sticky shared folder may be refused to it), by opening the target without touching what it
// names (O_PATH: a device or pipe is not opened); a link to nothing is followed as a plain
// open with O_CREAT would, by creating the empty file it names.
ResolvedTarget Resolve(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return {target, std::nullopt};
        FailWrite(target);
    }
    if (!S_ISLNK(info.st_mode)) {
        RefuseUnlessRegular(info, target);
        return {target, std::nullopt};
    }
    Descriptor named{::open(target.c_str(), O_PATH | O_CLOEXEC)};
    bool created = false;
    if (named.Fd < 0) {
        if (errno != ENOENT) FailWrite(target);
        named.Fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
        if (named.Fd < 0) FailWrite(target);
        created = true;
    }
    if (::fstat(named.Fd, &info) != 0) FailWrite(target);
    RefuseUnlessRegular(info, target);
    ResolvedTarget resolved{RealPathOf(named.Fd, info, target), std::nullopt};
    if (created) resolved.Created = FileId{info.st_dev, info.st_ino};
    return resolved;
}

std::string RandomSuffix() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(12, ' ');
    for (char& c : suffix) c = letters[pick(random)];
    return suffix;
}

// Gives the unnamed file open at fd a fresh hidden name in folder.
std::string NameInFolder(int fd, const std::string& folder, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (;;) {
        const std::string name = folder + TemporaryPrefix + RandomSuffix();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno == EEXIST) continue;
        // Without /proc: naming the descriptor itself needs a privilege, but try.
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return name;
        FailWrite(target);
    }
}

}  // namespace

OutputFile::OutputFile(std::string target, unsigned mode, Temporary temporary) : target_(std::move(target)) {
    ResolvedTarget resolved = Resolve(target_);
    place_ = std::move(resolved.Path);
    placeholder_ = resolved.Created;
    try {
        Open(mode, temporary);
    } catch (...) {
        RemovePlaceholder();
        throw;
    }
}

void OutputFile::Open(unsigned mode, Temporary temporary) {
    const std::string folder = FolderOf(place_);
    int fd = -1;
    if (temporary == Temporary::Unnamed) {
        do {
            fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode & 0777));
        } while (fd < 0 && errno == EINTR);
        // Only a file system without unnamed files falls back to a named one.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw std::runtime_error("Cannot create a file in the folder \"" + folder + "\". " + SystemText());
    }
    if (fd < 0) {
        std::string pattern = folder + TemporaryPrefix + "XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("Cannot create a file in the folder \"" + folder + "\". " + SystemText());
        temporary_ = pattern;
    }
    stream_ = std::make_unique<FileStream>(fd, target_);
    if (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
        const std::string reason = SystemText();
        stream_->Close();
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        throw std::runtime_error("Cannot set the permissions of \"" + target_ + "\". " + reason);
    }
}

// The empty file made for a link to nothing goes again, unless something else has taken its place.
void OutputFile::RemovePlaceholder() noexcept {
    if (!placeholder_) return;
    struct stat info {};
    if (::lstat(place_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
        FileId{info.st_dev, info.st_ino} == *placeholder_)
        ::unlink(place_.c_str());
}

OutputFile::~OutputFile() {
    if (committed_) return;
    stream_->Close();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    RemovePlaceholder();
}

void OutputFile::Commit() {
    if (committed_) return;
    if (::fsync(stream_->Handle()) != 0) FailWrite(target_);
    if (temporary_.empty()) temporary_ = NameInFolder(stream_->Handle(), FolderOf(place_), target_);
    stream_->Close();
    if (::rename(temporary_.c_str(), place_.c_str()) != 0)
        throw std::runtime_error("Cannot replace file \"" + target_ + "\". " + SystemText());
    committed_ = true;
}

namespace {

unsigned LessUmask(unsigned mode) {
    mode_t mask = 022;
    if (!ReadUmask(mask)) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return mode & ~static_cast<unsigned>(mask);
}

}  // namespace

unsigned DefaultExecutableMode() { return LessUmask(0755u); }

unsigned DefaultFileMode() { return LessUmask(0666u); }

unsigned FileModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("Cannot read file \"" + path + "\". " + SystemText());
    return static_cast<unsigned>(st.st_mode) & 07777u;
}

std::optional<FileId> FileIdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

bool IsSameFile(const std::string& pathA, const std::string& pathB) {
    const std::optional<FileId> a = FileIdOf(pathA);
    return a && a == FileIdOf(pathB);
}

bool IsSameFileAs(const std::string& path, int fd) {
    struct stat info {};
    const std::optional<FileId> a = FileIdOf(path);
    return a && ::fstat(fd, &info) == 0 && *a == FileId{info.st_dev, info.st_ino};
}

}  // namespace quill

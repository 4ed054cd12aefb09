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
constexpr int MaxLinkHops = 40;  // the system's own limit

[[noreturn]] void FailWrite(const std::string& target) {
    throw std::runtime_error("Cannot write file \"" + target + "\". " + SystemText());
}

// The name target finally stands for: a symbolic link is followed, link by link, to the name
// it ends at, which need not exist yet.
std::string FinalLinkTarget(const std::string& target) {
    std::string place = target;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(place.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return place;
        if (hops == MaxLinkHops) {
            errno = ELOOP;
            FailWrite(target);
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(place.c_str(), link.data(), link.size());
        if (length <= 0) FailWrite(target);
        link.resize(static_cast<std::size_t>(length));
        place = link.front() == '/' ? link : FolderOf(place) + "/" + link;
    }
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

OutputFile::OutputFile(std::string target, unsigned mode, Temporary temporary)
    : target_(std::move(target)), place_(FinalLinkTarget(target_)) {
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

OutputFile::~OutputFile() {
    if (committed_) return;
    stream_->Close();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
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

unsigned DefaultExecutableMode() {
    mode_t mask = 022;
    if (!ReadUmask(mask)) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0755u & ~static_cast<unsigned>(mask);
}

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

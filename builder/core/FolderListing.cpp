/*
 * Lists one folder as FolderEntry records with DOS-style attributes, size and time, reads the
 * system mount table, and provides the path helpers these use. ListFolder keeps regular files and
 * folders. It keeps symbolic links only when they lead to a regular file whose resolved path lies
 * under realRoot, so a link cannot bring in a file from outside the root. Names that cannot be
 * stored are skipped. The entries are sorted with CompareFileNames, and a byte comparison breaks
 * ties.
 */
#include "builder/core/FolderListing.h"

#include "builder/core/FoundFiles.h"
#include "package/AnsiText.h"

#include <dirent.h>
#include <sys/stat.h>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace quill::builder {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::string JoinNative(const std::string& dir, const std::string& name) {
    // No extra slash is added when dir already ends in "/", as the root folder "/" does.
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::int32_t AttributesOf(const std::string& name, const struct stat& info) {
    std::int32_t attr = 0;
    if (S_ISDIR(info.st_mode)) attr |= faDirectoryBit;
    // Every regular file gets the archive bit; a name starting with "." gets the hidden bit.
    if (S_ISREG(info.st_mode)) attr |= faArchiveBit;
    if (!name.empty() && name.front() == '.') attr |= faHiddenBit;
    // Read-only depends only on the owner's write bit; the group and other bits are not looked at.
    if ((info.st_mode & S_IWUSR) == 0) attr |= faReadOnlyBit;
    return attr;
}

FolderEntry RecordOf(const std::string& name, const struct stat& info) {
    FolderEntry rec;
    rec.Name = name;
    rec.Attr = AttributesOf(name, info);
    // Only regular files get a size, cut to its low 32 bits. A 5 GiB file reports 1 GiB, and a
    // size from 2 to 4 GiB comes out negative.
    rec.Size = S_ISREG(info.st_mode) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(info.st_size)) : 0;
    rec.Time = DosDateTime(static_cast<std::int64_t>(info.st_mtime));
    rec.Device = static_cast<std::uint64_t>(info.st_dev);
    return rec;
}

// Mount table fields escape blanks and the like as octal "\040".
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three more characters that are all octal digits;
        // anything shorter or different is copied unchanged. Example: "/mnt/my\040disk" becomes
        // "/mnt/my disk".
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool IsDriveMount(const std::string& source, const std::string& type) {
    static constexpr std::array<std::string_view, 10> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs",
                                                                 "fuse.sshfs", "afs", "9p", "ncpfs", "ceph"};
    // Network file systems and ramfs count as drives. Otherwise only a mount whose source lies
    // under /dev/ counts, except devtmpfs and squashfs.
    if (std::find(remote.begin(), remote.end(), type) != remote.end()) return true;
    if (type == "ramfs") return true;
    return source.rfind("/dev/", 0) == 0 && type != "devtmpfs" && type != "squashfs";
}

}  // namespace

std::int32_t DosDateTime(std::int64_t unixTime) {
    const std::time_t value = static_cast<std::time_t>(unixTime);
    std::tm local{};
    // A time that localtime_r cannot convert gives the earliest DOS value, the same as any year
    // before 1980.
    if (localtime_r(&value, &local) == nullptr) return (1 << 5 | 1) << 16;
    int year = local.tm_year + 1900;
    if (year < 1980) return (1 << 5 | 1) << 16;  // 1980-01-01 00:00:00
    // Years past 2107 clamp to 2107-12-31 23:59:58, the last time the seven-bit year field
    // (counted from 1980) and the two-second resolution can hold.
    if (year > 2107) {
        year = 2107;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are stored halved, and a leap second of 60 is first cut to 59. Example: 14:30:45
    // packs as (14<<11)|(30<<5)|22.
    const auto time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
    return static_cast<std::int32_t>((date << 16) | time);
}

bool IsStorableName(std::string_view name) {
    return name.find('\\') == std::string_view::npos && IsValidUtf8(name);
}

std::string RealPath(const std::string& path) {
    if (path.empty()) return {};
    // With a null buffer, realpath allocates the result, which the unique_ptr frees. A failure,
    // such as a missing path, gives an empty string.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsPathUnder(const std::string& path, const std::string& root) {
    // Example: root "/a/b" accepts "/a/b" and "/a/b/c" but not "/a/bc". An empty root, as from a
    // failed RealPath, accepts nothing.
    if (root.empty() || path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size() || root.back() == '/') return true;
    return path[root.size()] == '/';
}

std::vector<FolderEntry> ListFolder(const std::string& dir, const std::string& realRoot) {
    std::vector<FolderEntry> entries;
    if (dir.empty()) return entries;
    std::unique_ptr<DIR, DirCloser> handle(opendir(dir.c_str()));
    if (!handle) return entries;
    while (const dirent* entry = readdir(handle.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !IsStorableName(name)) continue;
        const std::string full = JoinNative(dir, name);
        struct stat info {};
        // lstat is used so that a symbolic link is seen as a link rather than as its target.
        if (lstat(full.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            struct stat target {};
            // A link is listed under its own name but with its target's attributes, size and time.
            // Links to folders and broken links are dropped.
            if (stat(full.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
            if (!IsPathUnder(RealPath(full), realRoot)) continue;
            entries.push_back(RecordOf(name, target));
        } else if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            entries.push_back(RecordOf(name, info));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const std::int32_t byName = CompareFileNames(a.Name, b.Name);
        // When CompareFileNames calls two names equal, a plain byte comparison orders them, so the
        // result does not depend on readdir's order.
        return byName != 0 ? byName < 0 : a.Name < b.Name;
    });
    return entries;
}

std::vector<MountPoint> SystemMountPoints() {
    std::vector<MountPoint> mounts;
    // If the table cannot be opened, the loop reads nothing and the list is empty.
    std::ifstream table("/proc/self/mounts");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string source, target, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> source >> target >> type)) continue;
        mounts.push_back({UnescapeMountField(target), IsDriveMount(source, type)});
    }
    std::sort(mounts.begin(), mounts.end(), [](const MountPoint& a, const MountPoint& b) { return a.Path < b.Path; });
    // A path mounted more than once keeps only the first of its entries in sorted order; std::sort
    // is not stable, so which entry's drive flag stays is not fixed.
    mounts.erase(std::unique(mounts.begin(), mounts.end(),
                             [](const MountPoint& a, const MountPoint& b) { return a.Path == b.Path; }),
                 mounts.end());
    return mounts;
}

}  // namespace quill::builder

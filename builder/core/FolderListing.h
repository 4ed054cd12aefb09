#pragma once
// The file system as the folder scanner sees it: one folder's entries with Windows-style
// attribute bits, and the mount points that stand in for drives.
//
// Attributes: a regular file carries the archive bit, a folder the directory bit, a name
// starting with "." the hidden bit, an entry without owner write permission the read-only bit.
// A link to a folder is never listed (no loops, nothing from outside); a link to a file is
// listed only when its real path lies under the given root. Names that cannot be stored in an
// archive are left out (IsStorableName), as are sockets, pipes and devices.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::builder {

constexpr std::int32_t faReadOnlyBit = 1;
constexpr std::int32_t faHiddenBit = 2;
constexpr std::int32_t faSysFileBit = 4;
constexpr std::int32_t faVolumeIDBit = 8;
constexpr std::int32_t faDirectoryBit = 16;
constexpr std::int32_t faArchiveBit = 32;

// One entry of a folder, as a file search reports it.
struct FolderEntry {
    std::string Name;
    std::int32_t Size = 0;  // low 32 bits
    std::int32_t Attr = 0;
    std::int32_t Time = 0;  // local time, DOS packed
    std::uint64_t Device = 0;  // the file system the entry lives on
};

// The entries of dir sorted by name (letter case ignored, then byte order), without "." and "..".
// A folder that cannot be read gives no entries. realRoot is the canonical path under which
// linked files must lie (empty: no linked file is taken).
std::vector<FolderEntry> ListFolder(const std::string& dir, const std::string& realRoot);

// A name that an archive and the page list can hold: no "\" (the folder separator there), and
// valid UTF-8 (a list shows any other byte as a character that names no file).
bool IsStorableName(std::string_view name);

// The canonical absolute path, or the empty text when it does not exist.
std::string RealPath(const std::string& path);

// True when path equals root or lies below it (both canonical).
bool IsPathUnder(const std::string& path, const std::string& root);

// DOS packed local date and time of a POSIX time, clamped to 1980..2107.
std::int32_t DosDateTime(std::int64_t unixTime);

struct MountPoint {
    std::string Path;
    bool Drive = false;  // a disk, an optical disc, a network share or a RAM disk
};

// The mount table of the running system.
std::vector<MountPoint> SystemMountPoints();

}  // namespace quill::builder

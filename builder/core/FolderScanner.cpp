/*
 * Scan resets the totals, turns FileMask into masks_ and picks where to start from ScanOptions:
 * every mount point marked Drive, the mount point that holds scanDir_, or scanDir_ itself.
 * ScanDirectory lists each folder with ListFolder, counts the entries that have every required
 * attribute bit and match a mask, hands them to ProcessFile when UpdateList is set, and descends
 * into folders. masks_, realRoot_ and device_ hold the running scan's state and are cleared before
 * OnChanged reports the totals. TFilesScanner empties its FileList before each scan and fills it
 * through ProcessFile.
 */
#include "builder/core/FolderScanner.h"

#include <sys/stat.h>
#include <memory>

namespace quill::builder {

// With an empty name this gives the folder with one trailing separator: "/a" gives "/a/" and "/"
// stays "/".
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return {};
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

TFilesScan::TFilesScan() = default;
TFilesScan::~TFilesScan() = default;

void TFilesScan::RaiseChanged() {
    if (OnChanged) OnChanged(*this, filesCount_, filesSize_);
}

void TFilesScan::Scan() {
    filesCount_ = 0;
    filesSize_ = 0;
    masks_ = ParseMasks(FileMask);
    // Cleared here so a Stop from an earlier scan does not cut this one short.
    stopRequested_ = false;
    // With no device recorded, sameDrive is always true, so a soSpecifiedDir walk follows folders
    // onto other file systems.
    device_.reset();
    switch (ScanOptions) {
    case soGlobal: ScanAllDrives(); break;
    case soSpecifiedDisk: {
        std::string path = RealPath(scanDir_);
        if (path.empty()) path = scanDir_;
        std::string drive;
        std::size_t best = 0;
        // The longest real mount path that contains the folder wins: for "/home/u/docs" with
        // mounts "/" and "/home", "/home" (5 characters) beats "/" (1), so "/home" is scanned; the
        // match uses real paths but the scan starts at mount.Path.
        for (const MountPoint& mount : MountPoints()) {
            std::string real = RealPath(mount.Path);
            if (real.empty()) real = mount.Path;
            if (IsPathUnder(path, real) && (drive.empty() || real.size() > best)) {
                drive = mount.Path;
                best = real.size();
            }
        }
        ScanDrive(drive.empty() ? scanDir_ : drive);
        break;
    }
    case soSpecifiedDir:
        // An unresolvable scanDir_ leaves realRoot_ empty, so no linked file is listed.
        realRoot_ = RealPath(scanDir_);
        ScanDirectory(scanDir_, AttributeMask());
        break;
    }
    // RaiseChanged runs even after Stop, so OnChanged always gets the totals reached.
    masks_.clear();
    realRoot_.clear();
    device_.reset();
    RaiseChanged();
}

void TFilesScan::ScanAllDrives() {
    for (const MountPoint& mount : MountPoints())
        if (mount.Drive) ScanDrive(mount.Path);
}

void TFilesScan::ScanDrive(const std::string& root) {
    realRoot_ = RealPath(root);
    struct stat info {};
    // When stat fails the walk is not held to one file system.
    if (stat(root.c_str(), &info) == 0)
        device_ = static_cast<std::uint64_t>(info.st_dev);
    else
        device_.reset();
    ScanDirectory(root, AttributeMask());
}

void TFilesScan::ScanDirectory(const std::string& dir, std::int32_t attrMask) {
    if (OnProcess) OnProcess(*this, dir, filesCount_, filesSize_);
    const std::vector<FolderEntry> entries = ListFolder(JoinPath(dir, ""), realRoot_);
    for (const FolderEntry& entry : entries) {
        // A Stop ends this loop; each outer call then checks it on its next entry, so the whole
        // walk unwinds.
        if (stopRequested_) break;
        // For Attributes {faArchive} the mask is 32: an entry with 33 (read-only and archive)
        // passes, a folder with 16 does not.
        if ((entry.Attr & attrMask) == attrMask && MatchesAnyMask(masks_, entry.Name)) {
            ++filesCount_;
            // The total is unsigned 32-bit, so it wraps modulo 2^32.
            filesSize_ += static_cast<std::uint32_t>(entry.Size);
            if (UpdateList) ProcessFile(dir, entry);
        }
        // A folder on another device still counts when it matches; it is only not entered.
        const bool sameDrive = !device_ || *device_ == entry.Device;
        if (Recursive && (entry.Attr & faDirectoryBit) != 0 && sameDrive)
            ScanDirectory(JoinPath(dir, entry.Name), attrMask);
        if (ProcessMsg && MessagePump) MessagePump();
    }
}

void TFilesScanner::SetSorted(TSortOptions value) {
    FileList.SetSortMode(value);
    // The list is re-sorted by SetSortMode before OnChanged reports the current totals.
    if (FileList.Count() > 0) RaiseChanged();
}

void TFilesScanner::Scan() {
    FileList.ClearItems();
    TFilesScan::Scan();
}

void TFilesScanner::ProcessFile(const std::string& dir, const FolderEntry& entry) {
    FileList.AddItem(std::make_unique<TFileObject>(entry.Name, JoinPath(dir, ""), entry.Size, entry.Attr, entry.Time));
}

}  // namespace quill::builder

#pragma once
// Walks a folder, one drive or every drive, picks the entries that carry the required
// attribute bits and match one of a list of masks, counts them and hands each one on.
// Drives are mount points; paths are the file system's, joined with "/".

#include "builder/core/FileMasks.h"
#include "builder/core/FolderListing.h"
#include "builder/core/FoundFiles.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quill::builder {

enum TScanOptions : std::uint8_t { soGlobal = 0, soSpecifiedDisk = 1, soSpecifiedDir = 2 };

enum TFileAttribute : std::uint8_t { faReadOnly, faHidden, faSysFile, faVolumeID, faDirectory, faArchive };

// A set of attributes; element i is bit i, which is also the attribute's file bit.
class TFileAttributes {
public:
    constexpr TFileAttributes() = default;
    constexpr TFileAttributes(std::initializer_list<TFileAttribute> attributes) {
        for (const TFileAttribute a : attributes) bits_ = static_cast<std::uint8_t>(bits_ | (1u << a));
    }
    constexpr bool Contains(TFileAttribute a) const { return (bits_ & (1u << a)) != 0; }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TFileAttributes&) const = default;

private:
    std::uint8_t bits_ = 0;
};

// Dir and Name with exactly one separator between them; an empty Dir gives the empty text.
std::string JoinPath(const std::string& dir, const std::string& name);

class TFilesScan {
public:
    using TOnProcessEvent =
        std::function<void(TFilesScan& sender, const std::string& dir, std::int32_t filesCount, std::uint32_t filesSize)>;
    using TOnChangedEvent = std::function<void(TFilesScan& sender, std::int32_t filesCount, std::uint32_t filesSize)>;

    TFilesScan();
    virtual ~TFilesScan();
    TFilesScan(const TFilesScan&) = delete;
    TFilesScan& operator=(const TFilesScan&) = delete;

    std::string FileMask = "*";                 // comma-separated masks; an entry must match one
    TFileAttributes Attributes{faArchive};      // bits an entry must all have
    bool UpdateList = true;                     // hand each hit to ProcessFile
    TScanOptions ScanOptions = soGlobal;
    bool ProcessMsg = true;                     // run MessagePump after every entry
    bool Recursive = true;
    TOnProcessEvent OnProcess;                  // a folder is about to be read
    TOnChangedEvent OnChanged;                  // a scan has ended
    std::function<void()> MessagePump;          // lets pending window messages run
    std::function<std::vector<MountPoint>()> MountPoints = SystemMountPoints;

    const std::string& ScanDir() const { return scanDir_; }
    void SetScanDir(std::string value) { scanDir_ = std::move(value); }

    std::int32_t FilesCount() const { return filesCount_; }
    std::uint32_t FilesSize() const { return filesSize_; }
    bool StopRequested() const { return stopRequested_; }
    std::int32_t AttributeMask() const { return Attributes.Bits(); }

    virtual void Scan();
    virtual void Stop() { stopRequested_ = true; }

protected:
    virtual void ProcessFile(const std::string& dir, const FolderEntry& entry) = 0;

    void RaiseChanged();

private:
    void ScanAllDrives();
    void ScanDrive(const std::string& root);
    void ScanDirectory(const std::string& dir, std::int32_t attrMask);

    std::string scanDir_ = "/";
    std::int32_t filesCount_ = 0;
    std::uint32_t filesSize_ = 0;
    bool stopRequested_ = false;
    // State of the running scan.
    std::vector<TMask> masks_;
    std::string realRoot_;
    std::optional<std::uint64_t> device_;  // a drive walk stays on its own file system
};

class TFilesScanner : public TFilesScan {
public:
    TFilesList FileList;

    TSortOptions Sorted() const { return FileList.SortMode(); }
    // Sets the list's sort mode; raises OnChanged when the list is not empty.
    void SetSorted(TSortOptions value);

    void Scan() override;

protected:
    void ProcessFile(const std::string& dir, const FolderEntry& entry) override;
};

}  // namespace quill::builder

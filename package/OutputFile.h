#pragma once
// Writing a target file safely: the bytes go to a temporary file in the target's folder, which
// replaces the target only on Commit(). The temporary file has no name until then (O_TMPFILE),
// so a process that dies mid-write leaves nothing behind; where the file system refuses unnamed
// files, a hidden named one is used and removed again when Commit() is never reached. A target
// that is a symbolic link is written through as the kernel follows it for this process: the
// file it leads to is replaced, the link stays. A target that is not a regular file (a folder,
// device, named pipe or socket, or a link to one) is refused and left as it is. Error messages
// name the target as the caller gave it.

#include "package/Streams.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quill {

// Which file a path names: its device and inode.
struct FileId {
    dev_t Device;
    ino_t Inode;
    bool operator==(const FileId&) const = default;
};

class OutputFile {
public:
    enum class Temporary {
        Unnamed,  // O_TMPFILE, a named file only where the file system refuses it
        Named,    // always the hidden named file
    };

    // Creates the temporary file with the permission bits mode (not reduced by the umask).
    // Raises when the target cannot be written: not a regular file, or a link the kernel refuses.
    OutputFile(std::string target, unsigned mode, Temporary temporary = Temporary::Unnamed);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Unbuffered: every byte written is in the file, ready for PatchSizeOfCode(Handle()).
    FileStream& Stream() { return *stream_; }
    int Handle() const { return stream_->Handle(); }
    const std::string& Target() const { return target_; }

    // Flushes the data to disk, gives the file its name and renames it over the target.
    void Commit();

private:
    void Open(unsigned mode, Temporary temporary);
    void RemovePlaceholder() noexcept;

    std::string target_;
    std::string place_;      // what Commit() replaces: the target, or the file its link leads to
    std::string temporary_;  // the named temporary file; empty while the file has no name
    std::optional<FileId> placeholder_;  // the empty file made at the end of a link to nothing
    std::unique_ptr<FileStream> stream_;
    bool committed_ = false;
};

// 0755 less the process's umask: the mode of an executable written without a head to copy from.
unsigned DefaultExecutableMode();
// 0666 less the process's umask: the mode of a new file that is no program.
unsigned DefaultFileMode();
// The permission bits of an existing file (following links); throws when it cannot be read.
unsigned FileModeOf(const std::string& path);

// The file path names (following links); nothing when it does not exist or cannot be read.
std::optional<FileId> FileIdOf(const std::string& path);

// True when both paths exist and name the same file (same device and inode).
bool IsSameFile(const std::string& pathA, const std::string& pathB);
// True when path exists and names the file open at fd.
bool IsSameFileAs(const std::string& path, int fd);

}  // namespace quill

#pragma once
// Writing a target file safely: the bytes go to a unique temporary file in the target's folder,
// which replaces the target only on Commit(). Without Commit() the temporary file is removed,
// so a failed write leaves the old target and no half-written file.

#include "package/Streams.h"

#include <memory>
#include <string>

namespace quill {

class OutputFile {
public:
    // Creates the temporary file with the permission bits mode (not reduced by the umask).
    OutputFile(std::string target, unsigned mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Unbuffered: every byte written is in the file, ready for PatchSizeOfCode(Handle()).
    FileStream& Stream() { return *stream_; }
    int Handle() const { return stream_->Handle(); }
    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Flushes the data to disk, closes the file and renames it over the target.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    std::unique_ptr<FileStream> stream_;
    bool committed_ = false;
};

// 0755 less the process's umask: the mode of an executable written without a head to copy from.
unsigned DefaultExecutableMode();
// The permission bits of an existing file (following links); throws when it cannot be read.
unsigned FileModeOf(const std::string& path);

// True when both paths exist and name the same file (same device and inode).
bool IsSameFile(const std::string& pathA, const std::string& pathB);
// True when path exists and names the file open at fd.
bool IsSameFileAs(const std::string& path, int fd);

}  // namespace quill

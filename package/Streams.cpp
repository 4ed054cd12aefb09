/*
 * Implements the stream types: a growable memory buffer, a read-only view over foreign memory, a
 * write cap that forwards to another stream, and a POSIX file wrapper. The file wrapper retries
 * interrupted calls and raises errors carrying the path and the system's text. CopyRest moves
 * everything from the current position to the end through any stream, and ReadRest does the same
 * from an open file.
 */
#include "package/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
    // A position left past the end by Seek reads as end of data, rather than underflowing the
    // subtraction below.
    if (position_ >= data_.size()) return 0;
    std::size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

void MemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    // Seek may leave the position past the end, so the gap is filled with zero bytes first;
    // position 10 on 4 bytes grows the buffer to 10 before writing.
    if (position_ > data_.size()) data_.resize(position_);
    // The part of the write that lands on existing bytes overwrites them, and the rest is
    // appended.
    std::size_t overlap = std::min(count, data_.size() - position_);
    std::memcpy(data_.data() + position_, buffer, overlap);
    data_.append(static_cast<const char*>(buffer) + overlap, count - overlap);
    position_ += count;
}

void MemoryStream::Seek(std::uint64_t position) { position_ = static_cast<std::size_t>(position); }

std::size_t MemoryView::Read(void* buffer, std::size_t count) {
    if (position_ >= size_) return 0;
    std::size_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

void MemoryView::Write(const void*, std::size_t) {
    throw std::logic_error("a memory view cannot be written");
}

void LimitedStream::Write(const void* buffer, std::size_t count) {
    // Comparing against the remaining room avoids overflowing written_ + count. On refusal nothing
    // reaches the inner stream and written_ is unchanged; with limit 100 and 90 bytes written, a
    // 20-byte write is refused.
    if (count > limit_ - written_) throw StreamLimitError("more than " + std::to_string(limit_) + " bytes");
    inner_.Write(buffer, count);
    written_ += count;
}

void MemoryView::Seek(std::uint64_t position) { position_ = static_cast<std::size_t>(position); }

FileStream::FileStream(const std::string& path, Mode mode, unsigned permissions) : path_(path) {
    // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    }
    // open is retried when a signal interrupts it; permissions only take effect when O_CREAT
    // creates the file.
    do {
        fd_ = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail("Cannot open file");
}

FileStream::FileStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

FileStream::~FileStream() { Close(); }

// Resetting fd_ to -1 makes a second call, including the destructor's, do nothing.
void FileStream::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void FileStream::Fail(const char* what) const {
    throw std::runtime_error(std::string(what) + " \"" + path_ + "\". " + std::strerror(errno));
}

std::size_t FileStream::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    // The loop is needed because read may return fewer bytes than asked. A return of 0 is end of
    // file, so a short total means the file ended.
    while (done < count) {
        ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read file");
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void FileStream::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    // write may accept only part of the buffer, so the loop continues until every byte is written
    // or an error raises.
    while (done < count) {
        ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t FileStream::Position() const {
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) Fail("Cannot seek in file");
    return static_cast<std::uint64_t>(pos);
}

void FileStream::Seek(std::uint64_t position) {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail("Cannot seek in file");
}

std::uint64_t FileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail("Cannot read the size of file");
    return static_cast<std::uint64_t>(st.st_size);
}

void CopyRest(Stream& source, Stream& dest) {
    // Copies in 64 KB pieces until a Read returns 0.
    char buffer[65536];
    for (;;) {
        std::size_t n = source.Read(buffer, sizeof buffer);
        if (n == 0) break;
        dest.Write(buffer, n);
    }
}

std::string ReadWholeFile(const std::string& path) {
    FileStream file(path, FileStream::Mode::Read);
    return ReadRest(file);
}

std::string ReadRest(FileStream& file) {
    const std::uint64_t size = file.Size();
    const std::uint64_t position = file.Position();
    std::string bytes;
    // A position past the end gives a zero size rather than a wrapped subtraction. The final
    // resize trims the string to what was actually read, in case the file shrank meanwhile.
    bytes.resize(static_cast<std::size_t>(size > position ? size - position : 0));
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace quill

#pragma once
// Byte streams with a position, the shape every archive and settings routine works on.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quill {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to count bytes at the position and moves it; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes at the position and moves it; throws when not all could be written.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual void Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Size() const = 0;

    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
};

// A growable in-memory stream. Writing past the end extends it.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    using Stream::Write;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return data_.size(); }

    const char* Data() const { return data_.data(); }
    const std::string& Bytes() const { return data_; }
    std::string& Bytes() { return data_; }
    void Clear() { data_.clear(); position_ = 0; }

private:
    std::string data_;
    std::size_t position_ = 0;
};

// Reads a fixed region of memory it does not own; writing is refused.
class MemoryView final : public Stream {
public:
    MemoryView(const void* data, std::size_t size)
        : data_(static_cast<const char*>(data)), size_(size) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    using Stream::Write;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return size_; }

private:
    const char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A file opened by path; errors carry the path and the system's text.
class FileStream final : public Stream {
public:
    enum class Mode { Read, Create, ReadWrite };
    FileStream(const std::string& path, Mode mode, unsigned permissions = 0666);
    // Takes over an open descriptor.
    FileStream(int fd, std::string path);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    using Stream::Write;
    std::uint64_t Position() const override;
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override;

    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }
    void Close();

private:
    [[noreturn]] void Fail(const char* what) const;
    int fd_ = -1;
    std::string path_;
};

// A write refused because it would take a LimitedStream past its limit.
class StreamLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Passes everything on to another stream, but refuses a write that would take the bytes written
// through it past a limit: it raises StreamLimitError and writes nothing. Inflating into one
// bounds what a compressed entry may grow to.
class LimitedStream final : public Stream {
public:
    LimitedStream(Stream& inner, std::uint64_t limit) : inner_(inner), limit_(limit) {}

    std::size_t Read(void* buffer, std::size_t count) override { return inner_.Read(buffer, count); }
    void Write(const void* buffer, std::size_t count) override;
    using Stream::Write;
    std::uint64_t Position() const override { return inner_.Position(); }
    void Seek(std::uint64_t position) override { inner_.Seek(position); }
    std::uint64_t Size() const override { return inner_.Size(); }

private:
    Stream& inner_;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
};

// Copies everything from the source's position to its end.
void CopyRest(Stream& source, Stream& dest);

// Reads a whole file into memory.
std::string ReadWholeFile(const std::string& path);
// Reads an open file from its position to its end.
std::string ReadRest(FileStream& file);

}  // namespace quill

#pragma once
// Byte streams in memory and in files: what molecules, lists and arrays save themselves to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Stream {
public:
    virtual ~Stream() = default;
    // Copies up to count bytes; returns how many there were.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // Returns how many bytes were written.
    virtual std::size_t write(const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t position() const = 0;
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t size() const = 0;

    std::uint64_t remaining() const;
    // Raise EInOutError when fewer bytes than asked were transferred.
    void readExact(void* buffer, std::size_t count);
    void writeExact(const void* buffer, std::size_t count);
};

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::span<const std::byte> bytes);
    explicit MemoryStream(std::vector<std::byte> bytes);

    std::size_t read(void* buffer, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t count) override;
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t position) override;  // past the end clamps to the end
    std::uint64_t size() const override { return data_.size(); }

    std::span<const std::byte> data() const { return data_; }
    void clear();

private:
    std::vector<std::byte> data_;
    std::size_t position_ = 0;
};

// Reads bytes that the caller owns and keeps alive; writes nothing. Decodes records straight out of
// a buffer, where a MemoryStream would copy them first.
class SpanStream : public Stream {
public:
    explicit SpanStream(std::span<const std::byte> bytes) : data_(bytes) {}

    std::size_t read(void* buffer, std::size_t count) override;
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t position) override;  // past the end clamps to the end
    std::uint64_t size() const override { return data_.size(); }

    // The next count bytes where they lie, the position moved past them; null, with the position
    // at the end as a short read leaves it, when fewer are left. Not virtual: ByteReader decodes
    // records a field of a few bytes at a time through it.
    const std::byte* take(std::size_t count) {
        if (count > data_.size() - position_) {
            position_ = data_.size();
            return nullptr;
        }
        const std::byte* at = data_.data() + position_;
        position_ += count;
        return at;
    }

private:
    std::span<const std::byte> data_;
    std::size_t position_ = 0;
};

class FileStream : public Stream {
public:
    enum class Mode { Read, Create, ReadWrite };
    // Raises EInOutError naming the file when it cannot be opened.
    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* buffer, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t count) override;
    std::uint64_t position() const override;
    void seek(std::uint64_t position) override;
    std::uint64_t size() const override;
    // Pushes written bytes to the operating system and the disk; raises EInOutError on failure.
    void flush();
    void close();

private:
    // Position and size are kept here: asking the operating system for them on every field read
    // made reading an index a stream of system calls.
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    // The C library needs a flush or a seek between writing and reading on one stream.
    enum class LastTransfer { None, Read, Write } last_ = LastTransfer::None;
};

// A plain file's bytes, whole; EInOutError for anything else (a folder, a device, a pipe) and for a
// file that cannot be read.
std::vector<std::byte> readWholeFile(const std::filesystem::path& path);
std::string readWholeTextFile(const std::filesystem::path& path);

}  // namespace platform

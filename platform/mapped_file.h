#pragma once
// A file's bytes in memory, read-only, mapped rather than read: a reader that needs a few records
// of a large file pays only for the pages it touches, and processes that open one file share its
// pages. Bytes that are not a file (a stream's, a test's) are held in the same shape.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace platform {

class MappedFile {
public:
    // The file mapped, or read whole where it cannot be mapped (an empty file, a pipe). EInOutError
    // naming the file, as FileStream raises it, when it cannot be opened. With whole, the pages are
    // mapped at once, for a reader that walks every byte: one call instead of a fault every few pages.
    static std::shared_ptr<const MappedFile> open(const std::filesystem::path& path, bool whole = false);
    static std::shared_ptr<const MappedFile> holding(std::vector<std::byte> bytes);

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::byte> bytes() const { return bytes_; }
    // Copies length bytes from offset (inside bytes()) into into. A mapped file's bytes are read
    // from the file rather than from the mapping: a reader of a few scattered records of a large
    // file pays a system call for each run of them instead of a page fault for every page they touch,
    // and on a virtual machine a fault costs tens of microseconds.
    void copy(std::size_t offset, std::size_t length, std::byte* into) const;
    // Maps the pages of length bytes from offset now, read from the disk where they are not in
    // memory yet, so that a reader that walks them later meets no page faults there. For work done
    // ahead on another thread; nothing for bytes held in memory.
    void prefetch(std::size_t offset, std::size_t length) const;
    // As prefetch, a megabyte at a time, ending early once stop is asked: for a thread that reads
    // a file into memory ahead of a reader that may come at any moment. With touch, a byte of every
    // page is read besides: on a virtual machine the first read of a mapped page costs tens of
    // microseconds even once it is mapped, which a reader of the bytes where they are mapped then
    // no longer pays.
    void readAhead(std::size_t offset, std::size_t length, std::stop_token stop, bool touch = false) const;

private:
    MappedFile() = default;
    int descriptor_ = -1;  // the mapped file's, kept open for copy
    void* mapping_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::vector<std::byte> held_;
    std::span<const std::byte> bytes_;
};

}  // namespace platform

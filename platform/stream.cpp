/*
 * Byte streams over an owned buffer, a borrowed buffer and a C library file share one interface,
 * with exact transfers built on the virtual read and write. The memory streams keep their position
 * within the data, which lets them subtract it from the size unchecked. The file stream tracks
 * position and size itself, so its read, write and seek must update these together with the file
 * handle. The whole-file readers at the end go through the file stream.
 */
#include "platform/stream.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/file_error.h"

namespace platform {

// A file may be positioned past its end, where a plain unsigned subtraction would wrap: size 10
// and position 12 give 0, not a huge number.
std::uint64_t Stream::remaining() const {
    const std::uint64_t at = position(), total = size();
    return at < total ? total - at : 0;
}

// On a short read the bytes that were there have already been copied and the position has moved
// when the exception leaves.
void Stream::readExact(void* buffer, std::size_t count) {
    if (read(buffer, count) != count) throw EInOutError("Stream read error");
}

void Stream::writeExact(const void* buffer, std::size_t count) {
    if (write(buffer, count) != count) throw EInOutError("Stream write error");
}

MemoryStream::MemoryStream(std::span<const std::byte> bytes) : data_(bytes.begin(), bytes.end()) {}

MemoryStream::MemoryStream(std::vector<std::byte> bytes) : data_(std::move(bytes)) {}

std::size_t MemoryStream::read(void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, data_.size() - position_);
    if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t MemoryStream::write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // Grows only by what reaches past the end: with 10 bytes and position 8, writing 4 overwrites
    // two and makes the size 12.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

void MemoryStream::seek(std::uint64_t position) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, data_.size()));
}

std::size_t SpanStream::read(void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, data_.size() - position_);
    // Records are decoded a field of a few bytes at a time: those are copied here, not through a call.
    if (n <= 8) std::copy_n(data_.data() + position_, n, static_cast<std::byte*>(buffer));
    else std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

void SpanStream::seek(std::uint64_t position) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, data_.size()));
}

void MemoryStream::clear() {
    data_.clear();
    position_ = 0;
}

namespace {
const char* modeText(FileStream::Mode mode) {
    switch (mode) {
        case FileStream::Mode::Read: return "rb";
        case FileStream::Mode::Create: return "w+b";
        case FileStream::Mode::ReadWrite: return "r+b";
    }
    return "rb";
}
}  // namespace

FileStream::FileStream(const std::filesystem::path& path, Mode mode) : path_(path) {
    file_ = std::fopen(path.c_str(), modeText(mode));
    if (file_ == nullptr) throw EFileError("Cannot open file", path.string(), std::strerror(errno));
    struct stat status {};
    // If fstat fails the size stays 0 and grows only with writes.
    if (fstat(fileno(file_), &status) == 0) size_ = static_cast<std::uint64_t>(status.st_size);
}

FileStream::~FileStream() {
    if (file_ != nullptr) std::fclose(file_);
}

std::size_t FileStream::read(void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // Pending output must leave the buffer before the direction changes, as C requires between a
    // write and a read.
    if (last_ == LastTransfer::Write) std::fflush(file_);
    last_ = LastTransfer::Read;
    const std::size_t n = std::fread(buffer, 1, count, file_);
    position_ += n;
    return n;
}

std::size_t FileStream::write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // Seeking to the position already held moves nothing; it is the step C requires between a read
    // and a write.
    if (last_ == LastTransfer::Read) fseeko(file_, static_cast<off_t>(position_), SEEK_SET);
    last_ = LastTransfer::Write;
    const std::size_t n = std::fwrite(buffer, 1, count, file_);
    // The system's reason now, while errno holds it: a full disk, a quota.
    if (n < count && std::ferror(file_)) throw EFileError("Cannot write", path_.string(), std::strerror(errno));
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
}

std::uint64_t FileStream::position() const { return position_; }

void FileStream::seek(std::uint64_t position) {
    // Returning early leaves last_ as it was, so a change of direction is still handled by the
    // next read or write.
    if (position == position_) return;
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) throw EInOutError("Seek error in \"" + path_.string() + "\"");
    position_ = position;
    // A real seek allows either direction next, so no further flush or seek is due.
    last_ = LastTransfer::None;
}

std::uint64_t FileStream::size() const { return size_; }

// The order matters: fflush hands the buffered bytes to the system, and fsync can then put them on
// the disk.
void FileStream::flush() {
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)
        throw EFileError("Cannot write", path_.string(), std::strerror(errno));
}

void FileStream::close() {
    if (file_ == nullptr) return;
    const int result = std::fclose(file_);
    // Cleared before the throw, since fclose gives up the handle even when it fails and the
    // destructor would otherwise close it again.
    file_ = nullptr;
    if (result != 0) throw EFileError("Cannot close", path_.string(), std::strerror(errno));
}

namespace {

// Only a plain file has a size to read: a folder fails late, a device reads as empty or without
// end, and a pipe waits for a writer.
void refuseAllButPlainFiles(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw EFileError("Cannot open file", path.string(), error ? error.message() : "Not a plain file");
}

template <typename Bytes> Bytes readWhole(const std::filesystem::path& path) {
    refuseAllButPlainFiles(path);
    FileStream file(path, FileStream::Mode::Read);
    // The size is the one taken at opening: a file that shrinks meanwhile makes readExact throw,
    // and bytes added later are not read. The parentheses matter for std::string, where braces
    // would make a text of two characters.
    Bytes bytes(static_cast<std::size_t>(file.size()), typename Bytes::value_type{});
    file.readExact(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

std::vector<std::byte> readWholeFile(const std::filesystem::path& path) { return readWhole<std::vector<std::byte>>(path); }

std::string readWholeTextFile(const std::filesystem::path& path) { return readWhole<std::string>(path); }

}  // namespace platform

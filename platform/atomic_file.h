#pragma once
// Files we write are written whole or not at all: the bytes go to a temporary file beside the
// target, which is flushed and then renamed over it. A writer dropped without commit() leaves
// the old file as it was.
#include <filesystem>
#include <memory>
#include <span>

#include "platform/stream.h"

namespace platform {

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    Stream& stream() { return *file_; }
    // Flushes, closes and renames into place; raises EInOutError on any failure (the target is then untouched).
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<FileStream> file_;
    bool committed_ = false;
};

void writeFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes);

}  // namespace platform

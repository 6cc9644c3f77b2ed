#pragma once
// Files we write are written whole or not at all: the bytes go to a temporary file beside the
// target, which is flushed and then renamed over it. A writer dropped without commit() leaves
// the old file as it was.
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/stream.h"

namespace platform {

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    Stream& stream() { return *file_; }
    // Flushes and closes the temporary; raises EInOutError when its bytes cannot all be written.
    void finish();
    // Finishes and renames into place; raises EInOutError on any failure (the target is then untouched).
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<FileStream> file_;
    bool finished_ = false;
    bool committed_ = false;
};

// Files that stand together (an index and its dictionaries, a base and its texts): each goes to a
// temporary beside its target, and only when every one is complete are they renamed into place,
// the first added last: the file that the others belong to appears only when they are in place.
// A group dropped without commit() leaves every target as it was and removes its temporaries.
class AtomicFileGroup {
public:
    // The stream of target's temporary. Temporaries of target that a killed run left are removed first.
    Stream& add(const std::filesystem::path& target);
    void add(const std::filesystem::path& target, std::span<const std::byte> bytes);
    const std::vector<std::filesystem::path>& targets() const { return targets_; }
    // Finishes every file, then renames them, last added first; EInOutError when any cannot be
    // finished (no target is touched then) or renamed (the files added before it are not).
    void commit();

private:
    std::vector<std::filesystem::path> targets_;
    std::vector<std::unique_ptr<AtomicFileWriter>> files_;
};

// Removes the temporaries of target whose writer's process no longer runs: what a run killed
// while writing left behind.
void removeStaleTemporaries(const std::filesystem::path& target);

void writeFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes);

}  // namespace platform

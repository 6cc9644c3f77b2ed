/*
 * Gives read-only access to a run of bytes through one span, whether they sit in a mapping of a
 * file or in a vector the object owns. The factory that makes the object settles which form it
 * has. The other methods follow from that: copy reads through the descriptor if there is one,
 * while prefetch and readAhead return at once without a mapping.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/file_error.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"

namespace platform {

std::shared_ptr<const MappedFile> MappedFile::open(const std::filesystem::path& path, bool whole) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw EFileError("Cannot open file", path.string(), std::strerror(errno));
    // Set once the object takes the descriptor over; on every other way out, exceptions included,
    // the guard closes it.
    bool kept = false;
    const ScopeExit closing([&] {
        if (!kept) ::close(descriptor);
    });
    std::shared_ptr<MappedFile> file(new MappedFile);
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (whole ? MAP_POPULATE : 0), descriptor, 0);
        if (mapping != MAP_FAILED) {
            kept = true;
            file->descriptor_ = descriptor;
            file->mapping_ = mapping;
            file->mappedSize_ = size;
            file->bytes_ = std::span(static_cast<const std::byte*>(mapping), size);
            return file;
        }
    }
    file->held_ = readWholeFile(path);
    file->bytes_ = file->held_;
    return file;
}

std::shared_ptr<const MappedFile> MappedFile::holding(std::vector<std::byte> bytes) {
    std::shared_ptr<MappedFile> file(new MappedFile);
    file->held_ = std::move(bytes);
    // Taken after the move, since the span must view the vector's final storage.
    file->bytes_ = file->held_;
    return file;
}

// pread may return fewer bytes than asked, so the loop goes on from done and repeats a call
// interrupted by a signal. Held bytes have no descriptor, so the memcpy supplies them all.
void MappedFile::copy(std::size_t offset, std::size_t length, std::byte* into) const {
    assert(offset <= bytes_.size() && length <= bytes_.size() - offset);
    std::size_t done = 0;
    while (descriptor_ >= 0 && done < length) {
        const ssize_t read = ::pread(descriptor_, into + done, length - done, static_cast<off_t>(offset + done));
        if (read > 0) done += static_cast<std::size_t>(read);
        else if (read == 0 || errno != EINTR) break;  // the mapping still holds what the file cannot give now
    }
    if (done < length) std::memcpy(into + done, bytes_.data() + offset + done, length - done);
}

void MappedFile::prefetch(std::size_t offset, std::size_t length) const {
    if (mapping_ == nullptr || offset >= mappedSize_) return;
    // madvise takes a page-aligned start.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, offset 5000 and length 100 give start 4096 and end 5100. Limiting
    // length to what is left keeps a huge one from wrapping the sum.
    const std::size_t start = offset / page * page;
    const std::size_t end = offset + std::min(length, mappedSize_ - offset);
    void* at = static_cast<std::byte*>(mapping_) + start;
#ifdef MADV_POPULATE_READ
    if (madvise(at, end - start, MADV_POPULATE_READ) == 0) return;
#endif
    madvise(at, end - start, MADV_WILLNEED);  // older kernels: the pages are at least read ahead
}

void MappedFile::readAhead(std::size_t offset, std::size_t length, std::stop_token stop, bool touch) const {
    if (mapping_ == nullptr || offset >= mappedSize_) return;
    constexpr std::size_t kStep = std::size_t{1} << 20;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // volatile keeps the compiler from dropping reads whose value is not used.
    const auto* mapped = static_cast<const volatile std::byte*>(mapping_);
    const std::size_t end = offset + std::min(length, mappedSize_ - offset);
    // A range of 2.5 MiB takes three steps, with stop looked at before each.
    for (std::size_t from = offset; from < end && !stop.stop_requested(); from += kStep) {
        const std::size_t to = std::min(kStep, end - from) + from;
        prefetch(from, to - from);
        // From the start of from's page, which the mapping holds whole.
        for (std::size_t at = from / page * page; touch && at < to; at += page) {
            const std::byte read = mapped[at];
            static_cast<void>(read);
        }
    }
}

// Spans got from bytes() dangle after this, so a reader holds the shared pointer while it uses
// them.
MappedFile::~MappedFile() {
    if (mapping_ != nullptr) munmap(mapping_, mappedSize_);
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace platform

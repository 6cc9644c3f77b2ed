#include "platform/atomic_file.h"

#include <atomic>
#include <unistd.h>

#include "platform/errors.h"

namespace platform {

namespace {
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    auto name = target.filename().string() + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    return target.parent_path() / name;
}
}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporaryBeside(target_)) {
    file_ = std::make_unique<FileStream>(temporary_, FileStream::Mode::Create);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (committed_) return;
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

void AtomicFileWriter::commit() {
    file_->flush();
    file_->close();
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw EInOutError("Cannot write \"" + target_.string() + "\". " + error.message());
    committed_ = true;
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes) {
    AtomicFileWriter writer(target);
    writer.stream().writeExact(bytes.data(), bytes.size());
    writer.commit();
}

}  // namespace platform

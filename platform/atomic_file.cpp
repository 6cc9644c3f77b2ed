/*
 * Files are written to a uniquely named temporary next to the target, which a rename then puts in
 * the target's place. A writer goes from constructor through stream and finish to commit, and its
 * destructor deletes the temporary if the rename did not happen. A group holds several writers and
 * runs them through the same steps together.
 */
#include "platform/atomic_file.h"

#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <charconv>

#include "platform/errors.h"
#include "platform/file_error.h"

namespace platform {

namespace {
// "<name>.tmp<pid>-<serial>": the writer's process is in the name, so that a later run can tell
// a temporary whose writer was killed from one still being written.
constexpr std::string_view kTemporaryMark = ".tmp";

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    // Shared by the whole process, so two writers of one target at the same time get different
    // names.
    static std::atomic<unsigned> serial{0};
    auto name =
        target.filename().string() + std::string(kTemporaryMark) + std::to_string(getpid()) + "-" + std::to_string(serial++);
    return target.parent_path() / name;
}

// The process that wrote a temporary of target named name; 0 when name is not one.
pid_t writerOf(std::string_view name, std::string_view target) {
    // With target "a.idx", the name "a.idx.tmp812-3" gives 812, while "a.idx.tmp812" gives 0 for
    // want of a serial.
    if (!name.starts_with(target) || !name.substr(target.size()).starts_with(kTemporaryMark)) return 0;
    const std::string_view rest = name.substr(target.size() + kTemporaryMark.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // A pid of 0 or below must not pass, since kill() would take it for a process group.
    if (error != std::errc() || end == rest.data() + rest.size() || *end != '-' || pid <= 0) return 0;
    const std::string_view serial(end + 1, rest.data() + rest.size() - (end + 1));
    if (serial.empty() || serial.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    return pid;
}
}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporaryBeside(target_)) {
    file_ = std::make_unique<FileStream>(temporary_, FileStream::Mode::Create);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (committed_) return;
    // The stream is closed before its file is removed.
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

void AtomicFileWriter::finish() {
    if (finished_) return;
    file_->flush();
    file_->close();
    // Set last, so a failed flush leaves it false; the group relies on it when commit() calls
    // finish() a second time.
    finished_ = true;
}

void AtomicFileWriter::commit() {
    finish();
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw EFileError("Cannot write", target_.string(), error.message());
    committed_ = true;
}

void writeFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes) {
    AtomicFileWriter writer(target);
    writer.stream().writeExact(bytes.data(), bytes.size());
    writer.commit();
}

Stream& AtomicFileGroup::add(const std::filesystem::path& target) {
    removeStaleTemporaries(target);
    files_.push_back(std::make_unique<AtomicFileWriter>(target));
    targets_.push_back(target);
    // The reference stays good as files_ grows, because the writers themselves do not move.
    return files_.back()->stream();
}

void AtomicFileGroup::add(const std::filesystem::path& target, std::span<const std::byte> bytes) {
    add(target).writeExact(bytes.data(), bytes.size());
}

void AtomicFileGroup::commit() {
    // Running out of disk space shows up in this loop, before the first rename.
    for (const auto& file : files_) file->finish();
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) (*file)->commit();
}

void removeStaleTemporaries(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string name = target.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const pid_t writer = writerOf(entry->path().filename().string(), name);
        if (writer == 0 || writer == getpid()) continue;
        // Signal 0 sends nothing and just asks whether the process exists; errors other than
        // ESRCH, such as EPERM, keep the file.
        if (kill(writer, 0) == 0 || errno != ESRCH) continue;  // its writer may still be at work
        std::error_code ignored;
        std::filesystem::remove(entry->path(), ignored);
    }
}

}  // namespace platform

#pragma once
// Conditions a test makes for itself that the machine would not give it: a locale that writes a
// decimal comma, a file or folder that cannot be written and a file that cannot be read, even by
// root (CI runs as root, which ignores permission bits).
#include <filesystem>
#include <string>

namespace platform::testing {

// The C library's locale switched to one that writes a decimal comma for the life of the object;
// scripts/setup makes de_DE.UTF-8.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
    [[nodiscard]] bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// A file or folder that refuses every write for the life of the object: its write permissions are
// taken away, and for root, which ignores them, it is bound read-only onto itself in a mount
// namespace of the test's own, so the machine's mounts are never touched.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(std::filesystem::path path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;
    // Empty when the path refuses writes; otherwise why it could not be made to.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    std::filesystem::path path_;
    std::filesystem::perms permissions_;
    bool mounted_ = false;
    std::string failure_;
};

// A file that cannot be read for the life of the object, as for a user without the right to read
// it: its permissions are taken away, and root, which ignores them, gives up the capabilities that
// override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) on the calling thread until the object is
// gone. Opening the file on this thread fails with the system's "Permission denied".
class UnreadableFile {
public:
    explicit UnreadableFile(std::filesystem::path path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;
    // Empty when the file refuses reads; otherwise why it could not be made to.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    std::filesystem::path path_;
    std::filesystem::perms permissions_;
    bool capabilitiesDropped_ = false;
    std::string failure_;
};

}  // namespace platform::testing

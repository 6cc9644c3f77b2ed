#pragma once
// Conditions a test makes for itself that the machine would not give it: a locale that writes a
// decimal comma, and a file or folder that cannot be written even by root (CI runs as root, which
// ignores permission bits).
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

}  // namespace platform::testing

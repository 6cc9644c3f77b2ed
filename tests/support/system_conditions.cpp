/*
 * Gives a test an awkward condition for the life of an object: each constructor records the
 * present state and changes it, and the destructor puts it back. Permission bits are enough for an
 * ordinary user; for root a capability drop or a read-only mount is added. A failed system call
 * ends up as text in failure_, and a locale that cannot be set leaves active_ false, so a test has
 * to ask before it relies on the condition.
 */
#include "tests/support/system_conditions.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>

namespace platform::testing {

DecimalCommaLocale::DecimalCommaLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale may overwrite the string returned here.
    previous_ = current != nullptr ? current : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            active_ = true;
            return;
        }
    }
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

namespace {

// Must run right after the failing call, before errno changes.
std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The calling thread's own mount namespace, once, with nothing it mounts seen outside it.
std::string privateMountNamespace() {
    static const std::string failure = [] {
        if (::unshare(CLONE_NEWNS) != 0) return systemError("unshare");
        // Where / is shared, the new namespace would still pass its mounts on to the old one,
        // hence the recursive switch to private.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return systemError("mount --make-rprivate /");
        return std::string();
    }();
    return failure;
}

// The capabilities that let root read a file whatever its permissions, taken from or given back to
// the calling thread's effective set (through the system calls: the C library has no wrapper).
std::string setFileReadOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return systemError("capget");
    constexpr std::uint32_t kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    // Only the effective set changes; the permitted set keeps both bits (mask 6), which is what
    // allows giving them back.
    data[0].effective = on ? data[0].effective | (data[0].permitted & kOverride) : data[0].effective & ~kOverride;
    if (::syscall(SYS_capset, &header, data) != 0) return systemError("capset");
    return {};
}

}  // namespace

UnreadableFile::UnreadableFile(std::filesystem::path path)
    : path_(std::move(path)), permissions_(std::filesystem::status(path_).permissions()) {
    std::filesystem::permissions(path_, std::filesystem::perms::none);
    if (::geteuid() != 0) return;
    failure_ = setFileReadOverride(false);
    capabilitiesDropped_ = failure_.empty();
}

UnreadableFile::~UnreadableFile() {
    if (capabilitiesDropped_) setFileReadOverride(true);
    std::error_code ignored;
    std::filesystem::permissions(path_, permissions_, ignored);
}

ReadOnlyPath::ReadOnlyPath(std::filesystem::path path)
    : path_(std::move(path)), permissions_(std::filesystem::status(path_).permissions()) {
    using std::filesystem::perms;
    std::filesystem::permissions(path_, perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    if (::geteuid() != 0) return;
    failure_ = privateMountNamespace();
    if (!failure_.empty()) return;
    if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = systemError("bind mount");
        return;
    }
    // Set before the remount, so that the destructor unmounts even if that step fails.
    mounted_ = true;
    if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        failure_ = systemError("read-only remount");
}

ReadOnlyPath::~ReadOnlyPath() {
    // Unmounting comes first: on a read-only mount the permission change below would fail.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::permissions(path_, permissions_, ignored);
}

}  // namespace platform::testing

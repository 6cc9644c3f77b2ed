/*
 * Wraps dlopen, dlsym and dlclose in an owning object; a failed open keeps its reason per thread.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

namespace {
thread_local std::string lastLoadError;
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& nameOrPath) {
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    void* handle = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        lastLoadError = reason != nullptr ? reason : "cannot load " + nameOrPath;
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, nameOrPath));
}

// Addresses obtained from symbol() must not be used after this.
DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

std::string DynamicLibrary::lastError() { return lastLoadError; }

}  // namespace platform

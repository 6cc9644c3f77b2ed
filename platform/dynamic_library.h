#pragma once
// Shared libraries loaded at run time (the InChI library, the groups library, exchange plug-ins).
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class DynamicLibrary {
public:
    // The library, or nullptr when it cannot be loaded (the reason in lastError()).
    static std::unique_ptr<DynamicLibrary> open(const std::string& nameOrPath);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or nullptr.
    void* symbol(const std::string& name) const;
    template <typename Function> Function function(const std::string& name) const {
        return reinterpret_cast<Function>(symbol(name));
    }
    const std::string& name() const { return name_; }

    static std::string lastError();

private:
    DynamicLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
    void* handle_;
    std::string name_;
};

}  // namespace platform

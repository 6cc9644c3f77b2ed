#pragma once
// The one translation of a command-line tool's errors into its exit code and message: 0 done,
// 1 a failure (a file that cannot be read or written, data that does not read), 2 a usage error
// (arguments the tool does not take). Every tool's usage text ends with kExitCodes.
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "platform/errors.h"

namespace tools {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr std::string_view kExitCodes = "Exit code: 0 done, 1 failure, 2 usage error.\n";

// Arguments the tool does not take; its message says which.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs a tool's body, whose result is the exit code. A UsageError prints "name: message" and the
// usage text and gives 2; any other failure prints "name: message" and gives 1, since nothing may
// leave a tool's main unreported.
template <typename Body>
int runTool(std::string_view name, std::string_view usage, Body&& body) {
    return platform::absorbAnyFailure(
        [&] {
            try {
                return body();
            } catch (const UsageError& error) {
                std::cerr << name << ": " << error.what() << '\n' << usage << kExitCodes;
                return kExitUsage;
            }
        },
        [&](const std::exception& error) {
            std::cerr << name << ": " << error.what() << '\n';
            return kExitFailure;
        });
}

}  // namespace tools

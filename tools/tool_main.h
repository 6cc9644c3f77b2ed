#pragma once
// The one translation of a command-line tool's errors into its exit code and message: 0 done,
// 1 a failure (a file that cannot be read or written, data that does not read), 2 a usage error
// (arguments the tool does not take). Every tool's usage text ends with kExitCodes.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <stdexcept>
#include <string>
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

// Whether two paths name one file: the same path written differently, or links to one file.
inline bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    const auto full = [](const std::filesystem::path& p) {
        std::error_code ignored;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(p, ignored), ignored);
    };
    return full(a) == full(b);
}

// Refuses, before anything is written, to write over a file the tool reads.
inline void refuseToOverwrite(const std::filesystem::path& input, const std::filesystem::path& output) {
    if (sameFile(input, output)) throw UsageError("\"" + output.string() + "\" is also an input; nothing is written");
}

// The closing line of every tool that reads records, on the error stream: how many were read and
// how many failed. The exit code: 1 when any failed.
inline int reportRecords(std::string_view name, std::size_t read, std::size_t failed) {
    // One write: the error stream writes each piece at once.
    std::cerr << std::string(name) + ": " + std::to_string(read) + " records read, " + std::to_string(failed) + " failed\n";
    return failed == 0 ? 0 : kExitFailure;
}

// Runs a tool's body, whose result is the exit code. A UsageError prints "name: message" and the
// usage text and gives 2; any other failure prints "name: message" and gives 1, since nothing may
// leave a tool's main unreported.
template <typename Body> int runTool(std::string_view name, std::string_view usage, Body&& body) {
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

// runTool for a tool's command line: "--help" (or "-h") anywhere prints the usage on the output
// stream and gives 0 without running the body; an argument that starts with "--" and is none of the
// tool's options is a usage error, found before the body runs.
template <typename Body> int runTool(std::string_view name, std::string_view usage, int argc, char** argv,
                                     std::initializer_list<std::string_view> options, Body&& body) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << usage << kExitCodes;
            return std::cout.flush() ? 0 : kExitFailure;
        }
    }
    return runTool(name, usage, [&] {
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument.starts_with("--") && std::find(options.begin(), options.end(), argument) == options.end())
                throw UsageError("unknown option " + std::string(argument));
        }
        return body();
    });
}

}  // namespace tools

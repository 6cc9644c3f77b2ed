#pragma once
// A tool run from outside, as a script runs it: its exit code and what it said.
#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

namespace tools::testing {

struct Outcome {
    int status = -1;
    std::string said;  // standard output and error together
};

inline Outcome run(const std::string& command) {
    Outcome result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) result.said += buffer.data();
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tools::testing

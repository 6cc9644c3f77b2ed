// Replays every stored input of a fuzz target's corpus folder through its entry point, so that
// the inputs that once crashed a reader keep being tried in every ordinary test run. What an
// input raises is not caught here: it ends the run, as it would end the fuzzer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Usage: " << argv[0] << " CORPUS_FOLDER...\n"
                  << "Replays every file below the folders; a folder that cannot be read, or none with a file,\n"
                     "is a failure.\nExit code: 0 done, 1 failure, 2 usage error.\n";
        return 2;
    }
    std::vector<std::filesystem::path> files;
    try {
        for (int i = 1; i < argc; ++i)
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file()) files.push_back(entry.path());
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::cout << "replayed " << files.size() << " inputs\n";
    return files.empty() ? 1 : 0;
}

// make-ldb: writes a compound base from an SD file.
#include <iostream>
#include <string_view>

#include "tools/ldb_builder.h"

int main(int argc, char** argv) {
    tools::LdbBuildOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--id" || argument == "--name") && i + 1 < argc) {
            (argument == "--id" ? options.idItem : options.nameItem) = argv[++i];
        } else if (argument.starts_with("--")) {
            files.clear();
            break;
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.size() != 2 || options.idItem.empty()) {
        std::cerr << tools::kLdbUsage;
        return 2;
    }
    try {
        const tools::LdbBuildSummary summary = tools::makeLdb(files[0], files[1], options);
        std::cout << files[1] << ": " << summary.records << " records\n";
        for (const app::ImportFailure& failure : summary.failures)
            std::cerr << "make-ldb: SD record " << failure.sdRecord << " left out: " << failure.reason << "\n";
        if (!summary.failures.empty()) {
            std::cerr << "make-ldb: " << summary.failures.size() << " SD records left out\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make-ldb: " << e.what() << "\n";
        return 1;
    }
}

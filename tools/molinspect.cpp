// molinspect FILE...: what the molecule model perceives in molfiles and SD files, one JSON object
// per record and line, for tests and for comparisons with other toolkits. Records are numbered
// from 1 in each file. A file that cannot be read is reported and the next one is still read.
#include <fstream>
#include <iostream>
#include <string>

#include "geometry/inchi_binding.h"
#include "platform/errors.h"
#include "tools/molinspect_records.h"
#include "tools/tool_main.h"

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "Usage: molinspect [--layout] FILE...\n"
        "Prints one JSON object per record of each molfile or SD file; a record that cannot be read\n"
        "or perceived gets an \"error\" object. A file that cannot be read, a record that fails and an\n"
        "input without records count as failures. --layout lays every record out anew (new 2-D\n"
        "coordinates) before it is printed.\n";
    return tools::runTool("molinspect", kUsage, [&] {
        tools::InspectOptions options;
        int first = 1;
        if (first < argc && std::string(argv[first]) == "--layout") {
            options.layout = true;
            ++first;
        }
        if (first >= argc) throw tools::UsageError("a file is needed");
        geometry::installInChIBinding();
        int status = 0;
        tools::InspectedRecords total;
        for (int k = first; k < argc; ++k) {
            std::ifstream in(argv[k], std::ios::binary);
            if (!in) {
                std::cerr << "molinspect: cannot open " << argv[k] << '\n';
                status = tools::kExitFailure;
                continue;
            }
            const std::string path = argv[k];
            const bool smiles = path.size() > 4 && path.compare(path.size() - 4, 4, ".smi") == 0;
            try {
                const tools::InspectedRecords counts =
                    smiles ? tools::inspectSmiles(in, std::cout, options) : tools::inspectRecords(in, std::cout, options);
                total.read += counts.read;
                total.failed += counts.failed;
            } catch (const platform::Exception& e) {
                std::cerr << "molinspect: " << argv[k] << ": " << e.what() << '\n';
                status = tools::kExitFailure;
            }
        }
        std::cout.flush();
        if (total.read == 0 && total.failed == 0) {
            std::cerr << "molinspect: no record to read\n";
            status = tools::kExitFailure;
        }
        if (tools::reportRecords("molinspect", static_cast<std::size_t>(total.read), static_cast<std::size_t>(total.failed)) != 0)
            status = tools::kExitFailure;
        return std::cout ? status : tools::kExitFailure;
    });
}

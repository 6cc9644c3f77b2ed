// molinspect FILE...: what the molecule model perceives in structure files, one JSON object per
// structure and line, for tests and for comparisons with other toolkits. The file's extension names
// its type: .mol and .sdf (and any other), .smi (one SMILES a line, blanks and a name after it), .hin,
// .smd, .jdx and .cs (JCAMP-CS), .qst (query structure). Records are numbered
// from 1 in each file. A file that cannot be read is reported and the next one is still read.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "exchange/structure_files.h"
#include "geometry/model_services.h"
#include "platform/errors.h"
#include "tools/molinspect_records.h"
#include "tools/tool_main.h"

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "Usage: molinspect [--layout] FILE...\n"
        "Prints one JSON object per structure of each file (.mol, .sdf, .smi, .hin, .smd, .jdx, .cs,\n"
        ".qst, by extension); a structure that cannot be read or perceived gets an \"error\" object.\n"
        "What a reader dropped or changed and read on is listed in the object's \"warnings\" and said\n"
        "on standard error, one line per structure.\n"
        "A file that cannot be read, a structure that fails and an input without structures count as\n"
        "failures. --layout lays every structure out anew (new 2-D coordinates) before it is printed.\n";
    return tools::runTool("molinspect", kUsage, argc, argv, {"--layout"}, [&] {
        tools::InspectOptions options;
        int first = 1;
        if (first < argc && std::string(argv[first]) == "--layout") {
            options.layout = true;
            ++first;
        }
        if (first >= argc) throw tools::UsageError("a file is needed");
        geometry::installModelServices();
        int status = 0;
        tools::InspectedRecords total;
        for (int k = first; k < argc; ++k) {
            std::ifstream in(argv[k], std::ios::binary);
            if (!in) {
                std::cerr << "molinspect: cannot open " << argv[k] << '\n';
                status = tools::kExitFailure;
                continue;
            }
            const std::filesystem::path path = argv[k];
            const std::string format = exchange::FormatNameOfFile(path);
            options.warnings = &std::cerr;
            options.source = "molinspect: " + path.string();
            try {
                const tools::InspectedRecords counts = path.extension() == ".smi" ? tools::inspectSmiles(in, std::cout, options)
                                                       : format.empty() || format == exchange::kMolfileFormat
                                                           ? tools::inspectRecords(in, std::cout, options)
                                                           : tools::inspectStructures(in, std::cout, format, options);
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

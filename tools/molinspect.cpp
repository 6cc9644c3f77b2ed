// molinspect FILE...: what the molecule model perceives in structure files, one JSON object per
// structure and line, for tests and for comparisons with other toolkits. The file's extension names
// its type: .mol and .sdf (and any other), .smi (one SMILES a line, blanks and a name after it), .hin,
// .smd, .jdx and .cs (JCAMP-CS), .qst (query structure). Records are numbered
// from 1 in each file. A file that cannot be read is reported and the next one is still read.
// --write OUT writes every structure read into OUT through the writers of the file dialogs, so that
// each writer and its reader can be checked from outside.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/structure_files.h"
#include "geometry/model_services.h"
#include "platform/errors.h"
#include "tools/molinspect_output.h"
#include "tools/molinspect_records.h"
#include "tools/tool_main.h"

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "Usage: molinspect [--layout] [--write OUT] FILE...\n"
        "Prints one JSON object per structure of each file (.mol, .sdf, .smi, .hin, .smd, .jdx, .cs,\n"
        ".qst, by extension); a structure that cannot be read or perceived gets an \"error\" object.\n"
        "What a reader dropped or changed and read on is listed in the object's \"warnings\" and said\n"
        "on standard error, one line per structure.\n"
        "A file that cannot be read, a structure that fails and an input without structures count as\n"
        "failures. --layout lays every structure out anew (new 2-D coordinates) before it is printed.\n"
        "--write OUT also writes every structure read (laid out, with --layout) into OUT, whose\n"
        "extension chooses the type (.mol or .sdf: an SD file of molfile records named as they were\n"
        "read; .cs or .jdx: JCAMP-CS blocks; .hin; .smd; .qst: one query structure), through the\n"
        "writers of the file dialogs; a structure the writer refuses is not written, its object gets\n"
        "the reason as \"unwritten\", a line on standard error says it, and it counts as a failure.\n";
    return tools::runTool("molinspect", kUsage, argc, argv, {"--layout", "--write"}, [&] {
        tools::InspectOptions options;
        std::optional<tools::StructureOutput> output;
        int first = 1;
        for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
            if (std::string_view(argv[first]) == "--layout") {
                options.layout = true;
            } else {
                if (output || ++first >= argc) throw tools::UsageError("--write takes one output file");
                output.emplace(argv[first]);
                options.output = &*output;
            }
        }
        if (first >= argc) throw tools::UsageError("a file is needed");
        if (output)
            for (int k = first; k < argc; ++k) tools::refuseToOverwrite(argv[k], output->file());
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
            const std::string format = exchange::FormatNameOfFile(path, {});
            options.warnings = &std::cerr;
            options.source = "molinspect: " + path.string();
            try {
                const tools::InspectedRecords counts = path.extension() == ".smi" ? tools::inspectSmiles(in, std::cout, options)
                                                       : format.empty() || format == exchange::kMolfileFormat
                                                           ? tools::inspectRecords(in, std::cout, options)
                                                           : tools::inspectStructures(in, std::cout, format, options);
                total.read += counts.read;
                total.failed += counts.failed;
                total.notWritten += counts.notWritten;
            } catch (const platform::Exception& e) {
                std::cerr << "molinspect: " << argv[k] << ": " << e.what() << '\n';
                status = tools::kExitFailure;
            }
        }
        std::cout.flush();
        if (output) {
            output->save();
            if (total.notWritten > 0) status = tools::kExitFailure;
        }
        if (total.read == 0 && total.failed == 0) {
            std::cerr << "molinspect: no record to read\n";
            status = tools::kExitFailure;
        }
        if (tools::reportRecords("molinspect", static_cast<std::size_t>(total.read), static_cast<std::size_t>(total.failed)) != 0)
            status = tools::kExitFailure;
        return std::cout ? status : tools::kExitFailure;
    });
}

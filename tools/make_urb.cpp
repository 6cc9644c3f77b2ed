// make-urb: writes a formula index and its term dictionaries from an SD file.
#include <iostream>
#include <string>

#include "geometry/model_services.h"
#include "tools/tool_main.h"
#include "tools/urb_builder.h"

// The index is built in one makeUrb call, and its summary decides both what is printed and the
// exit status.
int main(int argc, char** argv) {
    const std::string usage =
        std::string(
            "Usage: make-urb IN.sdf OUT.urb\n"
            "Writes the formula index OUT.urb from the structures of IN.sdf, with their search indices\n"
            "and InChIKeys, and the term dictionaries \"comp.KEY\" beside it. When a record cannot be read,\n"
            "nothing is written. A record with 3-D coordinates is stored as a 2-D drawing: hydrogens\n"
            "that the drawing does not need become counts, and the molecule is laid out anew.\n\n") +
        tools::kUrbSdItemsHelp + "\n";
    return tools::runTool("make-urb", usage, argc, argv, {}, [&] {
        // Installed before makeUrb, which computes search indices and lays molecules out.
        geometry::installModelServices();
        if (argc != 3) throw tools::UsageError("an SD file and an index file are needed");
        const tools::UrbBuildSummary summary = tools::makeUrb(argv[1], argv[2]);
        // Failures are listed first, whether or not the index was written, so the reasons stand
        // above the closing line.
        for (const std::string& failure : summary.failures) std::cerr << "make-urb: " << failure << '\n';
        // Three outcomes are told apart: an index written, an input without structures and no
        // failure, and an index held back while failures are listed.
        if (summary.written)
            std::cout << argv[2] << ": " << summary.structures << " structures, " << summary.formulas << " formulas, "
                      << summary.references << " references, " << summary.reactions << " reactions, " << summary.dictionaries
                      << " dictionaries\n";
        else if (summary.failures.empty())
            std::cerr << "make-urb: " << argv[1] << ": no structure to index; " << argv[2] << " is not written\n";
        else std::cerr << "make-urb: " << argv[2] << " is not written\n";
        const int status = tools::reportRecords("make-urb", summary.structures, summary.failures.size());
        // An unwritten index is a failure even when the failure list is empty, so an input without
        // structures does not depend on what reportRecords returns.
        return summary.written ? status : tools::kExitFailure;
    });
}

// make-sdr: writes a reaction base folder from a compact text description.
#include <iostream>
#include <string>

#include "platform/stream.h"
#include "tools/sdr_builder.h"
#include "tools/tool_main.h"

// The build runs inside the callback given to runTool, and the callback's return value is the
// tool's status.
int main(int argc, char** argv) {
    const std::string usage =
        "Usage: make-sdr DESCRIPTION SDR-FOLDER\n"
        "Writes the reaction base folder SDR-FOLDER (\"База.sdr\", name files, term lists,\n"
        "\"R_info.txt\", bibliography and pictures) from the text file DESCRIPTION.\n\n" +
        std::string(tools::kSdrDescriptionFormat) + "\n";
    return tools::runTool("make-sdr", usage, argc, argv, {}, [&] {
        // argc counts the program name, so 3 means exactly two arguments; the check comes before
        // argv[1] and argv[2] are used.
        if (argc != 3) throw tools::UsageError("a description file and a folder are needed");
        const std::vector<std::byte> bytes = platform::readWholeFile(argv[1]);
        const std::string description(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        tools::SdrBuildSummary summary;
        // Only a fault in the description is handled here; other exceptions leave the callback.
        try {
            summary = tools::buildSdrFolder(description, argv[1], argv[2], {.input = argv[1]});
        } catch (const tools::SdrDescriptionError& error) {
            std::cerr << "make-sdr: " << error.what() << "\nmake-sdr: " << argv[2] << " is not written\n";
            // The reactions before the fault are reported as read, with one failure. The status is
            // a failure whatever this call returns.
            tools::reportRecords("make-sdr", error.reactionsBefore, 1);
            return tools::kExitFailure;
        }
        std::cout << argv[2] << ": " << summary.reactions << " reactions, " << summary.picturesWritten << " of "
                  << summary.picturesNamed << " pictures written\n";
        return tools::reportRecords("make-sdr", summary.reactions, 0);
    });
}

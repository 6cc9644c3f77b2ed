// make-redraw-base: writes a template redraw database from an SD file.
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "geometry/inchi_binding.h"
#include "geometry/model_services.h"
#include "tools/redraw_base_builder.h"
#include "tools/tool_main.h"

int main(int argc, char** argv) {
    return tools::runTool("make-redraw-base", tools::kRedrawBaseUsage, argc, argv, {"--peel"}, [&] {
        bool peel = false;
        std::vector<std::string> files;
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            // Options and files may come in any order, since only the other arguments are
            // collected; the first is the SD file, the second the database.
            if (argument == "--peel") peel = true;
            else if (argument.starts_with("--")) throw tools::UsageError("unexpected argument " + std::string(argument));
            else files.emplace_back(argument);
        }
        if (files.size() != 2) throw tools::UsageError("an SD file and a database file are needed");
        // This has to come before anything is opened or saved: if both names meant one file,
        // saveToFile would put the database in place of the SD file.
        tools::refuseToOverwrite(files[0], files[1]);
        // Binary mode keeps Windows from translating line ends before the reader sees them.
        std::ifstream in(files[0], std::ios::binary);
        if (!in) throw platform::EInOutError("cannot open " + files[0]);
        geometry::installModelServices();
        if (!geometry::LoadInChILibrary()) throw platform::EInOutError(geometry::missingInChILibraryMessage());
        geometry::layout::TCleanDatabase database;
        const tools::RedrawBaseSummary summary = tools::fillRedrawBase(in, database, peel);
        for (const std::string& failure : summary.failures) std::cerr << "make-redraw-base: " << failure << '\n';
        // Failed records do not stop the save; they are listed first and counted in the exit
        // status afterwards. The exceptions thrown above leave the callback before this point, so
        // they leave files[1] unsaved.
        database.saveToFile(files[1]);
        std::cout << files[1] << ": " << database.recordCount() << " skeletons\n";
        return tools::reportRecords("make-redraw-base", summary.records, summary.failures.size());
    });
}

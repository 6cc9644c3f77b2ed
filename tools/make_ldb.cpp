// make-ldb: writes a compound base from an SD file.
#include <iostream>
#include <string_view>

#include "geometry/model_services.h"
#include "tools/ldb_builder.h"
#include "tools/tool_main.h"

int main(int argc, char** argv) {
    return tools::runTool("make-ldb", tools::kLdbUsage, argc, argv, {"--id", "--name"}, [&] {
        geometry::installModelServices();
        tools::LdbBuildOptions options;
        std::vector<std::string> files;
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            // An option takes the next argument whatever it looks like: "--id --name a.sdf b.ldb"
            // sets idItem to "--name" and leaves two files. As the last argument it has no value,
            // fails the i + 1 test and is refused below as unexpected. When an option is repeated,
            // the last value wins.
            if ((argument == "--id" || argument == "--name") && i + 1 < argc) {
                (argument == "--id" ? options.idItem : options.nameItem) = argv[++i];
            } else if (argument.starts_with("--")) {
                throw tools::UsageError("unexpected argument " + std::string(argument));
            } else {
                files.emplace_back(argument);
            }
        }
        if (files.size() != 2) throw tools::UsageError("an SD file and a compound base are needed");
        // Only an explicit empty value gets here, since idItem starts as "II". An empty --name
        // passes, because it equals the default and means no "SN".
        if (options.idItem.empty()) throw tools::UsageError("--id needs a data item");
        const tools::LdbBuildSummary summary = tools::makeLdb(files[0], files[1], options);
        for (const app::ImportFailure& failure : summary.failures)
            std::cerr << "make-ldb: SD record " << failure.sdRecord << " left out: " << failure.reason << "\n";
        if (summary.written) std::cout << files[1] << ": " << summary.records << " records\n";
        else std::cerr << "make-ldb: " << files[0] << ": no record to store; " << files[1] << " is not written\n";
        const int status = tools::reportRecords("make-ldb", static_cast<std::size_t>(summary.records), summary.failures.size());
        // A base that was not written is a failure whatever status reportRecords returned; that
        // call still runs first in both cases.
        return summary.written ? status : tools::kExitFailure;
    });
}

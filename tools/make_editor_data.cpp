// make-editor-data: writes the structure editor's template file "VEXIL.TPL" and sample custom
// templates into a folder.
#include <iostream>
#include <string_view>

#include "geometry/model_services.h"
#include "tools/editor_data.h"
#include "tools/tool_main.h"

namespace {
constexpr std::string_view kUsage =
    "Usage: make-editor-data FOLDER\n"
    "Writes VEXIL.TPL (the template sets and the amino acids) and sample custom templates (*.ttp).\n";
}

// The tool's work all happens in the callback, and its return value 0 is the only status set here;
// bad arguments leave by exception instead.
int main(int argc, char** argv) {
    return tools::runTool("make-editor-data", kUsage, argc, argv, {}, [&] {
        geometry::installModelServices();
        // The count is tested first, so argv[1] is read only when it exists. A folder whose name
        // begins with two dashes must be written as a path, such as ./--data.
        if (argc != 2 || std::string_view(argv[1]).starts_with("--")) throw tools::UsageError("one folder is needed");
        for (const std::filesystem::path& file : tools::writeEditorData(argv[1])) std::cout << file.string() << "\n";
        return 0;
    });
}

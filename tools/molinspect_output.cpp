#include "tools/molinspect_output.h"

#include <span>

#include "core/string_list.h"
#include "exchange/structure_files.h"
#include "platform/atomic_file.h"
#include "tools/tool_main.h"

namespace tools {

namespace {

constexpr std::string_view kRecordEnd = "$$$$\r\n";

}  // namespace

StructureOutput::StructureOutput(std::filesystem::path file) : file_(std::move(file)) {
    format_ = exchange::FormatNameOfFile(file_, {});
    const bool builtIn = format_ == exchange::kMolfileFormat || format_ == exchange::kJcampFormat ||
                         format_ == exchange::kHinFormat || format_ == exchange::kSmdFormat ||
                         format_ == exchange::kQueryStructureFormat;
    if (!builtIn) throw UsageError("\"" + file_.string() + "\": --write takes .mol, .sdf, .cs, .jdx, .hin, .smd or .qst");
}

bool StructureOutput::add(core::TSimpleMolecule& molecule, const std::string& name, std::string& reason) {
    if (format_ == exchange::kQueryStructureFormat && count_ > 0) {
        reason = "a query structure file holds one structure";
        return false;
    }
    // The name travels in a molfile's name line, so that the records can be told apart.
    core::TStringList header;
    header.Add(name);
    const bool molfile = format_ == exchange::kMolfileFormat;
    const std::string previousError = molecule.GetLastError();
    molecule.SetLastError({});
    const std::string text = exchange::WriteStructureText(format_, molecule, molfile ? &header : nullptr);
    reason = molecule.GetLastError().empty() ? "the writer refuses it" : molecule.GetLastError();
    molecule.SetLastError(previousError);
    if (text.empty()) return false;
    text_ += text;
    // Each record of an SD file ends with "$$$$"; the other types follow one another as written.
    if (molfile) text_ += kRecordEnd;
    ++count_;
    return true;
}

void StructureOutput::save() const { platform::writeFileAtomically(file_, std::as_bytes(std::span(text_))); }

}  // namespace tools

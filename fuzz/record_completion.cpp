// One record that may lack its "M  END" line: read without it (and without the end check, which
// would leave its property lines unread), it is the record read with it, and
// an SD file stays in step after it, so the record behind it is read whole under its own name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_fields.h"
#include "core/text_file.h"

namespace {

constexpr std::string_view kNextRecord =
    "next\n  fuzz\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n$$$$\n";

struct Read {
    bool ok;
    std::vector<std::uint64_t> atoms, bonds;
    bool operator==(const Read&) const = default;
};

Read readRecord(const std::string& text) {
    std::istringstream in(text);
    core::TextReader reader(in);
    core::TSimpleMolecule mol;
    std::string name, comment;
    Read read{mol.SDFLoad(reader, name, comment, nullptr, false, nullptr, true), {}, {}};
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::TSingleAtom atom = mol.atoms().GetData(a);
        read.atoms.push_back(atom.NA | static_cast<std::uint64_t>(static_cast<std::uint8_t>(atom.NC)) << 8 |
                             static_cast<std::uint64_t>(atom.RL) << 16 |
                             static_cast<std::uint64_t>(static_cast<std::uint8_t>(atom.IZ)) << 24);
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const core::TSingleBond bond = mol.bonds().GetData(b);
        read.bonds.push_back(bond.AT[0] | static_cast<std::uint64_t>(bond.AT[1]) << 16 |
                             static_cast<std::uint64_t>(bond.TB) << 32);
    }
    return read;
}

// The text before its first "M  END" line (in either case), ending with a line break.
std::string withoutEnd(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (core::upperAscii(std::string_view(text).substr(start, 6)) == "M  END") break;
        kept.append(text, start, end - start).push_back('\n');
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("$$$$") != std::string::npos) return 0;  // one record only
    const std::string record = withoutEnd(text);

    const Read cut = readRecord(record);
    if (cut.ok && !(readRecord(record + "M  END\n") == cut)) std::abort();

    std::istringstream in(record + "$$$$\n" + std::string(kNextRecord));
    core::TextReader reader(in);
    std::vector<std::string> names;
    bool lastOk = false;
    core::readSdRecords(reader, {}, [&](core::SdRecord& r) {
        names.push_back(r.name);
        lastOk = r.ok && r.molecule->nAtoms() == 1;
        return true;
    });
    if (names.size() != 2 || names[1] != "next" || !lastOk) std::abort();
    return 0;
}

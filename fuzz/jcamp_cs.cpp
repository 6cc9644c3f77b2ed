// JCAMP-CS blocks from outside: whatever the bytes, the reader ends, leaves a molecule whose bonds
// name its atoms, says each row it passed over or changed by a line it has read, and what it read
// writes out and reads back with the same atoms and bonds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/string_list.h"
#include "core/text_file.h"

namespace {

void checkBonds(const core::TSimpleMolecule& mol) {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t atom = mol.bonds().GetAtomNumber(b, end);
            if (atom < 1 || atom > mol.nAtoms()) std::abort();
        }
}

// Each warning "line N: ..." names a line read so far, or the one after the last for a cut block.
void checkWarnings(const std::string& warnings, std::uint64_t linesRead) {
    for (std::size_t start = 0; start < warnings.size();) {
        std::size_t end = warnings.find("\r\n", start);
        if (end == std::string::npos) end = warnings.size();
        const std::string warning = warnings.substr(start, end - start);
        if (!warning.starts_with("line ")) std::abort();
        const unsigned long long line = std::strtoull(warning.c_str() + 5, nullptr, 10);
        if (line == 0 || line > linesRead + 1) std::abort();
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    core::TextReader reader(in);
    core::TStringList names, values, lines;
    // Every block of the input, one after the other, as a caller walks a file of several.
    for (int block = 0; block < 64 && !reader.atEnd(); ++block) {
        core::TSimpleMolecule mol;
        std::int32_t id = 0, crossId = 0;
        if (!mol.JCAMP_Load(reader, id, crossId, &names, &values, &lines)) std::abort();
        if (names.Count() != values.Count()) std::abort();
        checkBonds(mol);
        checkWarnings(mol.GetLastError(), reader.lineNumber());

        std::ostringstream out;
        core::TextWriter writer(out);
        mol.DefineConn();
        mol.JCAMP_Save(writer, "", "", "", "", "fuzz (C)", "", "", 0, "", 0, 0, nullptr, nullptr);
        std::istringstream again(out.str());
        core::TextReader rereader(again);
        core::TSimpleMolecule copy;
        copy.JCAMP_Load(rereader, id, crossId, nullptr, nullptr, nullptr);
        checkBonds(copy);
        if (copy.nAtoms() != mol.nAtoms() || copy.nBonds() != mol.nBonds()) std::abort();
    }
    return 0;
}

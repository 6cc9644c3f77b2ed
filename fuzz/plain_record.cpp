// Plain molecule records from outside: whatever the bytes, every reader either refuses them with a
// field code and leaves an empty molecule, or reads a record whose length it reports and whose bonds
// name atoms of the molecule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/common.h"
#include "core/molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A reader through the read-ahead buffer takes more of the stream than the record.
void checkResult(const core::TSimpleMolecule& mol, std::int32_t result, const platform::Stream& in, bool stored,
                 bool readsAhead = false) {
    if (result < 0) {
        check(result >= -10 && mol.nAtoms() == 0 && mol.nBonds() == 0);
        return;
    }
    check(readsAhead ? static_cast<std::uint64_t>(result) <= in.position() : static_cast<std::uint64_t>(result) == in.position());
    if (!stored) return;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t atom = mol.bonds().GetAtomNumber(b, end);
            check(atom >= 1 && atom <= mol.nAtoms());
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        const std::int32_t result = mol.LoadFromStream(in, true, true);
        checkResult(mol, result, in, true);
        if (result > 0) {
            check(!mol.topologyProblem());
            std::vector<std::byte> record;
            try {
                mol.CreateMolecularRecord(record);
            } catch (const platform::EInOutError&) {
                record.clear();  // more atoms than bond ends can name
            }
            if (!record.empty()) {
                core::TSimpleMolecule again;
                platform::MemoryStream back(record);
                check(again.LoadFromStream(back, true, true) == static_cast<std::int32_t>(record.size()));
                check(again.nAtoms() == mol.nAtoms() && again.nBonds() == mol.nBonds());
            }
        }
    }
    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        core::TReadAheadBuffer buffer;
        checkResult(mol, mol.LoadFromFile(in, &buffer, true, false), in, true, true);
    }
    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        checkResult(mol, mol.LoadFromStream(in, false, false), in, false);
    }
    return 0;
}

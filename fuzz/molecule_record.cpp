// Versioned molecule records from outside: whatever the bytes, every reader either refuses them with
// a field code and leaves an empty molecule, raises one of the documented input/output errors, or
// reads a record whose length it reports and whose bonds name atoms of the molecule; what it reads,
// written again, reads back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/common.h"
#include "core/molecule.h"
#include "core/record_layout.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Whether two molecules hold the same atoms and bonds, coordinates aside (the writer scales them).
bool sameEntries(const core::TSimpleMolecule& a, const core::TSimpleMolecule& b) {
    if (a.nAtoms() != b.nAtoms() || a.nBonds() != b.nBonds()) return false;
    for (std::uint32_t k = 1; k <= a.nAtoms(); ++k) {
        const core::TSingleAtom x = a.atoms().GetData(k), y = b.atoms().GetData(k);
        if (x.NA != y.NA || x.NV != y.NV || x.NC != y.NC || x.IZ != y.IZ || x.RL != y.RL || x.AStereo != y.AStereo ||
            x.Special != y.Special || x.GroupID != y.GroupID || std::memcmp(x.AList, y.AList, sizeof x.AList) != 0)
            return false;
    }
    for (std::uint32_t k = 1; k <= a.nBonds(); ++k) {
        const core::TSingleBond x = a.bonds().GetData(k), y = b.bonds().GetData(k);
        if (x.AT[0] != y.AT[0] || x.AT[1] != y.AT[1] || x.TB != y.TB || x.BStereo != y.BStereo || x.DB != y.DB ||
            x.Special != y.Special)
            return false;
    }
    return true;
}

bool bondEndsValid(const core::TSimpleMolecule& mol) {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t atom = mol.bonds().GetAtomNumber(b, end);
            if (atom == 0 || atom > mol.nAtoms()) return false;
        }
    return true;
}

// The outcome every reader shares; returns whether a record was read. A reader through the read-ahead
// buffer takes more of the stream than the record.
template <typename Read> bool readChecked(core::TSimpleMolecule& mol, platform::Stream& in, Read read, bool readsAhead = false) {
    std::int32_t result = 0;
    try {
        result = read(in);
    } catch (const platform::EInOutError&) {
        check(mol.nAtoms() == 0);  // only "Old structure format" is raised, and it empties too
        return false;
    }
    if (result < 0) {
        check(result >= -8 && mol.nAtoms() == 0 && mol.nBonds() == 0);
        return false;
    }
    check(readsAhead ? static_cast<std::uint64_t>(result) <= in.position() : static_cast<std::uint64_t>(result) == in.position());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);

    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        if (readChecked(mol, in, [&](platform::Stream& s) { return mol.LoadFromStreamEx(s, true, true); })) {
            check(bondEndsValid(mol) && !mol.topologyProblem());
            // What was read is written again, unless it is too large for a record, and reads back
            // alike; as it was read where it was read from the current layout (an older one holds
            // isotopes that the current one holds to its range).
            std::vector<std::byte> record;
            if (mol.CreateMolecularRecordEx(record) > 0) {
                core::TSimpleMolecule again;
                platform::MemoryStream back(record);
                check(again.LoadFromStreamEx(back, true, true) == static_cast<std::int32_t>(record.size()));
                check(again.nAtoms() == mol.nAtoms() && again.nBonds() == mol.nBonds());
                check(mol.DataVersion() < core::record::kFirstCurrentCodesVersion || sameEntries(again, mol));
            }
        }
    }
    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        core::TReadAheadBuffer buffer;
        if (readChecked(
                mol, in, [&](platform::Stream& s) { return mol.LoadFromFileEx(s, &buffer, true, false); }, true))
            check(bondEndsValid(mol));
    }
    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        readChecked(mol, in, [&](platform::Stream& s) { return mol.LoadFromStreamEx(s, false, true); });
    }
    {
        core::TSimpleMolecule mol;
        platform::MemoryStream in(bytes);
        readChecked(mol, in, [&](platform::Stream& s) { return mol.LoadFastFromShareFile(s, false); });
    }
    {
        platform::MemoryStream in(bytes);
        core::TSimpleMolecule::TRecordIdentifiers ids;
        std::vector<std::byte> codes;
        std::string keys;
        try {
            const std::int32_t length = core::TSimpleMolecule::LoadFastFromStreamEx(in, ids, &codes, &keys);
            check(static_cast<std::uint64_t>(length) == in.position());
            check(codes.size() == static_cast<std::size_t>(ids.fragmentCodeCount) * 8);
            check(keys.size() == std::size_t{ids.fragmentKeyCount} * 27);
        } catch (const platform::EInOutError&) {}
    }
    return 0;
}

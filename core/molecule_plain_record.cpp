// The plain molecule record of template files, its readers and writers, and the topology file.
#include <cassert>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/record_layout.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

using namespace record;

namespace {

const std::string kSource = "plain molecule record";

[[noreturn]] void refuse(const std::string& why) { throw platform::EInOutError("Structure cannot be stored: " + why); }

}  // namespace

struct PlainRecordCodec {
    enum class Entries {
        Store,     // decoded and stored
        Defaults,  // skipped; the arrays hold that many default records
    };

    static void write(TSimpleMolecule& mol, std::vector<std::byte>& out);
    static std::int32_t read(TSimpleMolecule& mol, platform::Stream& source, Entries entries, bool connect);

private:
    static std::int32_t readBody(TSimpleMolecule& mol, RecordCursor& cursor, Entries entries, bool connect);
};

// ---- writer ----
//
// offset size
//   0   2  atom count A (the record ends here when it is 0)
//   2   2  bond count B
//   4   1  chiral flag
//   5   2  carbon prefix count k, written 0
//   7   4  UnC1
//  11   4  UnC2
//  15      A atom entries (u16 atom word, i16 x, i16 y, u8 code; no code for atoms 1..k), B bond words

void PlainRecordCodec::write(TSimpleMolecule& mol, std::vector<std::byte>& out) {
    out.clear();
    mol.SortCarbons();
    const TAtomArray& atoms = mol.FAtom;
    const TBondArray& bonds = mol.FBond;
    const std::uint32_t atomCount = atoms.NAtoms(), bondCount = bonds.NBonds();
    if (atomCount == 0) {
        out.assign(2, std::byte{0});
        return;
    }
    if (atomCount > kMaxBondEnd)
        refuse(std::to_string(atomCount) + " atoms; bond ends can name at most " + std::to_string(kMaxBondEnd));
    if (bondCount > kMaxWordCount) refuse(std::to_string(bondCount) + " bonds; at most 65535 can be counted");
    if (const std::optional<std::string> problem = mol.topologyProblem()) refuse(*problem);
    const std::optional<double> scale = coordinateScale(atoms);
    if (!scale) refuse("a coordinate is not a finite number");

    const bool groupsAsNumbers = mol.DataVersion() >= kFirstCurrentCodesVersion;
    platform::MemoryStream block;
    platform::ByteWriter w(block);
    w.u16(static_cast<std::uint16_t>(atomCount));
    w.u16(static_cast<std::uint16_t>(bondCount));
    w.u8(mol.FChiral);
    w.u16(0);
    w.i32(mol.FUnC1);
    w.i32(mol.FUnC2);
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        const bool group = groupsAsNumbers && atom.NA == kGroupAtom;
        w.u16(group ? atom.GroupID : encodeAtomWord(atom, false));
        w.i16(storedCoordinate(atom.RX, *scale));
        w.i16(storedCoordinate(atom.RY, *scale));
        w.u8(atom.NA);
    }
    for (std::uint32_t b = 1; b <= bondCount; ++b) w.u32(encodeBondWord(bonds.GetData(b)));
    assert(block.size() == kPlainHeaderSize + kAtomEntrySize * atomCount + kBondWordSize * bondCount);
    out.assign(block.data().begin(), block.data().end());
}

// ---- readers ----

std::int32_t PlainRecordCodec::read(TSimpleMolecule& mol, platform::Stream& source, Entries entries, bool connect) {
    RecordCursor cursor(source, kSource);
    return resultOrFieldCode(
        cursor, [&] { return readBody(mol, cursor, entries, connect); }, [&] { mol.MoleculeZero(); });
}

std::int32_t PlainRecordCodec::readBody(TSimpleMolecule& mol, RecordCursor& cursor, Entries entries, bool connect) {
    platform::ByteReader& in = cursor.in;
    cursor.field = kHeaderField;
    const std::uint32_t atomCount = in.u16();
    if (atomCount == 0) {
        mol.MoleculeZero();
        return cursor.consumed();
    }
    cursor.field = kBondCountField;
    const std::uint32_t bondCount = in.u16();
    cursor.field = kChiralField;
    const std::uint8_t chiral = in.u8();
    cursor.field = kCarbonPrefixField;
    const std::uint32_t carbonPrefix = in.u16();
    cursor.field = kUniqueCode1Field;
    const std::int32_t uniqueCode1 = in.i32();
    cursor.field = kUniqueCode2Field;
    const std::int32_t uniqueCode2 = in.i32();
    mol.FChiral = chiral;
    mol.FUnC1 = uniqueCode1;
    mol.FUnC2 = uniqueCode2;

    TAtomArray& atoms = mol.FAtom;
    TBondArray& bonds = mol.FBond;
    // Counts meet the bytes left before anything is sized for them; a record too short for them is
    // still read entry by entry, storing nothing, so that it fails at the very field that is cut.
    const std::uint64_t prefixed = std::min(carbonPrefix, atomCount);
    const std::uint64_t entryBytes =
        prefixed * kAtomEntryHeadSize + (atomCount - prefixed) * kAtomEntrySize + bondCount * kBondWordSize;
    const bool complete = entryBytes <= in.remaining();
    const bool store = complete && entries == Entries::Store;
    if (complete) {
        mol.FBrackets.ReDim(0);
        atoms.ReDim(atomCount);
        bonds.ReDim(bondCount);
    }
    if (complete && !store) fillWithDefaults(atoms, bonds);

    // The group form follows the reading molecule's own DataVersion, as the writer's did.
    const AtomEntryForm form{.carbonPrefix = carbonPrefix, .groupsAsNumbers = mol.DataVersion() >= kFirstCurrentCodesVersion};
    readAtomEntries(cursor, form, atoms, atomCount, store);

    cursor.field = kBondWordField;
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        const std::uint32_t bondWord = in.u32();
        if (!store) continue;
        bonds.PutData(b, bondOfWord(in, bondWord, b, atomCount));
    }
    if (!complete) in.fail("the record is shorter than its counts");  // not reached: a read above failed

    if (store && connect) {
        if (const std::optional<std::string> problem = mol.topologyProblem()) in.fail(*problem);
        mol.DefineConn();
        mol.DetermineFormula();
    }
    return cursor.consumed();
}

// ---- the molecule's operations ----

std::int32_t TSimpleMolecule::CreateMolecularRecord(std::vector<std::byte>& PMem) {
    PlainRecordCodec::write(*this, PMem);
    return static_cast<std::int32_t>(PMem.size());
}

std::int32_t TSimpleMolecule::SaveToStream(platform::Stream& Stream) {
    std::vector<std::byte> record;
    const std::int32_t length = CreateMolecularRecord(record);
    Stream.writeExact(record.data(), record.size());
    return length;
}

bool TSimpleMolecule::SaveToFile(platform::Stream& F) {
    std::vector<std::byte> record;
    CreateMolecularRecord(record);
    return F.write(record.data(), record.size()) == record.size();
}

std::int32_t TSimpleMolecule::LoadFromStream(platform::Stream& Stream, bool IsOpen, bool IsConnection) {
    using Entries = PlainRecordCodec::Entries;
    return PlainRecordCodec::read(*this, Stream, IsOpen ? Entries::Store : Entries::Defaults, IsOpen && IsConnection);
}

std::int32_t TSimpleMolecule::LoadFromFile(platform::Stream& F, TReadAheadBuffer* Buffer, bool IsOpen, bool IsConnection) {
    using Entries = PlainRecordCodec::Entries;
    if (Buffer == nullptr) return PlainRecordCodec::read(*this, F, Entries::Store, IsOpen && IsConnection);
    ReadAheadStream buffered(F, *Buffer);
    return PlainRecordCodec::read(*this, buffered, Entries::Store, IsOpen && IsConnection);
}

std::int32_t TSimpleMolecule::LoadFromShareFile(platform::Stream& F, bool IsOpen, bool IsConnection) {
    return LoadFromFile(F, nullptr, IsOpen, IsConnection);
}

// u16 A, u16 B, per atom f64 x and f64 y, per bond u16 first atom and u16 second atom.
void TSimpleMolecule::SaveTopologyToFile(platform::Stream& F) const {
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    if (atomCount > kMaxWordCount || bondCount > kMaxWordCount)
        throw platform::EInOutError("Topology cannot be stored: more than 65535 atoms or bonds");
    platform::ByteWriter w(F);
    w.u16(static_cast<std::uint16_t>(atomCount));
    w.u16(static_cast<std::uint16_t>(bondCount));
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        w.f64(FAtom.GetXCoor(a));
        w.f64(FAtom.GetYCoor(a));
    }
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        w.u16(FBond.GetAtomNumber(b, 1));
        w.u16(FBond.GetAtomNumber(b, 2));
    }
}

}  // namespace core

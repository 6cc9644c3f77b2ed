#include "core/molecule.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/chem_codes.h"
#include "core/record_layout.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"

namespace core {

namespace {

using chem::kAtomListBits;
using record::kAtomListCapacity;

const std::string kSource = "connection-matrix stream";

// The record inside a connection-matrix stream.
enum class RecordForm { Versioned, Plain };

// After the record: L1, L2 (i32); with atoms, A enumerators (u16), A query bytes, then per bond its
// query byte and its type. Without atoms the record stands for an empty molecule and nothing per
// atom or bond follows. Returns the bytes written.
std::int32_t writeMatrixTail(const TSimpleMolecule& mol, platform::Stream& stream, std::int32_t L1, std::int32_t L2) {
    platform::ByteWriter out(stream);
    out.i32(L1);
    out.i32(L2);
    const std::uint32_t atomCount = mol.nAtoms();
    if (atomCount == 0) return 8;
    const std::uint32_t bondCount = mol.nBonds();
    for (std::uint32_t a = 1; a <= atomCount; ++a) out.u16(mol.atoms().GetEnumerator(a));
    for (std::uint32_t a = 1; a <= atomCount; ++a) out.u8(mol.atoms().GetSpecial(a));
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        out.u8(mol.bonds().GetSpecial(b));
        out.u8(mol.bonds().GetBondType(b));
    }
    return static_cast<std::int32_t>(8 + 3 * atomCount + 2 * bondCount);
}

void readMatrixTail(TSimpleMolecule& mol, platform::ByteReader& in, std::int32_t& L1, std::int32_t& L2) {
    L1 = in.i32();
    L2 = in.i32();
    const std::uint32_t atomCount = mol.nAtoms(), bondCount = mol.nBonds();
    if (atomCount == 0) return;
    if (3 * std::uint64_t{atomCount} + 2 * std::uint64_t{bondCount} > in.remaining())
        in.fail("the atom and bond data after the record are cut");
    for (std::uint32_t a = 1; a <= atomCount; ++a) mol.atoms().SetEnumerator(a, in.u16());
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        TSingleAtom atom = mol.atoms().GetData(a);
        atom.Special = in.u8();
        // The query byte here overrides the record's: an atom it marks as no list keeps no list codes,
        // which the formula would otherwise take for a list.
        if ((atom.Special & kAtomListBits) == 0) std::fill(std::begin(atom.AList), std::end(atom.AList), std::uint8_t{0});
        mol.atoms().PutData(a, atom);
    }
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        mol.bonds().SetSpecial(b, in.u8());   // above 6 reads as 0
        mol.bonds().SetBondType(b, in.u8());  // 0 and above 11 read as 1
    }
}

// Connections, formula and weight, once every stored field is in place: bond types and query
// data of the tail, brackets and the biradical atom of the Variant all change them.
void connect(TSimpleMolecule& mol, platform::ByteReader& in) {
    if (const std::optional<std::string> problem = mol.topologyProblem()) in.fail(*problem);
    mol.DefineConn();
    mol.DetermineFormula();
}

// Reads a connection-matrix stream. Returns the bytes consumed or the negative code of what could
// not be read (the molecule then empty).
std::int32_t loadMatrix(TSimpleMolecule& mol, platform::Stream& stream, std::int32_t& L1, std::int32_t& L2, RecordForm form) {
    const std::int32_t recordLength =
        form == RecordForm::Versioned ? mol.LoadFromStreamEx(stream, true, false) : mol.LoadFromStream(stream, true, false);
    if (recordLength < 0) return recordLength;
    record::RecordCursor cursor(stream, kSource);
    cursor.field = TSimpleMolecule::kMatrixTailField;
    return record::resultOrFieldCode(
        cursor,
        [&] {
            readMatrixTail(mol, cursor.in, L1, L2);
            const std::uint32_t atomCount = mol.nAtoms(), bondCount = atomCount > 0 ? mol.nBonds() : 0;
            const auto tailLength = static_cast<std::int32_t>(8 + 3 * atomCount + 2 * bondCount);
            cursor.field = record::kBondWordField;
            connect(mol, cursor.in);
            return recordLength + tailLength;
        },
        [&] { mol.MoleculeZero(); });
}

std::int32_t saveMatrix(TSimpleMolecule& mol, platform::Stream& stream, std::int32_t L1, std::int32_t L2, RecordForm form) {
    const std::int32_t recordLength = form == RecordForm::Versioned ? mol.SaveToStreamEx(stream) : mol.SaveToStream(stream);
    if (recordLength < 0) return recordLength;
    return recordLength + writeMatrixTail(mol, stream, L1, L2);
}

}  // namespace

std::int32_t TSimpleMolecule::SaveToStreamSpecialEx(platform::Stream& Stream, std::int32_t L1, std::int32_t L2) {
    return saveMatrix(*this, Stream, L1, L2, RecordForm::Versioned);
}

std::int32_t TSimpleMolecule::LoadFromStreamSpecialEx(platform::Stream& Stream, std::int32_t& L1, std::int32_t& L2) {
    return loadMatrix(*this, Stream, L1, L2, RecordForm::Versioned);
}

std::int32_t TSimpleMolecule::SaveToStreamSpecial(platform::Stream& Stream, std::int32_t L1, std::int32_t L2) {
    return saveMatrix(*this, Stream, L1, L2, RecordForm::Plain);
}

std::int32_t TSimpleMolecule::LoadFromStreamSpecial(platform::Stream& Stream, std::int32_t& L1, std::int32_t& L2) {
    return loadMatrix(*this, Stream, L1, L2, RecordForm::Plain);
}

// The structure Variant after its connection-matrix stream (L1 = L2 = 0):
//   per atom          u8 label length n (0..10), n label characters
//   per listed atom   u8 n (at most 30), n atom codes   (atoms whose Special has bit 3 or 4)
//   per atom          u16 GroupID, u8 RC flag (0 or 1)
//   u8 bracket count K, u8 biradical atom, u8 spare byte FDummy2
//   K brackets        u8 BTYPE, u8 UTYPE, u16 GroupNo, 2 u16 BOND1, 2 u16 BOND2
std::vector<std::byte> TSimpleMolecule::MoleculeToVariant() {
    FBiradNo = record::biradicalAtom(FAtom);
    platform::MemoryStream stream;
    if (SaveToStreamSpecialEx(stream, 0, 0) < 0) return {};
    platform::ByteWriter out(stream);
    const std::uint32_t atomCount = FAtom.NAtoms();
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const std::string label = FAtom.GetANum(a);
        out.u8(static_cast<std::uint8_t>(label.size()));
        out.bytes(label.data(), label.size());
    }
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = FAtom.GetData(a);
        if ((atom.Special & kAtomListBits) == 0) continue;
        const std::size_t n = record::storedListLength(atom);
        out.u8(static_cast<std::uint8_t>(n));
        for (std::size_t k = 0; k < n; ++k) out.u8(atom.AList[k]);
    }
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        out.u16(FAtom.GetData(a).GroupID);
        out.u8(FAtom.GetRC(a) ? 1 : 0);
    }
    // The record holds no atoms for an empty molecule, so brackets would name atoms it lacks; the
    // record writer has refused more than 255 brackets already.
    const std::uint32_t bracketCount = atomCount == 0 ? 0 : FBrackets.MaxIndex();
    out.u8(static_cast<std::uint8_t>(bracketCount));
    out.u8(atomCount == 0 ? 0 : FBiradNo);
    out.u8(FDummy2);
    for (std::uint32_t k = 1; k <= bracketCount; ++k) record::writeBracketEntry(out, FBrackets.GetData(k));
    const std::span<const std::byte> bytes = stream.data();
    return {bytes.begin(), bytes.end()};
}

void TSimpleMolecule::VariantToMolecule(std::span<const std::byte> Value) {
    if (Value.empty()) {
        MoleculeZero();
        return;
    }
    platform::MemoryStream stream(Value);
    std::int32_t L1 = 0, L2 = 0;
    // Through the virtual reader, so that a descendant's stream form is honoured; the connections it
    // builds are built again below, once the Variant's own fields are in place.
    const std::int32_t matrix = LoadFromStreamSpecialEx(stream, L1, L2);
    if (matrix < 0)
        throw platform::ParseError("structure Variant", platform::ParseError::Unit::Byte, stream.position(),
                                   "the connection-matrix stream cannot be read (field code " + std::to_string(matrix) + ")");
    platform::ByteReader in(stream, "structure Variant");
    try {
        const std::uint32_t atomCount = FAtom.NAtoms();
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            std::string label(in.u8(), '\0');
            in.bytes(label.data(), label.size());
            FAtom.SetANum(a, label);  // the first 10 characters
        }
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            TSingleAtom atom = FAtom.GetData(a);
            if ((atom.Special & kAtomListBits) == 0) continue;
            const std::size_t n = in.u8();
            std::uint8_t codes[255] = {};
            in.bytes(codes, n);
            // A longer list than the record can hold keeps its first 30 codes and stays in step.
            std::fill(std::begin(atom.AList), std::end(atom.AList), std::uint8_t{0});
            std::copy_n(codes, std::min(n, kAtomListCapacity), atom.AList);
            FAtom.PutData(a, atom);
        }
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            TSingleAtom atom = FAtom.GetData(a);
            atom.GroupID = in.u16();
            FAtom.PutData(a, atom);
            FAtom.SetRC(a, in.u8() != 0);
        }
        const std::uint32_t bracketCount = in.u8();
        FBiradNo = in.u8();
        FDummy2 = in.u8();
        if (bracketCount > 0) {
            in.count(bracketCount, record::kBracketEntrySize);
            FBrackets.ReDim(bracketCount);
            for (std::uint32_t k = 1; k <= bracketCount; ++k) {
                FBrackets.PutData(k, record::readBracketEntry(in, k, atomCount));
            }
        }
        if (FBiradNo != 0 && FBiradNo <= atomCount) FAtom.SetRadical(FBiradNo, 2);
        connect(*this, in);
    } catch (const platform::ParseError&) {
        MoleculeZero();
        throw;
    }
}

}  // namespace core

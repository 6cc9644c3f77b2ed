// The versioned molecule record: writer, the three readers that build a molecule, and the skimming
// reader that takes the identifiers alone.
#include <cassert>
#include <cstring>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/record_layout.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

using namespace record;

namespace {

const std::string kSource = "molecule record";
const std::string kOldFormat = "Old structure format";
const std::string kStreamError = "Stream error";
const std::string kStringCodesInSkim = "Error load fast from stream 1";

// Limits of the skimming reader, which serves the index search and refuses what no index holds.
constexpr std::uint32_t kSkimMaxFragmentCodes = 999;
constexpr std::uint32_t kSkimMaxAtoms = 999;
constexpr std::uint32_t kSkimMaxBonds = 2000;

// The version written for a molecule's DataVersion: the layouts before 1032 hold the old atom codes,
// which the molecule no longer has.
std::uint16_t writtenVersion(std::uint16_t dataVersion) {
    // A molecule taken from an older record is therefore written in a newer layout: 1032 and
    // kDefaultDataVersion pass through unchanged, while 1031 or any other number becomes
    // kDefaultDataVersion.
    return dataVersion == 1032 || dataVersion == kDefaultDataVersion ? dataVersion : kDefaultDataVersion;
}

// Whether every atom and bond is one the readers take back as written (unstorableAtomWord): the
// readers refuse the others as damage.
bool storable(const TAtomArray& atoms, const TBondArray& bonds) {
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        if (unstorableAtomWord(atom)) return false;
        // Only the leading codes that storedListLength counts are judged, because the writer sizes
        // and writes the list by the same function; codes beyond that length never reach the
        // record.
        for (std::size_t k = 0; k < storedListLength(atom); ++k)
            if (!namesAtom(atom.AList[k])) return false;
    }
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b)
        if (!isBondType(bonds.GetBondType(b)) || bonds.GetSpecial(b) > kHighestBondSpecial) return false;
    return true;
}

}  // namespace

// Holds no state: the molecule's save and load methods forward here, and the codec works on the
// molecule's fields directly. write and readBody must agree on the order and width of each field,
// so a change to the layout has to be made in both, and in LoadFastFromStreamEx, which walks the
// same bytes by itself.
struct MolecularRecordCodec {
    // What becomes of the atom, bond and bracket entries of a record.
    enum class Entries {
        Store,     // decoded and stored
        Defaults,  // skipped; the arrays hold that many default records
        // Also chosen by readBody itself when the stream holds fewer bytes than the counts call
        // for, whatever the caller asked.
        Keep,      // skipped; atoms, bonds and brackets stay as they were
    };
    struct Request {
        Entries entries = Entries::Store;
        // The stream is then left inside the record, just before the atom count, and the length
        // returned covers only the part read so far.
        bool identifiersOnly = false;  // stop after the fragment codes
        bool connect = false;          // DefineConn and DetermineFormula (Store only)
        // A layout may hold fewer screen words than the molecule has room for; clearing first
        // keeps words of a previously loaded molecule from surviving behind the new ones.
        bool clearScreens = false;
    };

    static std::int32_t write(TSimpleMolecule& mol, std::vector<std::byte>& out);
    static std::int32_t read(TSimpleMolecule& mol, platform::Stream& source, const Request& request);

    // The entry counts of a record.
    struct Counts {
        // brackets stays 0 for the layouts without a bracket count, so the bracket steps then do
        // nothing.
        std::uint32_t atoms = 0, bonds = 0, brackets = 0;
    };

private:
    // The record after its version word, one step per part of the layout, in the order they lie
    // (the entries' steps are the free functions below, which need no more than the arrays).
    static std::int32_t readBody(TSimpleMolecule& mol, RecordCursor& cursor, const Request& request);
    static void readIdentifiers(TSimpleMolecule& mol, platform::ByteReader& in, const VersionLayout& layout, bool clearScreens);
    static Counts readCounts(TSimpleMolecule& mol, platform::ByteReader& in, const VersionLayout& layout);
};

// ---- writer ----

std::int32_t MolecularRecordCodec::write(TSimpleMolecule& mol, std::vector<std::byte>& out) {
    // Cleared before any test, so a refused molecule leaves the caller an empty vector along with
    // kNotWritten, not the bytes of an earlier record.
    out.clear();
    const TAtomArray& atoms = mol.FAtom;
    const TBondArray& bonds = mol.FBond;
    const TBracketArray& brackets = mol.FBrackets;
    // This is why the molecule is not const here: the biradical atom is found again from the atoms
    // on every write, and the field stays updated even when the record is refused below.
    mol.FBiradNo = biradicalAtom(atoms);

    const std::uint16_t version = writtenVersion(mol.DataVersion());
    const VersionLayout layout(version);
    const bool query = layout.queryExtras && mol.IsQuery();
    const std::uint32_t atomCount = atoms.NAtoms(), bondCount = bonds.NBonds();
    // An empty molecule is a version word of 0 and nothing else. Both readBody and
    // LoadFastFromStreamEx take version 0 as an empty molecule and stop after these two bytes.
    if (atomCount == 0) {
        out.assign(2, std::byte{0});
        return 2;
    }

    // Everything that would not fit its field is refused before a byte is written.
    if (atomCount > kMaxBondEnd || bondCount > kMaxWordCount) return kNotWritten;
    // The count goes out as one byte, hence its own limit. Layouts without the current atom form
    // write no brackets, so the number held does not matter for them.
    if (layout.currentAtoms && brackets.MaxIndex() > kMaxBracketCount) return kNotWritten;
    if (mol.FFragmentCodeList.MaxIndex() > kMaxWordCount) return kNotWritten;
    if (layout.stringCodes && mol.FStrCodes.MaxIndex() > kMaxWordCount) return kNotWritten;
    // The same test that readBody applies before it connects the atoms, so a molecule that would
    // be refused on loading is refused on saving.
    if (mol.topologyProblem()) return kNotWritten;
    // One scale serves both axes of every atom, which keeps the drawing's proportions when
    // coordinates are reduced to 16 bits. The scale is not written to the record, so the original
    // unit cannot be recovered from it.
    const std::optional<double> scale = coordinateScale(atoms);
    if (!scale) return kNotWritten;
    if (!storable(atoms, bonds)) return kNotWritten;

    // The size is worked out ahead of the writing and must follow every branch of it. With unique
    // codes the fixed start is 2 bytes of version, 8 of codes and 4 of weight, 14 in all, before 4
    // for each screen word.
    std::size_t size = 2 + (layout.uniqueCodes ? 8 : kInChIKeyLength) + 4 + 4 * std::size_t(layout.screenWords);
    if (layout.stringCodes) size += 2 + kStringCodeSize * mol.FStrCodes.MaxIndex();
    if (layout.fragmentKeys) size += 2 + kFragmentKeySize * mol.fnFrag;
    size += 2 + kFragmentCodeSize * mol.FFragmentCodeList.MaxIndex();
    size += 2 + 2 + 1 + (layout.currentAtoms ? 3 : 0);
    size += kAtomEntrySize * atomCount + kBondWordSize * bondCount;
    if (query) {
        // Two bytes for the flags and the list length, then the codes: an atom with a list of 3
        // takes 5 bytes, and an atom without a list still takes 2.
        for (std::uint32_t a = 1; a <= atomCount; ++a) size += 2 + storedListLength(atoms.GetData(a));
        size += kQueryBondEntrySize * bondCount;
    }
    if (layout.currentAtoms) size += kBracketEntrySize * brackets.MaxIndex();
    if (size > kMaxRecordSize) return kNotWritten;

    platform::MemoryStream block;
    platform::ByteWriter w(block);
    // The query bit shares the word with the version number. It is what tells a reader that the
    // two extra blocks of query entries are present, so it must be set exactly when they are
    // written.
    w.u16(static_cast<std::uint16_t>(version | (query ? kQueryVersionBit : 0)));
    if (layout.uniqueCodes) {
        w.i32(mol.FUnC1);
        w.i32(mol.FUnC2);
    } else {
        w.bytes(mol.fInchiKey.data(), kInChIKeyLength);
    }
    w.f32(mol.FMolWeight);
    for (int k = 0; k < layout.screenWords; ++k) w.u32(mol.FScreens[static_cast<std::size_t>(k)]);
    if (layout.stringCodes) {
        w.u16(static_cast<std::uint16_t>(mol.FStrCodes.MaxIndex()));
        w.bytes(mol.FStrCodes.Memory(), static_cast<std::size_t>(mol.FStrCodes.GetMemSize()));
    }
    if (layout.fragmentKeys) {
        w.u16(mol.fnFrag);
        // fFragments must hold at least fnFrag whole keys, since the length written comes from
        // fnFrag and not from the string.
        w.bytes(mol.fFragments.data(), kFragmentKeySize * mol.fnFrag);
    }
    w.u16(static_cast<std::uint16_t>(mol.FFragmentCodeList.MaxIndex()));
    w.bytes(mol.FFragmentCodeList.Memory(), static_cast<std::size_t>(mol.FFragmentCodeList.GetMemSize()));
    w.u16(static_cast<std::uint16_t>(atomCount));
    w.u16(static_cast<std::uint16_t>(bondCount));
    w.u8(mol.FChiral);
    if (layout.currentAtoms) {
        w.u8(static_cast<std::uint8_t>(brackets.MaxIndex()));
        w.u8(mol.FBiradNo);
        w.u8(mol.FDummy2);
    }
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        // A group atom has no encoded atom word: its group number takes that place. The NA byte at
        // the end of the entry tells the two apart, so the word cannot be interpreted until the
        // whole entry has been read.
        const bool group = layout.currentAtoms && atom.NA == kGroupAtom;
        w.u16(group ? atom.GroupID : encodeAtomWord(atom, layout.currentAtoms));
        w.i16(storedCoordinate(atom.RX, *scale));
        w.i16(storedCoordinate(atom.RY, *scale));
        w.u8(atom.NA);
    }
    // The query entries form a block of their own after all plain atom entries, so the plain
    // entries keep a fixed size whether or not the molecule is a query.
    if (query)
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            const TSingleAtom atom = atoms.GetData(a);
            const std::size_t n = storedListLength(atom);
            w.u8(atom.Special);
            w.u8(static_cast<std::uint8_t>(n));
            w.bytes(atom.AList, n);
        }
    // XOR with the same code undoes itself, so readBondWords gets the word back by repeating it; a
    // code of 0 leaves the words as they are. The code is not in the record: the molecule that
    // reads it must already hold the same FProtectCode. The query bond bytes below are written
    // without it.
    const auto protect = static_cast<std::uint32_t>(mol.FProtectCode);
    for (std::uint32_t b = 1; b <= bondCount; ++b) w.u32(encodeBondWord(bonds.GetData(b)) ^ protect);
    if (query)
        for (std::uint32_t b = 1; b <= bondCount; ++b) {
            const TSingleBond bond = bonds.GetData(b);
            w.u8(bond.TB);
            w.u8(bond.Special);
        }
    if (layout.currentAtoms)
        for (std::uint32_t k = 1; k <= brackets.MaxIndex(); ++k) writeBracketEntry(w, brackets.GetData(k));

    // Catches a field added to the writing but not to the size sum above, or the reverse.
    assert(block.size() == size);
    out.assign(block.data().begin(), block.data().end());
    return static_cast<std::int32_t>(out.size());
}

// ---- readers ----

std::int32_t MolecularRecordCodec::read(TSimpleMolecule& mol, platform::Stream& source, const Request& request) {
    RecordCursor cursor(source, kSource);
    // readBody changes the molecule as it goes, so a failure midway leaves it half filled; the
    // second action is there to empty it. The cursor's field, set ahead of each part, tells which
    // part was being read.
    return resultOrFieldCode(
        cursor, [&] { return readBody(mol, cursor, request); }, [&] { mol.MoleculeZero(); });
}

namespace {

// Empty brackets and arrays of the record's size; with defaults, every entry a default record.
void sizeEntryArrays(TAtomArray& atoms, TBondArray& bonds, TBracketArray& brackets, std::uint32_t atomCount,
                     std::uint32_t bondCount, bool defaults) {
    // Needed even for a record without brackets: readBracketEntries resizes the array only for a
    // count above 0, so the previous molecule's brackets would otherwise stay.
    brackets.ReDim(0);
    atoms.ReDim(atomCount);
    bonds.ReDim(bondCount);
    if (defaults) fillWithDefaults(atoms, bonds);
}

// Query atom entries: u8 Special, u8 n, n atom codes. Those of the current layout as the writer
// stores them (asWritten).
void readQueryAtomEntries(RecordCursor& cursor, TAtomArray& atoms, std::uint32_t atomCount, bool store, bool asWritten) {
    platform::ByteReader& in = cursor.in;
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        cursor.field = kAtomCodeField;
        const std::uint8_t special = in.u8();
        const std::uint8_t n = in.u8();
        // The length byte can say up to 255 while the array below holds kAtomListCapacity codes,
        // so this test has to come before the codes are read into it.
        if (n > kAtomListCapacity)
            in.fail("atom " + std::to_string(a) + " lists " + std::to_string(n) + " codes; at most 30 fit");
        // Zeroed because the whole array is copied into the atom, not just the n codes read: a
        // list of 3 leaves the other places 0.
        std::uint8_t list[kAtomListCapacity] = {};
        in.bytes(list, n);
        // Left only after the entry's bytes are consumed, since its length varies and the next
        // entry starts where this one ends.
        if (!store) continue;
        // The writer stores the leading codes of a list, and a list only under its bits.
        if (asWritten && n > 0 && (special & kAtomListBits) == 0)
            in.fail("atom " + std::to_string(a) + " lists codes without a list");
        for (std::size_t k = 0; asWritten && k < n; ++k)
            if (!namesAtom(list[k])) in.fail("atom " + std::to_string(a) + " lists code " + std::to_string(list[k]));
        // Fetched, changed and put back, so that what readAtomEntries stored for this atom is
        // kept; the plain atom entries must therefore be read first.
        TSingleAtom atom = atoms.GetData(a);
        atom.Special = special;
        std::memcpy(atom.AList, list, kAtomListCapacity);
        atoms.PutData(a, atom);
    }
}

// Bond words, each under the molecule's protect code.
void readBondWords(RecordCursor& cursor, TBondArray& bonds, std::uint32_t protect, const MolecularRecordCodec::Counts& counts,
                   bool store) {
    platform::ByteReader& in = cursor.in;
    cursor.field = kBondWordField;
    for (std::uint32_t b = 1; b <= counts.bonds; ++b) {
        const std::uint32_t bondWord = in.u32() ^ protect;
        if (!store) continue;
        bonds.PutData(b, bondOfWord(in, bondWord, b, counts.atoms));
    }
}

// Query bond entries: u8 exact type, u8 Special. Those of the current layout as the writer stores
// them (asWritten).
void readQueryBondEntries(RecordCursor& cursor, TBondArray& bonds, std::uint32_t bondCount, bool store, bool asWritten) {
    platform::ByteReader& in = cursor.in;
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        cursor.field = kAtomCodeField;
        const std::uint8_t type = in.u8();
        const std::uint8_t special = in.u8();
        if (!store) continue;
        // The bond word holds the code of this very type.
        if (asWritten && (!isBondType(type) || bondTypeCode(type) != bondTypeCode(bonds.GetBondType(b))))
            in.fail("bond " + std::to_string(b) + ": type " + std::to_string(type) + " is not the one its word holds");
        if (asWritten && special > kHighestBondSpecial)
            in.fail("bond " + std::to_string(b) + ": query flags " + std::to_string(special) + " no bond holds");
        // The type here is finer than the one in the bond word: the test above compares codes, so
        // types that share a code agree, and the exact one replaces what the word gave.
        // readBondWords must have run before this.
        bonds.SetBondType(b, type);
        bonds.SetSpecial(b, special);
    }
}

// Brackets: u8 BTYPE, u8 UTYPE, u16 GroupNo, 2 u16 BOND1, 2 u16 BOND2; skipped when the arrays are kept.
void readBracketEntries(RecordCursor& cursor, TBracketArray& brackets, const MolecularRecordCodec::Counts& counts, bool keep) {
    platform::ByteReader& in = cursor.in;
    cursor.field = kBracketField;
    if (keep) {
        in.skip(counts.brackets * kBracketEntrySize);
    } else if (counts.brackets > 0) {
        brackets.ReDim(counts.brackets);
        for (std::uint32_t k = 1; k <= counts.brackets; ++k) brackets.PutData(k, readBracketEntry(in, k, counts.atoms));
    }
}

}  // namespace

std::int32_t MolecularRecordCodec::readBody(TSimpleMolecule& mol, RecordCursor& cursor, const Request& request) {
    platform::ByteReader& in = cursor.in;
    cursor.field = kHeaderField;
    const std::uint16_t word = in.u16();
    const std::uint16_t version = word & kVersionBits;
    // Tested on the masked version, so a word holding nothing but the query bit also counts as an
    // empty molecule. The length returned is the two bytes of the word.
    if (version == 0) {
        mol.MoleculeZero();
        return cursor.consumed();
    }
    if (version < kOldestReadableVersion) throw platform::EInOutError(kOldFormat);
    // The whole word is kept, query bit included, not just the version number.
    mol.FDataVersionInt = word;
    const VersionLayout layout(version);
    const bool query = (word & kQueryVersionBit) != 0;

    readIdentifiers(mol, in, layout, request.clearScreens);
    if (request.identifiersOnly) return cursor.consumed();
    const Counts counts = readCounts(mol, in, layout);

    // Counts meet the bytes left before anything is sized for them. A record too short for its counts
    // is still read entry by entry, storing nothing, so that it fails at the very field that is cut.
    const std::uint64_t entryBytes = counts.atoms * (kAtomEntrySize + (query ? 2 : 0)) +
                                     counts.bonds * (kBondWordSize + (query ? kQueryBondEntrySize : 0)) +
                                     counts.brackets * kBracketEntrySize;
    // A lower bound for queries, whose lists have lengths not known yet. From the writer's fields
    // an atom takes 7 bytes and a bond 4, or at least 9 and exactly 6 in a query: 10 atoms and 10
    // bonds without brackets need at least 150 bytes. Passing this test does not rule out running
    // short inside a list.
    const bool complete = entryBytes <= in.remaining();
    const Entries entries = complete ? request.entries : Entries::Keep;
    const bool store = entries == Entries::Store;
    if (entries != Entries::Keep)
        sizeEntryArrays(mol.FAtom, mol.FBond, mol.FBrackets, counts.atoms, counts.bonds, entries == Entries::Defaults);

    const AtomEntryForm form{.groupsAsNumbers = layout.currentAtoms,
                             .currentAtomWords = layout.currentAtoms,
                             .recalculateOldCodes = !layout.currentAtoms};
    readAtomEntries(cursor, form, mol.FAtom, counts.atoms, store);
    if (query) readQueryAtomEntries(cursor, mol.FAtom, counts.atoms, store, layout.currentAtoms);
    readBondWords(cursor, mol.FBond, static_cast<std::uint32_t>(mol.FProtectCode), counts, store);
    if (query) readQueryBondEntries(cursor, mol.FBond, counts.bonds, store, layout.currentAtoms);
    readBracketEntries(cursor, mol.FBrackets, counts, entries == Entries::Keep);
    if (!complete) in.fail("the record is shorter than its counts");  // not reached: a read above failed

    if (store && layout.currentAtoms && mol.FBiradNo != 0) {
        // The writer names an atom that carries a radical.
        cursor.field = kHeaderField;
        // A group atom is let through without a radical because its word holds the group number,
        // leaving no place for one.
        if (mol.FBiradNo > counts.atoms ||
            (mol.FAtom.GetRadical(mol.FBiradNo) == 0 && mol.FAtom.GetPeriodicPosition(mol.FBiradNo) != kGroupAtom))
            in.fail("the biradical atom " + std::to_string(mol.FBiradNo) + " carries no radical");
    }
    if (store && mol.FBiradNo != 0 && mol.FBiradNo <= counts.atoms) mol.FAtom.SetRadical(mol.FBiradNo, 2);
    if (store && request.connect) {
        cursor.field = kBondWordField;
        if (const std::optional<std::string> problem = mol.topologyProblem()) in.fail(*problem);
        mol.DefineConn();
        mol.DetermineFormula();
    }
    return cursor.consumed();
}

// Unique codes or InChIKey, weight, screens, string codes, fragment keys, fragment codes.
void MolecularRecordCodec::readIdentifiers(TSimpleMolecule& mol, platform::ByteReader& in, const VersionLayout& layout,
                                           bool clearScreens) {
    if (clearScreens) mol.FScreens.fill(0);
    if (layout.uniqueCodes) {
        mol.FUnC1 = in.i32();
        mol.FUnC2 = in.i32();
    } else {
        in.bytes(mol.fInchiKey.data(), kInChIKeyLength);
    }
    mol.FMolWeight = in.f32();
    for (int k = 0; k < layout.screenWords; ++k) mol.FScreens[static_cast<std::size_t>(k)] = in.u32();
    if (layout.stringCodes) {
        const std::size_t n = in.count(in.u16(), kStringCodeSize);
        // Read into a buffer first, so that a stream ending here leaves the molecule's list as it
        // was. The copy is skipped for an empty list, which may have no memory to copy into.
        std::vector<std::byte> codes = in.bytes(n * kStringCodeSize);
        mol.FStrCodes.ReDim(static_cast<std::uint32_t>(n));
        if (n > 0) std::memcpy(mol.FStrCodes.Memory(), codes.data(), codes.size());
    }
    if (layout.fragmentKeys) {
        const std::size_t n = in.count(in.u16(), kFragmentKeySize);
        std::string keys(n * kFragmentKeySize, '\0');
        in.bytes(keys.data(), keys.size());
        // Keys and their count change together, after the read has succeeded, so that the writer
        // finds fnFrag in step with the string.
        mol.fFragments = std::move(keys);
        mol.fnFrag = static_cast<std::uint16_t>(n);
    }
    const std::size_t m = in.count(in.u16(), kFragmentCodeSize);
    std::vector<std::byte> codes = in.bytes(m * kFragmentCodeSize);
    mol.FFragmentCodeList.ReDim(static_cast<std::uint32_t>(m));
    if (m > 0) std::memcpy(mol.FFragmentCodeList.Memory(), codes.data(), codes.size());
}

MolecularRecordCodec::Counts MolecularRecordCodec::readCounts(TSimpleMolecule& mol, platform::ByteReader& in,
                                                              const VersionLayout& layout) {
    Counts counts;
    counts.atoms = in.u16();
    counts.bonds = in.u16();
    mol.FChiral = in.u8();
    if (layout.currentAtoms) {
        counts.brackets = in.u8();
        mol.FBiradNo = in.u8();
        mol.FDummy2 = in.u8();
    }
    return counts;
}

// ---- the molecule's operations ----

bool TSimpleMolecule::IsQuery() const {
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a)
        if (FAtom.GetSpecial(a) != 0) return true;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const std::uint8_t type = FBond.GetBondType(b);
        // These bond types count as query features even without flags: a single aromatic bond is
        // enough to give the record the extra entries for all its atoms and bonds.
        if (type == kAromaticBond || type == kSingleOrDoubleBond || type == kAnyBond || FBond.GetSpecial(b) != 0) return true;
    }
    return false;
}

std::int32_t TSimpleMolecule::CreateMolecularRecordEx(std::vector<std::byte>& PMem) {
    return MolecularRecordCodec::write(*this, PMem);
}

std::int32_t TSimpleMolecule::SaveToStreamEx(platform::Stream& Stream) {
    std::vector<std::byte> record;
    const std::int32_t length = CreateMolecularRecordEx(record);
    // A refused molecule leaves the stream untouched and passes the negative code on to the
    // caller.
    if (length < 0) return length;
    Stream.writeExact(record.data(), record.size());
    return length;
}

bool TSimpleMolecule::SaveToFileEx(platform::Stream& F) {
    std::vector<std::byte> record;
    if (CreateMolecularRecordEx(record) < 0) return false;
    // True only when the stream took every byte. An empty molecule succeeds too, with its two-byte
    // record.
    return F.write(record.data(), record.size()) == record.size();
}

// With IsOpen false the identifiers are loaded and the arrays get the record's atom and bond
// counts, filled with default entries. IsConnection has no effect then, since there are no real
// bonds to connect.
std::int32_t TSimpleMolecule::LoadFromStreamEx(platform::Stream& Stream, bool IsOpen, bool IsConnection) {
    using Entries = MolecularRecordCodec::Entries;
    return MolecularRecordCodec::read(
        *this, Stream, {.entries = IsOpen ? Entries::Store : Entries::Defaults, .connect = IsOpen && IsConnection});
}

// Unlike LoadFromStreamEx, a closed load leaves the atoms, bonds and brackets of the molecule as
// they were. The read-ahead buffer belongs to the caller and outlives this call.
std::int32_t TSimpleMolecule::LoadFromFileEx(platform::Stream& F, TReadAheadBuffer* Buffer, bool IsOpen, bool IsConnection) {
    using Entries = MolecularRecordCodec::Entries;
    const MolecularRecordCodec::Request request{
        .entries = IsOpen ? Entries::Store : Entries::Keep, .connect = IsOpen && IsConnection, .clearScreens = true};
    if (Buffer == nullptr) return MolecularRecordCodec::read(*this, F, request);
    ReadAheadStream buffered(F, *Buffer);
    return MolecularRecordCodec::read(*this, buffered, request);
}

std::int32_t TSimpleMolecule::LoadFastFromShareFile(platform::Stream& F, bool IsOpen) {
    using Entries = MolecularRecordCodec::Entries;
    // Open means the full record, connected. Closed stops after the fragment codes, so the entry
    // mode given for it is never reached.
    return MolecularRecordCodec::read(
        *this, F, {.entries = IsOpen ? Entries::Store : Entries::Keep, .identifiersOnly = !IsOpen, .connect = IsOpen});
}

// Walks the record without storing anything in the molecule. Results gather in locals and are
// handed over at the end, so a failure leaves the caller's outputs unchanged; a null FragmentCodes
// or FragmentKeys means that part is skipped in the stream.
std::int32_t TSimpleMolecule::LoadFastFromStreamEx(platform::Stream& Stream, TRecordIdentifiers& Identifiers,
                                                   std::vector<std::byte>* FragmentCodes, std::string* FragmentKeys) {
    platform::ByteReader in(Stream, kSource);
    const std::uint64_t start = in.offset();
    TRecordIdentifiers found;
    std::vector<std::byte> codes;
    std::string keys;
    try {
        const std::uint16_t word = in.u16();
        const std::uint16_t version = word & kVersionBits;
        if (version == 0) {
            Identifiers = found;
            return 2;
        }
        if (version < kOldestReadableVersion) throw platform::EInOutError(kOldFormat);
        const VersionLayout layout(version);
        const bool query = (word & kQueryVersionBit) != 0;

        if (layout.uniqueCodes) {
            in.skip(8);
        } else {
            found.inChIKey.resize(kInChIKeyLength);
            in.bytes(found.inChIKey.data(), kInChIKeyLength);
            // A key field that begins with a zero byte stands for no key and is reported as an
            // empty string, not as a string of kInChIKeyLength characters.
            if (found.inChIKey[0] == '\0') found.inChIKey.clear();
        }
        found.molWeight = in.f32();
        for (int k = 0; k < layout.screenWords; ++k) found.screens[static_cast<std::size_t>(k)] = in.u32();
        if (layout.stringCodes) throw platform::EInOutError(kStringCodesInSkim);
        if (layout.fragmentKeys) {
            // The count is reported even when the caller does not ask for the keys themselves.
            found.fragmentKeyCount = in.u16();
            const std::size_t n = in.count(found.fragmentKeyCount, kFragmentKeySize);
            if (FragmentKeys != nullptr) {
                keys.resize(n * kFragmentKeySize);
                in.bytes(keys.data(), keys.size());
            } else {
                in.skip(n * kFragmentKeySize);
            }
        }
        const std::uint16_t m = in.u16();
        if (m > kSkimMaxFragmentCodes) throw platform::EInOutError(kStreamError);
        found.fragmentCodeCount = m;
        if (FragmentCodes != nullptr) codes = in.bytes(std::size_t{m} * kFragmentCodeSize);
        else in.skip(std::size_t{m} * kFragmentCodeSize);

        const std::uint32_t atomCount = in.u16();
        const std::uint32_t bondCount = in.u16();
        in.u8();  // chiral flag
        std::uint32_t bracketCount = 0;
        if (layout.currentAtoms) {
            bracketCount = in.u8();
            in.skip(2);  // biradical atom, spare byte
        }
        if (atomCount > kSkimMaxAtoms || bondCount > kSkimMaxBonds) throw platform::EInOutError(kStreamError);
        // The entries are stepped over, not decoded, so the bond words need no protect code here.
        // They still have to be passed so that the stream stands at the end of the record and the
        // length returned covers all of it.
        in.skip(atomCount * kAtomEntrySize);
        if (query)
            for (std::uint32_t a = 1; a <= atomCount; ++a) {
                in.u8();  // Special
                // The byte read is the list's length, which is then the number of codes to step
                // over: a length of 3 moves 4 bytes on in total.
                in.skip(in.u8());
            }
        in.skip(bondCount * kBondWordSize);
        if (query) in.skip(bondCount * kQueryBondEntrySize);
        in.skip(bracketCount * kBracketEntrySize);
    } catch (const platform::ParseError&) {
        throw platform::EInOutError(kStreamError);
    }
    Identifiers = std::move(found);
    if (FragmentCodes != nullptr) *FragmentCodes = std::move(codes);
    if (FragmentKeys != nullptr) *FragmentKeys = std::move(keys);
    return static_cast<std::int32_t>(in.offset() - start);
}

}  // namespace core

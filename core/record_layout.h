#pragma once
// The stored molecule records: the versioned record of the formula index and structure lists, and
// the plain record of template files. Both are little-endian, without length prefix or gaps, and
// share the atom word, the bond word and the coordinate scale below. Readers go field by field
// through platform::ByteReader; a field that is missing or holds what no record can becomes the
// negative code of that field, in one place (resultOrFieldCode).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/atom_array.h"
#include "core/chem_codes.h"
#include "core/common.h"
#include "core/element_tables.h"
#include "core/molecule.h"
#include "core/records.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"

namespace core::record {

// ---- versions ----

// The current version and the query bit of the version word are kDefaultDataVersion and
// kQueryVersionBit (core/molecule.h).
inline constexpr std::uint16_t kOldestReadableVersion = 1024;
inline constexpr std::uint16_t kVersionBits = 0x7FFF;
// From this version on the atom word has a 5-bit isotope and the attachment bit, group atoms store
// their group number, and the record carries brackets. Older records hold the old atom codes.
inline constexpr std::uint16_t kFirstCurrentCodesVersion = 1032;

// Which of the optional fields a version carries (the table of the versioned record).
struct VersionLayout {
    explicit VersionLayout(std::uint16_t version)
        : uniqueCodes(version <= 1032),
          inChIKey(version >= 1033),
          screenWords(version == 1028   ? 2
                      : version >= 1029 ? 5
                                        : 0),
          stringCodes(version == 1031 || version == 1032),
          fragmentKeys(version >= 1033),
          currentAtoms(version >= kFirstCurrentCodesVersion),
          queryExtras(version >= 1028) {}
    bool uniqueCodes;   // UnC1, UnC2
    bool inChIKey;      // 27 key bytes in their place
    int screenWords;    // 0, 2 or 5
    bool stringCodes;   // count and 13-byte items
    bool fragmentKeys;  // count and 27-byte keys
    bool currentAtoms;  // bracket count, biradical, spare byte, brackets; new atom word; group atoms
    bool queryExtras;   // the writer may set the query bit
};

// ---- sizes and limits ----

inline constexpr std::size_t kAtomEntrySize = 7;      // u16 atom word, i16 x, i16 y, u8 code
inline constexpr std::size_t kAtomEntryHeadSize = 6;  // the entry without its code byte
inline constexpr std::size_t kBondWordSize = 4;
inline constexpr std::size_t kQueryBondEntrySize = 2;  // u8 exact type, u8 Special
inline constexpr std::size_t kBracketEntrySize = 12;   // u8 BTYPE, u8 UTYPE, u16 GroupNo, 2 u16 BOND1, 2 u16 BOND2
inline constexpr std::size_t kStringCodeSize = 13;
inline constexpr std::size_t kFragmentKeySize = 27;
inline constexpr std::size_t kFragmentCodeSize = 8;
inline constexpr std::size_t kPlainHeaderSize = 15;  // A, B, chiral, carbon prefix, UnC1, UnC2

// The writer's work block: no versioned record is longer.
inline constexpr std::size_t kMaxRecordSize = 65'500;
// Bond ends are 10-bit fields.
inline constexpr std::uint32_t kMaxBondEnd = 1023;
inline constexpr std::uint32_t kMaxWordCount = 65'535;
inline constexpr std::uint32_t kMaxBracketCount = 255;
inline constexpr std::uint32_t kMaxBiradicalAtom = 255;
inline constexpr std::size_t kAtomListCapacity = 30;

// ---- result codes: the field that could not be read ----

enum FieldCode : std::int32_t {
    kHeaderField = -1,        // versioned: version word to spare byte; plain: atom count
    kBondCountField = -2,     // plain only
    kChiralField = -3,        // plain only
    kCarbonPrefixField = -4,  // plain only
    kAtomEntryField = -5,     // atom word and coordinates
    kAtomCodeField = -6,      // atom code byte; versioned: also query atom and query bond entries
    kBondWordField = -7,      // also a bond set that no molecule can hold
    kBracketField = -8,       // versioned only
    kUniqueCode1Field = -9,   // plain only
    kUniqueCode2Field = -10,  // plain only
};

// The failure result of the versioned writer.
inline constexpr std::int32_t kNotWritten = -1;

// ---- atom word ----
//
// bit  0      radical flag (radical 1 or 2)
// bits 1-4    charge + 7, held to 0..15
// bits 5-7    valency; 15 written as 0, other values above 7 as 7
// bits 8-9    atom stereo, held to 3
// current layout (versions from 1032):  bits 10-14 isotope + 15 held to 0..31, 31 none; bit 15 attachment
// old layout (plain record, versions to 1031): bits 10-15 isotope + 31 held to 0..63, 63 none

inline std::uint16_t encodeAtomWord(const TSingleAtom& atom, bool currentLayout) {
    const int radical = atom.RL & chem::kRadicalBits;
    const int charge = std::clamp(atom.NC + 7, 0, 15);
    const int valency = atom.NV == chem::kNoImplicitHydrogens ? 0 : std::min<int>(atom.NV, 7);
    const int stereo = std::min<int>(atom.AStereo, 3);
    int word = (radical >= 1 ? 1 : 0) | charge << 1 | valency << 5 | stereo << 8;
    if (currentLayout) {
        const int isotope = atom.IZ == chem::kNoIsotope ? 31 : std::clamp(atom.IZ + 15, 0, 31);
        word |= isotope << 10 | ((atom.RL & chem::kAttachmentBit) != 0 ? 1 : 0) << 15;
    } else {
        const int isotope = atom.IZ == chem::kNoIsotope ? 63 : std::clamp(atom.IZ + 31, 0, 63);
        word |= isotope << 10;
    }
    return static_cast<std::uint16_t>(word);
}

inline void decodeAtomWord(std::uint16_t word, TSingleAtom& atom, bool currentLayout) {
    atom.RL = static_cast<std::uint8_t>(word & 0x01);
    atom.NC = static_cast<std::int8_t>(((word >> 1) & 0x0F) - 7);
    atom.NV = static_cast<std::uint8_t>((word >> 5) & 0x07);
    atom.AStereo = static_cast<std::uint8_t>((word >> 8) & 0x03);
    if (currentLayout) {
        const int isotope = (word >> 10) & 0x1F;
        atom.IZ = isotope == 31 ? chem::kNoIsotope : static_cast<std::int8_t>(isotope - 15);
        if ((word & 0x8000) != 0) atom.RL |= chem::kAttachmentBit;
    } else {
        const int isotope = (word >> 10) & 0x3F;
        atom.IZ = isotope == 63 ? chem::kNoIsotope : static_cast<std::int8_t>(isotope - 31);
    }
}

// A group atom keeps its group number in place of the atom word, and nothing else of it.
inline void decodeGroupAtom(std::uint16_t word, TSingleAtom& atom) {
    atom.GroupID = word;
    atom.NV = 0;
    atom.NC = 0;
    atom.IZ = 0;
    atom.RL = 0;
}

// ---- what the writer stores ----
//
// Every bit pattern of an atom word decodes, so a damaged record still reads, as another molecule.
// What the writer never stores tells damage apart: an atom code that names no atom, a valency of the
// atom's own (neither 0 nor its element's usual one) that cannot hold even its charge and radical,
// since every reader counts these into it, a mass below 1. The writer refuses such an atom, and the
// readers refuse a record of the current layout that holds one, as they refuse a cut record.

// An atom code of the element table, or a group atom.
inline bool namesAtom(std::uint8_t code) { return code == chem::kGroupAtom || !atomProperties()[code].Asym.empty(); }

// What of an atom (not a group atom) the writer does not store, or nothing.
inline std::optional<std::string> unstorableAtom(const TSingleAtom& atom) {
    if (!namesAtom(atom.NA)) return "atom code " + std::to_string(atom.NA) + " names no atom";
    const int usual = TAtomArray::ValencyOfAtom(atom.NA);
    const int held = std::abs(int{atom.NC}) + ((atom.RL & chem::kRadicalBits) != 0 ? 1 : 0);
    if (atom.NV != 0 && atom.NV != usual && atom.NV < held)
        return "valency " + std::to_string(atom.NV) + " cannot hold charge " + std::to_string(atom.NC);
    if (atom.IZ != chem::kNoIsotope && atom.IZ != 0 && std::lround(TAtomArray::MassOfAtom(atom.NA)) + atom.IZ < 1)
        return "isotope " + std::to_string(atom.IZ) + " names no mass";
    return std::nullopt;
}

// What of an atom the writer does not store, judged on the atom word it would write (charge, valency
// and isotope held to their bits); nothing for a group atom, whose word holds its group number.
inline std::optional<std::string> unstorableAtomWord(const TSingleAtom& atom) {
    if (atom.NA == chem::kGroupAtom) return std::nullopt;
    TSingleAtom stored = atom;
    decodeAtomWord(encodeAtomWord(atom, true), stored, true);
    return unstorableAtom(stored);
}

// ---- what the versioned record and the Variant share ----

// The leading codes of an atom's element list or NOT list that a record carries; none without the
// list bits.
inline std::size_t storedListLength(const TSingleAtom& atom) {
    if ((atom.Special & chem::kAtomListBits) == 0) return 0;
    std::size_t n = 0;
    while (n < kAtomListCapacity && atom.AList[n] != 0) ++n;
    return n;
}

// The first atom among 1..255 whose radical is 2: the one that reads back as such.
inline std::uint8_t biradicalAtom(const TAtomArray& atoms) {
    const std::uint32_t last = std::min(atoms.NAtoms(), kMaxBiradicalAtom);
    for (std::uint32_t a = 1; a <= last; ++a)
        if (atoms.GetRadical(a) == 2) return static_cast<std::uint8_t>(a);
    return 0;
}

// Every atom and bond of the arrays, as sized, a default record: what a reader that skips the
// entries of a record leaves for them.
inline void fillWithDefaults(TAtomArray& atoms, TBondArray& bonds) {
    TSingleAtom atom{};
    TAtomArray::AtomZero(atom);
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) atoms.PutData(a, atom);
    TSingleBond bond{};
    TBondArray::BondZero(bond);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) bonds.PutData(b, bond);
}

// ---- bond word ----
//
// bits  0-9   first atom        bits 10-19  second atom
// bits 20-22  type code: 0 coordinational (6), 1-3 single to triple, 4-6 wedge up, down, either
//             (9-11), 7 anything else, read as aromatic (4)
// bits 23-24  BStereo, held to 3
// bits 25-31  cyclic value DB, held to 127

inline std::uint32_t bondTypeCode(std::uint8_t type) {
    using namespace chem;
    switch (type) {
        case kSingleBond:
        case kDoubleBond:
        case kTripleBond: return type;
        case kCoordinationBond: return 0;
        case kWedgeUp:
        case kWedgeDown:
        case kEitherBond: return type - 5u;
        default: return 7;
    }
}

inline std::uint8_t bondTypeOfCode(std::uint32_t code) {
    switch (code) {
        case 0: return chem::kCoordinationBond;
        case 1:
        case 2:
        case 3: return static_cast<std::uint8_t>(code);  // single to triple
        case 4:
        case 5:
        case 6: return static_cast<std::uint8_t>(code + 5);  // the stereo bonds
        default: return chem::kAromaticBond;
    }
}

// The ends must already fit their 10 bits (the writers refuse molecules where they do not).
inline std::uint32_t encodeBondWord(const TSingleBond& bond) {
    return std::uint32_t{bond.AT[0]} | std::uint32_t{bond.AT[1]} << 10 | bondTypeCode(bond.TB) << 20 |
           std::uint32_t{std::min<std::uint8_t>(bond.BStereo, 3)} << 23 |
           std::uint32_t{std::min<std::uint8_t>(bond.DB, 127)} << 25;
}

inline void decodeBondWord(std::uint32_t word, TSingleBond& bond) {
    bond.AT[0] = static_cast<std::uint16_t>(word & 0x3FF);
    bond.AT[1] = static_cast<std::uint16_t>((word >> 10) & 0x3FF);
    bond.TB = bondTypeOfCode((word >> 20) & 0x07);
    bond.BStereo = static_cast<std::uint8_t>((word >> 23) & 0x03);
    bond.DB = static_cast<std::uint8_t>(word >> 25);
}

// A stored bond word as a bond; an end of 0 or past atomCount is a fault of the record.
inline TSingleBond bondOfWord(const platform::ByteReader& in, std::uint32_t word, std::uint32_t bondNo, std::uint32_t atomCount) {
    TSingleBond bond{};
    TBondArray::BondZero(bond);
    decodeBondWord(word, bond);
    for (const std::uint32_t end : {std::uint32_t{bond.AT[0]}, std::uint32_t{bond.AT[1]}})
        if (end == 0 || end > atomCount)
            in.fail("bond " + std::to_string(bondNo) + " names atom " + std::to_string(end) + " of " + std::to_string(atomCount));
    return bond;
}

// One stored bracket entry: type, unit type, group number and the four atom entries (12 bytes). An
// entry past atomCount is a fault of the record; 0 means no atom.
inline TSingleBracket readBracketEntry(platform::ByteReader& in, std::uint32_t bracketNo, std::uint32_t atomCount) {
    TSingleBracket bracket{};
    TBracketArray::BracketZero(bracket);
    bracket.BTYPE = in.u8();
    bracket.UTYPE = in.u8();
    bracket.GroupNo = in.u16();
    bracket.BOND1[0] = in.u16();
    bracket.BOND1[1] = in.u16();
    bracket.BOND2[0] = in.u16();
    bracket.BOND2[1] = in.u16();
    for (const std::uint32_t atom : {bracket.BOND1[0], bracket.BOND1[1], bracket.BOND2[0], bracket.BOND2[1]})
        if (atom > atomCount)
            in.fail("bracket " + std::to_string(bracketNo) + " names atom " + std::to_string(atom) + " of " +
                    std::to_string(atomCount));
    return bracket;
}

// The bracket entry as readBracketEntry reads it.
inline void writeBracketEntry(platform::ByteWriter& out, const TSingleBracket& bracket) {
    out.u8(bracket.BTYPE);
    out.u8(bracket.UTYPE);
    out.u16(bracket.GroupNo);
    out.u16(bracket.BOND1[0]);
    out.u16(bracket.BOND1[1]);
    out.u16(bracket.BOND2[0]);
    out.u16(bracket.BOND2[1]);
}

// ---- coordinates ----
//
// The largest absolute coordinate is stored as 32000 and read back as 16: a record keeps the shape
// of the drawing, not its size.

inline constexpr double kStoredExtent = 32000.0;
inline constexpr double kReadDivisor = 2000.0;

// The factor from coordinates to stored numbers; none when a coordinate is not finite.
inline std::optional<double> coordinateScale(const TAtomArray& atoms) {
    double largest = 0;
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) {
        const double x = atoms.GetXCoor(a), y = atoms.GetYCoor(a);
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        largest = std::max({largest, std::fabs(x), std::fabs(y)});
    }
    return kStoredExtent / (largest == 0 ? 1.0 : largest);
}

// Never past +-32000 for a scale from coordinateScale, so the fallback is never taken.
inline std::int16_t storedCoordinate(double value, double scale) { return platform::roundOr<std::int16_t>(value * scale, 0); }

inline double coordinateOfStored(std::int16_t stored) { return stored / kReadDivisor; }

// ---- reading ----

// The file and its caller's read-ahead buffer seen as one stream, for the checked reader. Only
// reads forward; position counts from where the reading started.
class ReadAheadStream final : public platform::Stream {
public:
    ReadAheadStream(platform::Stream& file, TReadAheadBuffer& buffer) : file_(file), buffer_(buffer) {}

    std::size_t read(void* buffer, std::size_t count) override {
        const std::size_t got = BufferedBlockRead(file_, buffer, count, buffer_);
        position_ += got;
        return got;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t target) override {
        std::array<std::byte, 512> scratch;
        while (position_ < target) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(target - position_, scratch.size()));
            if (read(scratch.data(), step) != step) return;
        }
    }
    // Constant while reading (bytes only move from the file to the buffer to the reader), so the file
    // is asked once: asking it costs system calls, and every record asks.
    std::uint64_t size() const override {
        if (!size_) size_ = position_ + buffer_.unread() + file_.remaining();
        return *size_;
    }

private:
    platform::Stream& file_;
    TReadAheadBuffer& buffer_;
    std::uint64_t position_ = 0;
    mutable std::optional<std::uint64_t> size_;
};

// The checked reader of one record and the field it is in.
struct RecordCursor {
    RecordCursor(platform::Stream& stream, std::string source) : in(stream, std::move(source)), start(stream.position()) {}
    std::int32_t consumed() const { return static_cast<std::int32_t>(in.offset() - start); }

    platform::ByteReader in;
    std::uint64_t start;
    std::int32_t field = kHeaderField;
};

// The record readers' surface: runs read, which returns the record length. A ParseError (the data
// ended, or a field holds what no record can) becomes the code of the field the cursor was in; any
// failure first runs onFailure. Other errors (an old record, the file system) pass on.
template <typename Read, typename OnFailure>
std::int32_t resultOrFieldCode(RecordCursor& cursor, Read&& read, OnFailure&& onFailure) {
    try {
        const platform::ScopeFailure undo([&] { onFailure(); });
        return read();
    } catch (const platform::ParseError&) {
        return cursor.field;
    }
}

// How a record form stores its atom entries.
struct AtomEntryForm {
    std::uint32_t carbonPrefix = 0;    // the first entries are carbons and carry no code byte
    bool groupsAsNumbers = false;      // a group atom's word holds its group number
    bool currentAtomWords = false;     // atom words in today's layout, each as the writer stores it
    bool recalculateOldCodes = false;  // codes of the old layout are mapped to today's
};

// Atom entries: u16 atom word, i16 x, i16 y, u8 code (none for a carbon of the prefix). Without
// store every field is still read, so that a cut record fails at the very field that is cut.
inline void readAtomEntries(RecordCursor& cursor, const AtomEntryForm& form, TAtomArray& atoms, std::uint32_t atomCount,
                            bool store) {
    platform::ByteReader& in = cursor.in;
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        cursor.field = kAtomEntryField;
        const std::uint16_t atomWord = in.u16();
        const std::int16_t x = in.i16();
        const std::int16_t y = in.i16();
        cursor.field = kAtomCodeField;
        const std::uint8_t code = a <= form.carbonPrefix ? chem::kCarbon : in.u8();
        if (!store) continue;
        TSingleAtom atom{};
        TAtomArray::AtomZero(atom);
        atom.NA = code;
        atom.RX = coordinateOfStored(x);
        atom.RY = coordinateOfStored(y);
        if (form.groupsAsNumbers && code == chem::kGroupAtom) {
            decodeGroupAtom(atomWord, atom);
        } else {
            decodeAtomWord(atomWord, atom, form.currentAtomWords);
            if (form.recalculateOldCodes) TAtomArray::RecalculateNA(atom);
            if (form.currentAtomWords)
                if (const std::optional<std::string> problem = unstorableAtom(atom)) {
                    cursor.field = namesAtom(code) ? kAtomEntryField : kAtomCodeField;
                    in.fail("atom " + std::to_string(a) + ": " + *problem);
                }
        }
        atoms.PutData(a, atom);
    }
}

}  // namespace core::record

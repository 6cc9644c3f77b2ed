/*
 * Writes a whole molecule to a binary stream and reads it back: a six-byte header, one fixed-size
 * record per atom, one per bond, then a trailer. Each encoder has a decoder that takes the fields
 * in the same order and widths, so the two must be changed together. Saving refuses counts that do
 * not fit the header before it writes a byte. Loading first weighs the announced counts against
 * the data left, then checks the atom numbers in each record before storing it, and finally
 * applies the trailer's offset and scale. A parse error while loading leaves an empty molecule, a
 * message and a result of 0.
 */
#include "core/molecule.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/chem_codes.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

namespace {

// These sizes must equal what the encoders below really emit, since the length check and the
// returned byte counts are computed from them. Two atoms and one bond take 6 + 2 * 120 + 16 + 24 =
// 286 bytes.
constexpr std::size_t kAtomDiskRecordSize = 120;
constexpr std::size_t kBondRecordSize = 16;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kTrailerSize = 24;    // two unique codes, weight, offset x, offset y, scale
constexpr std::uint32_t kMaxCount = 65535;  // the counts are 16-bit words

// A coordinate as a Single: not a number gives 0, and values past the float range are held to it
// (a double outside that range has no float to convert to).
float toSingle(double value) {
    if (std::isnan(value)) return 0.0f;
    constexpr double limit = std::numeric_limits<float>::max();
    // Infinities are caught here and in the next test as well, so what is written is always
    // finite.
    if (value > limit) return std::numeric_limits<float>::max();
    if (value < -limit) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// Only NaN is replaced; an infinity in the data passes through as it is.
double fromSingle(float value) { return std::isnan(value) ? 0.0 : value; }

// TAtomDiskRecord, 120 bytes:
//   0  1  NA            1  1  NV           2  1  NC (signed)    3  1  IZ (signed)
//   4  4  RX Single     8  4  RY Single   12  4  RZ Single
//  16  1  RL           17  1  NB          18  1  CurrValence   19  1  Special
//  20 40  AC: 20 neighbour numbers (u16)
//  60  1  AStereo      61  1  reserved    62  2  AEnumerator   64  2  FragIndex
//  66 11  ANum: length byte (0..10) and up to 10 characters     77  3  reserved
//  80  4  AFColor      84  4  ABColor     88 30  AList        118  2  GroupID
void encodeAtomDiskRecord(platform::ByteWriter& out, const TSingleAtom& atom) {
    out.u8(atom.NA);
    out.u8(atom.NV);
    out.i8(atom.NC);
    out.i8(atom.IZ);
    out.f32(toSingle(atom.RX));
    out.f32(toSingle(atom.RY));
    out.f32(toSingle(atom.RZ));
    out.u8(atom.RL);
    out.u8(atom.NB);
    out.u8(atom.CurrValence);
    out.u8(atom.Special);
    // All the slots are written whatever NB says, which keeps the record's length fixed; the
    // entries past NB carry no neighbours.
    for (int k = 0; k < kMaxAtomNeighbours; ++k) out.u16(atom.AC[k]);
    out.u8(atom.AStereo);
    out.u8(0);
    out.u16(atom.AEnumerator);
    out.u16(atom.FragIndex);
    const std::string label = atomLabel(atom);
    out.u8(static_cast<std::uint8_t>(label.size()));
    // Short labels are padded with zeros so that the colours start at offset 80: "Ph" gives the
    // length 2, two characters and eight zeros.
    for (std::size_t i = 0; i < kAtomLabelCapacity; ++i) out.u8(i < label.size() ? static_cast<std::uint8_t>(label[i]) : 0);
    for (int i = 0; i < 3; ++i) out.u8(0);
    out.u32(atom.AFColor);
    out.u32(atom.ABColor);
    for (std::uint8_t code : atom.AList) out.u8(code);
    out.u16(atom.GroupID);
}

// Takes the fields as they come; NB and the neighbour numbers are not checked here, but in
// LoadAllFromStream, which knows the atom count.
void decodeAtomDiskRecord(platform::ByteReader& in, TSingleAtom& atom) {
    atom.NA = in.u8();
    atom.NV = in.u8();
    atom.NC = in.i8();
    atom.IZ = in.i8();
    atom.RX = fromSingle(in.f32());
    atom.RY = fromSingle(in.f32());
    atom.RZ = fromSingle(in.f32());
    atom.RL = in.u8();
    atom.NB = in.u8();
    atom.CurrValence = in.u8();
    atom.Special = in.u8();
    for (int k = 0; k < kMaxAtomNeighbours; ++k) atom.AC[k] = in.u16();
    atom.AStereo = in.u8();
    in.skip(1);
    atom.AEnumerator = in.u16();
    atom.FragIndex = in.u16();
    // A length byte above the capacity is cut to it, so 200 counts as 10.
    const std::uint8_t length = std::min<std::uint8_t>(in.u8(), kAtomLabelCapacity);
    atom.ANum[0] = length;
    for (std::size_t i = 0; i < kAtomLabelCapacity; ++i) {
        // The byte is read even when it lies past the length; skipping the read would shift every
        // later field.
        const std::uint8_t character = in.u8();
        atom.ANum[1 + i] = i < length ? character : 0;
    }
    in.skip(3);
    atom.AFColor = in.u32();
    atom.ABColor = in.u32();
    for (std::uint8_t& code : atom.AList) code = in.u8();
    atom.GroupID = in.u16();
}

// Bond record, 16 bytes: 0 TB; 1 reserved; 2 AT[1]; 4 AT[2]; 6 DB; 7 BStereo; 8 Special;
// 9 reserved; 10 BEnumerator; 12 BColor.
void encodeBond(platform::ByteWriter& out, const TSingleBond& bond) {
    out.u8(bond.TB);
    out.u8(0);
    out.u16(bond.AT[0]);
    out.u16(bond.AT[1]);
    out.u8(bond.DB);
    out.u8(bond.BStereo);
    out.u8(bond.Special);
    out.u8(0);
    out.u16(bond.BEnumerator);
    out.u32(bond.BColor);
}

TSingleBond decodeBond(platform::ByteReader& in) {
    TSingleBond bond{};
    bond.TB = in.u8();
    in.skip(1);
    bond.AT[0] = in.u16();
    bond.AT[1] = in.u16();
    bond.DB = in.u8();
    bond.BStereo = in.u8();
    bond.Special = in.u8();
    in.skip(1);
    bond.BEnumerator = in.u16();
    bond.BColor = in.u32();
    return bond;
}

// A stored coordinate moved by the stream's own offset and scale.
double placed(double stored, double scale, double offset) {
    // With scale 2 and offset 10 a stored 1.5 becomes 13. An infinite coordinate times a zero
    // scale is not a number and ends as 0.
    const double value = stored * scale + offset;
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace

// The record is built in memory first, so S receives it in one write and the size returned is the
// size really encoded.
std::int32_t TSimpleMolecule::WriteAtomDiskRecord(platform::Stream& S, const TSingleAtom& atom) {
    platform::MemoryStream record;
    platform::ByteWriter out(record);
    encodeAtomDiskRecord(out, atom);
    S.writeExact(record.data().data(), record.data().size());
    return static_cast<std::int32_t>(record.data().size());
}

// Returns 120 on success. If the stream ends early, it returns the number of bytes obtained and
// leaves the atom untouched.
std::int32_t TSimpleMolecule::ReadAtomDiskRecord(platform::Stream& S, TSingleAtom& atom) {
    std::byte raw[kAtomDiskRecordSize];
    std::size_t delivered = 0;
    // A stream may deliver fewer bytes than asked for, so reading goes on until the record is full
    // or nothing more comes.
    while (delivered < kAtomDiskRecordSize) {
        const std::size_t got = S.read(raw + delivered, kAtomDiskRecordSize - delivered);
        if (got == 0) break;
        delivered += got;
    }
    if (delivered < kAtomDiskRecordSize) return static_cast<std::int32_t>(delivered);
    platform::MemoryStream record(std::span<const std::byte>(raw, kAtomDiskRecordSize));
    platform::ByteReader in(record, "atom disk record");
    // Decoding starts from a copy of the caller's atom, so a field that the record does not hold
    // keeps its value.
    TSingleAtom decoded = atom;
    decodeAtomDiskRecord(in, decoded);
    atom = decoded;
    return static_cast<std::int32_t>(kAtomDiskRecordSize);
}

// Returns the bytes written. At the largest counts this is 6 + 65535 * 120 + 65535 * 16 + 24 =
// 8912790, well within 32 bits.
std::int32_t TSimpleMolecule::SaveAllToStream(platform::Stream& S) const {
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    // 16-bit counts: a larger molecule would be read back as another one.
    if (atomCount > kMaxCount || bondCount > kMaxCount)
        throw platform::EInOutError("The molecule has more atoms or bonds than the full stream can count");
    platform::ByteWriter out(S);
    out.u16(static_cast<std::uint16_t>(atomCount));
    out.u16(static_cast<std::uint16_t>(bondCount));
    out.u16(kDefaultDataVersion);
    std::int64_t written = kHeaderSize;
    for (std::uint32_t a = 1; a <= atomCount; ++a) written += WriteAtomDiskRecord(S, FAtom.GetData(a));
    for (std::uint32_t b = 1; b <= bondCount; ++b) encodeBond(out, FBond.GetData(b));
    out.i32(FUnC1);
    out.i32(FUnC2);
    out.f32(FMolWeight);
    // Offsets of 0 and a scale of 1: the coordinates were stored unshifted, and the loader then
    // leaves them alone.
    out.f32(0.0f);
    out.f32(0.0f);
    out.f32(1.0f);
    return static_cast<std::int32_t>(written + std::int64_t{bondCount} * kBondRecordSize + kTrailerSize);
}

std::int32_t TSimpleMolecule::LoadAllFromStream(platform::Stream& S) {
    MoleculeZero();
    platform::ByteReader in(S, "full molecule stream");
    try {
        const std::uint32_t atomCount = in.u16();
        const std::uint32_t bondCount = in.u16();
        in.u16();  // the writer's data version, which changes nothing in the layout
        const std::uint64_t body =
            std::uint64_t{atomCount} * kAtomDiskRecordSize + std::uint64_t{bondCount} * kBondRecordSize + kTrailerSize;
        // Done before ReDim, so a false header cannot make the arrays grow for data that is not
        // there. Data beyond the body is accepted, and the molecule may be followed by something
        // else.
        if (body > in.remaining())
            in.fail(std::to_string(atomCount) + " atoms and " + std::to_string(bondCount) +
                    " bonds announced; the data is shorter");
        FAtom.ReDim(atomCount);
        FBond.ReDim(bondCount);
        for (std::uint32_t a = 1; a <= atomCount; ++a) {
            TSingleAtom atom{};
            decodeAtomDiskRecord(in, atom);
            // This must come before the loop below, which uses NB as its bound when indexing AC.
            if (atom.NB > kMaxAtomNeighbours)
                in.fail("atom " + std::to_string(a) + " claims " + std::to_string(atom.NB) + " neighbours; at most " +
                        std::to_string(kMaxAtomNeighbours) + " are listed");
            // Just the first NB entries are checked; the rest stay as read. The lists are taken
            // from the records, not rebuilt from the bonds.
            for (int k = 0; k < atom.NB; ++k) {
                const std::uint16_t neighbour = atom.AC[k];
                if (!validAtom(neighbour, atomCount))
                    in.fail("atom " + std::to_string(a) + " lists neighbour " + std::to_string(neighbour) +
                            ", but the molecule has " + std::to_string(atomCount) + " atoms");
            }
            FAtom.PutData(a, atom);
        }
        for (std::uint32_t b = 1; b <= bondCount; ++b) {
            const TSingleBond bond = decodeBond(in);
            for (std::uint16_t end : bond.AT)
                if (!validAtom(end, atomCount))
                    in.fail("bond " + std::to_string(b) + " names atom " + std::to_string(end) + ", but the molecule has " +
                            std::to_string(atomCount) + " atoms");
            FBond.PutData(b, bond);
        }
        FUnC1 = in.i32();
        FUnC2 = in.i32();
        FMolWeight = in.f32();
        // The three reads follow the order of the trailer: x, y, scale. A NaN among them also
        // passes the test below, and placed then sets the coordinates it affects to 0. RZ is never
        // moved.
        const double offsetX = in.f32(), offsetY = in.f32(), scale = in.f32();
        if (offsetX != 0.0 || offsetY != 0.0 || scale != 1.0)
            for (std::uint32_t a = 1; a <= atomCount; ++a) {
                FAtom.SetXCoor(a, placed(FAtom.GetXCoor(a), scale, offsetX));
                FAtom.SetYCoor(a, placed(FAtom.GetYCoor(a), scale, offsetY));
            }
        return static_cast<std::int32_t>(kHeaderSize + body);
    } catch (const platform::ParseError& error) {
        // Atoms and bonds stored before the error are dropped, so no half-read molecule remains.
        MoleculeZero();
        SetLastError(error.what());
        return 0;
    }
}

}  // namespace core

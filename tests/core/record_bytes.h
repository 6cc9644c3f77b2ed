#pragma once
// Stored molecule records written by hand from their layout tables, for the versioned and the plain
// record tests: the bytes, and the packed atom and bond words.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace core::testing {

// Little-endian bytes, each tagged with the result code a reader gives when the record is cut
// just before it (the field that can no longer be read whole).
struct RecordBytes {
    std::vector<std::byte> bytes;
    std::vector<std::int32_t> cutCode;
    std::int32_t field = -1;

    RecordBytes& in(std::int32_t code) {
        field = code;
        return *this;
    }
    RecordBytes& le(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::byte>(value >> (8 * i)));
            cutCode.push_back(field);
        }
        return *this;
    }
    RecordBytes& u8(unsigned v) { return le(v, 1); }
    RecordBytes& u16(unsigned v) { return le(v, 2); }
    RecordBytes& i16(int v) { return le(static_cast<std::uint16_t>(v), 2); }
    RecordBytes& u32(std::uint32_t v) { return le(v, 4); }
    RecordBytes& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    RecordBytes& f32(float v) {
        std::uint32_t raw;
        std::memcpy(&raw, &v, 4);
        return le(raw, 4);
    }
    RecordBytes& text(std::string_view s) {
        for (char c : s) u8(static_cast<unsigned char>(c));
        return *this;
    }
};

// Atom word of versioned records from 1032: bit 0 radical flag, bits 1-4 charge + 7, 5-7 valency,
// 8-9 atom stereo, 10-14 isotope + 15 (31: none), bit 15 attachment point.
inline std::uint16_t atomWord1032(int radical, int chargeField, int valency, int stereo, int isotopeField, int attachment) {
    return static_cast<std::uint16_t>(radical | chargeField << 1 | valency << 5 | stereo << 8 | isotopeField << 10 |
                                      attachment << 15);
}
// Atom word of versioned records up to 1031 and of plain records: bits 10-15 isotope + 31
// (63: none), no attachment bit.
inline std::uint16_t atomWord1031(int radical, int chargeField, int valency, int stereo, int isotopeField) {
    return static_cast<std::uint16_t>(radical | chargeField << 1 | valency << 5 | stereo << 8 | isotopeField << 10);
}
// Bond word: bits 0-9 first atom, 10-19 second atom, 20-22 type code, 23-24 BStereo, 25-31 DB.
inline std::uint32_t bondWord(unsigned a1, unsigned a2, unsigned typeCode, unsigned stereo, unsigned cyclic) {
    return a1 | a2 << 10 | typeCode << 20 | stereo << 23 | cyclic << 25;
}

}  // namespace core::testing

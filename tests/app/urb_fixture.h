#pragma once
// A hand-written formula index, field by field, with the offsets of the fields that the damaged
// variants change. Molecules are empty records (00 00) unless a test puts a real one in.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/reaction_data.h"
#include "platform/stream.h"

namespace app::testing {

class IndexBytes {
public:
    void u8(std::uint8_t v) { bytes_.push_back(static_cast<std::byte>(v)); }
    void u16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    void raw(const std::string& cp1251) {
        for (char c : cp1251) u8(static_cast<std::uint8_t>(c));
    }
    void raw(const std::vector<std::byte>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void shortText(const std::string& cp1251) {
        u8(static_cast<std::uint8_t>(cp1251.size()));
        raw(cp1251);
    }
    void longText(const std::string& cp1251) {
        u16(static_cast<std::uint16_t>(cp1251.size()));
        raw(cp1251);
    }
    void mark(const std::string& name) { marks_[name] = bytes_.size(); }
    std::size_t at(const std::string& name) const { return marks_.at(name); }
    std::size_t size() const { return bytes_.size(); }
    void patch32(std::size_t offset, std::int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::byte>(static_cast<std::uint32_t>(v) >> (8 * i));
    }
    const std::vector<std::byte>& bytes() const { return bytes_; }
    std::vector<std::byte>& bytes() { return bytes_; }

private:
    std::vector<std::byte> bytes_;
    std::map<std::string, std::size_t> marks_;
};

// The golden index:
//   references  1 "ZhOrKh 85 21:", 2 "Tetrahedron  "
//   structures  1 key K1, formula 2, "этанол|спирт"; 2 key K2, formula 1, "метан", glossary-only;
//               3 key K1 (a stereoisomer shares the first block), formula 2, "Диметиловый эфир"
//   term rows   (1, 1, term 0), (2, 1, none), (3, 2, term 1), (1, 2, term 3)
//   formulas    1 "CH4", 2 "C2H6O"; enumerator 2, 1
//   terms       "A12" "12" "AB" "A1x"
//   reactions   reference 1: 1 = 2, one record; reference 2: none
//   comments    row 1 "первый", row 4 "x", then 3 spare bytes
// Windows-1251 texts are given as escapes.
struct GoldenIndex {
    IndexBytes file;
    std::vector<std::byte> reactionRecord;  // the stream of the one reaction record
};
GoldenIndex goldenIndex(const std::vector<std::byte>& firstMolecule = {std::byte{0}, std::byte{0}},
                        std::int32_t firstEntryShortBy = 0);

inline const std::string kKey1 = "AAAAAAAAAAAAAA-BBBBBBBBSA-N";
inline const std::string kKey2 = "CCCCCCCCCCCCCC-DDDDDDDDSA-N";

// "этанол|спирт", "метан", "Диметиловый эфир", "первый" in Windows-1251.
inline const std::string kEthanolCp = "\xFD\xF2\xE0\xED\xEE\xEB|\xF1\xEF\xE8\xF0\xF2";
inline const std::string kMethaneCp = "\xEC\xE5\xF2\xE0\xED";
inline const std::string kEtherCp = "\xC4\xE8\xEC\xE5\xF2\xE8\xEB\xEE\xE2\xFB\xE9 \xFD\xF4\xE8\xF0";
inline const std::string kFirstCp = "\xEF\xE5\xF0\xE2\xFB\xE9";

}  // namespace app::testing

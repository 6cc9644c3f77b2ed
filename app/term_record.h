#pragma once
// A subject term as chosen or stored: a dictionary key, a code within that dictionary and a free
// comment. Reaction records store their characteristics as term records, and the term picker hands
// its choice back as an array of them.
//
// Stream form, little-endian: u16 record count (0 for no array), then per record the key as five
// bytes (length byte and four characters, unused ones 0), the i32 code and the comment as a length
// byte and its characters. Key and comment are Windows-1251 in the stream and UTF-8 here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/stream.h"

namespace app {

inline constexpr std::size_t kTermKeyLength = 4;       // characters of a dictionary key
inline constexpr std::size_t kTermTextLength = 255;    // characters of a comment
inline constexpr std::size_t kMaxTermRecords = 65535;  // the stream's count is 16 bits

struct TTermRecord {
    std::string Key;  // at most 4 characters
    std::int32_t Code = 0;
    std::string Text;  // at most 255 characters; empty when there is no comment
};

// Two records denote the same term when their keys agree ignoring case and their codes are equal.
bool sameTerm(const TTermRecord& a, const TTermRecord& b);

// Writes the array in the stream form; keys and comments longer than their fields are cut at a
// whole character. EInOutError for more than 65535 records (nothing is written then).
void WriteTermRecords(platform::Stream& stream, const std::vector<TTermRecord>* terms);
// Replaces terms by the records of the stream. A count the stream cannot hold, or data that ends
// early, raises ParseError and leaves terms as they were.
void ReadTermRecords(platform::ByteReader& in, std::vector<TTermRecord>& terms);
void ReadTermRecords(platform::Stream& stream, std::vector<TTermRecord>& terms);
// 1-based index of the first record denoting the same term as record; 0 when none.
std::size_t FindTermRecord(const std::vector<TTermRecord>& terms, const TTermRecord& record);

}  // namespace app

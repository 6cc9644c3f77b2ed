#pragma once
// Texts in the index's binary forms: Windows-1251 bytes behind a length byte or word, UTF-8 inside.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_reader.h"

namespace app {

// A length byte L and L characters.
std::string readShortText(platform::ByteReader& in);
// A 16-bit length L and L characters.
std::string readLongText(platform::ByteReader& in);
// A length byte and the text, cut to maxChars characters (at most 255) after conversion.
void writeShortText(platform::ByteWriter& out, std::string_view text, std::size_t maxChars = 255);
// A 16-bit length and the text, cut to 65535 characters after conversion.
void writeLongText(platform::ByteWriter& out, std::string_view text);
// Exactly width characters: the text cut after conversion, padded with blanks.
void writeFixedText(platform::ByteWriter& out, std::string_view text, std::size_t width);

}  // namespace app

/*
 * Converts texts between UTF-8 in memory and Windows-1251 fields in a byte stream, either behind a
 * length or padded to a fixed width; one character is one byte there, so the lengths are byte
 * counts.
 */
#include "app/stream_texts.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace app {

namespace {

std::string readText(platform::ByteReader& in, std::size_t length) {
    std::string bytes(length, '\0');
    in.bytes(bytes.data(), length);
    return platform::cp1251ToUtf8(bytes);
}

}  // namespace

std::string readShortText(platform::ByteReader& in) { return readText(in, in.u8()); }

std::string readLongText(platform::ByteReader& in) { return readText(in, in.u16()); }

void writeShortText(platform::ByteWriter& out, std::string_view text, std::size_t maxChars) {
    // The cut to at most 255 comes before the size is taken, so the length fits its byte and
    // matches the characters that follow.
    const std::string bytes = platform::toCp1251Field(text, std::min<std::size_t>(maxChars, 255));
    out.u8(static_cast<std::uint8_t>(bytes.size()));
    out.bytes(bytes.data(), bytes.size());
}

void writeLongText(platform::ByteWriter& out, std::string_view text) {
    const std::string bytes = platform::toCp1251Field(text, 65535);
    out.u16(static_cast<std::uint16_t>(bytes.size()));
    out.bytes(bytes.data(), bytes.size());
}

void writeFixedText(platform::ByteWriter& out, std::string_view text, std::size_t width) {
    std::string bytes = platform::toCp1251Field(text, width);
    bytes.resize(width, ' ');
    out.bytes(bytes.data(), bytes.size());
}

}  // namespace app

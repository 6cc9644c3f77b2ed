#pragma once
// Our data files (index files, bases, settings) are Windows-1251; inside the programs text is UTF-8.
// Every conversion at a file boundary goes through here.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::string cp1251ToUtf8(std::string_view bytes);
// Characters that Windows-1251 cannot hold become '?'; malformed UTF-8 bytes too.
std::string utf8ToCp1251(std::string_view text);
// The longest prefix of a UTF-8 text that ends at a whole character and holds at most maxBytes bytes.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);
// The character at text[at] and its length in bytes; a malformed byte counts as one character,
// U+FFFD.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint);
// The number of characters of a UTF-8 text.
std::size_t utf8Length(std::string_view text);
// The first count characters of a UTF-8 text (all of it when it is shorter).
std::string_view utf8Prefix(std::string_view text, std::size_t count);
// A text for a fixed-width Windows-1251 field: converted first, then cut (one byte per character).
std::string toCp1251Field(std::string_view text, std::size_t width);
// Upper case of ASCII letters and of Cyrillic letters, as Windows upper-cases in code page 1251.
std::string upperCaseUtf8(std::string_view text);
std::string lowerCaseUtf8(std::string_view text);
// Enhanced Metafiles keep their texts in UTF-16. A malformed byte, a code past the last
// character and an unpaired surrogate become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// Every byte outside the unreserved characters of an address (letters, digits, "-._~") as "%XX",
// for a text put into a web address.
std::string percentEncode(std::string_view text);

}  // namespace platform

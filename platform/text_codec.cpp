/*
 * Converts between Windows-1251, UTF-8 and UTF-16, changes letter case, cuts UTF-8 at character
 * boundaries and percent-encodes. Decoding from UTF-8 goes through decodeUtf8, which always
 * advances by at least one byte, so the loops over malformed text end. Windows-1251 is mapped
 * through one table of its upper 128 bytes, indexed directly when decoding and searched when
 * encoding. The functions keep no state between calls.
 */
#include "platform/text_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

// Code points of Windows-1251 bytes 0x80..0xFF; 0xFFFD marks the one unassigned byte (0x98).
constexpr std::array<char32_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B,
    0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C,
    0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438,
    0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Writes one to four bytes by the size of the code, without checking that the code is valid;
// callers replace what they do not want beforehand. Example: 0x416 gives 0xC0 | 0x10 = 0xD0, then
// 0x80 | 0x16 = 0x96.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char encodeCp1251(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    // The table holds 0xFFFD in the slot of the unassigned byte, so a search for it would succeed
    // and return 0x98 instead of '?'.
    if (cp != 0xFFFD) {
        // The position in the table plus 0x80 is the byte: 0x410 stands at index 64 and gives
        // 0xC0.
        const auto found = std::find(kHighHalf.begin(), kHighHalf.end(), cp);
        if (found != kHighHalf.end()) return static_cast<char>(0x80 + (found - kHighHalf.begin()));
    }
    return '?';
}

// The two Cyrillic rows need different offsets: 0x430 goes to 0x410, but 0x451 goes to 0x401.
// Codes outside the three ranges come back unchanged.
char32_t upper(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;  // а..я
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;  // ѐ..џ, ё among them
    return cp;
}

char32_t lower(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    return cp;
}

// Applies map to the decoded characters and encodes the results again. With upper and lower a
// letter and its counterpart take equally many bytes, so well-formed text keeps its byte length.
template <typename Map> std::string mapUtf8(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        const std::size_t length = decodeUtf8(text, i, cp);
        // A genuine U+FFFD in the text decodes with length 3, so length 1 marks a malformed byte.
        // Encoding the replacement here would turn that one byte into three and lose its value.
        if (cp == 0xFFFD && length == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            out += text[i];  // keep a stray byte as it was
        else appendUtf8(out, map(cp));
        i += length;
    }
    return out;
}

}  // namespace

// The index must be below text.size(), since the lead byte is read unchecked.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Zero stands for a byte that cannot begin a character: a continuation byte (0x80..0xBF) or
    // 0xF8 and above.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is malformed too. Consuming one byte lets the next
    // call resume at the byte after the lead, so a valid character there is not swallowed.
    if (length == 0 || i + length > text.size()) {
        cp = 0xFFFD;
        return 1;
    }
    cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    return length;
}

// cp1251ToUtf8 writes at most three bytes a character, which holds only while the table stays
// below 0x10000.
static_assert(std::ranges::all_of(kHighHalf, [](char32_t c) { return c < 0x10000; }));

std::string cp1251ToUtf8(std::string_view bytes) {
    // Every text of an index passes here when it opens: the length is counted first and the bytes
    // written in place (appending byte by byte took half the opening). Windows-1251 lies in the
    // Basic Multilingual Plane: one to three bytes a character.
    const auto highHalf = [](unsigned char b) { return kHighHalf[b - 0x80]; };
    // This count and the writing loop below must use the same limits, or the loop would run past
    // the string or leave zero bytes at its end. Example: byte 0xC0 (0x410) counts two, byte 0x88
    // (0x20AC) counts three.
    std::size_t length = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        length += b < 0x80 ? 1 : highHalf(b) < 0x800 ? 2 : 3;
    }
    std::string out(length, '\0');
    char* at = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *at++ = c;
            continue;
        }
        const char32_t cp = highHalf(b);
        // The branches write the leading bytes only; the final continuation byte has the same form
        // for both lengths and follows them.
        if (cp < 0x800) {
            *at++ = static_cast<char>(0xC0 | (cp >> 6));
        } else {
            *at++ = static_cast<char>(0xE0 | (cp >> 12));
            *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string utf8ToCp1251(std::string_view text) {
    std::string out;
    // One output byte comes from at least one input byte, so this reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        i += decodeUtf8(text, i, cp);
        out += encodeCp1251(cp);
    }
    return out;
}

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte to be dropped, and it exists because the text is longer than
    // maxBytes. While it is a continuation byte the cut would split a character, so end moves back
    // to that character's lead. Example: for D0 96 D0 B0 and a limit of 3, end goes from 3 to 2
    // and one whole character remains.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Counts the bytes that are not continuation bytes, one for each well-formed character.
std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Looks for the lead byte of character number count, counting from zero, and returns what precedes
// it. With count 2 the cut falls before the third character; with 0 the result is empty.
std::string_view utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
    return text;
}

// Cutting after the conversion cannot split a character. A text shorter than the field is returned
// as it is, without padding.
std::string toCp1251Field(std::string_view text, std::size_t width) {
    std::string bytes = utf8ToCp1251(text);
    if (bytes.size() > width) bytes.resize(width);
    return bytes;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c;
        at += decodeUtf8(text, at, c);
        // decodeUtf8 checks bit patterns only, so surrogate codes and values up to 0x1FFFFF can
        // reach this point; neither may be written as a UTF-16 character.
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
        if (c >= 0x10000) {
            // The remaining 20 bits are split into two halves of ten. Example: 0x1F600 leaves
            // 0xF600, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (c >> 10));
            result += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            result += static_cast<char16_t>(c);
        }
    }
    return result;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        // A high surrogate counts only with a low one right after it, and the bounds test must
        // come before that unit is read. Joining them advances the index once more, so the low
        // unit is not seen again as unpaired.
        if (c >= 0xD800 && c < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        appendUtf8(result, c);
    }
    return result;
}

std::string upperCaseUtf8(std::string_view text) { return mapUtf8(text, upper); }
std::string lowerCaseUtf8(std::string_view text) { return mapUtf8(text, lower); }

// Works on bytes, not characters, so a two-byte letter becomes two groups, such as "%D0%96". A
// space becomes "%20", not "+".
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Explicit ranges keep the test independent of the locale and leave out bytes above 0x7F.
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                                byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

}  // namespace platform

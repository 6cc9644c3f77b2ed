/*
 * Appends JSON text straight to a string as the calls arrive, keeping no tree of the document.
 * Keys, values and opening brackets first pass through one comma rule, driven by a stack with one
 * flag per open container and a flag for a key still waiting for its value. The caller keeps the
 * order: each begin needs its matching end, and a key comes before each value inside an object.
 */
#pragma once
// A small JSON writer for the tools: objects, arrays, strings escaped as JSON asks (bytes that are
// not UTF-8 become U+FFFD), numbers in the C locale (NaN and infinities as null).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class JsonWriter {
public:
    // The string is held by reference and must outlive the writer; text already in it stays in
    // front.
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view name) {
        separate();
        string(name);
        out_ += ':';
        afterKey_ = true;
    }
    void value(std::string_view text) {
        separate();
        string(text);
    }
    void value(const char* text) { value(std::string_view(text)); }
    void value(long long number) {
        separate();
        char digits[24];
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }
    // An int would otherwise be ambiguous between the long long and double overloads.
    void value(int number) { value(static_cast<long long>(number)); }
    void value(unsigned number) { value(static_cast<long long>(number)); }
    void value(double number) {
        separate();
        if (!std::isfinite(number)) {
            out_ += "null";
            return;
        }
        // Gives the shortest digits that read back as the same double, at most 24 characters, as
        // in -2.2250738585072014e-308.
        char digits[32];
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }

private:
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        out_ += bracket;
        first_.pop_back();
    }
    void separate() {
        // The comma went in before the key, so its value adds none: key a, 1, key b, 2 in an
        // object gives {"a":1,"b":2}.
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) out_ += ',';
            first_.back() = false;
        }
    }
    void string(std::string_view text) {
        out_ += '"';
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
                ++i;
            } else if (c < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 15];
                ++i;
            } else if (c < 0x80) {
                out_ += static_cast<char>(c);
                ++i;
            } else {
                const std::size_t length = utf8Length(text.substr(i));
                if (length == 0) {
                    // One replacement per bad byte, then the scan tries again at the next byte, so
                    // valid text after it survives.
                    out_ += "\xEF\xBF\xBD";
                    ++i;
                } else {
                    out_.append(text.substr(i, length));
                    i += length;
                }
            }
        }
        out_ += '"';
    }
    // The length of the well-formed UTF-8 sequence at the start of text, 0 when there is none.
    static std::size_t utf8Length(std::string_view text) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(0);
        std::size_t length;
        std::uint32_t code;
        // Leads C0 and C1 could only start overlong forms, and those above F4 pass 10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
        else return 0;
        if (text.size() < length) return 0;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(k) & 0xC0) != 0x80) return 0;
            code = code << 6 | (byte(k) & 0x3F);
        }
        // E0 80 AF decodes to 2F, below 800 and so overlong; ED A0 80 decodes to D800, a
        // surrogate.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        return overlong || surrogate || code > 0x10FFFF ? 0 : length;
    }

    std::string& out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace tools

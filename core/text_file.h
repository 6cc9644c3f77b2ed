#pragma once
// Text files read and written line by line, in place of the run time's text files.
//
// TextReader hands out lines and, for readers that must decide before reading on (is there an
// "M  END" line ahead in this record?), shows the unread text ahead of its position, up to a fixed
// bound: lookAhead() never holds more than lookAheadLimit bytes, fewer only at the end of the text.
// TextWriter writes whole lines. Both convert at this boundary when the file is Windows-1251;
// inside the program text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace core {

enum class TextEncoding { Utf8, Windows1251 };

class TextReader {
public:
    static constexpr std::size_t kDefaultLookAhead = 4096;

    explicit TextReader(std::istream& in, TextEncoding encoding = TextEncoding::Utf8,
                        std::size_t lookAheadLimit = kDefaultLookAhead);

    // The next line without its end (LF, CR LF or a lone CR); false at the end of the text.
    bool readLine(std::string& line);
    bool atEnd();
    // Raw bytes of the file from the read position on, at most lookAheadLimit of them. The reader
    // only moves by whole lines, so the first byte, when there is one, starts a line.
    std::string_view lookAhead();
    std::size_t lookAheadLimit() const { return lookAheadLimit_; }
    // The next count raw bytes, fewer only at the end of the text, whatever the look-ahead limit:
    // a reader that must not consume a line can still tell what kind of line comes next.
    std::string_view peek(std::size_t count);
    // Whether the unread text begins with prefix (raw bytes), whatever the look-ahead limit.
    bool nextStartsWith(std::string_view prefix);
    // Lines handed out so far.
    std::uint64_t lineNumber() const { return lineNumber_; }

private:
    // Makes at least wanted unread bytes present, or all that the stream still has.
    void fill(std::size_t wanted);

    std::istream& in_;
    TextEncoding encoding_;
    std::size_t lookAheadLimit_;
    std::string buffer_;
    std::size_t position_ = 0;  // next unread byte of buffer_
    bool streamEnded_ = false;
    std::uint64_t lineNumber_ = 0;
};

class TextWriter {
public:
    // The line end defaults to CR LF, that of the text files the system has always written.
    explicit TextWriter(std::ostream& out, TextEncoding encoding = TextEncoding::Utf8, std::string_view lineEnd = "\r\n");

    // Raises EInOutError when the stream fails.
    void writeLine(std::string_view line);

private:
    std::ostream& out_;
    TextEncoding encoding_;
    std::string lineEnd_;
};

}  // namespace core

/*
 * Reads and writes text line by line over standard streams, converting Windows-1251 at the edge.
 * The reader's methods share one buffer of raw bytes: fill() tops it up, position_ marks the next
 * unread byte, and readLine moves that mark past a line and its end. A fill may shift or
 * reallocate the buffer, so a view from lookAhead or peek must be used before the next call on the
 * reader.
 */
#include "core/text_file.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/text_codec.h"

namespace core {

namespace {
constexpr std::size_t kChunk = 4096;
}

TextReader::TextReader(std::istream& in, TextEncoding encoding, std::size_t lookAheadLimit)
    : in_(in), encoding_(encoding), lookAheadLimit_(std::max<std::size_t>(lookAheadLimit, 1)) {}

void TextReader::fill(std::size_t wanted) {
    if (buffer_.size() - position_ >= wanted || streamEnded_) return;
    // Drop what has been handed out before the buffer grows.
    buffer_.erase(0, position_);
    position_ = 0;
    while (buffer_.size() < wanted && !streamEnded_) {
        const std::size_t before = buffer_.size();
        // Asking for at least a whole chunk spares the stream many small reads when one byte is
        // wanted.
        const std::size_t ask = std::max(kChunk, wanted - before);
        buffer_.resize(before + ask);
        in_.read(buffer_.data() + before, static_cast<std::streamsize>(ask));
        const auto got = static_cast<std::size_t>(in_.gcount());
        buffer_.resize(before + got);
        // A short read means the end or a failure, and bad() tells them apart. Once streamEnded_
        // is set, fill() asks the stream for nothing more.
        if (got < ask) {
            if (in_.bad()) throw platform::EInOutError("Text file read error");
            streamEnded_ = true;
        }
    }
}

bool TextReader::atEnd() {
    fill(1);
    return position_ == buffer_.size();
}

bool TextReader::readLine(std::string& line) {
    if (atEnd()) return false;
    std::size_t searchFrom = position_;
    std::size_t end;
    for (;;) {
        end = buffer_.find_first_of("\r\n", searchFrom);
        if (end != std::string::npos || streamEnded_) break;
        searchFrom = buffer_.size() - position_;  // offset survives the compaction in fill
        fill(buffer_.size() - position_ + kChunk);
        searchFrom += position_;
    }
    // The last line may have no line end; it then runs to the end of the buffer.
    if (end == std::string::npos) end = buffer_.size();
    std::string_view raw(buffer_.data() + position_, end - position_);
    line = encoding_ == TextEncoding::Windows1251 ? platform::cp1251ToUtf8(raw) : std::string(raw);
    std::size_t next = end;
    if (next < buffer_.size() && buffer_[next] == '\r') {
        ++next;
        // A CR LF pair may straddle the end of what has been read so far.
        if (next == buffer_.size()) {
            // The fill may reset position_, so next is carried across it as an offset. line
            // already has its own copy of the text, and raw is not used again.
            const std::size_t offset = next - position_;
            fill(offset + 1);
            next = position_ + offset;
        }
        if (next < buffer_.size() && buffer_[next] == '\n') ++next;
    } else if (next < buffer_.size()) {
        ++next;  // LF
    }
    position_ = next;
    ++lineNumber_;
    return true;
}

std::string_view TextReader::lookAhead() {
    fill(lookAheadLimit_);
    return std::string_view(buffer_).substr(position_, lookAheadLimit_);
}

std::string_view TextReader::peek(std::size_t count) {
    fill(count);
    return std::string_view(buffer_).substr(position_, count);
}

bool TextReader::nextStartsWith(std::string_view prefix) { return peek(prefix.size()) == prefix; }

TextWriter::TextWriter(std::ostream& out, TextEncoding encoding, std::string_view lineEnd)
    : out_(out), encoding_(encoding), lineEnd_(lineEnd) {}

void TextWriter::writeLine(std::string_view line) {
    if (encoding_ == TextEncoding::Windows1251) out_ << platform::utf8ToCp1251(line);
    else out_ << line;
    out_ << lineEnd_;
    // A failed stream stays failed, so one test after both writes covers the text and the line
    // end.
    if (!out_) throw platform::EInOutError("Text file write error");
}

}  // namespace core

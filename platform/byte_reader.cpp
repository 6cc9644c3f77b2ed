/*
 * Numbers and byte blocks pass between a stream and memory here, least significant byte first. The
 * typed readers and writers all go through one template each, with signed and floating types
 * carried as the unsigned type of the same size. Reads that run short end in a ParseError naming
 * the source and a byte offset.
 */
#include "platform/byte_reader.h"

#include <bit>

#include "platform/errors.h"

namespace platform {

// The cast is made once here; span_ stays null for other kinds of stream, and little() then takes
// the slower path.
ByteReader::ByteReader(Stream& stream, std::string source)
    : stream_(stream), span_(dynamic_cast<SpanStream*>(&stream)), source_(std::move(source)) {}

template <typename T> T ByteReader::little() {
    if (span_ != nullptr) {
        // Taken before the read, so that the error points at the start of the field.
        const std::uint64_t at = span_->position();
        const std::byte* raw = span_->take(sizeof(T));
        if (raw == nullptr) throw ParseError(source_, ParseError::Unit::Byte, at, "unexpected end of data");
        T value = 0;
        // Runs from the last byte to the first: the bytes 34 12 give 0x12, then 0x1234.
        for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | std::to_integer<T>(raw[i]));
        return value;
    }
    unsigned char raw[sizeof(T)];
    const std::uint64_t at = stream_.position();
    if (stream_.read(raw, sizeof(T)) != sizeof(T))
        throw ParseError(source_, ParseError::Unit::Byte, at, "unexpected end of data");
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | raw[i]);
    return value;
}

std::uint8_t ByteReader::u8() { return little<std::uint8_t>(); }
std::int8_t ByteReader::i8() { return static_cast<std::int8_t>(little<std::uint8_t>()); }
std::uint16_t ByteReader::u16() { return little<std::uint16_t>(); }
// The cast keeps the bit pattern, so FF FF reads as -1.
std::int16_t ByteReader::i16() { return static_cast<std::int16_t>(little<std::uint16_t>()); }
std::uint32_t ByteReader::u32() { return little<std::uint32_t>(); }
std::int32_t ByteReader::i32() { return static_cast<std::int32_t>(little<std::uint32_t>()); }
std::uint64_t ByteReader::u64() { return little<std::uint64_t>(); }
std::int64_t ByteReader::i64() { return static_cast<std::int64_t>(little<std::uint64_t>()); }
float ByteReader::f32() { return std::bit_cast<float>(little<std::uint32_t>()); }
double ByteReader::f64() { return std::bit_cast<double>(little<std::uint64_t>()); }

void ByteReader::bytes(void* destination, std::size_t count) {
    const std::uint64_t at = stream_.position();
    // The length is compared first, so a block that is too long fails before a byte of it is
    // consumed.
    if (count > stream_.remaining() || stream_.read(destination, count) != count)
        throw ParseError(source_, ParseError::Unit::Byte, at, "unexpected end of data");
}

std::vector<std::byte> ByteReader::bytes(std::size_t count) {
    // Must come before the vector is made, or a damaged length could ask for a huge allocation.
    if (count > stream_.remaining()) fail(std::to_string(count) + " bytes announced; the data is shorter");
    std::vector<std::byte> out(count);
    bytes(out.data(), count);
    return out;
}

void ByteReader::skip(std::uint64_t count) {
    if (count > stream_.remaining()) fail("unexpected end of data");
    stream_.seek(stream_.position() + count);
}

std::size_t ByteReader::count(std::int64_t n, std::size_t bytesEach) {
    if (n < 0) fail("negative count " + std::to_string(n));
    // With 10 bytes left and 4 bytes each, 10 / 4 is 2, so a count of 3 fails. With bytesEach 0
    // the count is not held against the data.
    if (bytesEach > 0 && static_cast<std::uint64_t>(n) > stream_.remaining() / bytesEach)
        fail(std::to_string(n) + " records announced; the data is shorter");
    return static_cast<std::size_t>(n);
}

void ByteReader::fail(const std::string& message) const {
    throw ParseError(source_, ParseError::Unit::Byte, stream_.position(), message);
}

template <typename T> void ByteWriter::little(T v) {
    unsigned char raw[sizeof(T)];
    // Shifting rather than copying memory keeps the order on any host: 0x1234 goes out as 34 12.
    for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<unsigned char>(v >> (8 * i));
    stream_.writeExact(raw, sizeof(T));
}

void ByteWriter::u8(std::uint8_t v) { little(v); }
void ByteWriter::u16(std::uint16_t v) { little(v); }
void ByteWriter::u32(std::uint32_t v) { little(v); }
void ByteWriter::u64(std::uint64_t v) { little(v); }
void ByteWriter::f32(float v) { little(std::bit_cast<std::uint32_t>(v)); }
void ByteWriter::f64(double v) { little(std::bit_cast<std::uint64_t>(v)); }
void ByteWriter::bytes(const void* source, std::size_t count) { stream_.writeExact(source, count); }

}  // namespace platform

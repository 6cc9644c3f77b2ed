#pragma once
// The one way binary data is read and written: field by field, little-endian whatever the host,
// never a struct cast over bytes. A short read raises ParseError at the offset where data ran out.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace platform {

class ByteReader {
public:
    ByteReader(Stream& stream, std::string source);

    std::uint8_t u8();
    std::int8_t i8();
    std::uint16_t u16();
    std::int16_t i16();
    std::uint32_t u32();
    std::int32_t i32();
    std::uint64_t u64();
    std::int64_t i64();
    float f32();
    double f64();
    void bytes(void* destination, std::size_t count);
    std::vector<std::byte> bytes(std::size_t count);
    void skip(std::uint64_t count);

    std::uint64_t offset() const { return stream_.position(); }
    std::uint64_t remaining() const { return stream_.remaining(); }
    const std::string& source() const { return source_; }

    // A count from the data meets the bytes left before anyone allocates for it
    // (divide, don't multiply: nothing wraps). Negative counts fail too.
    std::size_t count(std::int64_t n, std::size_t bytesEach);
    [[noreturn]] void fail(const std::string& message) const;

private:
    template <typename T> T little();
    Stream& stream_;
    SpanStream* span_;  // stream_ when it is bytes in memory, read without a virtual call a field
    std::string source_;
};

class ByteWriter {
public:
    explicit ByteWriter(Stream& stream) : stream_(stream) {}

    void u8(std::uint8_t v);
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16(std::uint16_t v);
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v);
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void f32(float v);
    void f64(double v);
    void bytes(const void* source, std::size_t count);
    void bytes(std::span<const std::byte> source) { bytes(source.data(), source.size()); }

private:
    template <typename T> void little(T v);
    Stream& stream_;
};

}  // namespace platform

/*
 * Checks the binary reader and writer over a stream in memory: byte order, agreement between the
 * two, and refusal of data that is too short. Reads advance through the stream, so the order of
 * calls in each test has to follow the order of the bytes.
 */
#include "platform/byte_reader.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

using platform::ByteReader;
using platform::ByteWriter;
using platform::MemoryStream;
using platform::ParseError;

namespace {
MemoryStream bytesOf(std::initializer_list<unsigned> values) {
    std::vector<std::byte> bytes;
    for (unsigned v : values) bytes.push_back(static_cast<std::byte>(v));
    return MemoryStream(std::move(bytes));
}
}  // namespace

TEST(ByteReader, DecodesLittleEndianWhateverTheHost) {
    MemoryStream data = bytesOf({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F});
    ByteReader in(data, "fixture");
    EXPECT_EQ(in.u16(), 0x1234);
    EXPECT_EQ(in.u32(), 0x12345678u);
    // The bytes FE FF FF FF read as 0xFFFFFFFE, which is -2 in two's complement.
    EXPECT_EQ(in.i32(), -2);
    EXPECT_EQ(in.f32(), 1.0f);
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(ByteReader, WriterAndReaderAgreeOnEveryWidth) {
    MemoryStream data;
    ByteWriter out(data);
    out.u8(200);
    out.i8(-5);
    out.i16(-1234);
    out.u64(0x0123456789ABCDEFull);
    out.f64(-1234567800.0);
    // Writer and reader share the stream's position, which stands at the end after writing.
    data.seek(0);
    ByteReader in(data, "round trip");
    EXPECT_EQ(in.u8(), 200);
    EXPECT_EQ(in.i8(), -5);
    EXPECT_EQ(in.i16(), -1234);
    EXPECT_EQ(in.u64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(in.f64(), -1234567800.0);
}

TEST(ByteReader, ShortReadRaisesAtTheOffsetWhereDataRanOut) {
    MemoryStream data = bytesOf({1, 2, 3});
    ByteReader in(data, "short.bin");
    in.u16();
    try {
        in.u32();
        FAIL() << "a short read was accepted";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.unit, ParseError::Unit::Byte);
        // The first two bytes are consumed and one is left for a read of four. The offset reported
        // is 2, where the failed read began, not 3, the end of the data.
        EXPECT_EQ(e.at, 2u);
        EXPECT_NE(std::string(e.what()).find("short.bin"), std::string::npos) << e.what();
    }
}

TEST(ByteReader, CountIsCheckedAgainstTheBytesLeftBeforeAnyAllocation) {
    MemoryStream data = bytesOf({0, 0, 0, 0, 0, 0, 0, 0});
    ByteReader in(data, "counts");
    // count checks without consuming, so all eight bytes are still there for the next calls. Two
    // items of 4 bytes fit exactly, while three would need 12.
    EXPECT_EQ(in.count(2, 4), 2u);
    EXPECT_EQ(in.count(8, 1), 8u);
    EXPECT_THROW(in.count(3, 4), ParseError);
    EXPECT_THROW(in.count(-1, 4), ParseError);
    EXPECT_THROW(in.count(0x7FFFFFFFFFFFFFFF, 16), ParseError);  // would wrap if multiplied
    EXPECT_THROW(in.bytes(9), ParseError);
    EXPECT_THROW(in.skip(9), ParseError);
}

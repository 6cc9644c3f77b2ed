/*
 * Pins the conversions between UTF-8, Windows-1251 and UTF-16, along with case folding, field
 * cutting and percent encoding. Expected bytes are mostly spelled out, so an error made alike in
 * both directions cannot hide behind a round trip.
 */
#include "platform/text_codec.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextCodec, Windows1251RoundTripsEveryAssignedByte) {
    std::string all;
    // Byte 0x98 has no character in Windows-1251 and could not come back; zero is left out as
    // well.
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(all)), all);
}

TEST(TextCodec, CyrillicAndPunctuation) {
    EXPECT_EQ(cp1251ToUtf8("\xC1\xE0\xE7\xE0.sdr"), "База.sdr");
    EXPECT_EQ(utf8ToCp1251("Ёж №5"),
              "\xA8\xE6 \xB9"
              "5");
    EXPECT_EQ(utf8ToCp1251("日本"), "??");   // not in the code page
    EXPECT_EQ(utf8ToCp1251("a\xC3"), "a?");  // malformed tail
}

TEST(TextCodec, FixedFieldsAreCutAtAWholeCharacter) {
    EXPECT_EQ(cutUtf8("Бром", 3), "Б");  // 'Б' is 2 bytes, 'р' would need 4
    EXPECT_EQ(cutUtf8("abc", 10), "abc");
    // The limit counts Windows-1251 bytes, one per letter, so four letters fit where UTF-8 would
    // hold two.
    EXPECT_EQ(toCp1251Field("Бромбензол", 4), "\xC1\xF0\xEE\xEC");
}

TEST(TextCodec, CaseFoldingKnowsCyrillic) {
    EXPECT_EQ(upperCaseUtf8("бензол ёж"), "БЕНЗОЛ ЁЖ");
    EXPECT_EQ(lowerCaseUtf8("SDR\\База.SDR"), "sdr\\база.sdr");
}

TEST(TextCodec, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("RU 1985/21?"), "RU%201985%2F21%3F");
    EXPECT_EQ(percentEncode("Ж"), "%D0%96") << "each byte of the UTF-8";
}

TEST(TextCodec, Utf16PairsAndUnpairedHalves) {
    // The clef is U+1D11E: less 0x10000 that is 0xD11E, whose upper ten bits give 0xD834 and lower
    // ten 0xDD1E.
    EXPECT_EQ(utf8ToUtf16("Бр𝄞"), (std::u16string{u'Б', u'р', 0xD834, 0xDD1E}));
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16("C6H5Br Бромбензол 𝄞")), "C6H5Br Бромбензол 𝄞");
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xD834, u'a', 0xDD1E}),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD");  // halves alone
    EXPECT_EQ(utf8ToUtf16("a\xC3"), (std::u16string{u'a', 0xFFFD}));
}

/*
 * Packs term records into bytes, unpacks them and finds a term in an array. Writing builds the
 * whole block in memory before the target stream sees it, and reading fills a separate vector
 * before replacing the caller's, so a failed conversion leaves either untouched. Lookup relies on
 * sameTerm, which ignores comments.
 */
#include "app/term_record.h"

#include "app/stream_texts.h"
#include "platform/errors.h"
#include "platform/text_codec.h"

namespace app {

namespace {

// Key field, code and the comment's length byte: the least a record takes.
constexpr std::size_t kSmallestRecord = 1 + kTermKeyLength + 4 + 1;

}  // namespace

bool sameTerm(const TTermRecord& a, const TTermRecord& b) {
    // Codes are compared first, so keys are upper-cased only when the codes match.
    return a.Code == b.Code && platform::upperCaseUtf8(a.Key) == platform::upperCaseUtf8(b.Key);
}

void WriteTermRecords(platform::Stream& stream, const std::vector<TTermRecord>* terms) {
    const std::size_t count = terms != nullptr ? terms->size() : 0;
    if (count > kMaxTermRecords)
        throw platform::EInOutError(std::to_string(count) + " term records; a term array holds at most 65535");
    platform::MemoryStream bytes;
    platform::ByteWriter out(bytes);
    out.u16(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const TTermRecord& term = (*terms)[i];
        std::string key = platform::toCp1251Field(term.Key, kTermKeyLength);
        // Written before the padding, after which size() is always 4: key AB goes out as 2, A, B,
        // 0, 0.
        out.u8(static_cast<std::uint8_t>(key.size()));
        key.resize(kTermKeyLength, '\0');
        out.bytes(key.data(), key.size());
        out.i32(term.Code);
        writeShortText(out, term.Text, kTermTextLength);
    }
    stream.writeExact(bytes.data().data(), bytes.data().size());
}

void ReadTermRecords(platform::ByteReader& in, std::vector<TTermRecord>& terms) {
    // At 10 bytes or more per record, a count of 3 needs 30 bytes left, checked before the vector
    // is allocated.
    const std::size_t count = in.count(in.u16(), kSmallestRecord);
    std::vector<TTermRecord> read(count);
    for (TTermRecord& term : read) {
        const std::uint8_t keyLength = in.u8();
        if (keyLength > kTermKeyLength) in.fail("term key of " + std::to_string(keyLength) + " characters");
        std::string key(kTermKeyLength, '\0');
        in.bytes(key.data(), key.size());
        // All four characters are consumed whatever the length, so the code comes next.
        key.resize(keyLength);
        term.Key = platform::cp1251ToUtf8(key);
        term.Code = in.i32();
        term.Text = readShortText(in);
    }
    terms.swap(read);
}

void ReadTermRecords(platform::Stream& stream, std::vector<TTermRecord>& terms) {
    platform::ByteReader in(stream, "term records");
    ReadTermRecords(in, terms);
}

std::size_t FindTermRecord(const std::vector<TTermRecord>& terms, const TTermRecord& record) {
    // Linear scan; a match at index 0 returns 1.
    for (std::size_t i = 0; i < terms.size(); ++i)
        if (sameTerm(terms[i], record)) return i + 1;
    return 0;
}

}  // namespace app

#include "app/urb_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <span>

#include "app/stream_texts.h"
#include "core/common.h"
#include "core/int_lists.h"
#include "core/record_layout.h"
#include "platform/byte_reader.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace app {

namespace {

// The least an entry takes: an empty molecule record (two zero bytes) and a name length.
constexpr std::int64_t kSmallestStructureEntry = 4;
// A bibliography entry: its text length.
constexpr std::int64_t kSmallestBibliographyEntry = 2;
// A reaction entry: the participant count and the record count.
constexpr std::int64_t kSmallestReactionEntry = 8;
// The least a reaction record of the index takes: the three stored texts, data version, reactant and
// product counts, product comments, three participant counts, term count, comment, three condition
// lists and the map stream's size (the named-reaction text is absent for data version 0).
constexpr std::size_t kSmallestReactionRecord = 3 + 4 + 2 + 2 + 4 + 6 + 2 + 1 + 12 + 4;

// Walks count texts from the reader's offset that each follow a length of lengthBytes bytes (1 or
// 2) and are followed by trailing bytes, on the bytes, and raises as the reader does where one runs
// past the end: the refusal of a walk that copied the texts (UrbTexts::walkCopied) and met one.
[[noreturn]] void refuseTexts(platform::ByteReader& in, std::span<const std::byte> file, std::size_t count,
                              std::size_t lengthBytes, std::size_t trailing) {
    std::size_t at = static_cast<std::size_t>(in.offset()), walked = 0;
    while (walked < count && file.size() - at >= lengthBytes) {
        std::size_t length = std::to_integer<std::size_t>(file[at]);
        if (lengthBytes == 2) length |= std::to_integer<std::size_t>(file[at + 1]) << 8;
        if (file.size() - at - lengthBytes < length + trailing) break;
        at += lengthBytes + length + trailing;
        ++walked;
    }
    in.skip(at - static_cast<std::size_t>(in.offset()));
    in.skip(lengthBytes == 2 ? in.u16() : in.u8());
    in.skip(trailing);
    in.fail("text runs past the end");
}

// A term at its first decimal digit: the text before it is the code, the rest its number.
UrbTerm splitTerm(std::string text) {
    UrbTerm term;
    const std::size_t digit = text.find_first_of("0123456789");
    if (digit != std::string::npos) {
        const char* first = text.data() + digit;
        const char* last = text.data() + text.size();
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last) {
            term.number = number;
            text.resize(digit);
        }
    }
    term.code = std::move(text);
    return term;
}

template <typename Table> decltype(auto) rowOf(const Table& table, std::int64_t id) {
    if (id < 1 || static_cast<std::uint64_t>(id) > table.size()) core::TInt32List::Error("List index out of bounds (%d)", id);
    return table[static_cast<std::size_t>(id - 1)];
}

[[noreturn]] void throwDamaged(const std::string& source, const std::string& detail) {
    throw UrbFileError(urbDamagedMessage(), source, detail);
}

// A structure's molecule record that does not read, in one wording wherever it is met: the
// picture, the search, the screens read ahead of it. A record whose version word is newer than any
// this program knows is read with the newest layout, and fails for that: its version is the cause.
[[noreturn]] void structureUnreadable(const std::string& source, std::int32_t structureId, std::span<const std::byte> record,
                                      const std::string& readerSays) {
    std::string cause = readerSays;
    if (record.size() >= 2) {
        const auto version = static_cast<std::uint16_t>(
            (std::to_integer<std::uint16_t>(record[0]) | std::to_integer<std::uint16_t>(record[1]) << 8) &
            core::record::kVersionBits);
        if (version > core::kDefaultDataVersion)
            cause = "version " + std::to_string(version) + ", newer than " + std::to_string(core::kDefaultDataVersion) +
                    ", the newest this program reads: " + readerSays;
    }
    throwDamaged(source, "structure " + std::to_string(structureId) + ": molecule record unreadable (" + cause + ")");
}

[[noreturn]] void structureUnreadable(const std::string& source, std::int32_t structureId, std::span<const std::byte> record,
                                      std::int32_t field) {
    structureUnreadable(source, structureId, record, "field " + std::to_string(field));
}

// The index's surface for what its checked reader raises: a ParseError becomes the message for a
// damaged index, with the reader's detail after the file's name, which the refusal holds already.
template <typename Read> auto readOrDamaged(const std::string& source, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const platform::ParseError& e) {
        std::string_view place = e.what();
        if (place.starts_with(source + ", ")) place.remove_prefix(source.size() + 2);
        throwDamaged(source, std::string(place));
    }
}

// What opening reads of the tables, in the order the file holds them: the header, the counts and
// places of the tables of fixed-size rows, and the formula enumerator, each checked against the
// file's size and the tables before it. The rest is walked on first use (UrbFile).
class TableReader {
public:
    TableReader(platform::ByteReader& in, const std::shared_ptr<const platform::MappedFile>& file, UrbTables& t,
                const std::string& source)
        : in_(in), file_(file), t_(t), source_(source), size_(static_cast<std::int64_t>(file->bytes().size())) {}

    void readHeader() {
        if (in_.u32() != kUrbMagic) damaged("wrong magic number");
        t_.fDataVersion = in_.i32();
        if (t_.fDataVersion <= kUrbDataVersion - 1)
            throw UrbFileError(urbTooOldMessage(), source_, "data version " + std::to_string(t_.fDataVersion));
        // A newer file may have other tables: it is refused before they are read as ours.
        if (t_.fDataVersion > kUrbDataVersion)
            throw UrbFileError(urbTooNewMessage(t_.fDataVersion), source_, "data version " + std::to_string(t_.fDataVersion));

        t_.fstrOffset = in_.i32();
        t_.frefOffset = in_.i32();
        t_.fReacOffset = in_.i32();
        t_.fCommentOffset = std::max(in_.i32(), 0);
        const auto sectionInFile = [&](std::int32_t offset, const char* name) {
            if (offset < 0 || offset > size_)
                damaged(std::string(name) + " section offset " + std::to_string(offset) + " outside the file");
        };
        sectionInFile(t_.fstrOffset, "structure");
        sectionInFile(t_.frefOffset, "bibliography");
        sectionInFile(t_.fReacOffset, "reaction");
        sectionInFile(t_.fCommentOffset, "comment");
    }

    // The reference labels and the bibliography and reaction address lists (whose entries are
    // checked when read).
    void readReferences() {
        references_ = in_.count(in_.i32(), kReferenceLabelSize);
        t_.freferats =
            UrbTexts(file_, rowsAt(references_, kReferenceLabelSize), references_, kReferenceLabelSize, kReferenceLabelSize);
        t_.fbiblAddresses = readAddresses("bibliography");
        t_.fReacAddresses = readAddresses("reaction");
    }

    // The structure and term rows are left where they lie, and checked on first use.
    void readStructures() {
        const std::size_t structures = in_.count(in_.i32(), kStructureRecordSize);
        const std::size_t start = rowsAt(structures, kStructureRecordSize);
        t_.fstructures = UrbRows<UrbStructureRecord>(file_, start, structures);
        t_.fstructureKeys = UrbTexts(file_, start, structures, core::kInChIKeyLength, kStructureRecordSize);
    }

    void readTermRows() {
        const std::size_t rows = in_.count(in_.i32(), kTermRowSize);
        t_.ftermRefStr = UrbRows<UrbTermRow>(file_, rowsAt(rows, kTermRowSize), rows);
    }

    // The formula enumerator and the count of the formula texts that follow it; returns that count.
    std::size_t readEnumerator() {
        const std::size_t places = in_.count(in_.i32(), 4);
        const UrbRows<UrbInt32> enumerator(file_, rowsAt(places, 4), places);
        // Each formula text is followed by its stored integer.
        const std::size_t formulas = in_.count(in_.i32(), 1 + 4);
        // Checked where it lies, and left there: a copy would be a fresh page of memory every 4 KiB.
        for (std::size_t i = 0; i < places; ++i) {
            const std::int32_t number = enumerator[i];
            if (number < 1 || static_cast<std::size_t>(number) > formulas)
                damaged("formula enumerator entry " + std::to_string(i) + " names formula " + std::to_string(number));
        }
        t_.fformulaEnumerator = enumerator;
        return formulas;
    }

private:
    [[noreturn]] void damaged(const std::string& detail) const { throwDamaged(source_, detail); }

    // The offset of rows rows of rowSize bytes at the reader (their count checked against the
    // bytes left), the reader moved past them.
    std::size_t rowsAt(std::size_t rows, std::size_t rowSize) {
        const auto start = static_cast<std::size_t>(in_.offset());
        in_.skip(rows * rowSize);
        return start;
    }

    // Entry k of an address list is the entry of reference k + 2; reference 1 starts its section.
    UrbRows<UrbInt32> readAddresses(const char* name) {
        const std::size_t count = in_.count(in_.i32(), 4);
        const UrbRows<UrbInt32> list(file_, rowsAt(count, 4), count);
        if (references_ > 0 && list.size() < references_ - 1)
            damaged(std::string(name) + " address list of " + std::to_string(list.size()) + " entries for " +
                    std::to_string(references_) + " references");
        return list;
    }

    platform::ByteReader& in_;
    const std::shared_ptr<const platform::MappedFile>& file_;
    UrbTables& t_;
    const std::string& source_;
    const std::int64_t size_;
    std::size_t references_ = 0;
};

}  // namespace

UrbTexts::UrbTexts(std::shared_ptr<const platform::MappedFile> file, std::size_t offset, std::size_t count, std::size_t width,
                   std::size_t stride)
    : file_(std::move(file)), offset_(offset), count_(count), width_(width), stride_(stride) {}

UrbTexts::UrbTexts(std::shared_ptr<const platform::MappedFile> file, std::size_t offset, std::size_t count,
                   std::size_t lengthBytes, std::size_t trailing, bool counted)
    : file_(std::move(file)),
      offset_(offset),
      count_(count),
      counted_(counted),
      lengthBytes_(lengthBytes),
      trailing_(trailing),
      starts_(std::make_shared<Starts>()) {}

std::string_view UrbTexts::stored(std::size_t k) const {
    const char* bytes = reinterpret_cast<const char*>(file_->bytes().data());
    if (!counted_) return {bytes + offset_ + k * stride_, width_};
    std::call_once(starts_->made, [&] {
        starts_->at.reserve(count_);
        for (std::size_t at = offset_; starts_->at.size() < count_; at += lengthBytes_ + textAt(bytes, at).size() + trailing_)
            starts_->at.push_back(at);
    });
    return textAt(bytes, starts_->at[k]);
}

std::string UrbTexts::operator[](std::size_t k) const { return platform::cp1251ToUtf8(stored(k)); }

UrbFileError::UrbFileError(const std::string& message, std::string file, std::string place)
    : platform::EInOutError(message), file_(std::move(file)), place_(std::move(place)), detail_(file_ + ": " + place_) {}

std::string urbDamagedMessage() { return platform::text(platform::strings::UrbNotFormulaIndex); }
std::string urbTooOldMessage() { return platform::text(platform::strings::UrbTooOld); }
std::string urbTooNewMessage(std::int32_t version) {
    return platform::formatMessage(platform::text(platform::strings::UrbTooNew),
                                   {std::to_string(version), std::to_string(kUrbDataVersion)});
}

UrbFile::UrbFile(const std::filesystem::path& fileName) : UrbFile(platform::MappedFile::open(fileName), fileName.string()) {}

namespace {

std::shared_ptr<const platform::MappedFile> wholeStream(platform::Stream& stream) {
    stream.seek(0);
    std::vector<std::byte> bytes(static_cast<std::size_t>(stream.size()));
    stream.readExact(bytes.data(), bytes.size());
    return platform::MappedFile::holding(std::move(bytes));
}

}  // namespace

UrbFile::UrbFile(std::unique_ptr<platform::Stream> stream, std::string source)
    : UrbFile(wholeStream(*stream), std::move(source)) {}

UrbFile::UrbFile(std::shared_ptr<const platform::MappedFile> bytes, std::string source)
    : bytes_(std::move(bytes)), source_(std::move(source)) {
    load();
}

UrbFile::~UrbFile() = default;

void UrbFile::damaged(const std::string& detail) const { throwDamaged(source_, detail); }

platform::SpanStream UrbFile::from(std::uint64_t offset) const {
    const std::span<const std::byte> file = bytes_->bytes();
    return platform::SpanStream(file.subspan(std::min<std::size_t>(file.size(), offset)));
}

void UrbFile::load() {
    platform::SpanStream file(bytes_->bytes());
    platform::ByteReader in(file, source_);
    UrbTables t;
    readOrDamaged(source_, [&] {
        TableReader reader(in, bytes_, t, source_);
        reader.readHeader();
        reader.readReferences();
        reader.readStructures();
        reader.readTermRows();
        formulaCount_ = reader.readEnumerator();
        formulasAt_ = static_cast<std::size_t>(in.offset());
    });
    tables_ = std::move(t);
}

// ---- the tables checked on first use ----

namespace {

// Runs read over a reader at offset of the file, its ParseError the damaged-index message.
template <typename Read>
void readFrom(std::span<const std::byte> file, std::size_t offset, const std::string& source, Read&& read) {
    platform::SpanStream stream(file);
    stream.seek(offset);
    platform::ByteReader in(stream, source);
    readOrDamaged(source, [&] { read(in); });
}

}  // namespace

// The texts are copied out of the file as they are walked (UrbTexts::walkCopied); a walk that meets a
// text running past the end walks them again where they are mapped, for the reader's refusal.
void UrbFile::walkFormulaTexts(const TextVisit& visit) const {
    std::optional<std::size_t> end =
        UrbTexts::walkCopied(*bytes_, formulasAt_, formulaCount_, 1, 4, [&](std::size_t k, std::string_view text) {
            if (visit) visit(k, text);
        });
    if (!end)
        readFrom(bytes_->bytes(), formulasAt_, source_,
                 [&](platform::ByteReader& in) { refuseTexts(in, bytes_->bytes(), formulaCount_, 1, 4); });
    std::call_once(lazy_.formulas, [&] {
        tables_.fformulaList = UrbTexts(bytes_, formulasAt_, formulaCount_, 1, 4, true);
        lazy_.namesAt = *end;
        lazy_.formulasWalked.store(true, std::memory_order_release);
    });
}

const UrbTexts& UrbFile::formulaTexts() const {
    if (!lazy_.formulasWalked.load(std::memory_order_acquire)) walkFormulaTexts({});
    return tables_.fformulaList;
}

void UrbFile::walkStructureNames(const TextVisit& visit, const std::function<void()>& endOfCopy) const {
    formulaTexts();  // the names follow them
    std::size_t count = 0;
    const std::size_t first = lazy_.namesAt + 4;
    readFrom(bytes_->bytes(), lazy_.namesAt, source_, [&](platform::ByteReader& in) {
        count = in.count(in.i32(), 2);
        if (count != tables_.fstructures.size())
            damaged(std::to_string(count) + " structure names for " + std::to_string(tables_.fstructures.size()) + " structures");
    });
    std::optional<std::size_t> end = UrbTexts::walkCopied(
        *bytes_, first, count, 2, 0,
        [&](std::size_t k, std::string_view text) {
            if (visit) visit(k, text);
        },
        [&] {
            if (endOfCopy) endOfCopy();
        });
    if (!end)
        readFrom(bytes_->bytes(), first, source_,
                 [&](platform::ByteReader& in) { refuseTexts(in, bytes_->bytes(), count, 2, 0); });
    std::call_once(lazy_.names, [&] {
        tables_.fstrNamesList = UrbTexts(bytes_, first, count, 2, 0, true);
        lazy_.termsAt = *end;
        lazy_.namesWalked.store(true, std::memory_order_release);
    });
}

const UrbTexts& UrbFile::structureNames() const {
    if (!lazy_.namesWalked.load(std::memory_order_acquire)) walkStructureNames({});
    return tables_.fstrNamesList;
}

const std::vector<UrbTerm>& UrbFile::terms() const {
    std::call_once(lazy_.terms, [&] {
        structureNames();
        readFrom(bytes_->bytes(), lazy_.termsAt, source_, [&](platform::ByteReader& in) {
            const std::size_t count = in.count(in.i32(), 1);
            std::vector<UrbTerm> terms;
            terms.reserve(count);
            for (std::size_t i = 0; i < count; ++i) terms.push_back(splitTerm(readShortText(in)));
            tables_.fTermsList = std::move(terms);
        });
    });
    return tables_.fTermsList;
}

const UrbRows<UrbTermRow>& UrbFile::termRows() const {
    std::call_once(lazy_.termRows, [&] {
        const auto terms = static_cast<std::int64_t>(this->terms().size());
        const std::int32_t structures = structureCount(), references = referenceCount();
        tables_.ftermRefStr.forEachCopied([&](std::size_t row, const std::byte* bytes) {
            const UrbTermRow termRow = UrbTermRow::decode(bytes);
            if (termRow.structureId < 1 || termRow.structureId > structures)
                damaged("term row " + std::to_string(row + 1) + " names structure " + std::to_string(termRow.structureId));
            if (termRow.referenceId < 1 || termRow.referenceId > references)
                damaged("term row " + std::to_string(row + 1) + " names reference " + std::to_string(termRow.referenceId));
            if (termRow.termIndex >= terms)
                damaged("term row " + std::to_string(row + 1) + " names term " + std::to_string(termRow.termIndex));
        });
    });
    return tables_.ftermRefStr;
}

const UrbStructureEntries& UrbFile::structureEntries() const {
    std::call_once(lazy_.entries, [&] {
        const auto size = static_cast<std::int64_t>(bytes_->bytes().size());
        std::int64_t entryStart = 0;
        tables_.fstructures.forEachCopied([&](std::size_t n, const std::byte* row) {
            const std::int32_t endOffset = UrbStructureRecord::decode(row).endOffset;
            if (endOffset - entryStart < kSmallestStructureEntry || tables_.fstrOffset + std::int64_t{endOffset} > size)
                damaged("structure " + std::to_string(n + 1) + ": entry from " + std::to_string(entryStart) + " to " +
                        std::to_string(endOffset) + " does not fit the structure section");
            entryStart = endOffset;
        });
        const auto length = static_cast<std::size_t>(entryStart);
        structureEntries_ = std::make_unique<UrbStructureEntries>(
            bytes_, bytes_->bytes().subspan(static_cast<std::size_t>(tables_.fstrOffset), length), tables_.fstructures, source_);
    });
    return *structureEntries_;
}

// The comment section runs to the end of the file; four bytes or fewer left over hold no comment
// and are ignored. Walked on the bytes: an index holds tens of thousands of comments.
void UrbFile::indexComments() const {
    std::call_once(lazy_.comments, [&] {
        if (tables_.fCommentOffset <= 0) return;
        const std::span<const std::byte> file = bytes_->bytes();
        const auto size = static_cast<std::int64_t>(file.size());
        const std::size_t rows = tables_.ftermRefStr.size();
        std::vector<std::int32_t> numbers, shifts;
        std::size_t at = static_cast<std::size_t>(tables_.fCommentOffset);
        while (static_cast<std::int64_t>(at) < size - 4) {
            const std::int32_t row = urbInt32At(file.data() + at);
            const std::int32_t shift = static_cast<std::int32_t>(at + 4 - static_cast<std::size_t>(tables_.fCommentOffset));
            if (row < 0 || static_cast<std::size_t>(row) >= rows)
                damaged("comment at " + std::to_string(at) + " for term row " + std::to_string(row + std::int64_t{1}));
            numbers.push_back(row + 1);
            shifts.push_back(shift);
            at += 4;  // the length byte lies inside: at was more than four bytes before the end
            const std::size_t length = std::to_integer<std::size_t>(file[at]);
            if (file.size() - at - 1 < length) damaged("comment at " + std::to_string(at - 4) + " runs past the end");
            at += 1 + length;
        }
        // Indexes write their comments in row order; another order is sorted here.
        if (!std::is_sorted(numbers.begin(), numbers.end())) {
            std::vector<std::size_t> order(numbers.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
            std::vector<std::int32_t> sortedNumbers, sortedShifts;
            for (const std::size_t i : order) {
                sortedNumbers.push_back(numbers[i]);
                sortedShifts.push_back(shifts[i]);
            }
            numbers.swap(sortedNumbers);
            shifts.swap(sortedShifts);
        }
        tables_.fTermNumber = std::move(numbers);
        tables_.fTermShift = std::move(shifts);
    });
}

const UrbTables& UrbFile::tables() const {
    std::call_once(lazy_.all, [&] {
        termRows();  // the formula texts, names and terms too
        structureEntries();
        indexComments();
        for (std::int32_t s = 1; s <= structureCount(); ++s) formulaNumber(s);
        for (std::int32_t r = 1; r <= referenceCount(); ++r) {
            entryOffset(tables_.frefOffset, tables_.fbiblAddresses, r, kSmallestBibliographyEntry, "bibliography");
            entryOffset(tables_.fReacOffset, tables_.fReacAddresses, r, kSmallestReactionEntry, "reaction");
        }
    });
    return tables_;
}

std::int64_t UrbFile::entryOffset(std::int32_t section, const UrbRows<UrbInt32>& addresses, std::int32_t referenceId,
                                  std::int64_t smallestEntry, const char* name) const {
    rowOf(tables_.freferats, referenceId);
    // Opening has checked that the list holds an entry for every reference after the first.
    const std::int64_t offset = referenceId == 1 ? 0 : addresses[static_cast<std::size_t>(referenceId) - 2];
    if (offset < 0 || section + offset + smallestEntry > static_cast<std::int64_t>(bytes_->bytes().size()))
        damaged(std::string(name) + " entry of reference " + std::to_string(referenceId) + " outside the file");
    return offset;
}

UrbStructureRecord UrbFile::structure(std::int32_t structureId) const { return rowOf(tables_.fstructures, structureId); }
void UrbFile::refuseFormulaNumber(std::int32_t structureId) const {
    damaged("structure " + std::to_string(structureId) + " names formula " +
            std::to_string(structure(structureId).formulaNumber));
}
std::vector<std::int32_t> UrbFile::formulaNumbers(std::span<const std::int32_t> structureIds) const {
    std::vector<std::int32_t> numbers;
    numbers.reserve(structureIds.size());
    forEachFormulaNumberOf(structureIds, [&](std::size_t, std::int32_t number) { numbers.push_back(number); });
    return numbers;
}

void UrbFile::forEachFormulaNumberOf(std::span<const std::int32_t> structureIds,
                                     const std::function<void(std::size_t, std::int32_t)>& visit) const {
    const UrbRows<UrbStructureRecord>& rows = tables_.fstructures;
    using Rows = UrbRows<UrbStructureRecord>;
    // Rows this close to the run being gathered are copied with it rather than in a copy of their own.
    constexpr std::size_t kLongestGap = 64;
    const auto rowIndex = [&](std::int32_t id) {
        const auto k = static_cast<std::size_t>(static_cast<std::int64_t>(id) - 1);  // id 0 and below: past every table
        if (k >= rows.size()) core::TInt32List::Error("List index out of bounds (%d)", id);
        return k;
    };
    // The run from structureIds[first]: the ids it holds end at last, its rows at end.
    struct Run {
        std::size_t begin, end, last;
    };
    const auto runFrom = [&](std::size_t first) {
        Run run{rowIndex(structureIds[first]), 0, first + 1};
        run.end = run.begin + 1;
        for (; run.last < structureIds.size(); ++run.last) {
            const std::size_t next = rowIndex(structureIds[run.last]);
            if (next < run.begin || next >= run.begin + Rows::kRowsPerCopy || (next >= run.end && next - run.end > kLongestGap))
                break;
            run.end = std::max(run.end, next + 1);
        }
        return run;
    };
    // The buffer made once, as long as the longest run: fresh memory costs a fault every 4 KiB.
    std::size_t longest = 0;
    for (std::size_t first = 0; first < structureIds.size();) {
        const Run run = runFrom(first);
        longest = std::max(longest, run.end - run.begin);
        first = run.last;
    }
    std::vector<std::byte> buffer(longest * Rows::Row::kSize);
    for (std::size_t first = 0; first < structureIds.size();) {
        const auto [begin, end, last] = runFrom(first);
        rows.copy(begin, end - begin, buffer.data());
        for (std::size_t k = first; k < last; ++k) {
            const std::int32_t number =
                UrbStructureRecord::formulaNumberIn(buffer.data() + (rowIndex(structureIds[k]) - begin) * Rows::Row::kSize);
            if (number < 1 || static_cast<std::size_t>(number) > formulaCount_) refuseFormulaNumber(structureIds[k]);
            visit(k, number);
        }
        first = last;
    }
}

UrbTermRow UrbFile::termRow(std::int32_t row) const { return rowOf(termRows(), row); }
std::string UrbFile::inChIKey(std::int32_t structureId) const { return rowOf(tables_.fstructureKeys, structureId); }
std::string_view UrbFile::storedInChIKey(std::int32_t structureId) const {
    rowOf(tables_.fstructures, structureId);
    return tables_.fstructureKeys.stored(static_cast<std::size_t>(structureId) - 1);
}
std::string UrbFile::referenceLabel(std::int32_t referenceId) const { return rowOf(tables_.freferats, referenceId); }
std::string_view UrbFile::storedFormula(std::int32_t formulaNumber) const {
    rowOf(formulaTexts(), formulaNumber);
    return tables_.fformulaList.stored(static_cast<std::size_t>(formulaNumber) - 1);
}
UrbFormulaEntry UrbFile::formula(std::int32_t formulaNumber) const {
    const std::string_view text = storedFormula(formulaNumber);
    // The walk of the formula texts has checked that the stored integer follows the text inside the file.
    return {platform::cp1251ToUtf8(text), urbInt32At(reinterpret_cast<const std::byte*>(text.data() + text.size()))};
}
std::string UrbFile::structureName(std::int32_t structureId) const { return rowOf(structureNames(), structureId); }
const UrbTerm& UrbFile::term(std::int32_t termIndex) const { return rowOf(terms(), std::int64_t{termIndex} + 1); }

std::pair<std::uint64_t, std::uint64_t> UrbFile::structureEntryRange(std::int32_t structureId) const {
    structureEntries();  // the entries checked
    const UrbStructureRecord record = structure(structureId);
    const std::int64_t begin = structureId == 1 ? 0 : tables_.fstructures[static_cast<std::size_t>(structureId) - 2].endOffset;
    return {static_cast<std::uint64_t>(tables_.fstrOffset + begin),
            static_cast<std::uint64_t>(tables_.fstrOffset + std::int64_t{record.endOffset})};
}

void UrbFile::prefetchStructureEntries(std::stop_token stop) const {
    structureEntries();  // the entries checked
    // The structure rows too, which a fragment search reads where they are mapped (the bounds of
    // each candidate's entry) and the check above copies: touched, so that the search's first
    // read of each page costs nothing more.
    if (!tables_.fstructures.empty())
        bytes_->readAhead(static_cast<std::size_t>(tables_.fstructures.rowBytes(0) - bytes_->bytes().data()),
                          tables_.fstructures.size() * UrbStructureRecord::kSize, stop, true);
    const std::size_t length = tables_.fstructures.empty() ? 0 : static_cast<std::size_t>(tables_.fstructures.back().endOffset);
    bytes_->readAhead(static_cast<std::size_t>(tables_.fstrOffset), length, std::move(stop));
}

std::vector<std::byte> UrbFile::structureEntryBytes(std::int32_t structureId) {
    const auto [begin, end] = structureEntryRange(structureId);
    const auto entry = bytes_->bytes().subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    return {entry.begin(), entry.end()};
}

void UrbFile::readStructure(std::int32_t structureId, core::TSimpleMolecule& molecule, std::string* displayName) {
    const auto [begin, end] = structureEntryRange(structureId);
    const auto bytes = bytes_->bytes().subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    platform::SpanStream entry(bytes);
    // The record is read from its entry's bytes alone, so it cannot run into the next entry.
    const std::int32_t length = molecule.LoadFromStreamEx(entry, true, true);
    if (length < 0) structureUnreadable(source_, structureId, bytes, length);
    platform::ByteReader in(entry, source_ + ", structure " + std::to_string(structureId));
    std::string name = readOrDamaged(source_, [&] { return readLongText(in); });
    molecule.SetJCAMPTitle(name);
    if (displayName != nullptr) *displayName = std::move(name);
}

UrbStructureEntries::UrbStructureEntries(std::shared_ptr<const platform::MappedFile> file, std::span<const std::byte> section,
                                         const UrbRows<UrbStructureRecord>& records, std::string source)
    : file_(std::move(file)), section_(section), records_(records), source_(std::move(source)) {}

std::span<const std::byte> UrbStructureEntries::entry(std::int32_t structureId) const {
    const UrbStructureRecord record = rowOf(records_, structureId);
    const std::size_t begin =
        structureId == 1 ? 0 : static_cast<std::size_t>(records_[static_cast<std::size_t>(structureId) - 2].endOffset);
    return section_.subspan(begin, static_cast<std::size_t>(record.endOffset) - begin);
}

void UrbStructureEntries::readMolecule(std::int32_t structureId, core::TSimpleMolecule& molecule) const {
    readMoleculeFrom(entry(structureId), structureId, molecule);
}

void UrbStructureEntries::readMolecules(std::span<const std::int32_t> ids, core::TSimpleMolecule& molecule,
                                        std::vector<std::byte>& buffer, const std::function<void(std::int32_t)>& use) const {
    // A gap this short costs less to copy than a call of its own; the buffer of a run this long is
    // soon first touched, and stays in the processor's caches.
    constexpr std::size_t kLongestGap = 4 * 1024, kLongestRun = 64 * 1024;
    const std::size_t sectionOffset = static_cast<std::size_t>(section_.data() - file_->bytes().data());
    for (std::size_t first = 0; first < ids.size();) {
        const std::span<const std::byte> start = entry(ids[first]);
        const std::size_t runBegin = static_cast<std::size_t>(start.data() - section_.data());
        std::size_t runEnd = runBegin + start.size(), last = first + 1;
        for (; last < ids.size(); ++last) {
            const std::span<const std::byte> next = entry(ids[last]);
            const std::size_t nextBegin = static_cast<std::size_t>(next.data() - section_.data());
            if (nextBegin < runEnd || nextBegin - runEnd > kLongestGap || nextBegin + next.size() - runBegin > kLongestRun) break;
            runEnd = nextBegin + next.size();
        }
        if (buffer.size() < runEnd - runBegin) buffer.resize(runEnd - runBegin);  // only grown: its bytes are copied over
        file_->copy(sectionOffset + runBegin, runEnd - runBegin, buffer.data());
        for (std::size_t k = first; k < last; ++k) {
            const std::span<const std::byte> inFile = entry(ids[k]);
            const std::size_t at = static_cast<std::size_t>(inFile.data() - section_.data()) - runBegin;
            readMoleculeFrom(std::span<const std::byte>(buffer).subspan(at, inFile.size()), ids[k], molecule);
            use(ids[k]);
        }
        first = last;
    }
}

void UrbStructureEntries::readMoleculeFrom(std::span<const std::byte> bytes, std::int32_t structureId,
                                           core::TSimpleMolecule& molecule) const {
    platform::SpanStream entry(bytes);
    // The search builds the connections itself and needs no formula; the bonds are checked as the
    // connecting read checks them, and refused with the same field.
    const std::int32_t length = molecule.LoadFromStreamEx(entry, true, false);
    if (length < 0) structureUnreadable(source_, structureId, bytes, length);
    if (molecule.topologyProblem()) {
        molecule.MoleculeZero();
        structureUnreadable(source_, structureId, bytes, core::record::kBondWordField);
    }
    // The display name that follows: its length and bytes must fit the entry.
    std::array<std::uint8_t, 2> size{};
    const bool fits = entry.read(size.data(), size.size()) == size.size() &&
                      entry.remaining() >= std::size_t{size[0]} + (std::size_t{size[1]} << 8);
    if (!fits) throwDamaged(source_, "structure " + std::to_string(structureId) + ": display name runs past the entry");
}

namespace {

// The identifiers of a structure's record, which begins its entry, and the record's length; its
// refusal the damaged-index message that names the structure.
std::int32_t skimRecord(std::span<const std::byte> entry, core::TSimpleMolecule::TRecordIdentifiers& identifiers,
                        const std::string& source, std::int32_t structureId) {
    platform::SpanStream record(entry);
    try {
        return core::TSimpleMolecule::LoadFastFromStreamEx(record, identifiers);
    } catch (const platform::EInOutError& e) {
        structureUnreadable(source, structureId, entry, e.what());
    }
}

}  // namespace

core::TSimpleMolecule::TRecordIdentifiers UrbStructureEntries::readIdentifiers(std::int32_t structureId) const {
    core::TSimpleMolecule::TRecordIdentifiers identifiers;
    skimRecord(entry(structureId), identifiers, source_, structureId);
    return identifiers;
}

std::string UrbFile::readDisplayName(std::int32_t structureId) {
    const auto [begin, end] = structureEntryRange(structureId);
    const auto bytes = bytes_->bytes().subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    core::TSimpleMolecule::TRecordIdentifiers identifiers;
    const std::int32_t length = skimRecord(bytes, identifiers, source_, structureId);
    platform::SpanStream entry(bytes);
    entry.seek(static_cast<std::uint64_t>(length));
    platform::ByteReader in(entry, source_ + ", structure " + std::to_string(structureId));
    return readOrDamaged(source_, [&] { return readLongText(in); });
}

core::TSimpleMolecule::TRecordIdentifiers UrbFile::readIdentifiers(std::int32_t structureId) {
    return structureEntries().readIdentifiers(structureId);
}

UrbBibliography UrbFile::readBibliography(std::int32_t referenceId) {
    const std::int64_t offset =
        entryOffset(tables_.frefOffset, tables_.fbiblAddresses, referenceId, kSmallestBibliographyEntry, "bibliography");
    platform::SpanStream stream = from(static_cast<std::uint64_t>(tables_.frefOffset + offset));
    platform::ByteReader in(stream, source_);
    const std::string text = readOrDamaged(source_, [&] { return readLongText(in); });
    UrbBibliography bibliography;
    const std::size_t bar = text.find('|');
    bibliography.description = text.substr(0, bar);
    if (bar != std::string::npos) bibliography.catalogueId = text.substr(bar + 1);
    return bibliography;
}

UrbReactionEntry UrbFile::readReactions(std::int32_t referenceId) {
    const std::int64_t offset =
        entryOffset(tables_.fReacOffset, tables_.fReacAddresses, referenceId, kSmallestReactionEntry, "reaction");
    platform::SpanStream stream = from(static_cast<std::uint64_t>(tables_.fReacOffset + offset));
    platform::ByteReader in(stream, source_);
    UrbReactionEntry entry;
    readOrDamaged(source_, [&] {
        entry.participants.resize(in.count(in.i32(), 4));
        for (std::int32_t& id : entry.participants) {
            id = in.i32();
            const std::int64_t structureId = std::abs(std::int64_t{id});
            if (structureId < 1 || structureId > structureCount())
                damaged("reactions of reference " + std::to_string(referenceId) + " name structure " + std::to_string(id));
        }
        const std::size_t records = in.count(in.i32(), kSmallestReactionRecord);
        entry.records.reserve(records);
        for (std::size_t k = 0; k < records; ++k) {
            auto record = std::make_unique<TReactionData>(kHighestRecordDataVersion);
            record->LoadFromStream(in);
            entry.records.push_back(std::move(record));
        }
    });
    return entry;
}

std::string UrbFile::getTermComment(std::int32_t row) {
    indexComments();
    const auto& numbers = tables_.fTermNumber;
    const auto found = std::lower_bound(numbers.begin(), numbers.end(), row);
    if (found == numbers.end() || *found != row) return {};
    const std::int32_t shift = tables_.fTermShift[static_cast<std::size_t>(found - numbers.begin())];
    platform::SpanStream stream = from(static_cast<std::uint64_t>(tables_.fCommentOffset) + static_cast<std::uint64_t>(shift));
    platform::ByteReader in(stream, source_);
    return readOrDamaged(source_, [&] { return readShortText(in); });
}

const UrbReactionEntry& UrbReactionCache::reactions(UrbFile& file, std::int32_t referenceId) {
    if (referenceId != fTemporaryReferatID) {
        clear();
        entry_ = file.readReactions(referenceId);
        fTemporaryReferatID = referenceId;
    }
    return entry_;
}

void UrbReactionCache::clear() {
    fTemporaryReferatID = 0;
    entry_ = {};
}

bool UrbReactionCache::copyReactionRecord(UrbFile& file, std::int32_t r, std::int32_t s, std::int32_t k, TReactionData& rr) {
    rr.ZeroData();
    const UrbReactionEntry& entry = reactions(file, r);
    const std::optional<UrbOccurrence> occurrence = findOccurrence(entry.participants, s, k);
    if (!occurrence || occurrence->reactionNumber >= entry.records.size()) return false;
    rr.Assign(*entry.records[occurrence->reactionNumber]);
    return true;
}

std::optional<UrbOccurrence> findOccurrence(const std::vector<std::int32_t>& participants, std::int32_t s, std::int32_t k) {
    if (s <= 0 || k < 0) return std::nullopt;
    const auto startsReaction = [&](std::size_t q) { return q > 0 && participants[q] > 0 && participants[q - 1] < 0; };
    std::size_t reactionNumber = 0;
    std::int32_t seen = 0;
    for (std::size_t p = 0; p < participants.size(); ++p) {
        if (startsReaction(p)) ++reactionNumber;
        if (participants[p] != s && participants[p] != -s) continue;
        if (seen++ < k) continue;
        UrbOccurrence occurrence;
        occurrence.position = p;
        occurrence.reactionNumber = reactionNumber;
        std::size_t begin = p;
        while (begin > 0 && !startsReaction(begin)) --begin;
        std::size_t end = p + 1;
        while (end < participants.size() && !startsReaction(end)) ++end;
        occurrence.reactionBegin = begin;
        occurrence.reactionEnd = end;
        return occurrence;
    }
    return std::nullopt;
}

}  // namespace app

/*
 * Reads and writes the binary form of a local database and turns its values into text and back.
 * TLocalHeaderManager handles the header, which carries the field list (TFullDBContent). A
 * TAllEntry is built from such a list and holds one TSingleEntry for each definition, so the list
 * has to be there before a record can be read. Values carry no type or name of their own in the
 * file: the order and types of the list alone tell which bytes belong to which field. Header and
 * records are each put together in memory and written behind their length.
 */
#include "app/local_database.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "core/text_fields.h"
#include "geometry/search_indices.h"
#include "platform/errors.h"
#include "platform/text_codec.h"

namespace app {

namespace {

// The largest length that the single length byte in front of a short text can hold.
constexpr std::size_t kShortTextCapacity = 255;
constexpr std::size_t kLimitTextCapacity = 31;  // MinValue, MaxValue, DefaultValue
constexpr std::size_t kFieldNameCapacity = 63;
// 4 + 8 + 8 bytes, as SaveToStreamDB writes them ahead of the fields.
constexpr std::size_t kRecordFixedPart = 20;  // version and two dates
constexpr int kReservedAreas = 3;

// ---- texts of the file: Windows-1251 bytes outside, UTF-8 inside ----

void writeShortText(platform::ByteWriter& out, std::string_view text) {
    // Cut after the conversion, where a character is one byte: 300 Cyrillic letters are 600 bytes
    // of UTF-8 but 300 here, and the first 255 are kept with no letter split.
    std::string bytes = platform::utf8ToCp1251(text);
    if (bytes.size() > kShortTextCapacity) bytes.resize(kShortTextCapacity);
    out.u8(static_cast<std::uint8_t>(bytes.size()));
    out.bytes(bytes.data(), bytes.size());
}

std::string readShortText(platform::ByteReader& in) {
    // The length goes through count before the string is allocated.
    const std::size_t length = in.count(in.u8(), 1);
    std::string bytes(length, '\0');
    in.bytes(bytes.data(), length);
    return platform::cp1251ToUtf8(bytes);
}

// A length byte and capacity bytes; the bytes past the length are written as 0.
void writeFixedText(platform::ByteWriter& out, std::string_view text, std::size_t capacity) {
    const std::string bytes = platform::toCp1251Field(text, capacity);
    // Takes 1 + capacity bytes whatever the text, which gives each field definition the same size.
    out.u8(static_cast<std::uint8_t>(bytes.size()));
    out.bytes(bytes.data(), bytes.size());
    for (std::size_t i = bytes.size(); i < capacity; ++i) out.u8(0);
}

std::string readFixedText(platform::ByteReader& in, std::size_t capacity, const char* what) {
    const std::uint8_t length = in.u8();
    std::string bytes(capacity, '\0');
    // The whole area is read, padding included, before the length is judged, so the stream stands
    // at the next item; the resize below then drops the padding.
    in.bytes(bytes.data(), capacity);
    if (length > capacity)
        in.fail(std::string(what) + " length " + std::to_string(length) + " exceeds its " + std::to_string(capacity) +
                " characters");
    bytes.resize(length);
    return platform::cp1251ToUtf8(bytes);
}

// A u32 length and that many bytes, read from the stream whose reader is given; the length must fit.
std::vector<std::byte> readBlock(platform::ByteReader& in, const char* what) {
    // Written as unsigned but read as signed: a length of 2^31 or more turns up negative and is
    // refused. The sign is tested before the cast, which would otherwise make a huge number of it.
    const std::int32_t length = in.i32();
    if (length < 0 || static_cast<std::uint64_t>(length) > in.remaining())
        in.fail(std::string(what) + " length " + std::to_string(length) + " does not fit the " + std::to_string(in.remaining()) +
                " bytes left");
    return in.bytes(static_cast<std::size_t>(length));
}

// The length does not count its own four bytes. It comes before the content, which is why callers
// fill a MemoryStream first.
void writeBlock(platform::Stream& S, const platform::MemoryStream& block) {
    platform::ByteWriter out(S);
    out.u32(static_cast<std::uint32_t>(block.size()));
    out.bytes(block.data());
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // Compares in upper case through the UTF-8 routine, so that Cyrillic field names match as
    // Latin ones do.
    return platform::upperCaseUtf8(a) == platform::upperCaseUtf8(b);
}

std::string trimmed(std::string_view text) {
    std::string s(text);
    core::TrimBlanks(s);
    return s;
}

// ---- numbers and dates as text ----

std::optional<float> parseFloat32(std::string_view text) {
    const std::optional<double> value = core::parseDecimal(text);
    if (!value) return std::nullopt;
    // A double may be finite and still too large for a float: 10^39 becomes infinity here and is
    // then refused.
    const auto single = static_cast<float>(*value);
    if (!std::isfinite(single)) return std::nullopt;
    return single;
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    const std::optional<long> value = core::parseInteger(text);
    // Matters where long has 64 bits; there 3000000000 parses well but does not fit the field.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

using Clock = std::chrono::system_clock;
// Day 0 of TDateTime, which counts days, with the time of day as the fraction: 1.5 is noon on 31
// December 1899.
constexpr std::chrono::sys_days kDateZero = std::chrono::year(1899) / 12 / 30;

// Splits a day count into calendar fields; 45000.25 gives 15 March 2023, 06:00:00. Empty for NaN,
// infinities and anything beyond 3,000,000 days (some 8,200 years) either way, which also keeps
// the count of seconds far inside 64 bits.
std::optional<std::tm> toCalendar(core::TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > 3'000'000) return std::nullopt;
    // Rounded to the nearest second before the day is split off, so that 0.999999 carries into the
    // next day as 00:00:00 and does not show 60 seconds.
    const auto seconds = static_cast<std::int64_t>(std::llround(value * 86400.0));
    const auto moment = kDateZero + std::chrono::seconds(seconds);
    // floor, not truncation: for -0.25 the day is 29 December 1899 and the time 18:00, whereas
    // truncation would leave a negative time of day.
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(moment - day);
    std::tm tm{};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    tm.tm_hour = static_cast<int>(time.hours().count());
    tm.tm_min = static_cast<int>(time.minutes().count());
    tm.tm_sec = static_cast<int>(time.seconds().count());
    return tm;
}

// The reverse of toCalendar, to the second. The date must exist; parseDateTime checks that before
// it calls.
core::TDateTime fromCalendar(const std::tm& tm) {
    const std::chrono::year_month_day date{std::chrono::year(tm.tm_year + 1900),
                                           std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                           std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
    const auto days = (std::chrono::sys_days(date) - kDateZero).count();
    return static_cast<double>(days) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// Dates are shown and read in the user's date and time format.
const std::locale& userLocale() {
    // An environment naming no installed locale falls back to the classic one.
    static const std::locale locale =
        platform::absorbAnyFailure([] { return std::locale(""); }, [](const std::exception&) { return std::locale::classic(); });
    // Made on the first call and kept, so a later change of the environment's locale has no effect
    // on dates.
    return locale;
}

}  // namespace

// Gives an empty text for a value toCalendar refuses.
std::string formatDateTime(core::TDateTime value) {
    const std::optional<std::tm> tm = toCalendar(value);
    if (!tm) return {};
    std::ostringstream out;
    out.imbue(userLocale());
    out << std::put_time(&*tm, "%x %X");
    return out.str();
}

// Tries date with time first, then the date alone, for which the zeroed tm leaves midnight. Empty
// when neither format takes the whole text.
std::optional<core::TDateTime> parseDateTime(std::string_view text) {
    for (const char* format : {"%x %X", "%x"}) {
        // Both tm and stream are new for each format, since a failed attempt may have filled some
        // fields and consumed some characters.
        std::tm tm{};
        std::istringstream in{std::string(text)};
        in.imbue(userLocale());
        in >> std::get_time(&tm, format);
        if (in.fail()) continue;
        in >> std::ws;
        // Anything but blanks after the date rejects the format. The test is for eof, not fail:
        // skipping blanks on a stream already at its end may itself set the fail bit.
        if (!in.eof()) continue;
        const std::chrono::year_month_day date{std::chrono::year(tm.tm_year + 1900),
                                               std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                               std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
        // get_time checks each number by itself, so 31 April gets through it; without this test
        // the conversion to days would make it 1 May.
        if (!date.ok()) continue;
        return fromCalendar(tm);
    }
    return std::nullopt;
}

// In UTC: the system clock's time is used with no time zone applied. The count is of milliseconds,
// hence the division by 86,400,000 for days.
core::TDateTime nowAsDateTime() {
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kDateZero).count();
    return static_cast<double>(seconds) / 86'400'000.0;
}

// ---- errors ----

LocalDatabaseError::LocalDatabaseError(const std::string& message, std::string detail)
    : platform::EInOutError(message), detail_(std::move(detail)) {}

// Does not return. The message names just the file, for the user; what exactly was wrong travels
// separately as the detail.
void failDamagedFile(const std::string& source, const std::string& detail) {
    throw LocalDatabaseError(platform::formatMessage("Ошибка в файле: %s", {source}), detail);
}

std::string notLocalDataMessage() { return "Это не локальные данные!"; }

// ---- the field list ----

void TFullDBContent::SaveToStream(platform::Stream& S) const {
    // The number of fields is stored in 16 bits; a larger list is refused before a byte is
    // written.
    if (FData.size() > 0xFFFF) throw platform::EInOutError("More than 65535 fields");
    platform::ByteWriter out(S);
    out.u16(static_cast<std::uint16_t>(FData.size()));
    for (const TSingleBase& base : FData) {
        // A definition takes 4 + 4 + 1 + 1 + 3 × 32 + 64 = 170 bytes. LoadFromStream reads in this
        // same order, so a change here needs its match there.
        out.i32(base.DataType);
        out.i32(base.ArraySize);
        out.u8(base.IsRange ? 1 : 0);
        out.u8(base.IsIncrementad ? 1 : 0);
        writeFixedText(out, base.MinValue, kLimitTextCapacity);
        writeFixedText(out, base.MaxValue, kLimitTextCapacity);
        writeFixedText(out, base.DefaultValue, kLimitTextCapacity);
        writeFixedText(out, base.FieldName, kFieldNameCapacity);
    }
}

void TFullDBContent::LoadFromStream(platform::Stream& S, const std::string& source) {
    platform::ByteReader in(S, source);
    const std::size_t count = in.count(in.u16(), kFieldDefinitionSize);
    // Filled aside and moved in at the end: if reading fails midway, the old list stays whole.
    std::vector<TSingleBase> data(count);
    for (TSingleBase& base : data) {
        base.DataType = in.i32();
        base.ArraySize = in.i32();
        base.IsRange = in.u8() != 0;
        base.IsIncrementad = in.u8() != 0;
        base.MinValue = readFixedText(in, kLimitTextCapacity, "MinValue");
        base.MaxValue = readFixedText(in, kLimitTextCapacity, "MaxValue");
        base.DefaultValue = readFixedText(in, kLimitTextCapacity, "DefaultValue");
        base.FieldName = readFixedText(in, kFieldNameCapacity, "FieldName");
    }
    FData = std::move(data);
}

// ---- one value ----

TSingleEntry::TSingleEntry(const TSingleBase& ABase) : FBase(ABase) {
    // A structure field has its molecule from the start, and saving, loading and the text
    // conversions use it without a null test.
    if (FBase.DataType == kFieldStructure) FMolecule = std::make_unique<core::TSimpleMolecule>();
}

// Numbers get the marks for a missing value, not 0, so that AsString can show them as empty; a
// real 0 stays distinct.
void TSingleEntry::ZeroData() {
    if (FMolecule) FMolecule->MoleculeZero();
    FFormula = core::TFormula{};
    FL = core::MissingInteger;
    FR = core::MissingSingle;
    FS.clear();
    FB = false;
    FPicture.reset();
    FD = 0;
}

// Writes the bare value. A type not listed writes nothing and LoadFromStream reads nothing for it,
// so the two stay in step.
void TSingleEntry::SaveToStream(platform::Stream& S) const {
    platform::ByteWriter out(S);
    switch (FBase.DataType) {
        case kFieldStructure: FMolecule->SaveToStream(S); break;
        case kFieldFormula: core::WriteFormulaToStream(S, FFormula); break;
        case kFieldNumber:
        case kFieldNumber4: out.f32(FR); break;
        case kFieldInteger:
        case kFieldInteger7: out.i32(FL); break;
        case kFieldText:
        case kFieldLines: writeShortText(out, FS); break;
        case kFieldBoolean: out.u8(FB ? 1 : 0); break;
        case kFieldPicture:
            // No picture is a single 0 byte, with no size after it; the loader stops at that byte
            // too.
            if (!FPicture || FPicture->kind == 0) {
                out.u8(0);
            } else {
                out.u8(FPicture->kind);
                out.u32(static_cast<std::uint32_t>(FPicture->bytes.size()));
                out.bytes(FPicture->bytes);
            }
            break;
        case kFieldDateTime: out.f64(FD); break;
        default: break;
    }
}

void TSingleEntry::LoadFromStream(platform::Stream& S, const std::string& source) {
    // This reader and the molecule's own loader work on the same stream in turn, each going on
    // from where the other left it.
    platform::ByteReader in(S, source);
    switch (FBase.DataType) {
        case kFieldStructure: {
            const std::uint64_t start = in.offset();
            const std::int32_t length = FMolecule->LoadFromStream(S, true, true);
            if (length <= 0) {
                // Back to the start of the structure, so that the failure is raised there and not
                // wherever the molecule's reader stopped.
                S.seek(start);
                in.fail("structure record does not read (" + std::to_string(length) + ")");
            }
            break;
        }
        case kFieldFormula: {
            core::TFormula formula;
            formula.ND = in.u8();
            // Each element takes 3 bytes, one in the first list and two in the second. Three
            // elements need 9 after the count, and that is checked before either list is read.
            in.count(formula.ND, 3);
            for (int i = 0; i < formula.ND; ++i) formula.EList[static_cast<std::size_t>(i)] = in.u8();
            for (int i = 0; i < formula.ND; ++i) formula.ENumber[static_cast<std::size_t>(i)] = in.u16();
            FFormula = formula;
            break;
        }
        case kFieldNumber:
        case kFieldNumber4: FR = in.f32(); break;
        case kFieldInteger:
        case kFieldInteger7: FL = in.i32(); break;
        case kFieldText:
        case kFieldLines: FS = readShortText(in); break;
        case kFieldBoolean: FB = in.u8() != 0; break;
        case kFieldPicture: {
            FPicture.reset();
            const std::uint8_t kind = in.u8();
            if (kind == 0) break;
            const std::int64_t size = in.i32();
            // Read whatever the kind is, so that the next field begins at the right byte even when
            // the picture is dropped.
            std::vector<std::byte> bytes = in.bytes(in.count(size, 1));
            // Only a bitmap or a metafile is a picture; other kinds are passed over.
            if (kind == 1 || kind == 2) FPicture = LocalPicture{kind, std::move(bytes)};
            break;
        }
        case kFieldDateTime: FD = in.f64(); break;
        default: break;
    }
}

// Missing numbers and pictures give an empty text. Numbers are shown with two decimals, so passing
// a value through text can lose digits: 180.157 comes out as 180.16.
std::string TSingleEntry::AsString() const {
    switch (FBase.DataType) {
        case kFieldStructure: return MoleculeToMolfile(*FMolecule);
        case kFieldFormula: return core::FormulaToText(FFormula);
        case kFieldNumber:
        // A number that is no number (NaN bits in the file) reads as a missing one, as parseDecimal would.
        case kFieldNumber4:
            return FR == core::MissingSingle ? std::string() : core::fixedDecimals(FR, 2, core::ZeroSign::Kept).value_or("");
        case kFieldInteger:
        case kFieldInteger7: return FL == core::MissingInteger ? std::string() : std::to_string(FL);
        case kFieldText:
        case kFieldLines: return FS;
        case kFieldBoolean: return FB ? "true" : "false";
        case kFieldDateTime: return formatDateTime(FD);
        default: return {};
    }
}

void TSingleEntry::SetAsString(std::string_view text) {
    // Cleared first: text that does not parse leaves the field empty, not with its former value. A
    // picture has no text form and is just cleared.
    ZeroData();
    switch (FBase.DataType) {
        case kFieldStructure:
            // Indices are calculated only for a structure that was read and has atoms.
            if (MolfileToMolecule(*FMolecule, text) && FMolecule->nAtoms() > 0) geometry::CalculateAllIndeces(*FMolecule);
            break;
        case kFieldFormula: {
            std::string rest(text);
            core::TFormula formula;
            core::ParseFormulaText(rest, formula);
            // The parser takes off what it understands; a remainder means the text is no formula
            // as a whole, and then none of it is kept.
            if (rest.empty()) FFormula = formula;
            break;
        }
        case kFieldNumber:
        case kFieldNumber4: FR = parseFloat32(trimmed(text)).value_or(core::MissingSingle); break;
        case kFieldInteger:
        case kFieldInteger7: FL = parseInt32(trimmed(text)).value_or(core::MissingInteger); break;
        case kFieldText:
        case kFieldLines: FS = std::string(text); break;
        case kFieldBoolean: {
            const std::string value = trimmed(text);
            // The first letter decides: "true" and "T" are true, while "yes", "1" and an empty
            // text are false.
            FB = !value.empty() && (value.front() == 'T' || value.front() == 't');
            break;
        }
        case kFieldDateTime: FD = parseDateTime(trimmed(text)).value_or(0); break;
        default: break;
    }
}

// ---- one record ----

TAllEntry::TAllEntry(const TFullDBContent* AContent) {
    // Without a field list the record has no fields; saving then writes nothing for it and loading
    // reads nothing.
    if (!AContent) return;
    FSingleEntry.reserve(AContent->Data().size());
    for (const TSingleBase& base : AContent->Data()) FSingleEntry.emplace_back(base);
}

TSingleEntry* TAllEntry::GetSingleEntry(std::int32_t index) {
    // Null for an index outside the record, so callers must test the result.
    return index >= 0 && index < FieldCount() ? &FSingleEntry[static_cast<std::size_t>(index)] : nullptr;
}

const TSingleEntry* TAllEntry::GetSingleEntry(std::int32_t index) const {
    return index >= 0 && index < FieldCount() ? &FSingleEntry[static_cast<std::size_t>(index)] : nullptr;
}

// Case is ignored, and the first of several fields with equal names is found. Null when there is
// none.
TSingleEntry* TAllEntry::SEFromName(std::string_view Name) {
    for (TSingleEntry& entry : FSingleEntry)
        if (equalIgnoringCase(entry.Base().FieldName, Name)) return &entry;
    return nullptr;
}

void TAllEntry::SaveToStream(platform::Stream& S) const {
    for (const TSingleEntry& entry : FSingleEntry) entry.SaveToStream(S);
}

void TAllEntry::LoadFromStream(platform::Stream& S, const std::string& source) {
    for (TSingleEntry& entry : FSingleEntry) entry.LoadFromStream(S, source);
}

void TAllEntry::SaveToStreamDB(platform::Stream& S) const {
    platform::MemoryStream block;
    platform::ByteWriter out(block);
    // The current version is written, whatever version the record was loaded with.
    out.i32(kLocalRecordDataVersion);
    out.f64(FCreationDate);
    out.f64(FEditionDate);
    SaveToStream(block);
    writeBlock(S, block);
}

void TAllEntry::LoadFromStreamDB(platform::Stream& S, const std::string& source) {
    platform::ByteReader outer(S, source);
    const std::uint64_t blockStart = outer.offset();
    // The whole block is taken from S before its content is looked at, so S already stands at the
    // next record if a field then fails to read.
    const std::vector<std::byte> bytes = readBlock(outer, "record block");
    // After the block is read but before it is parsed: a block that does not fit leaves the old
    // values, while a failure further on leaves a record emptied or partly filled.
    ZeroData();
    platform::MemoryStream block(bytes);
    // Offsets of errors inside the block count from the start of the file.
    const std::string where = source + " (record at " + std::to_string(blockStart) + ")";
    platform::ByteReader in(block, where);
    if (bytes.size() < kRecordFixedPart)
        in.fail("record block of " + std::to_string(bytes.size()) + " bytes is shorter than its fixed part");
    fRecordDataVersion = in.i32();
    FCreationDate = in.f64();
    FEditionDate = in.f64();
    for (TSingleEntry& entry : FSingleEntry) {
        // With three fields in the list and a record written for two, the third keeps the empty
        // value ZeroData gave it. Bytes left over after the last field are not looked at.
        if (block.remaining() == 0) break;  // a record of a shorter field list: the rest stays empty
        entry.LoadFromStream(block, where);
    }
}

void TAllEntry::ZeroData() {
    for (TSingleEntry& entry : FSingleEntry) entry.ZeroData();
}

// Replaces the whole record: a field with no line in Data ends up empty. Lines without '=' or with
// an unknown name are skipped, and the last line for a field wins. The creation date stays.
void TAllEntry::SetData(const core::TStringList& Data) {
    ZeroData();
    FEditionDate = nowAsDateTime();
    for (int i = 0; i < Data.Count(); ++i) {
        const std::string& line = Data.Strings(i);
        // The first '=' divides name from value, so a value may hold more of them: "Note=a=b" sets
        // Note to "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (TSingleEntry* entry = SEFromName(std::string_view(line).substr(0, equals)))
            entry->SetAsString(std::string_view(line).substr(equals + 1));
    }
}

// ---- the header ----

void TLocalHeaderManager::SaveToStream(platform::Stream& S) const {
    platform::MemoryStream block;
    platform::ByteWriter out(block);
    out.i32(kLocalDatabaseMagic);
    out.i32(kLocalHeaderVersion);
    out.i32(FDBDataVersion);
    out.f64(FEditDate);
    out.f64(FCreationDate);
    out.f64(FLastAccessDate);
    // Two numbers and three bytes that are written as 0; the loader skips these 11 bytes unread.
    out.i32(0);
    out.i32(0);
    out.u8(0);
    out.u8(0);
    out.u8(0);
    // The texts have no labels in the file, so the loader's list must name them in this same
    // order.
    for (const std::string* text :
         {&Comment, &OpenPassword, &ExportPassword, &DBDescription, &URLAddress, &URLText, &Owner, &Copyright, &Email})
        writeShortText(out, *text);
    FContent.SaveToStream(block);
    // Each area is an empty block, a zero length alone; the loader also passes over areas that
    // hold something.
    for (int area = 0; area < kReservedAreas; ++area) out.u32(0);
    writeBlock(S, block);
}

void TLocalHeaderManager::LoadFromStream(platform::Stream& S, const std::string& source) {
    platform::ByteReader outer(S, source);
    const std::int32_t length = outer.i32();
    // The magic first: a file of another kind is told so, not called damaged.
    if (outer.remaining() < 4 || outer.i32() != kLocalDatabaseMagic) throw platform::EInOutError(notLocalDataMessage());
    // The length counts the magic, already consumed, hence the 4 taken off. Testing for less than
    // 4 first keeps the subtraction from going negative and wrapping in the cast.
    if (length < 4 || static_cast<std::uint64_t>(length - 4) > outer.remaining())
        outer.fail("header length " + std::to_string(length) + " does not fit the file");
    const std::vector<std::byte> bytes = outer.bytes(static_cast<std::size_t>(length - 4));
    platform::MemoryStream block(bytes);
    platform::ByteReader in(block, source + " (header)");

    // Filled aside and moved into place at the end, so a header that fails to read leaves this one
    // as it was.
    TLocalHeaderManager read;
    read.FDBHeaderVersion = in.i32();
    read.FDBDataVersion = in.i32();
    read.FEditDate = in.f64();
    read.FCreationDate = in.f64();
    read.FLastAccessDate = in.f64();
    in.skip(4 + 4 + 1 + 1 + 1);
    for (std::string* text : {&read.Comment, &read.OpenPassword, &read.ExportPassword, &read.DBDescription, &read.URLAddress,
                              &read.URLText, &read.Owner, &read.Copyright, &read.Email})
        *text = readShortText(in);
    read.FContent.LoadFromStream(block, in.source());
    for (int area = 0; area < kReservedAreas; ++area) {
        const std::int32_t size = in.i32();
        in.skip(in.count(size, 1));
    }
    *this = std::move(read);
}

// Starts a new header from a list of names, each with its type and size packed in the item's
// number. Dates are set to now and any former field list is dropped; Comment is not among the
// texts cleared and keeps its value.
void TLocalHeaderManager::CreateFieldList(const core::TStringList& FieldList) {
    const core::TDateTime now = nowAsDateTime();
    FEditDate = FCreationDate = FLastAccessDate = now;
    for (std::string* text : {&OpenPassword, &ExportPassword, &DBDescription, &URLAddress, &URLText, &Owner, &Copyright, &Email})
        text->clear();
    std::vector<TSingleBase>& data = FContent.Data();
    data.clear();
    for (int i = 0; i < FieldList.Count(); ++i) {
        // Type in the low 16 bits, array size in the high 16: 0x00140007 is type 7 with size 20.
        // Unsigned, so that the shift brings in no sign bits.
        const auto packed = static_cast<std::uint32_t>(FieldList.number(i));
        TSingleBase base;
        base.DataType = static_cast<std::int32_t>(packed & 0xFFFF);
        base.ArraySize = static_cast<std::int32_t>(packed >> 16);
        base.FieldName = std::string(platform::utf8Prefix(FieldList.Strings(i), kFieldNameCapacity));
        data.push_back(std::move(base));
    }
    // Structure, formula and molecular weight to the front; a definition moved to p is not looked
    // at again.
    const auto isWeight = [](const TSingleBase& base) {
        const std::string name = platform::upperCaseUtf8(base.FieldName);
        // Both parts may stand anywhere in the name, in either case: "Mol. weight" is found, "MW"
        // is not.
        return name.find("MOL") != std::string::npos && name.find("WEIGHT") != std::string::npos;
    };
    // Weight, structure, formula: p = 0 swaps the weight with the formula, p = 1 swaps the
    // structure to the front, giving structure, formula, weight. Since these are swaps, a
    // displaced field goes to the place the other came from, and the order of the remaining fields
    // may change. The size tests keep a list of one or two fields from being indexed past its end.
    for (std::size_t p = 0; p < data.size(); ++p) {
        const TSingleBase& base = data[p];
        if (base.DataType == kFieldStructure && p > 0) std::swap(data[p], data[0]);
        else if (base.DataType == kFieldFormula && p != 1 && data.size() > 1) std::swap(data[p], data[1]);
        else if (base.DataType == kFieldNumber && p != 2 && data.size() > 2 && isWeight(base)) std::swap(data[p], data[2]);
    }
}

}  // namespace app

#pragma once
// The local database file ("comp.ldb" and the SD import's bases): a header block that describes the
// base and its fields, then one block per record with a value for every field. Each block is
// preceded by its 32-bit length; the file has no record count and no index.
//
// File texts are single-byte Windows-1251; in memory they are UTF-8 (converted here, at the file
// boundary). Readers check every length against the bytes that are there: a damaged file is refused
// with "Ошибка в файле: <file>", never read past.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common.h"
#include "core/formula.h"
#include "core/molecule.h"
#include "core/string_list.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace app {

inline constexpr std::int32_t kLocalDatabaseMagic = -2222222;  // bytes 72 17 DE FF
inline constexpr std::int32_t kLocalHeaderVersion = 1;
inline constexpr std::int32_t kLocalDataVersion = 3;
inline constexpr std::int32_t kLocalRecordDataVersion = 7;
inline constexpr std::size_t kFieldDefinitionSize = 170;

// Data type codes of a field. Codes that share an encoding are told apart by who looks at them:
// numeric search takes 3 and 5 only, the registry reads 4 as 3, the field-list order takes 3 as the
// molecular weight, the SD import makes 8 for values of several lines.
enum LocalFieldType : std::int32_t {
    kFieldNone = 0,
    kFieldStructure = 1,
    kFieldFormula = 2,
    kFieldNumber = 3,
    kFieldNumber4 = 4,
    kFieldInteger = 5,
    kFieldText = 6,
    kFieldInteger7 = 7,
    kFieldLines = 8,
    kFieldBoolean = 9,
    kFieldPicture = 12,
    kFieldDateTime = 14,
};
inline bool isNumberField(std::int32_t type) { return type == kFieldNumber || type == kFieldNumber4; }
inline bool isIntegerField(std::int32_t type) { return type == kFieldInteger || type == kFieldInteger7; }
inline bool isTextField(std::int32_t type) { return type == kFieldText || type == kFieldLines; }

// The refusal of a damaged file: what() is the system's message ("Ошибка в файле: comp.ldb"),
// detail() what was wrong and where, for tests and for whoever examines the file.
struct LocalDatabaseError : platform::EInOutError {
    LocalDatabaseError(const std::string& message, std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};
// "Ошибка в файле: <source>", with the reason as detail.
[[noreturn]] void failDamagedFile(const std::string& source, const std::string& detail);
// "Это не локальные данные!".
std::string notLocalDataMessage();

// A field definition, 170 bytes in the file:
//   0   4  DataType
//   4   4  ArraySize
//   8   1  IsRange (0 or 1)
//   9   1  IsIncrementad (0 or 1)
//  10  32  MinValue: length byte and up to 31 characters
//  42  32  MaxValue, the same
//  74  32  DefaultValue, the same
// 106  64  FieldName: length byte and up to 63 characters
// Bytes past a text's length byte carry no meaning.
struct TSingleBase {
    std::int32_t DataType = kFieldNone;
    std::int32_t ArraySize = 0;
    bool IsRange = false;
    bool IsIncrementad = false;
    std::string MinValue;
    std::string MaxValue;
    std::string DefaultValue;
    std::string FieldName;
};

// The field list. Stream form: u16 count F, then F definitions.
class TFullDBContent {
public:
    std::vector<TSingleBase>& Data() { return FData; }
    const std::vector<TSingleBase>& Data() const { return FData; }

    void SaveToStream(platform::Stream& S) const;
    // All or nothing: a short or damaged list raises ParseError (naming source) and leaves this one
    // as it was.
    void LoadFromStream(platform::Stream& S, const std::string& source);

private:
    std::vector<TSingleBase> FData;
};

// A picture value kept as the bytes it was stored with: kind 1 a bitmap, 2 a metafile, as the
// writing program's graphics saved them. This program neither draws nor changes them.
struct LocalPicture {
    std::uint8_t kind = 0;
    std::vector<std::byte> bytes;
};

// One field value.
class TSingleEntry {
public:
    explicit TSingleEntry(const TSingleBase& ABase);

    const TSingleBase& Base() const { return FBase; }
    bool BooleanValue() const { return FB; }
    void SetBooleanValue(bool v) { FB = v; }
    std::int32_t LongValue() const { return FL; }
    void SetLongValue(std::int32_t v) { FL = v; }
    float RealValue() const { return FR; }
    void SetRealValue(float v) { FR = v; }
    core::TDateTime DateValue() const { return FD; }
    void SetDateValue(core::TDateTime v) { FD = v; }
    const std::string& Stringvalue() const { return FS; }
    void SetStringvalue(std::string v) { FS = std::move(v); }
    // The structure of a structure field; null for other types.
    core::TSimpleMolecule* Molecule() const { return FMolecule.get(); }
    // The formula of a formula field (empty for other types).
    const core::TFormula& Formula() const { return FFormula; }
    core::TFormula& Formula() { return FFormula; }
    // The picture of a picture field; empty when there is none.
    const std::optional<LocalPicture>& Picture() const { return FPicture; }
    void SetPicture(std::optional<LocalPicture> picture) { FPicture = std::move(picture); }

    // The value in the encoding of the field's type.
    void SaveToStream(platform::Stream& S) const;
    // Reads the value; a value the data cannot hold (a short read, a picture size or formula past
    // the end, a structure record that does not read) raises ParseError naming source.
    void LoadFromStream(platform::Stream& S, const std::string& source);
    void ZeroData();

    // The value as text: numbers with a point and 2 decimals whatever the locale, missing values
    // empty, yes/no "true"/"false", a structure as its reduced molfile, pictures and no-value types
    // empty.
    std::string AsString() const;
    // ZeroData, then the text read as the field's type; a text that does not parse leaves the empty
    // value.
    void SetAsString(std::string_view text);

private:
    TSingleBase FBase;
    bool FB = false;
    std::int32_t FL = core::MissingInteger;
    float FR = core::MissingSingle;
    core::TDateTime FD = 0;
    std::string FS;
    std::unique_ptr<core::TSimpleMolecule> FMolecule;
    core::TFormula FFormula;
    std::optional<LocalPicture> FPicture;
};

// One record: an entry per field definition, in order.
class TAllEntry {
public:
    // No content: no entries.
    explicit TAllEntry(const TFullDBContent* AContent);

    std::int32_t FieldCount() const { return static_cast<std::int32_t>(FSingleEntry.size()); }
    // The entry at 0-based index; null out of range.
    TSingleEntry* GetSingleEntry(std::int32_t index);
    const TSingleEntry* GetSingleEntry(std::int32_t index) const;
    // The first entry whose field name equals Name without regard to case; null when none.
    TSingleEntry* SEFromName(std::string_view Name);
    void ClearEntries() { FSingleEntry.clear(); }

    std::int32_t PhysicalEN() const { return FPhysicalEN; }
    void SetPhysicalEN(std::int32_t v) { FPhysicalEN = v; }
    std::int32_t RecordDataVersion() const { return fRecordDataVersion; }
    core::TDateTime CreationDate() const { return FCreationDate; }
    void SetCreationDate(core::TDateTime v) { FCreationDate = v; }
    core::TDateTime EditDate() const { return FEditionDate; }
    void SetEditDate(core::TDateTime v) { FEditionDate = v; }

    // The values of all entries in order, with nothing before them.
    void SaveToStream(platform::Stream& S) const;
    void LoadFromStream(platform::Stream& S, const std::string& source);
    // The record block: its u32 length, then
    //   0  4  record data version (written 7)
    //   4  8  creation date
    //  12  8  edit date
    //  20     the values
    void SaveToStreamDB(platform::Stream& S) const;
    // Reads the length and the block; the reader is left just after the block. A block that ends
    // before a value begins leaves that value and the rest empty (a record written for a shorter
    // field list); a value cut inside, or a block longer than the data, raises ParseError.
    void LoadFromStreamDB(platform::Stream& S, const std::string& source);
    void ZeroData();
    // ZeroData, EditDate := now, then every "name=value" line to the field of that name.
    void SetData(const core::TStringList& Data);

private:
    std::vector<TSingleEntry> FSingleEntry;
    std::int32_t FPhysicalEN = 0;
    std::int32_t fRecordDataVersion = kLocalRecordDataVersion;
    core::TDateTime FCreationDate = 0;
    core::TDateTime FEditionDate = 0;
};

// The header block.
class TLocalHeaderManager {
public:
    TLocalHeaderManager() = default;

    TFullDBContent& Content() { return FContent; }
    const TFullDBContent& Content() const { return FContent; }
    std::int32_t DataVersion() const { return FDBDataVersion; }
    void SetDataVersion(std::int32_t v) { FDBDataVersion = v; }
    std::int32_t HeaderVersion() const { return FDBHeaderVersion; }
    core::TDateTime EditDate() const { return FEditDate; }
    core::TDateTime CreationDate() const { return FCreationDate; }
    core::TDateTime LastAccessDate() const { return FLastAccessDate; }

    // The nine descriptive texts: stored and loaded, never compared or shown.
    std::string Comment, OpenPassword, ExportPassword, DBDescription, URLAddress, URLText, Owner, Copyright, Email;

    // Its u32 length, then the block (header version 1 whatever was read):
    //   0  4  magic -2222222
    //   4  4  header version
    //   8  4  data version
    //  12  8  date of the last edit
    //  20  8  date of creation
    //  28  8  date of the last access
    //  36 11  reserved (4, 4, 1, 1, 1 bytes of 0)
    //  47     nine short texts: Comment, OpenPassword, ExportPassword, DBDescription, URLAddress,
    //         URLText, Owner, Copyright, Email
    //         the field list (u16 count, 170 bytes each)
    //         three reserved areas: u32 length n and n bytes each
    void SaveToStream(platform::Stream& S) const;
    // All or nothing. A wrong magic raises EInOutError "Это не локальные данные!"; lengths that the
    // data cannot hold raise ParseError.
    void LoadFromStream(platform::Stream& S, const std::string& source);
    // Dates := now, texts but Comment emptied, then a field per item (the name cut to 63 characters,
    // the type in the low 16 bits of the item's number, ArraySize in the high 16), then structure,
    // formula and molecular-weight fields brought to positions 1, 2 and 3.
    void CreateFieldList(const core::TStringList& FieldList);

private:
    TFullDBContent FContent;
    core::TDateTime FEditDate = 0;
    core::TDateTime FCreationDate = 0;
    core::TDateTime FLastAccessDate = 0;
    std::int32_t FDBHeaderVersion = kLocalHeaderVersion;
    std::int32_t FDBDataVersion = kLocalDataVersion;
};

// The reduced molfile of a structure field: V2000 connection table and the APO, CHG, RAD and UNS
// property lines, lines ended by CR LF. Empty text when the molecule cannot be written.
std::string MoleculeToMolfile(core::TSimpleMolecule& molecule);
// Reads the reduced molfile into molecule; false, with molecule unchanged and the reason in its
// last error, when the text does not read.
bool MolfileToMolecule(core::TSimpleMolecule& molecule, std::string_view text);

// The current time as a day count since 30 December 1899.
core::TDateTime nowAsDateTime();
// A date and time in the user's format, and back; empty text and nothing for what is none.
std::string formatDateTime(core::TDateTime value);
std::optional<core::TDateTime> parseDateTime(std::string_view text);

}  // namespace app

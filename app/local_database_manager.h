#pragma once
// Opening, creating, importing, reading, appending to, indexing and searching a local database file.
// No file stays open between calls: every operation opens the file, does its work and closes it.
//
// Record numbers: a physical number p (1..N) is the position of a record block in the file; a
// logical number n (1..selection count) is a position in the selection, which maps it to a physical
// number. Where an operation takes LogicalEN: 1 or more is logical, -p is physical record p, 0 is no
// record.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/local_database.h"
#include "core/formula.h"
#include "core/molecule.h"
#include "core/string_list.h"
#include "platform/component.h"
#include "platform/ref_counted.h"

namespace app {

class TLocalDatabaseManager;

// Called with the work done and the whole; setting IsCancelled asks the caller to stop.
using TProgressEvent =
    std::function<void(TLocalDatabaseManager& Sender, std::int32_t Current, std::int32_t Total, bool& IsCancelled)>;

// "Не могу открыть файл: %s", "Ошибка в файле: %s", "Загрузка базы прервана пользователем".
std::string cannotOpenFileMessage(const std::string& fileName);
std::string damagedFileMessage(const std::string& fileName);
std::string loadCancelledMessage();

// Records of an SD import that did not become records of the base, with the reason.
struct ImportFailure {
    std::int32_t sdRecord = 0;  // 1-based position of the molecule in the SD file
    std::string reason;
};

// Lives as long as its holders (AddRef, release; platform::Ref holds it): the last release frees it.
class TLocalDatabaseManager : public platform::RefCounted {
public:
    // Without ANewFieldList: opens the existing file. With one item whose number is 0: creates the
    // base at AFileName from the SD file the item names. Otherwise: creates an empty base with the
    // field list (item text = name, number = type in the low 16 bits, ArraySize in the high 16),
    // overwriting any file there. Then the record scan. Errors propagate (EInOutError and its kinds:
    // "Не могу открыть файл: %s", "Ошибка в файле: %s", "Это не локальные данные!"), and no manager
    // results. AOwner, which may be null, is kept as the manager's owner.
    static platform::Ref<TLocalDatabaseManager> Create(platform::TComponent* AOwner, std::filesystem::path AFileName,
                                                       const core::TStringList* ANewFieldList = nullptr,
                                                       const TProgressEvent& AProgress = {});

    platform::TComponent* Owner() const { return FOwner; }
    const std::filesystem::path& FileName() const { return FFileName; }
    TLocalHeaderManager& HeaderMan() { return FHeaderMan; }
    const TFullDBContent& DataDB() const { return FHeaderMan.Content(); }
    std::int32_t DataVersion() const { return FHeaderMan.DataVersion(); }
    std::int32_t PhysicalRecordNumber() const;
    const std::vector<std::int32_t>& Selection() const { return FSelection; }
    bool ReadOnly() const { return FReadOnly; }
    bool CanModify() const { return FCanModify; }
    void SetCanModify(bool v) { FCanModify = v; }
    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }
    // The data version of the last record block the scan met.
    std::int32_t RecordDataVersion() const { return fRecordDataVersion; }
    // Records the last scan found in error: the scan empties the list, and a damaged block fails
    // the scan instead, so it stays empty.
    const std::vector<std::int32_t>& ErrorRecords() const { return FErrorRecords; }
    // The SD import's records that were left out (the import itself goes on).
    const std::vector<ImportFailure>& ImportFailures() const { return FImportFailures; }

    std::unique_ptr<TAllEntry> CreateAllEntry() const;

    // ---- reading ----
    std::int32_t LogicalToPhysical(std::int32_t LogicalEN) const;
    // DM emptied, then the record read into it; false for no record.
    bool ReadRecord(std::int32_t LogicalEN, TAllEntry& DM) const;
    // SM emptied, then the structure of physical record |EntryNo|: the first structure field, or
    // with FieldName the last structure field of that name (the first when none has it).
    void GetStructure(std::int32_t EntryNo, core::TSimpleMolecule& SM, std::string_view FieldName = {}) const;
    // The compound look-up: the first record whose field "II" holds recID gives the structure (into
    // sm when given, the last structure field), sName from "SN" and sNamerus from "SN-RUS". Without
    // such a record all three are empty. Integer keys are compared exactly.
    void getData(std::int32_t recID, core::TSimpleMolecule* sm, std::string& sName, std::string& sNamerus) const;
    // Every field name in order, the data type as the item's number.
    void GetFieldNames(core::TStringList& Fields) const;
    bool FieldExists(std::string_view fieldName) const;
    std::string GetIndexOrderedValue(std::int32_t LogicalEN, std::string_view FieldName, std::string_view EnumeratorName = {});

    // ---- writing ----
    // Results: 0 done, 1 read-only file, 2 CanModify false, 3 failed (the file is left as it was).
    // A block cut by an interrupted append is cut off before the new one is written.
    std::int32_t AppendSingleRecord(TAllEntry& DM);
    // 4 when DM was not read from this record. A block of the old length is written over the old
    // one; otherwise the file is rewritten through ".tmpdata" beside it.
    std::int32_t EditRecord(std::int32_t LogicalEN, TAllEntry& DM);
    std::int32_t DeleteRecord(std::int32_t LogicalEN);
    // Rewrites the file with the current header, then scans it again.
    void EditHeader();
    // Appends the record of a block as SaveToStreamDB writes it (length word and block); no block:
    // nothing, result 0.
    std::int32_t AppendDocumentFromHandle(const std::vector<std::byte>* H);
    // Appends every record of FromCopy's selection, values matched by position; stops after the first
    // append that fails or a cancel. The number of records handled, the failed one included.
    std::int32_t CopyFromManager(TLocalDatabaseManager& FromCopy, const TProgressEvent& AProgress = {});

    // ---- indexes and searches ----
    // Builds the index data of the named fields (types 2 to 8, ArraySize 0, not a range).
    void SetIndexFields(const std::vector<std::string>& FieldList, const TProgressEvent& AonProgress = {});
    // Physical numbers, in file order, of the records whose field (the last of type 3 or 5 with that
    // name) lies within the bounds; a bound equal to the missing number is absent.
    void NumericSearch(std::string_view AFieldName, float AFrom, float ATo, std::vector<std::int32_t>& HitList) const;
    // Selection := 1..N.
    void RetrieveAll();
    // The largest indexed value of the last field of that name (texts compared upper-cased); empty
    // for formulas, fields without index data and an empty index.
    std::string GetMaxIndexValue(std::string_view FieldName) const;
    // One line per record in physical order, the number as the item's: the fields' texts separated
    // by two blanks.
    void FillRecordNames(core::TStringList& Strings, const std::vector<std::string>& Names) const;
    // The first record (position in the index data) other than ExceptThisRecord whose indexed value
    // equals IndexValue; 0 when none or the field has no index. platform::Exception "Such field
    // absent"; EConvertError "Illegal value: ..." for a value that is not of the field's kind.
    std::int32_t IndexExists(std::string_view FieldName, std::string_view IndexValue, std::int32_t ExceptThisRecord) const;
    // Records (physical numbers) whose text of one of the fields equals the query, or contains it,
    // without regard to case.
    void NameStringSearch(std::string_view AQuery, const std::vector<std::string>& FieldList, bool ExactString,
                          std::vector<std::int32_t>& HitList) const;
    // Records whose structure (the field chosen as GetStructure chooses it) holds the query.
    void StructureSearch(const core::TSimpleMolecule& SMQuery, std::vector<std::int32_t>& HitList,
                         std::string_view FieldName = {}) const;

private:
    TLocalDatabaseManager(platform::TComponent* AOwner, std::filesystem::path AFileName, const core::TStringList* ANewFieldList,
                          const TProgressEvent& AProgress);
    ~TLocalDatabaseManager() override;

    using IndexValues = std::variant<std::monostate, std::vector<float>, std::vector<std::int32_t>, std::vector<std::string>,
                                     std::vector<core::TFormula>>;

    void LoadRecordAddresses();
    void importSdFile(const std::filesystem::path& sdFile, const TProgressEvent& progress);
    void writeNewFile();
    // Reads every physical record in order; visit returns false to stop.
    void forEachRecord(const std::function<bool(std::int32_t physical, TAllEntry& record)>& visit) const;
    // The record's value of every indexed field, at the record's place or appended (physical 0); the
    // index orders are emptied so that the next use rebuilds them.
    void storeIndexValues(const TAllEntry& record, std::int32_t physical);
    bool BuildEnumerators(const TProgressEvent& progress);
    // The physical number LogicalEN stands for; 0 for no record.
    std::int32_t physicalOf(std::int32_t LogicalEN) const;
    std::int32_t lastFieldNamed(std::string_view name) const;
    // The first structure field, or the last one named FieldName; -1 without structure fields.
    std::int32_t structureField(std::string_view FieldName) const;
    std::filesystem::path rewriteFileName() const;
    void rewriteFile(std::uint64_t from, std::uint64_t to, std::span<const std::byte> middle);
    bool isIndexed(std::size_t field) const {
        return field < FIndexFieldsData.size() && !std::holds_alternative<std::monostate>(FIndexFieldsData[field]);
    }
    std::string indexValueText(std::int32_t field, std::int32_t physical) const;

    platform::TComponent* FOwner;
    std::filesystem::path FFileName;
    std::string FSource;  // the file name as messages show it
    TLocalHeaderManager FHeaderMan;
    // Entry 0 is 0, entry k the offset at which record k starts; the last is the end of the last
    // whole block.
    std::vector<std::uint64_t> FRecordAddresses;
    std::vector<std::int32_t> FSelection;
    bool FReadOnly = false;
    bool FCanModify = true;
    std::vector<std::int32_t> FErrorRecords;
    TProgressEvent FOnProgress;
    std::int32_t fRecordDataVersion = 0;
    std::vector<IndexValues> FIndexFieldsData;
    std::vector<std::vector<std::int32_t>> FindexFieldsEnumerator;
    std::vector<ImportFailure> FImportFailures;
};

// The pre-scan of an SD file: its data item names (upper case) with a guessed type as the item's
// number; returns the number of "$$$$" lines. A file that cannot be opened raises EInOutError.
std::int32_t ScanSDFFields(const std::filesystem::path& fileName, core::TStringList& Fields);

}  // namespace app

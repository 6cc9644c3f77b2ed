/*
 * Opens, creates or imports a base file, then reads, appends, indexes and searches its records by
 * byte offset. LoadRecordAddresses walks the blocks once and fills FRecordAddresses: element 0 is
 * the header, element p the start of record p, the last one the end of the last whole block.
 * FSelection turns logical numbers into these physical ones. Index lists keep one value per record
 * in file order, and the sorted orders over them are emptied by a change and rebuilt when needed.
 * Code that changes the file must keep addresses, selection and index lists in step.
 */
#include "app/local_database_manager.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <locale>
#include <system_error>

#include "core/common.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace app {

namespace {

// A block length this large is no block of ours: the file is damaged.
constexpr std::int64_t kMaxBlockLength = 1'000'000;
// Blocks are counted with the header as block 1, so the first call comes after 99 records, and a
// smaller base loads without a call or a chance to cancel.
constexpr int kProgressEvery = 100;

// Two empty strings are equal here, so lastFieldNamed, structureField and NumericSearch deal with
// an empty name before they compare.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return platform::upperCaseUtf8(a) == platform::upperCaseUtf8(b);
}

// A file that does not exist or cannot be reached counts as read-only too, since access then fails
// as well.
bool isReadOnlyFile(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) != 0; }

// The base's own file: a failure to open it names the file as the user knows it.
std::unique_ptr<platform::FileStream> openBaseFile(const std::filesystem::path& path, const std::string& source) {
    try {
        return std::make_unique<platform::FileStream>(path, platform::FileStream::Mode::Read);
    } catch (const platform::EInOutError&) {
        throw platform::EInOutError(cannotOpenFileMessage(source));
    }
}

// Reads a block of the base: outside data that does not parse means the file is damaged.
template <typename Read> void readBaseBlock(const std::string& source, Read&& read) {
    // ParseError alone is turned into the damaged-file message; other exceptions pass through
    // unchanged.
    try {
        read();
    } catch (const platform::ParseError& e) {
        failDamagedFile(source, e.what());
    }
}

}  // namespace

std::string cannotOpenFileMessage(const std::string& fileName) {
    return platform::formatMessage("Не могу открыть файл: %s", {fileName});
}
std::string damagedFileMessage(const std::string& fileName) { return platform::formatMessage("Ошибка в файле: %s", {fileName}); }
std::string loadCancelledMessage() { return "Загрузка базы прервана пользователем"; }

platform::Ref<TLocalDatabaseManager> TLocalDatabaseManager::Create(platform::TComponent* AOwner, std::filesystem::path AFileName,
                                                                   const core::TStringList* ANewFieldList,
                                                                   const TProgressEvent& AProgress) {
    return platform::Ref(new TLocalDatabaseManager(AOwner, std::move(AFileName), ANewFieldList, AProgress));
}

// The field list chooses the way in. Without one, the existing file is opened. A list of a single
// item with number 0 is no field list, as 0 is the type of no field: its text is the name of an SD
// file to import. Otherwise a new base is made with the listed fields.
TLocalDatabaseManager::TLocalDatabaseManager(platform::TComponent* AOwner, std::filesystem::path AFileName,
                                             const core::TStringList* ANewFieldList, const TProgressEvent& AProgress)
    : FOwner(AOwner), FFileName(std::move(AFileName)), FSource(FFileName.string()) {
    if (!ANewFieldList) {
        const std::unique_ptr<platform::FileStream> file = openBaseFile(FFileName, FSource);
        readBaseBlock(FSource, [&] { FHeaderMan.LoadFromStream(*file, FSource); });
    } else if (ANewFieldList->Count() == 1 && ANewFieldList->number(0) == 0) {
        importSdFile(ANewFieldList->Strings(0), AProgress);
    } else {
        FHeaderMan.CreateFieldList(*ANewFieldList);
        writeNewFile();
    }
    LoadRecordAddresses();
    // Asked after the file has been opened or made, because a file not yet there would count as
    // read-only.
    FReadOnly = isReadOnlyFile(FFileName);
    FCanModify = true;
}

TLocalDatabaseManager::~TLocalDatabaseManager() = default;

void TLocalDatabaseManager::writeNewFile() {
    platform::FileStream file(FFileName, platform::FileStream::Mode::Create);
    FHeaderMan.SaveToStream(file);
    file.flush();
}

// A base of n records has n + 2 addresses: the start and the end of the header, then one end per
// record. Addresses 0, 500, 600, 750, 900 mean 3 records. The test for fewer than 2 keeps the
// unsigned subtraction from wrapping.
std::int32_t TLocalDatabaseManager::PhysicalRecordNumber() const {
    return FRecordAddresses.size() < 2 ? 0 : static_cast<std::int32_t>(FRecordAddresses.size() - 2);
}

// The caller owns the result. Its entries hold copies of the field definitions, so a later change
// of the field list does not reach it.
std::unique_ptr<TAllEntry> TLocalDatabaseManager::CreateAllEntry() const {
    return std::make_unique<TAllEntry>(&FHeaderMan.Content());
}

// Walks the length words from the start. Lengths are checked against the file: a negative one, one
// of 1 000 000 or more, or a header that does not fit is damage. A block cut by the end of the file
// (an interrupted append) is not a record.
void TLocalDatabaseManager::LoadRecordAddresses() {
    FRecordAddresses.clear();
    FSelection.clear();
    FErrorRecords.clear();
    const std::unique_ptr<platform::FileStream> file = openBaseFile(FFileName, FSource);
    const std::uint64_t fileSize = file->size();
    FRecordAddresses.push_back(0);
    std::uint64_t end = 0;
    for (std::int64_t block = 1;; ++block) {
        unsigned char word[4];
        // Needed on each round: reading the length and the version leaves the position inside the
        // block, not at its end.
        file->seek(end);
        if (file->read(word, 4) < 4) break;
        // The length is put together byte by byte, lowest first, whatever the machine's own order:
        // 10 27 00 00 is 10 000.
        const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(word[0]) | (word[1] << 8) | (word[2] << 16) |
                                                      (static_cast<std::uint32_t>(word[3]) << 24));
        if (length < 0 || length >= kMaxBlockLength)
            failDamagedFile(FSource, "block " + std::to_string(block) + " at " + std::to_string(end) + " has length " +
                                         std::to_string(length));
        if (end + 4 + static_cast<std::uint64_t>(length) > fileSize) {
            // Without a whole header no record can be read, so this is damage, while a cut record
            // just ends the walk.
            if (block == 1) failDamagedFile(FSource, "the header block runs past the end of the file");
            break;
        }
        // Each record's version word overwrites the one before, so the version of the last record
        // with at least 4 bytes remains.
        if (block > 1 && length >= 4) {
            unsigned char version[4];
            if (file->read(version, 4) == 4)
                fRecordDataVersion =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(version[0]) | (version[1] << 8) | (version[2] << 16) |
                                              (static_cast<std::uint32_t>(version[3]) << 24));
        }
        // The length does not count its own 4 bytes: a block at 500 with length 96 ends at 600,
        // where the next one starts.
        end += 4 + static_cast<std::uint64_t>(length);
        FRecordAddresses.push_back(end);
        if (block % kProgressEvery == 0 && FOnProgress) {
            bool cancelled = false;
            FOnProgress(*this, static_cast<std::int32_t>(std::min<std::uint64_t>(end, INT32_MAX)),
                        static_cast<std::int32_t>(std::min<std::uint64_t>(fileSize, INT32_MAX)), cancelled);
            // The exception leaves before RetrieveAll, so the selection is still empty and the
            // addresses reach just as far as the walk got.
            if (cancelled) throw platform::EInOutError(loadCancelledMessage());
        }
    }
    RetrieveAll();
}

void TLocalDatabaseManager::RetrieveAll() {
    FSelection.clear();
    for (std::int32_t p = 1; p <= PhysicalRecordNumber(); ++p) FSelection.push_back(p);
}

// A logical number is a 1-based place in the selection. With 7, 3 selected, 2 gives record 3,
// while 0 and 3 give 0, which stands for no record.
std::int32_t TLocalDatabaseManager::LogicalToPhysical(std::int32_t LogicalEN) const {
    if (LogicalEN <= 0 || static_cast<std::size_t>(LogicalEN) > FSelection.size()) return 0;
    return FSelection[static_cast<std::size_t>(LogicalEN) - 1];
}

// Accepts both kinds of number: a positive one goes through the selection, a negative one is a
// physical number with its sign turned, so -5 is record 5 whatever is selected. INT32_MIN has no
// positive counterpart and gives 0, as does a record past the last.
std::int32_t TLocalDatabaseManager::physicalOf(std::int32_t LogicalEN) const {
    const std::int32_t physical = LogicalEN >= 0 ? LogicalToPhysical(LogicalEN) : LogicalEN == INT32_MIN ? 0 : -LogicalEN;
    return physical <= PhysicalRecordNumber() ? physical : 0;
}

// DM is emptied first, so a number without a record gives false and no values left from an earlier
// read. A damaged block raises the damaged-file error instead of giving false.
bool TLocalDatabaseManager::ReadRecord(std::int32_t LogicalEN, TAllEntry& DM) const {
    DM.ZeroData();
    const std::int32_t physical = physicalOf(LogicalEN);
    if (physical < 1) return false;
    platform::FileStream file(FFileName, platform::FileStream::Mode::Read);
    file.seek(FRecordAddresses[static_cast<std::size_t>(physical)]);
    readBaseBlock(FSource, [&] { DM.LoadFromStreamDB(file, FSource); });
    // EditRecord compares this number with its target and refuses DM when they differ.
    DM.SetPhysicalEN(physical);
    return true;
}

// Passes over the file in physical order, whatever the selection, until visit returns false. One
// record object serves the whole pass, so visit must copy what it wants to keep. A damaged block
// ends the pass with an exception.
void TLocalDatabaseManager::forEachRecord(const std::function<bool(std::int32_t physical, TAllEntry& record)>& visit) const {
    const std::int32_t count = PhysicalRecordNumber();
    if (count == 0) return;
    TAllEntry record(&FHeaderMan.Content());
    platform::FileStream file(FFileName, platform::FileStream::Mode::Read);
    file.seek(FRecordAddresses[1]);
    for (std::int32_t p = 1; p <= count; ++p) {
        readBaseBlock(FSource, [&] {
            file.seek(FRecordAddresses[static_cast<std::size_t>(p)]);
            record.LoadFromStreamDB(file, FSource);
        });
        record.SetPhysicalEN(p);
        if (!visit(p, record)) return;
    }
}

// The first structure field is the default, and a structure field of the given name replaces it.
// With "A" at 0 and "B" at 4, "b" gives 4, while an empty or unknown name gives 0. The result is
// -1 when the base has no structure field.
std::int32_t TLocalDatabaseManager::structureField(std::string_view FieldName) const {
    const std::vector<TSingleBase>& fields = FHeaderMan.Content().Data();
    std::int32_t chosen = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].DataType != kFieldStructure) continue;
        if (chosen < 0) chosen = static_cast<std::int32_t>(i);
        if (!FieldName.empty() && equalIgnoringCase(fields[i].FieldName, FieldName)) chosen = static_cast<std::int32_t>(i);
    }
    return chosen;
}

// SM is emptied first and stays so when there is no structure field or no such record.
void TLocalDatabaseManager::GetStructure(std::int32_t EntryNo, core::TSimpleMolecule& SM, std::string_view FieldName) const {
    SM.MoleculeZero();
    const std::int32_t field = structureField(FieldName);
    if (field < 0) return;
    TAllEntry record(&FHeaderMan.Content());
    // The number is physical whatever its sign.
    if (EntryNo != INT32_MIN && ReadRecord(-std::abs(EntryNo), record)) SM.MoleculeCopy(record.GetSingleEntry(field)->Molecule());
}

void TLocalDatabaseManager::getData(std::int32_t recID, core::TSimpleMolecule* sm, std::string& sName,
                                    std::string& sNamerus) const {
    sName.clear();
    sNamerus.clear();
    if (sm) sm->MoleculeZero();
    // The key field as the numeric search takes it: the last field "II" of type 3 or 5.
    const std::vector<TSingleBase>& fields = FHeaderMan.Content().Data();
    std::int32_t key = -1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if ((fields[i].DataType == kFieldNumber || fields[i].DataType == kFieldInteger) &&
            equalIgnoringCase(fields[i].FieldName, "II"))
            key = static_cast<std::int32_t>(i);
    if (key < 0) return;
    // Integer keys compare as integers: a float32 comparison confuses neighbours above 16 777 216.
    const bool integerKey = fields[static_cast<std::size_t>(key)].DataType == kFieldInteger;
    // recID is compared with the value of the key field; it is not a record number.
    const auto matchesInteger = [&](std::int32_t value) { return value == recID; };
    // recID is rounded to float as the stored key was: 16 777 217 becomes 16 777 216 and so finds
    // a key stored from either number. A missing key matches nothing.
    const auto matchesNumber = [&](float value) {
        return value != core::MissingSingle && static_cast<double>(value) == static_cast<double>(static_cast<float>(recID));
    };
    // The structure test comes first, so a structure field is not taken for a name even if it is
    // called "SN". With several structure fields the last one remains in sm.
    const auto take = [&](const TAllEntry& record) {
        for (std::int32_t i = 0; i < record.FieldCount(); ++i) {
            const TSingleEntry& entry = *record.GetSingleEntry(i);
            if (entry.Base().DataType == kFieldStructure) {
                if (sm) sm->MoleculeCopy(entry.Molecule());
            } else if (equalIgnoringCase(entry.Base().FieldName, "SN")) {
                sName = entry.AsString();
            } else if (equalIgnoringCase(entry.Base().FieldName, "SN-RUS")) {
                sNamerus = entry.AsString();
            }
        }
    };
    if (isIndexed(static_cast<std::size_t>(key))) {
        // The index holds the key of every record in file order: the same first hit as a pass over
        // the file, with one record read instead of all.
        const IndexValues& index = FIndexFieldsData[static_cast<std::size_t>(key)];
        // hit is a 1-based record number. When nothing matches, find_if returns the end and hit
        // becomes the list's size plus one: 4 for 3 records, which the range test below turns
        // away.
        std::size_t hit = 0;
        if (const auto* integers = std::get_if<std::vector<std::int32_t>>(&index))
            hit = static_cast<std::size_t>(std::find_if(integers->begin(), integers->end(), matchesInteger) - integers->begin()) +
                  1;
        else if (const auto* numbers = std::get_if<std::vector<float>>(&index))
            hit = static_cast<std::size_t>(std::find_if(numbers->begin(), numbers->end(), matchesNumber) - numbers->begin()) + 1;
        TAllEntry record(&FHeaderMan.Content());
        if (hit >= 1 && hit <= static_cast<std::size_t>(PhysicalRecordNumber()) &&
            ReadRecord(-static_cast<std::int32_t>(hit), record))
            take(record);
        // The index has answered, so a key it does not hold is not looked for in the file again.
        return;
    }
    forEachRecord([&](std::int32_t, TAllEntry& record) {
        const TSingleEntry& entry = *record.GetSingleEntry(key);
        if (integerKey ? !matchesInteger(entry.LongValue()) : !matchesNumber(entry.RealValue())) return true;
        take(record);
        return false;
    });
}

void TLocalDatabaseManager::GetFieldNames(core::TStringList& Fields) const {
    Fields.Clear();
    for (const TSingleBase& base : FHeaderMan.Content().Data()) Fields.Add(base.FieldName, base.DataType);
}

bool TLocalDatabaseManager::FieldExists(std::string_view fieldName) const {
    const std::vector<TSingleBase>& fields = FHeaderMan.Content().Data();
    return std::any_of(fields.begin(), fields.end(),
                       [&](const TSingleBase& base) { return equalIgnoringCase(base.FieldName, fieldName); });
}

// When several fields share a name the last one counts; an empty or unknown name gives -1.
std::int32_t TLocalDatabaseManager::lastFieldNamed(std::string_view name) const {
    if (name.empty()) return -1;
    const std::vector<TSingleBase>& fields = FHeaderMan.Content().Data();
    std::int32_t found = -1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (equalIgnoringCase(fields[i].FieldName, name)) found = static_cast<std::int32_t>(i);
    return found;
}

// ---- writing ----

std::int32_t TLocalDatabaseManager::AppendSingleRecord(TAllEntry& DM) {
    if (FReadOnly) return 1;
    if (!FCanModify) return 2;
    // The end of the last whole block is both the place of the new block and the size the file is
    // cut back to on failure.
    const std::uint64_t before = FRecordAddresses.back();
    // The caller sees a return code only: any failure, whatever raised it, cuts the file back to
    // its last whole block and answers 3.
    return platform::absorbAnyFailure(
        [&] {
            // A block cut by an interrupted append would sit in front of the new one and make it
            // unreachable: the file is cut back to its last whole block first.
            if (std::filesystem::file_size(FFileName) != before) std::filesystem::resize_file(FFileName, before);
            platform::FileStream file(FFileName, platform::FileStream::Mode::ReadWrite);
            file.seek(before);
            const core::TDateTime now = nowAsDateTime();
            DM.SetCreationDate(now);
            DM.SetEditDate(now);
            platform::MemoryStream block;
            DM.SaveToStreamDB(block);
            // The 4 bytes of the length word are not part of the length. The limit is the one
            // LoadRecordAddresses uses: a longer block would make it refuse the whole base at the
            // next load.
            if (block.size() - 4 >= static_cast<std::uint64_t>(kMaxBlockLength))
                throw platform::EInOutError("record block too long");
            file.writeExact(block.data().data(), block.size());
            // Closing reports a failed write; the block is not forced to the disk one record at a time
            // (an import of thousands of records would wait on the disk for each), and a block cut by a
            // crash is left out by the scan and cut off by the next append.
            const std::uint64_t after = before + block.size();
            file.close();
            // The memory side changes after the close has succeeded, so a failed write leaves
            // addresses and selection as they were.
            FRecordAddresses.push_back(after);
            DM.SetPhysicalEN(PhysicalRecordNumber());
            // The new record joins the end of the selection, even when the selection is a narrowed
            // one.
            FSelection.push_back(PhysicalRecordNumber());
            storeIndexValues(DM, 0);
            return 0;
        },
        [&](const std::exception&) {
            std::error_code ignored;
            // The overloads with an error code are used so that a second failure does not throw
            // out of the handler.
            if (std::filesystem::file_size(FFileName, ignored) > before) std::filesystem::resize_file(FFileName, before, ignored);
            // This holds when the failure came after the new address was added, for instance while
            // the index values were stored. The address goes first, so that PhysicalRecordNumber
            // gives the old count for the test of the selection.
            if (FRecordAddresses.size() > 1 && FRecordAddresses.back() > before) {
                FRecordAddresses.pop_back();
                if (!FSelection.empty() && FSelection.back() > PhysicalRecordNumber()) FSelection.pop_back();
            }
            return 3;
        });
}

// ---- indexes ----

void TLocalDatabaseManager::storeIndexValues(const TAllEntry& record, std::int32_t physical) {
    // List i belongs to field i. With physical 0 the value is appended, which is right for a
    // record just added or met next in a pass in file order; another number replaces that record's
    // value. Fields without an index hold monostate and are passed over.
    for (std::size_t i = 0; i < FIndexFieldsData.size(); ++i) {
        const TSingleEntry* entry = record.GetSingleEntry(static_cast<std::int32_t>(i));
        if (!entry) continue;
        std::visit(
            [&](auto& list) {
                using List = std::decay_t<decltype(list)>;
                if constexpr (!std::is_same_v<List, std::monostate>) {
                    typename List::value_type value{};
                    if constexpr (std::is_same_v<List, std::vector<float>>) value = entry->RealValue();
                    else if constexpr (std::is_same_v<List, std::vector<std::int32_t>>) value = entry->LongValue();
                    else if constexpr (std::is_same_v<List, std::vector<std::string>>) value = entry->AsString();
                    else value = entry->Formula();
                    if (physical == 0) list.push_back(std::move(value));
                    else if (static_cast<std::size_t>(physical) <= list.size())
                        list[static_cast<std::size_t>(physical) - 1] = std::move(value);
                }
            },
            FIndexFieldsData[i]);
    }
    // A new or changed value can alter the sorting, so the orders are emptied and BuildEnumerators
    // makes them again.
    for (auto& order : FindexFieldsEnumerator) order.clear();
}

void TLocalDatabaseManager::SetIndexFields(const std::vector<std::string>& FieldList, const TProgressEvent& AonProgress) {
    const std::vector<TSingleBase>& fields = FHeaderMan.Content().Data();
    // Earlier indexes are dropped, so FieldList must name the full set wanted.
    FIndexFieldsData.assign(fields.size(), std::monostate{});
    FindexFieldsEnumerator.assign(fields.size(), {});
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TSingleBase& base = fields[i];
        const bool named = std::any_of(FieldList.begin(), FieldList.end(),
                                       [&](const std::string& name) { return equalIgnoringCase(base.FieldName, name); });
        // Arrays and ranges get no index, nor do types without a list kind below, such as
        // structures, dates and pictures.
        if (!named || base.ArraySize != 0 || base.IsRange) continue;
        if (base.DataType == kFieldFormula) FIndexFieldsData[i] = std::vector<core::TFormula>();
        else if (isNumberField(base.DataType)) FIndexFieldsData[i] = std::vector<float>();
        else if (isIntegerField(base.DataType)) FIndexFieldsData[i] = std::vector<std::int32_t>();
        else if (isTextField(base.DataType)) FIndexFieldsData[i] = std::vector<std::string>();
        else continue;
        any = true;
    }
    if (!any) return;
    const std::int32_t total = PhysicalRecordNumber();
    bool cancelled = false;
    forEachRecord([&](std::int32_t p, TAllEntry& record) {
        // Appending in file order is what ties element k - 1 of a list to physical record k.
        storeIndexValues(record, 0);
        if (AonProgress) {
            AonProgress(*this, p, total, cancelled);
            if (cancelled) return false;
        }
        return true;
    });
    if (!BuildEnumerators(AonProgress)) {
        // A cancelled build leaves some fields sorted and others not, which BuildEnumerators would
        // later take for finished; so lists and orders are dropped together.
        FIndexFieldsData.assign(fields.size(), std::monostate{});
        FindexFieldsEnumerator.assign(fields.size(), {});
    }
}

bool TLocalDatabaseManager::BuildEnumerators(const TProgressEvent& progress) {
    // One filled order stands for the full set, because storeIndexValues and DeleteRecord empty
    // the orders together.
    for (std::size_t i = 0; i < FindexFieldsEnumerator.size(); ++i)
        if (isIndexed(i) && !FindexFieldsEnumerator[i].empty()) return true;
    std::int32_t total = 0;
    for (std::size_t i = 0; i < FIndexFieldsData.size(); ++i) total += isIndexed(i) ? 1 : 0;
    std::int32_t built = 0;
    for (std::size_t i = 0; i < FindexFieldsEnumerator.size(); ++i) {
        if (!isIndexed(i)) continue;
        std::vector<std::int32_t>& order = FindexFieldsEnumerator[i];
        const std::size_t count = std::visit(
            [](const auto& list) -> std::size_t {
                if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) return 0;
                else return list.size();
            },
            FIndexFieldsData[i]);
        order.resize(count);
        // An order starts as 1, 2, 3 and so on, and holds record numbers, not list positions,
        // hence the - 1 in the comparisons. Values 30, 10, 20 give the order 2, 3, 1. The stable
        // sort leaves equal values in file order.
        for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<std::int32_t>(k + 1);
        std::visit(
            [&](const auto& list) {
                using List = std::decay_t<decltype(list)>;
                if constexpr (std::is_same_v<List, std::vector<core::TFormula>>) {
                    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
                        return core::CompareFormulas(list[a - 1], list[b - 1]) < 0;
                    });
                } else if constexpr (std::is_same_v<List, std::vector<std::string>>) {
                    // In the order of the user's language (the collation of the program's locale),
                    // case counting: not by the bytes of the texts.
                    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
                        return std::strcoll(list[a - 1].c_str(), list[b - 1].c_str()) < 0;
                    });
                } else if constexpr (!std::is_same_v<List, std::monostate>) {
                    std::stable_sort(order.begin(), order.end(),
                                     [&](std::int32_t a, std::int32_t b) { return list[a - 1] < list[b - 1]; });
                }
            },
            FIndexFieldsData[i]);
        ++built;
        if (progress) {
            bool cancelled = false;
            // Progress here counts sorted fields, not records.
            progress(*this, built, total, cancelled);
            if (cancelled) return false;
        }
    }
    return true;
}

std::string TLocalDatabaseManager::indexValueText(std::int32_t field, std::int32_t physical) const {
    return std::visit(
        [&](const auto& list) -> std::string {
            using List = std::decay_t<decltype(list)>;
            if constexpr (std::is_same_v<List, std::monostate>) {
                return {};
            } else {
                if (physical < 1 || static_cast<std::size_t>(physical) > list.size()) return {};
                const auto& value = list[static_cast<std::size_t>(physical) - 1];
                // Numbers pass through a temporary entry so that they get the text AsString gives
                // for a record: two decimals, and empty text for a missing value.
                TSingleBase base;
                if constexpr (std::is_same_v<List, std::vector<float>>) {
                    base.DataType = kFieldNumber;
                    TSingleEntry entry(base);
                    entry.SetRealValue(value);
                    return entry.AsString();
                } else if constexpr (std::is_same_v<List, std::vector<std::int32_t>>) {
                    base.DataType = kFieldInteger;
                    TSingleEntry entry(base);
                    entry.SetLongValue(value);
                    return entry.AsString();
                } else if constexpr (std::is_same_v<List, std::vector<std::string>>) {
                    return value;
                } else {
                    return core::FormulaToText(value);
                }
            }
        },
        FIndexFieldsData[static_cast<std::size_t>(field)]);
}

// Gives the value of FieldName for the record at a place in the order of EnumeratorName. The place
// is LogicalEN taken through the selection. With the order 2, 3, 1 and the full selection, 1 gives
// the value of record 2.
std::string TLocalDatabaseManager::GetIndexOrderedValue(std::int32_t LogicalEN, std::string_view FieldName,
                                                        std::string_view EnumeratorName) {
    const std::int32_t p = LogicalToPhysical(LogicalEN);
    if (FIndexFieldsData.empty()) return {};
    BuildEnumerators({});
    const std::int32_t f = lastFieldNamed(FieldName);
    const std::int32_t e = lastFieldNamed(EnumeratorName);
    if (f < 0) return {};
    // An enumerator that is a field without an index gives empty text, while a name that fits no
    // field means no sorting, and the record itself is used.
    if (e >= 0 && !isIndexed(static_cast<std::size_t>(e))) return {};
    if (!isIndexed(static_cast<std::size_t>(f))) return {};
    std::int32_t q = p;
    if (e >= 0) {
        const std::vector<std::int32_t>& order = FindexFieldsEnumerator[static_cast<std::size_t>(e)];
        if (p < 1 || static_cast<std::size_t>(p) > order.size()) return {};
        q = order[static_cast<std::size_t>(p) - 1];
    }
    return indexValueText(f, q);
}

void TLocalDatabaseManager::NumericSearch(std::string_view AFieldName, float AFrom, float ATo,
                                          std::vector<std::int32_t>& HitList) const {
    HitList.clear();
    const std::vector<TSingleBase>& fields = FHeaderMan.Content().Data();
    std::int32_t field = -1;
    if (AFieldName.empty()) return;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if ((fields[i].DataType == kFieldNumber || fields[i].DataType == kFieldInteger) &&
            equalIgnoringCase(fields[i].FieldName, AFieldName))
            field = static_cast<std::int32_t>(i);
    if (field < 0) return;
    // MissingSingle as a bound means that side is open. Both ends belong to the range: 100 to 200
    // finds 200 but not 200.5.
    const bool hasFrom = AFrom != core::MissingSingle;
    const bool hasTo = ATo != core::MissingSingle;
    forEachRecord([&](std::int32_t p, TAllEntry& record) {
        const TSingleEntry& entry = *record.GetSingleEntry(field);
        // A double holds each 32-bit integer exactly, so large integer values are not rounded
        // before the comparison.
        const double v = entry.Base().DataType == kFieldInteger ? static_cast<double>(entry.LongValue())
                                                                : static_cast<double>(entry.RealValue());
        bool hit = false;
        if (hasFrom && hasTo) hit = AFrom <= v && v <= ATo;
        else if (hasTo) hit = v <= ATo;
        else if (hasFrom) hit = v >= AFrom;
        else hit = v <= static_cast<double>(core::MissingSingle);
        if (hit) HitList.push_back(p);
        return true;
    });
}

}  // namespace app

// Changing a local database in place: editing and deleting records, rewriting the header, copying
// the records of another base, and the searches over every record.
#include <algorithm>

#include "app/local_database_manager.h"
#include "core/common.h"
#include "core/formula.h"
#include "core/text_fields.h"
#include "geometry/edited_molecule.h"
#include "geometry/search_indices.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace app {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return platform::upperCaseUtf8(a) == platform::upperCaseUtf8(b);
}

// Moves count bytes between the current positions of the two streams, at most 64 KB at a time, so
// a large base need not fit in memory. 150 000 bytes go as 65 536, 65 536 and 18 928.
void copyBytes(platform::Stream& from, platform::Stream& to, std::uint64_t count) {
    std::vector<char> buffer(64 * 1024);
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        from.readExact(buffer.data(), chunk);
        to.writeExact(buffer.data(), chunk);
        count -= chunk;
    }
}

}  // namespace

// Just the extension changes, so "comp.ldb" gives "comp.tmpdata" in the same directory.
// rewriteFile needs this: a rename replaces the old file in one step within one file system and
// fails across two.
std::filesystem::path TLocalDatabaseManager::rewriteFileName() const {
    std::filesystem::path name = FFileName;
    name.replace_extension(".tmpdata");
    return name;
}

// The bytes before `from` and after `to` (up to the last whole block) of the base, with `middle`
// between them, go to ".tmpdata", which then takes the base's name: the base is whole at every step.
void TLocalDatabaseManager::rewriteFile(std::uint64_t from, std::uint64_t to, std::span<const std::byte> middle) {
    const std::filesystem::path temporary = rewriteFileName();
    {
        platform::FileStream source(FFileName, platform::FileStream::Mode::Read);
        platform::FileStream target(temporary, platform::FileStream::Mode::Create);
        copyBytes(source, target, from);
        target.writeExact(middle.data(), middle.size());
        source.seek(to);
        // FRecordAddresses must still describe the old file here: its last element is the end of
        // the last whole block, so a tail cut by an interrupted append is dropped. Callers correct
        // the addresses after this call, not before.
        copyBytes(source, target, FRecordAddresses.back() - to);
        target.flush();
    }
    std::filesystem::rename(temporary, FFileName);
}

// Writes DM over the record it was read from. The answer is 0 when done, 1 for a read-only file, 2
// when changes are not enabled, 3 for no such record or a failed write, and 4 when DM carries
// another record's number. A negative LogicalEN names a physical record directly.
std::int32_t TLocalDatabaseManager::EditRecord(std::int32_t LogicalEN, TAllEntry& DM) {
    if (FReadOnly) return 1;
    if (!FCanModify) return 2;
    const std::int32_t physical = physicalOf(LogicalEN);
    if (physical < 1) return 3;
    if (DM.PhysicalEN() != physical) return 4;
    // The caller sees a return code only: any failure of the write, whatever raised it, is 3.
    return platform::absorbAnyFailure(
        [&] {
            DM.SetEditDate(nowAsDateTime());
            platform::MemoryStream block;
            DM.SaveToStreamDB(block);
            const std::uint64_t start = FRecordAddresses[static_cast<std::size_t>(physical)];
            const std::uint64_t end = FRecordAddresses[static_cast<std::size_t>(physical) + 1];
            // A block of the old length is written in place and no address changes; another length
            // moves what follows, so the file is rewritten.
            if (block.size() == end - start) {
                platform::FileStream file(FFileName, platform::FileStream::Mode::ReadWrite);
                file.seek(start);
                file.writeExact(block.data().data(), block.size());
                file.flush();
            } else {
                rewriteFile(start, end, block.data());
                // The difference is signed because a record can shrink. If a block at 500 to 600
                // becomes 120 bytes long, the shift is 20 and the next address goes from 600 to
                // 620; at 90 bytes it is -10 and the address becomes 590.
                const auto shift = static_cast<std::int64_t>(block.size()) - static_cast<std::int64_t>(end - start);
                for (std::size_t k = static_cast<std::size_t>(physical) + 1; k < FRecordAddresses.size(); ++k)
                    FRecordAddresses[k] = static_cast<std::uint64_t>(static_cast<std::int64_t>(FRecordAddresses[k]) + shift);
            }
            storeIndexValues(DM, physical);
            return 0;
        },
        [](const std::exception&) { return 3; });
}

// Removes one record by rewriting the file without its block, then brings the addresses, the
// selection and the indexes in step with the shorter file. The codes are those of EditRecord
// without 4.
std::int32_t TLocalDatabaseManager::DeleteRecord(std::int32_t LogicalEN) {
    if (FReadOnly) return 1;
    if (!FCanModify) return 2;
    const std::int32_t physical = physicalOf(LogicalEN);
    if (physical < 1) return 3;
    // As in EditRecord: any failure, whatever raised it, is return code 3.
    return platform::absorbAnyFailure(
        [&] {
            const std::uint64_t start = FRecordAddresses[static_cast<std::size_t>(physical)];
            const std::uint64_t end = FRecordAddresses[static_cast<std::size_t>(physical) + 1];
            rewriteFile(start, end, {});
            const std::uint64_t length = end - start;
            // The deleted record's start becomes its successor's start, so that element stays.
            // With addresses 0, 500, 600, 750, 900, deleting record 2 puts 900 - 150 = 750 into
            // element 3 and drops the last, leaving 0, 500, 600, 750. For the last record the loop
            // does not run and pop_back alone removes its end.
            for (std::size_t k = static_cast<std::size_t>(physical) + 2; k < FRecordAddresses.size(); ++k)
                FRecordAddresses[k - 1] = FRecordAddresses[k] - length;
            FRecordAddresses.pop_back();
            // The selection holds physical numbers, so those above the deleted one drop by one:
            // with record 2 deleted, 4, 2, 3 becomes 3, 2.
            std::erase(FSelection, physical);
            for (std::int32_t& entry : FSelection)
                if (entry > physical) --entry;
            for (IndexValues& values : FIndexFieldsData)
                std::visit(
                    [&](auto& list) {
                        // Element physical - 1 of an index list belongs to this record; taking it
                        // out keeps the later values beside their renumbered records.
                        if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>)
                            if (static_cast<std::size_t>(physical) <= list.size()) list.erase(list.begin() + (physical - 1));
                    },
                    values);
            // The sorted orders hold record numbers from before the deletion. Emptied, they make
            // BuildEnumerators sort again when an ordered value is next asked for.
            for (auto& order : FindexFieldsEnumerator) order.clear();
            return 0;
        },
        [](const std::exception&) { return 3; });
}

void TLocalDatabaseManager::EditHeader() {
    platform::MemoryStream header;
    FHeaderMan.SaveToStream(header);
    const std::uint64_t oldHeaderEnd = FRecordAddresses.size() > 1 ? FRecordAddresses[1] : 0;
    rewriteFile(0, oldHeaderEnd, header.data());
    // A header of another length moves the records, so the addresses are read anew; this also sets
    // the selection back to the full list of records.
    LoadRecordAddresses();
}

// H holds one record block, length word included, with its values in this base's field order. Null
// gives 0, the same answer as a successful append; a block that does not parse gives 3, and
// otherwise the code of AppendSingleRecord is passed on.
std::int32_t TLocalDatabaseManager::AppendDocumentFromHandle(const std::vector<std::byte>* H) {
    if (!H) return 0;
    TAllEntry record(&FHeaderMan.Content());
    platform::MemoryStream stream(*H);
    try {
        record.LoadFromStreamDB(stream, "document");
    } catch (const platform::ParseError&) {
        return 3;
    }
    return AppendSingleRecord(record);
}

// Appends the selected records of FromCopy to this base. The result counts the records handled,
// including the one at which the copy stopped: if the third of five cannot be appended, it is 3
// although two were added.
std::int32_t TLocalDatabaseManager::CopyFromManager(TLocalDatabaseManager& FromCopy, const TProgressEvent& AProgress) {
    TAllEntry source(&FromCopy.DataDB());
    TAllEntry target(&FHeaderMan.Content());
    const auto total = static_cast<std::int32_t>(FromCopy.Selection().size());
    std::int32_t handled = 0;
    for (std::int32_t n = 1; n <= total; ++n) {
        ++handled;
        FromCopy.ReadRecord(n, source);
        // Values pass by position, each read with this base's encoding of its field.
        platform::MemoryStream block;
        source.SaveToStreamDB(block);
        block.seek(0);
        try {
            target.LoadFromStreamDB(block, FromCopy.FSource);
        } catch (const platform::ParseError&) {
            break;
        }
        if (AppendSingleRecord(target) != 0) break;
        if (AProgress) {
            bool cancelled = false;
            AProgress(*this, n, total, cancelled);
            if (cancelled) break;
        }
    }
    return handled;
}

// ---- searches and look-ups ----

std::string TLocalDatabaseManager::GetMaxIndexValue(std::string_view FieldName) const {
    const std::int32_t field = lastFieldNamed(FieldName);
    if (field < 0 || !isIndexed(static_cast<std::size_t>(field))) return {};
    const IndexValues& values = FIndexFieldsData[static_cast<std::size_t>(field)];
    if (const auto* texts = std::get_if<std::vector<std::string>>(&values)) {
        if (texts->empty()) return {};
        return *std::max_element(texts->begin(), texts->end(), [](const std::string& a, const std::string& b) {
            return platform::upperCaseUtf8(a) < platform::upperCaseUtf8(b);
        });
    }
    if (const auto* numbers = std::get_if<std::vector<float>>(&values)) {
        if (numbers->empty()) return {};
        // indexValueText takes a 1-based record number, hence the + 1 on the distance from the
        // start: a maximum at distance 4 is record 5.
        return indexValueText(
            field, static_cast<std::int32_t>(std::max_element(numbers->begin(), numbers->end()) - numbers->begin()) + 1);
    }
    if (const auto* integers = std::get_if<std::vector<std::int32_t>>(&values)) {
        if (integers->empty()) return {};
        return std::to_string(*std::max_element(integers->begin(), integers->end()));
    }
    return {};
}

// Gives one line per record in file order, with the physical number as the item's number. A name
// that fits no field is skipped; of several fields with one name the first is used.
void TLocalDatabaseManager::FillRecordNames(core::TStringList& Strings, const std::vector<std::string>& Names) const {
    Strings.Clear();
    std::vector<std::int32_t> fields;
    for (const std::string& name : Names) {
        const std::vector<TSingleBase>& data = FHeaderMan.Content().Data();
        for (std::size_t i = 0; i < data.size(); ++i)
            if (equalIgnoringCase(data[i].FieldName, name)) {
                fields.push_back(static_cast<std::int32_t>(i));
                break;
            }
    }
    forEachRecord([&](std::int32_t p, TAllEntry& record) {
        std::string line;
        for (std::size_t k = 0; k < fields.size(); ++k)
            line += (k == 0 ? "" : "  ") + record.GetSingleEntry(fields[k])->AsString();
        Strings.Add(line, p);
        return true;
    });
}

// Returns the physical number of the first record that holds the value, passing over
// ExceptThisRecord, or 0 when there is none. An unindexed field also gives 0, without a look into
// the file.
std::int32_t TLocalDatabaseManager::IndexExists(std::string_view FieldName, std::string_view IndexValue,
                                                std::int32_t ExceptThisRecord) const {
    const std::int32_t field = lastFieldNamed(FieldName);
    if (field < 0) throw platform::Exception("Such field absent");
    if (!isIndexed(static_cast<std::size_t>(field))) return 0;
    const auto illegal = [&] { return platform::EConvertError("Illegal value: " + std::string(IndexValue)); };
    const IndexValues& values = FIndexFieldsData[static_cast<std::size_t>(field)];
    const auto first = [&](const auto& list, const auto& equal) -> std::int32_t {
        for (std::size_t k = 0; k < list.size(); ++k)
            if (static_cast<std::int32_t>(k + 1) != ExceptThisRecord && equal(list[k])) return static_cast<std::int32_t>(k + 1);
        return 0;
    };
    if (const auto* texts = std::get_if<std::vector<std::string>>(&values)) {
        const std::string wanted = platform::upperCaseUtf8(IndexValue);
        return first(*texts, [&](const std::string& v) { return platform::upperCaseUtf8(v) == wanted; });
    }
    if (const auto* integers = std::get_if<std::vector<std::int32_t>>(&values)) {
        const auto wanted = core::parseInteger(IndexValue);
        if (!wanted || *wanted < INT32_MIN || *wanted > INT32_MAX) throw illegal();
        return first(*integers, [&](std::int32_t v) { return v == *wanted; });
    }
    if (const auto* numbers = std::get_if<std::vector<float>>(&values)) {
        const auto wanted = core::parseDecimal(IndexValue);
        if (!wanted) throw illegal();
        // The wanted value is rounded to float like the stored ones: as a double, 0.1 would differ
        // from the stored 0.1 and not be found.
        return first(*numbers, [&](float v) { return v == static_cast<float>(*wanted); });
    }
    const auto& formulas = std::get<std::vector<core::TFormula>>(values);
    std::string rest(IndexValue);
    core::TFormula wanted;
    core::ParseFormulaText(rest, wanted);
    if (!rest.empty()) throw illegal();
    return first(formulas, [&](const core::TFormula& v) { return core::CompareFormulas(v, wanted) == 0; });
}

void TLocalDatabaseManager::NameStringSearch(std::string_view AQuery, const std::vector<std::string>& FieldList, bool ExactString,
                                             std::vector<std::int32_t>& HitList) const {
    HitList.clear();
    std::vector<std::int32_t> fields;
    for (const std::string& name : FieldList)
        if (const std::int32_t field = lastFieldNamed(name); field >= 0) fields.push_back(field);
    if (fields.empty()) return;
    const std::string query = platform::upperCaseUtf8(AQuery);
    forEachRecord([&](std::int32_t p, TAllEntry& record) {
        for (std::int32_t field : fields) {
            const std::string value = platform::upperCaseUtf8(record.GetSingleEntry(field)->AsString());
            // The first matching field ends the look, so a record is listed once. An empty query
            // is found in whatever text a field has, but with ExactString it matches just an empty
            // value.
            if (ExactString ? value == query : value.find(query) != std::string::npos) {
                HitList.push_back(p);
                break;
            }
        }
        return true;
    });
}

void TLocalDatabaseManager::StructureSearch(const core::TSimpleMolecule& SMQuery, std::vector<std::int32_t>& HitList,
                                            std::string_view FieldName) const {
    HitList.clear();
    const std::int32_t field = structureField(FieldName);
    if (field < 0) return;
    geometry::TEditedMolecule query;
    // The query is prepared once, ahead of the pass; one that cannot be searched with leaves the
    // hit list empty.
    if (!geometry::canSearchWith(query.PrepareQuery(&SMQuery, true))) return;
    forEachRecord([&](std::int32_t p, TAllEntry& record) {
        core::TSimpleMolecule* structure = record.GetSingleEntry(field)->Molecule();
        if (structure->nAtoms() == 0) return true;
        structure->AllAboutCycles();
        if (query.FragmentSearch(structure, nullptr)) HitList.push_back(p);
        return true;
    });
}

}  // namespace app

/*
 * Checks the reader of the binary index against a small golden file whose parts can be found by
 * name and overwritten. UrbFile opens from bytes in memory or from a path; opening checks the
 * header and counts, while other tables and entries are checked when first used. Tests therefore
 * either damage the bytes and then open them, or open them and then touch the damaged table.
 * UrbStructureEntries reads molecules in runs, and UrbReactionCache finds a structure's reaction
 * within a reference. References, structures, formulas and term rows are numbered from 1, terms
 * from 0.
 */
#include "app/urb_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "core/molecule.h"
#include "core/text_file.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "tests/app/urb_fixture.h"
#include "tools/generated_structures.h"
#include "tools/urb_builder.h"

namespace app {
namespace {

using testing::goldenIndex;
using testing::IndexBytes;

// Opens an index held in memory. The UrbFile takes ownership of the stream, and the name merely
// stands in for a path.
UrbFile open(const std::vector<std::byte>& bytes) {
    return UrbFile(std::make_unique<platform::MemoryStream>(bytes), "golden.urb");
}

// Parses ethanol from a V2000 molfile, with three heavy atoms, two bonds and no explicit
// hydrogens, and packs it into the binary record an index entry holds. The checks are EXPECT and
// not ASSERT, because ASSERT cannot be used in a function that returns a value.
std::vector<std::byte> ethanolRecord() {
    std::istringstream text(
        "ethanol\n  test\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0  0  0  0\n  2  3  1  0  0  0  0\nM  END\n");
    core::TextReader reader(text);
    core::TSimpleMolecule molecule;
    std::string name, comment;
    EXPECT_TRUE(molecule.SDFLoad(reader, name, comment, nullptr, false, nullptr, false));
    std::vector<std::byte> record;
    EXPECT_GT(molecule.CreateMolecularRecordEx(record), 2);
    return record;
}

TEST(UrbFile, LoadsEveryTableOfTheGoldenIndex) {
    const testing::GoldenIndex golden = goldenIndex();
    UrbFile file = open(golden.file.bytes());
    const UrbTables& t = file.tables();

    EXPECT_EQ(t.fDataVersion, 8);
    // The fixture notes the position of each named part while it builds the file, so offsets are
    // compared with those marks and not with fixed numbers.
    EXPECT_EQ(t.fstrOffset, static_cast<std::int32_t>(golden.file.at("tables end")));
    EXPECT_EQ(t.fCommentOffset, static_cast<std::int32_t>(golden.file.at("comments")));
    ASSERT_EQ(file.referenceCount(), 2);
    EXPECT_EQ(file.referenceLabel(1), "ZhOrKh 85 21:");
    EXPECT_EQ(file.referenceLabel(2), "Tetrahedron  ");
    ASSERT_EQ(file.structureCount(), 3);
    EXPECT_EQ(file.inChIKey(1), testing::kKey1);
    EXPECT_EQ(file.inChIKey(2), testing::kKey2);
    EXPECT_EQ(file.structure(1).formulaNumber, 2);
    EXPECT_EQ(file.structure(2).formulaNumber, 1);
    EXPECT_EQ(file.structure(1).stored, -5);
    EXPECT_EQ(file.structure(1).spare[19], std::byte{7});
    EXPECT_TRUE(file.structure(1).isNonGlossary());
    EXPECT_FALSE(file.structure(2).isNonGlossary());
    ASSERT_EQ(file.termRowCount(), 4);
    EXPECT_EQ(file.termRow(3).structureId, 3);
    EXPECT_EQ(file.termRow(3).referenceId, 2);
    // -1 is accepted as a term index, although the terms themselves start at 0.
    EXPECT_EQ(file.termRow(2).termIndex, -1);
    EXPECT_EQ(std::vector<std::int32_t>(t.fformulaEnumerator.begin(), t.fformulaEnumerator.end()),
              (std::vector<std::int32_t>{2, 1}));
    ASSERT_EQ(file.formulaCount(), 2);
    EXPECT_EQ(file.formula(1).text, "CH4");
    EXPECT_EQ(file.formula(2).stored, 22);
    EXPECT_EQ(file.structureName(1), "этанол|спирт");
    EXPECT_EQ(file.structureName(3), "Диметиловый эфир");

    // Terms split at their first digit; a rest that is no number keeps the term whole.
    ASSERT_EQ(file.termCount(), 4);
    EXPECT_EQ(file.term(0).code, "A");
    EXPECT_EQ(file.term(0).number, 12);
    // This term starts with a digit, so nothing is left for the code and all of it is the number.
    EXPECT_EQ(file.term(1).code, "");
    EXPECT_EQ(file.term(1).number, 12);
    EXPECT_EQ(file.term(2).code, "AB");
    EXPECT_EQ(file.term(2).number, 0);
    // Split at the first digit, the rest would be "1x", which is no number; so the whole term
    // becomes the code and the number is 0.
    EXPECT_EQ(file.term(3).code, "A1x");
    EXPECT_EQ(file.term(3).number, 0);

    // Comments of rows 1 and 4 indexed; the three bytes at the end hold none.
    EXPECT_EQ(t.fTermNumber, (std::vector<std::int32_t>{1, 4}));
    // Shifts count from the start of the comment section and point just past a comment's row
    // number, at its length byte. The first is 4. Its comment takes 7 bytes, one for the length
    // and six for "первый", and 4 more for the next row number give 15.
    EXPECT_EQ(t.fTermShift, (std::vector<std::int32_t>{4, 4 + 7 + 4}));
}

TEST(UrbFile, ReadsEntriesOnDemand) {
    UrbFile file = open(goldenIndex().file.bytes());

    core::TSimpleMolecule molecule;
    std::string name;
    file.readStructure(1, molecule, &name);
    EXPECT_EQ(name, "этанол|спирт");
    // The name goes into the molecule's title as well as into the caller's string. That holds even
    // for this entry, which has no atoms.
    EXPECT_EQ(molecule.JCAMPTitle(), "этанол|спирт");
    EXPECT_EQ(molecule.nAtoms(), 0u);
    EXPECT_EQ(file.readDisplayName(3), "Диметиловый эфир");

    const UrbBibliography first = file.readBibliography(1);
    EXPECT_EQ(first.description, "Zh. Org. Khim. 1985, 21, 512");
    EXPECT_EQ(first.catalogueId, "RU-1985-21-512");
    const UrbBibliography second = file.readBibliography(2);
    EXPECT_EQ(second.description, "Tetrahedron 1990, 46, 1");
    // A missing catalogue ID is an ordinary case and reads as an empty string.
    EXPECT_EQ(second.catalogueId, "");

    const UrbReactionEntry reactions = file.readReactions(1);
    // The sign carries the role: 1 is structure 1 as a reactant, -2 is structure 2 as a product.
    EXPECT_EQ(reactions.participants, (std::vector<std::int32_t>{1, -2}));
    ASSERT_EQ(reactions.records.size(), 1u);
    EXPECT_EQ(reactions.records[0]->GetReactionString(), "1=2/90");
    EXPECT_EQ(reactions.records[0]->FComment, "ok");
    EXPECT_TRUE(file.readReactions(2).participants.empty());

    EXPECT_EQ(file.getTermComment(1), "первый");
    EXPECT_EQ(file.getTermComment(4), "x");
    // Row 2 exists but has no comment, which gives an empty string and no exception.
    EXPECT_EQ(file.getTermComment(2), "");

    // The golden index has structures 1 to 3. A number outside the range is the caller's mistake
    // and raises EListError, unlike damage in the file, which raises UrbFileError.
    EXPECT_THROW(file.structure(4), platform::EListError);
    EXPECT_THROW(file.readBibliography(0), platform::EListError);
}

TEST(UrbFile, ReadsAStoredMolecule) {
    UrbFile file = open(goldenIndex(ethanolRecord()).file.bytes());
    core::TSimpleMolecule molecule;
    // No string is passed for the name, yet the title is still set from it.
    file.readStructure(1, molecule);
    EXPECT_EQ(molecule.nAtoms(), 3u);
    EXPECT_EQ(molecule.nBonds(), 2u);
    EXPECT_EQ(molecule.JCAMPTitle(), "этанол|спирт");
}

TEST(UrbFile, AMoleculeRecordStopsWithinItsEntry) {
    // The first entry ends in the middle of its record: the rest lies in the second entry, where
    // the reader must not go.
    const std::vector<std::byte> record = ethanolRecord();
    // The second argument moves the end of the first entry to about half the record's length,
    // while the record's bytes stay in place behind it. A reader that ignored the entry's end
    // would succeed, and the test would fail.
    const testing::GoldenIndex golden = goldenIndex(record, static_cast<std::int32_t>(record.size() / 2) + 2 + 12);
    UrbFile file = open(golden.file.bytes());
    core::TSimpleMolecule molecule;
    try {
        file.readStructure(1, molecule);
        ADD_FAILURE() << "read past its entry";
    } catch (const UrbFileError& e) {
        EXPECT_EQ(std::string(e.what()), urbDamagedMessage());
    }
    // The refusal concerns one entry; the same UrbFile still reads the others.
    EXPECT_EQ(file.readDisplayName(3), "Диметиловый эфир");
}

TEST(UrbFile, RefusesVersionsOtherThanEight) {
    IndexBytes old = goldenIndex().file;
    // Overwrites the version field of an otherwise whole index, so the version is the sole reason
    // for the refusal.
    old.patch32(old.at("version"), 7);
    try {
        open(old.bytes());
        ADD_FAILURE() << "version 7 accepted";
    } catch (const UrbFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Эта версия программы может работать с данными, конвертированными конвертором версии Июнь 2019 и старше.");
    }
    // A newer file is refused before its tables are read: here they are not even there.
    IndexBytes newer;
    // The file is just eight bytes, the magic number and version 9. If the tables were read first,
    // the damaged-index message would come out in place of the version one.
    newer.i32(static_cast<std::int32_t>(0x862C994E));
    newer.i32(9);
    try {
        open(newer.bytes());
        ADD_FAILURE() << "version 9 accepted";
    } catch (const UrbFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Программа устарела-данные имеют версию 9, а программа может работать с даннными версии 8 и ниже.");
    }
}

// Opening checks the header, the counts and the formula enumerator; every other table is checked
// where it is first used, and refused there (each time) with the same message, as tables() refuses it.
TEST(UrbFile, RefusesDamagedFilesWithTheDamagedIndexMessage) {
    using Use = std::function<void(UrbFile&)>;
    // An empty std::function marks the cases that must fail on opening; the loop tests for it
    // before calling.
    const Use opening;
    const Use bibliography = [](UrbFile& f) { f.readBibliography(2); };
    // Reads structure 1 although the damage lies in the end offsets of structures 2 and 3: the
    // list of end offsets is checked as a whole on first use, so any entry meets it.
    const Use anyStructureEntry = [](UrbFile& f) {
        core::TSimpleMolecule molecule;
        f.readStructure(1, molecule);
    };
    const Use termRows = [](UrbFile& f) { f.termRow(1); };
    const Use comments = [](UrbFile& f) { f.getTermComment(1); };
    struct Case {
        const char* name;
        const char* mark;
        std::size_t plus;
        std::int32_t value;
        Use use;  // what meets the damage; empty: opening
    };
    // Each case overwrites the value at a named mark plus a byte offset. The values often sit just
    // past a limit: there are three structures, so row field 0 gets 4, and the terms run from 0 to
    // 3, so field 2 gets 4. Comment rows are stored counting from 0, so a stored 4 means row 5 of
    // a file with four rows.
    const Case cases[] = {
        {"wrong magic number", "version", 0, 8, opening},  // patched at offset 0 below
        {"structure section past the end", "offsets", 0, 1 << 30, opening},
        {"negative bibliography section", "offsets", 4, -8, opening},
        {"reference count beyond the file", "references", 0, 0x7FFFFFFF, opening},
        {"negative reference count", "references", 0, -1, opening},
        {"bibliography list shorter than the references", "bibliography list", 0, 0, opening},
        {"bibliography entry outside the file", "bibliography entry 2", 0, 1 << 20, bibliography},
        {"negative bibliography entry", "bibliography entry 2", 0, -4, bibliography},
        {"structure count beyond the file", "structures", 0, 1000, opening},
        {"formula number 0", "structure 1 formula", 0, 0, [](UrbFile& f) { f.formulaNumber(1); }},
        {"formula number past the formulas", "structure 2 formula", 0, 3, [](UrbFile& f) { f.formulaNumber(2); }},
        {"end offsets not increasing", "structure 2 end", 0, 3, anyStructureEntry},
        {"end offset past the file", "structure 3 end", 0, 1 << 24, anyStructureEntry},
        {"term row naming structure 4", "row 2 field 0", 0, 4, termRows},
        {"term row naming reference 0", "row 2 field 1", 0, 0, termRows},
        {"term row naming term 4", "row 3 field 2", 0, 4, termRows},
        {"enumerator naming formula 3", "enumerator entry 1", 0, 3, opening},
        {"enumerator entry negative", "enumerator entry 1", 0, -1, opening},
        {"fewer names than structures", "names", 0, 2, [](UrbFile& f) { f.structureName(1); }},
        {"term count beyond the file", "terms", 0, 1 << 24, [](UrbFile& f) { f.term(0); }},
        {"comment for term row 5", "comments", 0, 4, comments},
        {"comment for a negative row", "comments", 0, -2, comments},
        {"comment longer than the file", "comments", 4, 0x7F, comments},
    };
    // Compares the exact message the user sees and asks for a non-empty detail, which tells the
    // kinds of damage apart where the message does not.
    const auto expectDamaged = [](const std::function<void()>& action, const char* when) {
        try {
            action();
            ADD_FAILURE() << "accepted " << when;
        } catch (const UrbFileError& e) {
            EXPECT_EQ(std::string(e.what()), "Данные не являются формульным указателем или запорчен файл") << when;
            EXPECT_FALSE(e.detail().empty()) << when;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up from one case to the next.
        IndexBytes damaged = goldenIndex().file;
        // Two cases need their own patch. The magic number sits at offset 0, before the first mark
        // used here, and the comment length is a single byte, so a 32-bit write would also
        // overwrite the text behind it.
        if (std::string(c.name) == "wrong magic number") damaged.patch32(0, 0x862C994F);
        else if (std::string(c.name) == "comment longer than the file")
            damaged.bytes()[damaged.at(c.mark) + c.plus] = std::byte{0x7F};
        else damaged.patch32(damaged.at(c.mark) + c.plus, c.value);
        if (!c.use) {
            expectDamaged([&] { open(damaged.bytes()); }, "on opening");
            continue;
        }
        // Opening has to succeed here: an exception at this line fails the test, which proves the
        // damage is left for first use.
        UrbFile file = open(damaged.bytes());
        // The tables the damage is not in are read as ever.
        EXPECT_EQ(file.formula(1).text, "CH4");
        expectDamaged([&] { c.use(file); }, "when used");
        // The second use guards against a failed check leaving its table marked as read, which
        // would let damaged data through the next time.
        expectDamaged([&] { c.use(file); }, "when used again");
        // Opens the bytes anew, so tables() meets the damage itself and does not lean on what the
        // earlier uses left behind.
        expectDamaged([&] { open(damaged.bytes()).tables(); }, "by tables()");
    }
}

TEST(UrbFile, EveryTruncationOfTheTablesIsRefused) {
    const IndexBytes golden = goldenIndex().file;
    // Tries every length from 0 to one byte short of the end of the tables. Short cuts may already
    // fail in open() and longer ones in tables(); both lie inside the expression, so either
    // counts.
    for (std::size_t n = 0; n < golden.at("tables end"); ++n) {
        std::vector<std::byte> cut(golden.bytes().begin(), golden.bytes().begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(open(cut).tables(), UrbFileError) << "cut after " << n << " bytes";
    }
}

// Opened by name the file is mapped: a cut or damaged file on disk is refused as the same bytes in
// a stream are, with the damaged-index message (on opening, or when the cut table is used), and an
// empty file too; the entries of a whole one read as from a stream.
TEST(UrbFile, AMappedFileIsRefusedOrReadAsItsBytesAre) {
    const std::filesystem::path folder = ::testing::TempDir() + "/urb_file_mapped";
    std::filesystem::create_directories(folder);
    const IndexBytes golden = goldenIndex().file;
    // Writes the bytes to disk and returns the path, so that UrbFile is built by name and takes
    // the mapped route.
    const auto written = [&](std::span<const std::byte> bytes) {
        const auto file = folder / "index.urb";
        platform::writeFileAtomically(file, bytes);
        return file;
    };
    const std::size_t tablesEnd = golden.at("tables end");
    // The lengths stand for different failures: an empty file, less than the four bytes of the
    // magic number, an early cut, a cut in mid-table, and a single missing byte.
    for (const std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{24}, tablesEnd / 2, tablesEnd - 1}) {
        try {
            UrbFile file(written(std::span(golden.bytes()).first(n)));
            file.tables();
            ADD_FAILURE() << "accepted when cut after " << n << " bytes";
        } catch (const UrbFileError& e) {
            EXPECT_EQ(std::string(e.what()), "Данные не являются формульным указателем или запорчен файл") << n;
        }
    }
    IndexBytes damaged = goldenIndex().file;
    damaged.patch32(damaged.at("structure 3 end"), 1 << 24);
    UrbFile mappedDamaged(written(damaged.bytes()));
    core::TSimpleMolecule molecule;
    // The constructor above accepted the file, so the bad end offset of structure 3 is found on
    // first use here too, even when structure 1 is asked for.
    EXPECT_THROW(mappedDamaged.readStructure(1, molecule), UrbFileError);

    UrbFile mapped(written(golden.bytes()));
    UrbFile streamed = open(golden.bytes());
    ASSERT_EQ(mapped.structureCount(), streamed.structureCount());
    for (std::int32_t s = 1; s <= mapped.structureCount(); ++s) {
        EXPECT_EQ(mapped.structureEntryBytes(s), streamed.structureEntryBytes(s));
        EXPECT_EQ(mapped.structureName(s), streamed.structureName(s));
        EXPECT_EQ(mapped.inChIKey(s), streamed.inChIKey(s));
    }
    EXPECT_EQ(mapped.readBibliography(2).description, streamed.readBibliography(2).description);
    EXPECT_EQ(mapped.getTermComment(4), streamed.getTermComment(4));
    // A file that is not there raises EInOutError, so callers can tell it from a damaged one.
    EXPECT_THROW(UrbFile{folder / "missing.urb"}, platform::EInOutError);
}

// A search reads its candidates' molecules in runs copied out of the file: each as readMolecule
// reads it, whatever the ids (every structure, neighbours, gaps that break a run), from a mapped
// file as from bytes held.
TEST(UrbStructureEntries, ReadsMoleculesInRunsAsOneByOne) {
    // The fixed seed gives the same structures on each run, so a failure can be repeated.
    platform::RandomGenerator random(20261213);
    tools::UrbBuildInput input;
    constexpr std::int32_t kStructures = 1000;  // more than one run holds
    for (std::int32_t k = 1; k <= kStructures; ++k) {
        tools::UrbStructureInput structure;
        structure.molecule = tools::generatedStructure(random);
        // Builds a distinct key of the standard InChIKey shape, 14, 10 and 1 characters between
        // hyphens. Starting from 100000000 keeps the number at nine digits: k = 1 gives
        // GENER100000001-00000000SA-N.
        structure.molecule->SetinChIKey("GENER" + std::to_string(100000000 + k) + "-00000000SA-N");
        structure.name = "generated " + std::to_string(k);
        input.structures.push_back(std::move(structure));
    }
    tools::UrbBuildOptions options;
    // The molecules already carry the keys set above, so the builder is not asked to compute them.
    options.computeKeys = false;
    const std::vector<std::byte> bytes = tools::buildUrb(input, options);
    const std::filesystem::path path = ::testing::TempDir() + "/urb_entries_in_runs.urb";
    platform::writeFileAtomically(path, bytes);

    std::vector<std::vector<std::int32_t>> idLists(4);
    for (std::int32_t id = 1; id <= kStructures; ++id) {
        idLists[0].push_back(id);
        if (id % 7 == 0) idLists[1].push_back(id);
    }
    // Besides all ids and the 142 multiples of 7, this list mixes neighbours with wide gaps and
    // touches both ends of the file; the next one holds a single id.
    idLists[2] = {1, 2, 500, 501, 999, 1000};
    idLists[3] = {kStructures / 2};
    // Packs a molecule into its binary record, so that two molecules can be compared byte by byte.
    const auto recordOf = [](core::TSimpleMolecule& molecule) {
        std::vector<std::byte> record;
        molecule.CreateMolecularRecordEx(record);
        return record;
    };
    UrbFile mapped(path);
    UrbFile held = open(bytes);
    for (UrbFile* file : {&mapped, &held}) {
        const UrbStructureEntries& entries = file->structureEntries();
        for (const std::vector<std::int32_t>& ids : idLists) {
            SCOPED_TRACE(std::to_string(ids.size()) + " ids from " + std::to_string(ids.front()));
            // Both molecules are reused from id to id, so anything left over from the previous
            // structure would show up as a difference.
            core::TSimpleMolecule inRun, alone;
            std::vector<std::byte> buffer;
            std::vector<std::int32_t> read;
            // The callback runs while inRun holds the molecule of this id. The comparison copy is
            // read into a separate object, so it does not disturb the one the run is filling.
            entries.readMolecules(ids, inRun, buffer, [&](std::int32_t id) {
                read.push_back(id);
                entries.readMolecule(id, alone);
                EXPECT_EQ(recordOf(inRun), recordOf(alone)) << "structure " << id;
            });
            // The callback must have come once for each id, in the order of the list, with none
            // skipped at the edge of a run.
            EXPECT_EQ(read, ids);
        }
    }
    std::filesystem::remove(path);
}

TEST(UrbFile, DamagedEntriesAreRefusedWhenRead) {
    // A participant naming structure 7 lies in a section that loading does not read.
    IndexBytes file = goldenIndex().file;
    const std::int32_t reacOffset = open(file.bytes()).tables().fReacOffset;
    // Turns a participant into -7, a product with structure number 7, while the index has three
    // structures.
    file.patch32(static_cast<std::size_t>(reacOffset) + 8, -7);
    UrbFile damaged = open(file.bytes());
    EXPECT_THROW(damaged.readReactions(1), UrbFileError);
    // Reference 2 still reads: reaction entries are checked one at a time, as they are asked for.
    EXPECT_NO_THROW(damaged.readReactions(2));

    // A reaction record cut short by the end of the file.
    IndexBytes cut = goldenIndex().file;
    // Copies the tables, since the UrbFile they come from is a temporary that is gone after this
    // statement.
    const UrbTables tables = open(cut.bytes()).tables();
    cut.bytes().resize(static_cast<std::size_t>(tables.fReacOffset) + 20);
    cut.patch32(cut.at("offsets") + 12, 0);  // no comment section
    cut.patch32(cut.at("reaction list") + 4, 8);
    UrbFile shortFile = open(cut.bytes());
    EXPECT_THROW(shortFile.readReactions(1), UrbFileError);
}

TEST(UrbReactionCache, AMissingRecordLeavesTheCallersRecordEmpty) {
    UrbFile file = open(goldenIndex().file.bytes());
    UrbReactionCache cache;
    TReactionData shown;
    // The arguments after the file are the reference, the structure and the occurrence, which
    // counts from 0. Structure 2 is the product of the one reaction in reference 1.
    ASSERT_TRUE(cache.copyReactionRecord(file, 1, 2, 0, shown));
    EXPECT_EQ(shown.GetReactionString(), "1=2/90");
    // The same reference is cached; structure 1 occurs once, so occurrence 1 has no record.
    EXPECT_FALSE(cache.copyReactionRecord(file, 1, 1, 1, shown));
    EXPECT_EQ(cache.referenceId(), 1);
    // The earlier call had filled this record, so the empty lists and comment show that a failed
    // lookup clears it and does not leave the old reaction on display.
    EXPECT_TRUE(shown.FReagentList.empty());
    EXPECT_TRUE(shown.FProductList.empty());
    EXPECT_EQ(shown.FComment, "");
}

TEST(UrbReactionCache, FindsOccurrencesAndTheirReactions) {
    // Two reactions: 1 + 2 = 3, then 3 = 4 + 1.
    const std::vector<std::int32_t> list = {1, 2, -3, 3, -4, -1};
    const auto first = findOccurrence(list, 1, 0);
    ASSERT_TRUE(first);
    // Structure 1 stands first in the list. Its reaction covers positions 0 to 2, with the end
    // given as one past the last.
    EXPECT_EQ(first->reactionNumber, 0u);
    EXPECT_EQ(first->reactionBegin, 0u);
    EXPECT_EQ(first->reactionEnd, 3u);
    const auto second = findOccurrence(list, 1, 1);
    ASSERT_TRUE(second);
    // The sign is ignored when matching, so -1 at position 5 is the second occurrence. A new
    // reaction starts where a reactant follows a product: 3 after -3, at position 3.
    EXPECT_EQ(second->position, 5u);
    EXPECT_EQ(second->reactionNumber, 1u);
    EXPECT_EQ(second->reactionBegin, 3u);
    EXPECT_EQ(second->reactionEnd, 6u);
    // Structure 1 occurs twice, so occurrence 2 does not exist; structure 5 does not occur at all.
    // Both give an empty result.
    EXPECT_FALSE(findOccurrence(list, 1, 2));
    EXPECT_FALSE(findOccurrence(list, 5, 0));
    // A reaction without reactants starts the list.
    const auto productOnly = findOccurrence({-2, 1, -3}, 3, 0);
    ASSERT_TRUE(productOnly);
    // The lone product -2 is reaction 0. The reactant 1 after it opens reaction 1, which is where
    // -3 is found.
    EXPECT_EQ(productOnly->reactionNumber, 1u);
}

}  // namespace
}  // namespace app

// "VEXIL.TPL": records reached in sequence, the record asked for or nothing, and the amino acid
// record checked before the dialog may use it. The file comes from the tool that writes it.
#include "editor/predefined_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/stream.h"
#include "tests/support/molecule_builder.h"
#include "tools/editor_data.h"

namespace editor {
namespace {

// Takes the template file's bytes from the tool and finds the record borders by reading them
// through, so the tests can cut, damage and splice at exact places without fixed offsets.
class PredefinedTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(BUILD_FOLDER) / "predefined_templates" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        whole = tools::templateFileBytes();
        // Where each record begins and ends.
        platform::MemoryStream in(whole);
        while (in.remaining() > 0) {
            core::TSimpleMolecule record;
            const std::int32_t length = record.LoadFromStream(in, true, true);
            // Stops at a record that does not read; otherwise the loop could go on without moving
            // forward in the stream.
            ASSERT_GT(length, 0);
            // ends[n - 1] is the end of record n and also the first byte of record n + 1, so
            // record 2 occupies the bytes from ends[0] up to ends[1].
            ends.push_back(static_cast<std::size_t>(in.position()));
            counts.push_back(record.nAtoms());
        }
        ASSERT_EQ(ends.size(), 6u);
    }
    // Replaces the file left by an earlier call with the same name, so a returned path holds the
    // bytes of the latest write.
    std::filesystem::path write(std::span<const std::byte> bytes, const char* name = kTemplateFileName) {
        const std::filesystem::path file = folder / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    std::filesystem::path folder;
    std::vector<std::byte> whole;
    std::vector<std::size_t> ends;
    std::vector<std::uint32_t> counts;
};

TEST_F(PredefinedTemplatesTest, ReadsTheRecordAskedForCountingFromOne) {
    const std::filesystem::path file = write(whole);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        core::TSimpleMolecule mol;
        ASSERT_EQ(readTemplateRecord(file, n, mol), TemplateRecordProblem::None);
        // Records count from 1 and the vector from 0. The atom counts were taken from the same
        // bytes in SetUp.
        EXPECT_EQ(mol.nAtoms(), counts[n - 1]);
        EXPECT_GT(mol.atoms().GetNB(1), 0) << "connection table built";
    }
}

TEST_F(PredefinedTemplatesTest, ShortOrDamagedFilesLeaveTheMoleculeAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        int record;
        TemplateRecordProblem problem;
    };
    // A copy of the first n bytes; with n = ends[2] it holds exactly records 1 to 3.
    const auto first = [&](std::size_t n) { return std::vector<std::byte>(whole.begin(), whole.begin() + n); };
    std::vector<std::byte> damaged = whole;
    // ends[0] is the first byte of record 2, and the byte after it is the high half of the atom
    // count. With 0xFF there the count is at least 0xFF00, which is 65280.
    damaged[ends[0] + 1] = std::byte{0xFF};  // record 2 claims ~65 000 atoms
    // Record 3 is intact in the damaged bytes but lies behind a record that cannot be read, and
    // records are reached in sequence, so it counts as missing too. Record 0 is answered with
    // FileUnreadable although the file is whole.
    const Case cases[] = {
        {"three records, the fifth asked for", first(ends[2]), 5, TemplateRecordProblem::RecordMissing},
        {"record 4 cut short", first(ends[3] - 3), 4, TemplateRecordProblem::RecordMissing},
        {"record 2 claims more atoms than the file holds", damaged, 2, TemplateRecordProblem::RecordMissing},
        {"record 2 damaged, record 3 beyond it", damaged, 3, TemplateRecordProblem::RecordMissing},
        {"empty file", {}, 1, TemplateRecordProblem::RecordMissing},
        {"record 0", whole, 0, TemplateRecordProblem::FileUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = write(c.bytes);
        core::TSimpleMolecule mol;
        // One oxygen marks the molecule. If a failed read had cleared or partly filled it, the
        // count of 1 below would not hold.
        core::testing::build(mol, {{"O"}}, {});
        EXPECT_EQ(readTemplateRecord(file, c.record, mol), c.problem);
        EXPECT_EQ(mol.nAtoms(), 1u);
    }
    core::TSimpleMolecule mol;
    EXPECT_EQ(readTemplateRecord(folder / "absent.tpl", 1, mol), TemplateRecordProblem::FileUnreadable);
    EXPECT_EQ(readTemplateRecord(folder, 1, mol), TemplateRecordProblem::FileUnreadable) << "a folder";
    // The records before a damaged one still read.
    EXPECT_EQ(readTemplateRecord(write(damaged), 1, mol), TemplateRecordProblem::None);
}

TEST_F(PredefinedTemplatesTest, TheAminoAcidRecordHoldsEveryAttachmentAtom) {
    core::TSimpleMolecule record;
    ASSERT_EQ(readTemplateRecord(write(whole), kAminoAcidRecord, record), TemplateRecordProblem::None);
    EXPECT_TRUE(aminoAcidRecordUsable(record));
    for (const AminoAcid& acid : aminoAcids()) {
        SCOPED_TRACE(acid.caption);
        core::TListar enumerator;
        // The enumerator is filled for the atoms of the nitrogen's fragment, and an atom outside
        // it gives 0. An oxygen that merely exists elsewhere in the record would fail here.
        const auto fragment = record.ExtractFragment(acid.nitrogen, &enumerator);
        ASSERT_NE(fragment, nullptr);
        EXPECT_NE(enumerator.GetData(acid.oxygen), 0) << "the oxygen lies in the nitrogen's fragment";
    }
}

// No two atoms of a template closer than half its bond length: an atom drawn on another (the alpha
// hydrogen on the amine's "N" was) comes along wherever the template is attached.
TEST_F(PredefinedTemplatesTest, NoAtomOfATemplateStandsOnAnother) {
    // The limit is taken from the molecule's own average bond length, so it holds at whatever
    // scale a template is drawn. Starting b at a + 1 compares a pair once and never an atom with
    // itself.
    const auto holdApart = [](const core::TSimpleMolecule& mol) {
        const double least = 0.5 * mol.AverageBondLength();
        const core::TAtomArray& atoms = mol.atoms();
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            for (std::uint32_t b = a + 1; b <= mol.nAtoms(); ++b)
                EXPECT_GE(std::hypot(atoms.GetXCoor(a) - atoms.GetXCoor(b), atoms.GetYCoor(a) - atoms.GetYCoor(b)), least)
                    << "atoms " << a << " and " << b;
    };
    for (int n = 1; n <= kAminoAcidRecord; ++n) {
        SCOPED_TRACE("record " + std::to_string(n));
        core::TSimpleMolecule record;
        ASSERT_EQ(readTemplateRecord(write(whole), n, record), TemplateRecordProblem::None);
        holdApart(record);
    }
    // The custom templates come from the tool as molecules in memory, so they are checked without
    // being written and read back.
    for (const auto& [file, labelled] : tools::sampleCustomTemplates()) {
        SCOPED_TRACE(file);
        holdApart(*labelled);
    }
}

TEST_F(PredefinedTemplatesTest, AminoAcidsAreOfferedOnlyWithAWholeRecord) {
    EXPECT_TRUE(aminoAcidsAvailable(write(whole)));
    // Cutting at ends[4] keeps records 1 to 5 whole and drops the sixth, the one with the amino
    // acids.
    EXPECT_FALSE(aminoAcidsAvailable(write(std::span(whole.data(), ends[4]))));
    EXPECT_FALSE(aminoAcidsAvailable(folder / "absent.tpl"));

    // Another record in place of the sixth: a template set has no nitrogen at the table's numbers.
    std::vector<std::byte> wrong(whole.begin(), whole.begin() + ends[4]);
    // Appends a copy of record 2 as the sixth. That record reads without a problem, so the refusal
    // has to come from the check of its atoms and not from a failed read.
    wrong.insert(wrong.end(), whole.begin() + ends[1], whole.begin() + ends[2]);
    EXPECT_FALSE(aminoAcidsAvailable(write(wrong)));

    core::TSimpleMolecule record;
    ASSERT_EQ(readTemplateRecord(write(whole), kAminoAcidRecord, record), TemplateRecordProblem::None);
    // Changes one element and leaves the atoms, their numbers and the bonds alone, so the refusal
    // shows that the element at the oxygen's number is checked.
    record.atoms().SetPeriodicPosition(aminoAcids()[5].oxygen, 16);  // serine's oxygen made sulfur
    EXPECT_FALSE(aminoAcidRecordUsable(record));
}

}  // namespace
}  // namespace editor

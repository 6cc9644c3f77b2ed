/*
 * Checks the readers and writers of molfiles, SD files, JCAMP-CS, HIN, SMD and the query structure
 * stream. Small helpers build molfile text line by line, so a test can put one odd value into an
 * otherwise regular record. Most tests go from a molecule to text and back, or feed bad text to a
 * molecule that already holds ethanol and check that its 3 atoms are still there. The SD file
 * tests work on real files in a folder of their own, where the other records must survive a save.
 */
#include "exchange/structure_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/chem_codes.h"
#include "core/common.h"
#include "exchange/jcamp_exchange.h"
#include "exchange/molfile_exchange.h"
#include "exchange/other_formats.h"
#include "exchange/smiles_reader.h"
#include "platform/file_error.h"

namespace {

using core::TSimpleMolecule;
using namespace core::chem;
namespace fs = std::filesystem;

std::string header() { return "name\r\n  program\r\ncomment\r\n"; }
// Numbers go into fields three characters wide: counts(4, 3) begins "  4  3  0". The numbers must
// match the atom and bond lines that the test adds after it.
std::string counts(int atoms, int bonds) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\r\n", atoms, bonds);
    return line;
}
// Y and Z are fixed at zero, so atoms lie on the X axis and x keeps them apart. The charge code
// and the valence go into the line unchecked, which lets a test write values the reader must
// refuse.
std::string atom(const char* symbol, int chargeCode = 0, int valence = 0, double x = 0) {
    char line[128];
    std::snprintf(line, sizeof line, "%10.4f    0.0000    0.0000 %-3s 0%3d  0  0  0%3d  0  0  0  0  0  0\r\n", x, symbol,
                  chargeCode, valence);
    return line;
}
// Atoms are numbered from 1 in the order of their lines. bond(1, 2, 9) gives "  1  2  9  0", the
// text some tests search for in written output.
std::string bond(int a1, int a2, int type, int stereo = 0) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d%3d%3d%3d\r\n", a1, a2, type, stereo);
    return line;
}
std::string end() { return "M  END\r\n"; }

// Returns the molecule it was given, so a call can stand inside an expression. It uses EXPECT_TRUE
// because the ASSERT macros return without a value and do not compile in a function that returns
// one.
TSimpleMolecule& fromSmiles(TSimpleMolecule& mol, const char* text) {
    EXPECT_TRUE(exchange::ReadSmiles(text, mol, true));
    return mol;
}

// The byte-for-byte comparisons need binary mode, since text mode on some platforms turns CR LF
// into LF.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class StructureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The prefix keeps these folders apart from others under the same build folder, and the
        // test name keeps the tests apart from each other.
        folder_ =
            fs::path(BUILD_FOLDER) / ("files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    fs::path folder_;
};

// ---- molfiles ----

TEST(MolfileExchange, ReadsBondTypesByMeaningAndRefusesCodesOfNoMeaning) {
    struct Case {
        int molfileType, stereo, modelType;
    };
    // Two different codes, 6 and 8, both become the any-bond type. For a single bond it is the
    // stereo field that decides: 1 is a wedge up, 6 a wedge down, 4 an either bond.
    const Case cases[] = {
        {1, 0, kSingleBond}, {6, 0, kAnyBond},    {9, 0, kCoordinationBond}, {1, 1, kWedgeUp},
        {1, 6, kWedgeDown},  {1, 4, kEitherBond}, {8, 0, kAnyBond},
    };
    for (const Case& c : cases) {
        // Joins both codes into one number for the failure text: type 1 with stereo 6 shows as 16,
        // type 6 without stereo as 60.
        SCOPED_TRACE(c.molfileType * 10 + c.stereo);
        // A centre with three neighbours keeps a wedge.
        const std::string text = header() + counts(4, 3) + atom("C") + atom("N", 0, 0, 1) + atom("O", 0, 0, 2) +
                                 atom("F", 0, 0, 3) + bond(1, 2, c.molfileType, c.stereo) + bond(1, 3, 1) + bond(1, 4, 1) + end();
        TSimpleMolecule mol;
        ASSERT_TRUE(exchange::ReadMolfile(mol, text, nullptr)) << mol.GetLastError();
        EXPECT_EQ(mol.bonds().GetBondType(1), c.modelType);
    }
    // Charge codes 13 and 12 and valence 16 stand in well-formed lines, so the value alone is the
    // cause of the refusal.
    for (const std::string& text :
         {header() + counts(1, 0) + atom("C", 13) + end(), header() + counts(1, 0) + atom("C", 12) + end(),
          header() + counts(1, 0) + atom("C", 0, 16) + end()}) {
        TSimpleMolecule mol;
        fromSmiles(mol, "CCO");
        EXPECT_FALSE(exchange::ReadMolfile(mol, text, nullptr));
        EXPECT_EQ(mol.nAtoms(), 3u);  // untouched
        EXPECT_FALSE(mol.GetLastError().empty());
    }
}

TEST(MolfileExchange, FindsTheCountsLineOnAnyOfTheFirstFourLines) {
    const std::string body = counts(1, 0) + atom("N") + end();
    for (const std::string& text : {body, "only a name\r\n" + body, header() + body, "1\r\n2\r\n3\r\n" + body}) {
        TSimpleMolecule mol;
        core::TStringList list;
        ASSERT_TRUE(exchange::ReadMolfile(mol, text, &list)) << text;
        EXPECT_EQ(mol.atoms().GetPeriodicPosition(1), kNitrogen);
        // The list gets at least three entries even when the text has no header lines, so callers
        // can count on indexes 0 to 2.
        ASSERT_GE(list.Count(), 3);
    }
}

TEST(MolfileExchange, HeaderLinesThatLookLikeRecordLinesAreWrittenSoThatTheyReadBackAsHeaderLines) {
    struct Case {
        std::string name, comment;
    };
    // Written unchanged, these lines would be taken for the record's structure on the way back:
    // the reader would start or stop at the wrong line.
    const Case cases[] = {
        {"  0  0  0  0  0  5  0999 V3", ""},        // a counts line
        {"name", "$$$$ and more"},                  // a record end
        {"> <ID>", "100200300400500600700 V2000"},  // a data item, and a counts line of full fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.comment);
        TSimpleMolecule mol;
        fromSmiles(mol, "CN");
        // Index 0 is the name and index 1 the comment, for the list given to the writer as well as
        // for the one the reader fills.
        core::TStringList header;
        header.Add(c.name);
        header.Add(c.comment);
        std::string text;
        exchange::WriteMolfileV2000(mol, &header, false, text);
        // The writer reports a refusal through an empty text, so this must hold before the text is
        // read back.
        ASSERT_FALSE(text.empty());
        TSimpleMolecule back;
        core::TStringList read;
        ASSERT_TRUE(exchange::ReadMolfile(back, text, &read)) << back.GetLastError() << "\n" << text;
        EXPECT_EQ(back.nAtoms(), 2u);
        ASSERT_GE(read.Count(), 2);
        // Blanks in front are how the writer tells a header line from the line it resembles.
        std::string name = read.Strings(0), comment = read.Strings(1), wrote = c.name;
        // The first case's name starts with blanks of its own, so the expected name is trimmed
        // too. No comment in the table has outer blanks, so the comments can be compared as they
        // stand.
        for (std::string* text : {&name, &comment, &wrote}) core::TrimBlanks(*text);
        EXPECT_EQ(name, wrote);
        EXPECT_EQ(comment, c.comment);
    }
    // The fuzzer's text: a record end where the comment line stands cuts the record short.
    const std::string found = std::string(27, '>') + "0  0  0  0  0  5  0999 V3\xA5\x08" + "0\n  0\n$$$$ \xEE";
    TSimpleMolecule mol;
    fromSmiles(mol, "CCO");
    EXPECT_FALSE(exchange::ReadMolfile(mol, found, nullptr));
    EXPECT_EQ(mol.nAtoms(), 3u);
    EXPECT_NE(mol.GetLastError().find("line 3"), std::string::npos) << mol.GetLastError();
}

TEST(MolfileExchange, AliasLinesLabelTheirAtomsAndUnsaturatedFlagsSurviveARoundTrip) {
    TSimpleMolecule mol;
    ASSERT_TRUE(exchange::ReadMolfile(mol,
                                      header() + counts(2, 1) + atom("C") + atom("N", 0, 0, 1) + bond(1, 2, 1) +
                                          "A    2\r\nNHBoc-protected\r\nM  UNS  1   2   1\r\n" + end(),
                                      nullptr))
        << mol.GetLastError();
    // "NHBoc-protected" is cut to its first 10 characters. The alias line names atom 2, so atom 1
    // keeps an empty label.
    EXPECT_EQ(mol.atoms().GetANum(2), "NHBoc-prot");  // as much as a label holds
    EXPECT_EQ(mol.atoms().GetANum(1), "");
    std::string text;
    exchange::WriteMolfileV2000(mol, nullptr, false, text);
    EXPECT_NE(text.find("M  UNS  1   2   1"), std::string::npos) << text;
    TSimpleMolecule back;
    ASSERT_TRUE(exchange::ReadMolfile(back, text, nullptr));
    // The flag is one bit among others in the same value, so it is masked out before the check.
    // Atom 1 is checked as well, to show that the flag went to the right atom.
    EXPECT_NE(back.atoms().GetSpecial(2) & kUnsaturatedBit, 0);
    EXPECT_EQ(back.atoms().GetSpecial(1) & kUnsaturatedBit, 0);
}

TEST(MolfileExchange, AnUnknownSymbolReadsAsAnyAtomAndSaysSo) {
    TSimpleMolecule mol;
    ASSERT_TRUE(exchange::ReadMolfile(mol, header() + counts(1, 0) + atom("Qq") + end(), nullptr));
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(1), kAnyAtom);
    // The read succeeds and still leaves a message, so a filled GetLastError() is no proof of
    // failure; the return value decides.
    EXPECT_NE(mol.GetLastError().find("Qq"), std::string::npos);
}

TEST(MolfileExchange, WriterSplitsEntryLinesAndRefusesWhatNoFieldHolds) {
    TSimpleMolecule mol;
    // Ten charged atoms with an attachment point need two lines per property, since one line takes
    // 8 entries: a line of 8 and a line of 2.
    for (int i = 0; i < 10; ++i) {
        core::TSingleAtom a;
        // Gives the fields not set below a defined value before the atom is appended.
        core::TAtomArray::AtomZero(a);
        a.RX = i * 30;
        a.RL = kAttachmentBit;
        a.NC = 1;
        mol.atoms().Append(&a, 1);
    }
    std::string text;
    exchange::WriteMolfileV2000(mol, nullptr, false, text);
    for (const char* tag : {"M  APO  8", "M  APO  2", "M  CHG  8", "M  CHG  2"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;

    TSimpleMolecule big;
    // 1000 needs four digits and the atom count field has three. The text still holds the earlier
    // molfile at this point, so finding it empty shows that the writer clears it on refusal.
    std::string chain(1000, 'C');
    fromSmiles(big, chain.c_str());
    exchange::WriteMolfileV2000(big, nullptr, false, text);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(big.GetLastError().empty());
    EXPECT_EQ(big.nAtoms(), 1000u);
}

TEST(MolfileExchange, SimplifyQueryWritesQueryAtomsAsCarbonAndLeavesTheMoleculeAlone) {
    TSimpleMolecule mol;
    ASSERT_TRUE(
        exchange::ReadMolfile(mol, header() + counts(2, 1) + atom("A") + atom("N", 0, 0, 1) + bond(1, 2, 9) + end(), nullptr));
    std::string plain, simple;
    exchange::WriteMolfileV2000(mol, nullptr, false, plain);
    // The same molecule is written twice, and only the last flag differs. With it the atom "A" is
    // no longer written as such and bond type 9 becomes 1; the checks at the end show that the
    // molecule itself keeps both.
    exchange::WriteMolfileV2000(mol, nullptr, true, simple);
    EXPECT_NE(plain.find(" A "), std::string::npos);
    EXPECT_NE(plain.find("  1  2  9"), std::string::npos);
    EXPECT_EQ(simple.find(" A "), std::string::npos);
    EXPECT_NE(simple.find("  1  2  1"), std::string::npos);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(1), kAnyAtom);
    EXPECT_EQ(mol.bonds().GetBondType(1), kCoordinationBond);
}

// ---- SD files ----

std::string sdRecord(const char* name, const char* symbol, const char* item) {
    // The item stands after "M  END" as the value of the ID field, closed by a blank line as SD
    // files require, and then comes the record end.
    return std::string(name) + "\r\n  program\r\n\r\n" + counts(1, 0) + atom(symbol) + end() + "> <ID>\r\n" + item +
           "\r\n\r\n$$$$\r\n";
}

TEST_F(StructureFiles, SavingRecordsBackKeepsTheOtherRecordsByteForByte) {
    const std::string r1 = sdRecord("one", "N", "1"), r2 = sdRecord("two", "O", "2"), r3 = sdRecord("three", "S", "3");
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        const fs::path file = folder_ / "three.sdf";
        // Written anew in each round, so every save starts from the same three records and not
        // from the result of the round before.
        writeFile(file, r1 + r2 + r3);
        TSimpleMolecule mol;
        core::TStringList list;
        // The list carries the record's other lines from the load to the save. Without it the ID
        // item would have no way into the rewritten record.
        ASSERT_TRUE(exchange::LoadStructureNumber(file, exchange::kMolfileFormat, n, mol, &list));
        mol.atoms().SetPeriodicPosition(1, 17);  // the edit: chlorine
        ASSERT_TRUE(exchange::SaveStructureToFile(mol, file, exchange::kMolfileFormat, &list, n));
        const std::string after = readFile(file);
        const std::string before[] = {r1, r2, r3};
        std::size_t at = 0;
        for (int k = 1; k <= 3; ++k) {
            // The mark and its line break are 6 bytes, so recordEnd is the first byte of the next
            // record. After three rounds it must equal the file size, which leaves no room for
            // extra bytes.
            const std::size_t recordEnd = after.find("$$$$\r\n", at) + 6;
            const std::string record = after.substr(at, recordEnd - at);
            if (k != n) {
                EXPECT_EQ(record, before[k - 1]) << k;
            } else {
                EXPECT_NE(record.find("Cl"), std::string::npos);
                EXPECT_LT(record.find("M  END"), record.find("> <ID>"));  // data items after "M  END"
                EXPECT_NE(record.find(std::to_string(n) + "\r\n"), std::string::npos);
            }
            at = recordEnd;
        }
        EXPECT_EQ(at, after.size());  // nothing duplicated, one "$$$$" per record
        int count = 0;
        std::string format;
        exchange::IdentifyStructureFile(file, {}, count, format);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(format, exchange::kMolfileFormat);
    }
}

TEST_F(StructureFiles, APlainMolfileGetsNoRecordEndAndAPlaceAfterTheLastRecordAppends) {
    const fs::path file = folder_ / "one.mol";
    writeFile(file, header() + counts(1, 0) + atom("N") + end());
    TSimpleMolecule mol;
    fromSmiles(mol, "CO");
    // Number 1 replaces the only structure. The file had no "$$$$" line before, so it must have
    // none after.
    ASSERT_TRUE(exchange::SaveStructureToFile(mol, file, exchange::kMolfileFormat, nullptr, 1));
    EXPECT_EQ(readFile(file).find("$$$$"), std::string::npos);
    // Number 2 is one past the last record, so the structure is appended. Two records in one file
    // need a mark between them, and the save has to add it after the first.
    ASSERT_TRUE(exchange::SaveStructureToFile(mol, file, exchange::kMolfileFormat, nullptr, 2));
    int count = 0;
    std::string format;
    exchange::IdentifyStructureFile(file, {}, count, format);
    EXPECT_EQ(count, 2);  // the first record was closed when the second came
    TSimpleMolecule second;
    EXPECT_TRUE(exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 2, second, nullptr));
    EXPECT_EQ(second.DetermineFormula(), "C H4 O");
}

TEST_F(StructureFiles, LoadingAndSavingReportWhatHappened) {
    const fs::path file = folder_ / "bad.sdf";
    // Record 2 exists but holds no structure, and record 3 does not exist. Both loads give false.
    writeFile(file, sdRecord("one", "N", "1") + "broken\r\n$$$$\r\n");
    TSimpleMolecule mol;
    fromSmiles(mol, "CCO");
    EXPECT_TRUE(exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 1, mol, nullptr));
    EXPECT_FALSE(exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 2, mol, nullptr));  // the reader's result
    EXPECT_FALSE(exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 3, mol, nullptr));
    // Ammonia came from record 1, the one load that worked. Ethanol here would mean that load did
    // nothing, and anything else that a failed load changed the molecule.
    EXPECT_EQ(mol.DetermineFormula(), "H3 N");
    // A missing path, a missing format and a molecule without atoms are answered with false, while
    // a system error, as in the last check, is thrown.
    EXPECT_FALSE(exchange::SaveStructureToFile(mol, "", exchange::kMolfileFormat, nullptr, 1));
    EXPECT_FALSE(exchange::SaveStructureToFile(mol, file, "", nullptr, 1));
    TSimpleMolecule empty;
    EXPECT_FALSE(exchange::SaveStructureToFile(empty, folder_ / "empty.hin", exchange::kHinFormat, nullptr, 1));
    // A file to put the record into that is not there: the system's reason, not a quiet false.
    EXPECT_THROW(exchange::SaveStructureToFile(mol, folder_ / "missing.sdf", exchange::kMolfileFormat, nullptr, 1),
                 platform::EFileError);
}

TEST_F(StructureFiles, FindsTheLinesBeforeEachStructure) {
    const fs::path sd = folder_ / "three.sdf";
    const std::string r = sdRecord("x", "N", "1");  // 10 lines
    writeFile(sd, r + r + r);
    // The result is the number of lines to skip. With 10 lines a record, structure 3 starts after
    // 20. Number 4 is the place behind the last record, after 30 lines, and 5 lies beyond that and
    // gives -1.
    EXPECT_EQ(exchange::FindStructureInFile(sd, exchange::kMolfileFormat, 1), 0);
    EXPECT_EQ(exchange::FindStructureInFile(sd, exchange::kMolfileFormat, 3), 20);
    EXPECT_EQ(exchange::FindStructureInFile(sd, exchange::kMolfileFormat, 4), 30);
    EXPECT_EQ(exchange::FindStructureInFile(sd, exchange::kMolfileFormat, 5), -1);
    EXPECT_EQ(exchange::FindStructureInFile(sd, exchange::kHinFormat, 5), 0);
}

TEST(StructureRanges, OnlyARecordEndAtTheStartOfALineEndsAnSdRecord) {
    using Range = exchange::StructureFileIndex::Range;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Range> ranges;
    };
    // Offsets and lengths count bytes, and a range includes its mark and line break: "a\r\n" is 3
    // bytes and "$$$$\r\n" 6, so the first range is 9 long and the next starts at 9. In the data
    // value case the lines take 2 + 6 + 6 + 5 = 19 bytes, since "x$$$$" ends nothing. Text after
    // the last mark makes a range with endsRecord false, unless it is blank.
    const Case cases[] = {
        {"CR LF", "a\r\n$$$$\r\nb\r\n$$$$\r\n", {{0, 9, true}, {9, 9, true}}},
        {"LF and CR alone", "a\n$$$$\rb\r$$$$\n", {{0, 7, true}, {7, 7, true}}},
        {"inside a data value", "a\n> <X>\nx$$$$\n$$$$\n", {{0, 19, true}}},
        {"longer than the mark", "$$$$$$$$\nb\n", {{0, 9, true}, {9, 2, false}}},
        {"last line without a break", "a\n$$$$", {{0, 6, true}}},
        {"blank tail", "a\n$$$$\n \r\n", {{0, 7, true}}},
        {"no mark", "a\nb\n", {{0, 4, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Range> ranges = exchange::FindStructureRanges(c.bytes, exchange::kMolfileFormat);
        // Stops the test when the counts differ, because the loop below indexes both vectors with
        // the same k.
        ASSERT_EQ(ranges.size(), c.ranges.size());
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            EXPECT_EQ(ranges[k].offset, c.ranges[k].offset) << k;
            EXPECT_EQ(ranges[k].length, c.ranges[k].length) << k;
            EXPECT_EQ(ranges[k].endsRecord, c.ranges[k].endsRecord) << k;
        }
    }
}

// ---- JCAMP-CS ----

TEST(JcampExchange, KeepsIsotopesAndUnknownLabelsAndWritesFromACopy) {
    TSimpleMolecule mol;
    fromSmiles(mol, "[2H]OC");
    // The JME string serves as a snapshot: the writer must give the same molecule back after its
    // work.
    const std::string before = mol.GetJMEString();
    core::TStringList list;
    list.Add("##ORIGIN= our laboratory");
    std::string text;
    exchange::WriteJcampCS(mol, &list, false, text);
    EXPECT_EQ(mol.GetJMEString(), before);
    ASSERT_NE(text.find("##ORIGIN= our laboratory"), std::string::npos);
    TSimpleMolecule back;
    core::TStringList read;
    ASSERT_TRUE(exchange::ReadJcampCS(back, text, &read));
    // Atom 1 is the deuterium, one mass unit above ordinary hydrogen, hence a difference of 1.
    EXPECT_EQ(back.atoms().GetIzotopDifference(1), 1);
    // Just the label unknown to the reader lands in the list; the labels that the writer adds for
    // the structure do not.
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Strings(0), "##ORIGIN= our laboratory");
    TSimpleMolecule untouched;
    fromSmiles(untouched, "CCO");
    // A title and an end line without any structure between them are refused, even though both
    // lines are well formed.
    EXPECT_FALSE(exchange::ReadJcampCS(untouched, "##TITLE= nothing\r\n##END=\r\n", nullptr));
    EXPECT_EQ(untouched.nAtoms(), 3u);
}

// ---- HIN and SMD ----

TEST(HinFile, RoundTripKeepsEitherBondsAndWhereEachWedgeStarts) {
    TSimpleMolecule mol;
    fromSmiles(mol, "CC=CC");
    std::string text;
    exchange::WriteHin(mol, false, text);
    TSimpleMolecule back;
    ASSERT_TRUE(exchange::ReadHin(back, text));
    EXPECT_EQ(back.nBonds(), mol.nBonds());
    // Bonds are compared by number, so the round trip must keep their order as well as their
    // types.
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_EQ(back.bonds().GetBondType(b), mol.bonds().GetBondType(b)) << b;

    TSimpleMolecule chiral;
    fromSmiles(chiral, "C[C@H](N)O");
    exchange::WriteHin(chiral, false, text);
    ASSERT_TRUE(exchange::ReadHin(back, text));
    // The stereo values are worked out from the drawn structure, so both molecules are calculated
    // before they are compared. The last check rules out that they agree merely because both are
    // 0.
    back.CalculateStereo();
    chiral.CalculateStereo();
    EXPECT_EQ(back.atoms().GetStereo(2), chiral.atoms().GetStereo(2));
    EXPECT_NE(back.atoms().GetStereo(2), 0);
}

TEST(HinFile, RefusesWhatItCannotRead) {
    const std::string head = "mol 1\r\n";
    // After the charge come three coordinates, the number of neighbours, and then a neighbour and
    // a bond letter for each. "0 0 0 0 1 2 s" is thus charge 0, position 0 0 0 and one bond, to
    // atom 2.
    const char* texts[] = {
        "mol 1\r\natom 1 - CL ** - 0 0 0 0 0\r\nendmol 1\r\n",     // symbols keep their case
        "mol 1\r\natom 1 - C ** - 0 0 0 0 1 2 s\r\nendmol 1\r\n",  // a bond to an atom nobody defines
        "mol 1\r\natom 1 - C ** - 0 0 0 0 1 1 s\r\nendmol 1\r\n",  // a bond to itself
        "mol 1\r\natom 1 - C ** - 0 0 0 0 1 2 q\r\natom 2 - C ** - 0 1 0 0 0\r\nendmol 1\r\n",  // unknown letter
        "mol 1\r\natom 1 - C ** - 0 0 0 0 0\r\n",                                               // no end line
        "mol 1\r\natom 1 - C ** - 0 x 0 0 0\r\nendmol 1\r\n",                                   // a coordinate that is no number
        "mol 1\r\natom 1 - C ** - 0 0 0 0 5 2 s\r\nendmol 1\r\n",                               // fewer pairs than announced
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        fromSmiles(mol, "CCO");
        EXPECT_FALSE(exchange::ReadHin(mol, text));
        EXPECT_EQ(mol.nAtoms(), 3u);
    }
    (void)head;
}

TEST(SmdFile, WritesCoordinatesInFixedFieldsAndReadsThemBack) {
    TSimpleMolecule mol;
    fromSmiles(mol, "CO");
    // Set by hand so that the written text is known in advance.
    mol.atoms().SetXCoor(1, 1.5);
    mol.atoms().SetYCoor(1, -2.25);
    mol.atoms().SetXCoor(2, 0);
    mol.atoms().SetYCoor(2, 0);
    std::string text;
    exchange::WriteSmd(mol, false, text);
    // The 5 is a power of ten: 1.5 becomes 150000 and -2.25 becomes -225000. Each number is set to
    // the right in 12 columns, as (3I12) says.
    EXPECT_NE(text.find(">CO\r\n5 (3I12)\r\n      150000     -225000           0\r\n"), std::string::npos) << text;
    TSimpleMolecule back;
    ASSERT_TRUE(exchange::ReadSmd(back, text));
    EXPECT_DOUBLE_EQ(back.atoms().GetXCoor(1), 1.5);
    EXPECT_DOUBLE_EQ(back.atoms().GetYCoor(1), -2.25);
    EXPECT_EQ(back.DetermineFormula(), "C H4 O");
}

TEST(SmdFile, RefusesWhatItCannotRead) {
    const std::string ct = ">STRT\r\n>CT\r\n2 1 (A2,5I4) (6I4)\r\nCL   0   0   0   0   0\r\nC    3   0   0   0   0\r\n";
    const std::string co = ">CO\r\n5 (3I12)\r\n0 0\r\n0 0\r\n";
    // Proves that the two parts make a readable file when joined by a regular bond line. Without
    // this, the refusals below could have a cause other than the one each case names.
    ASSERT_TRUE(exchange::ReadSmd(*std::make_unique<TSimpleMolecule>(), ct + "   1   2   1   0\r\n" + co));
    const std::string texts[] = {
        ct + "   1   3   1   0\r\n" + co,                               // bond to an atom past the counts
        ct + "   1   2  12   0\r\n" + co,                               // bond type outside 1-11
        ct + "   1   2   1   0\r\n>CO\r\n99 (3I12)\r\n0 0\r\n0 0\r\n",  // exponent
        ct + "   1   2   1   0\r\n>CO\r\n5 (3I12)\r\n0 0\r\n",          // a coordinate line missing
        ">STRT\r\n>CT\r\n1 0\r\nQz   0   0   0   0   0\r\n" + co,       // unknown symbol
        ">STRT\r\n>CT\r\n",                                             // no counts line
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        // Filled first so that a reader which clears the molecule before it finds the fault is
        // noticed.
        fromSmiles(mol, "CCO");
        EXPECT_FALSE(exchange::ReadSmd(mol, text));
        EXPECT_EQ(mol.nAtoms(), 3u);
    }
}

TEST(QueryStructureFile, IsTheSpecialStreamByteForByte) {
    TSimpleMolecule mol;
    fromSmiles(mol, "c1ccccc1O");
    std::string text;
    exchange::WriteQueryStructure(mol, text);
    TSimpleMolecule back;
    ASSERT_TRUE(exchange::ReadQueryStructure(back, text));
    std::string again;
    exchange::WriteQueryStructure(back, again);
    EXPECT_EQ(again, text);
    // The molecule read earlier is used again on purpose: half a stream must be refused, and
    // writing the molecule once more must give the full text as before.
    EXPECT_FALSE(exchange::ReadQueryStructure(back, text.substr(0, text.size() / 2)));
    exchange::WriteQueryStructure(back, again);
    EXPECT_EQ(again, text);
}

}  // namespace

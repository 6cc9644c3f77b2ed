/*
 * Checks a document that holds one editable molecule: its loads, its saves, its edits and the
 * notices it gives to listeners. Input starts as SMILES and goes in through fill(), which leaves
 * the document modified; molfileOf() turns the result into text by which two structures can be
 * compared. The file tests share a fixture with a fresh folder for each test, and a save and the
 * load after it meet there on disk. The failure cases take a snapshot first, make the refused
 * call, then compare with the snapshot.
 */
#include "exchange/structure_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "exchange/exchange_formats.h"
#include "exchange/smiles_reader.h"
#include "exchange/structure_files.h"
#include "exchange/test_hooks.h"
#include "tests/support/system_conditions.h"

namespace {

namespace fs = std::filesystem;
using exchange::StructureDocument;

// What a load must bring back: the molfile text says atoms, bonds, charges and coordinates at once.
std::string molfileOf(StructureDocument& document) {
    return exchange::WriteStructureText(exchange::kMolfileFormat, document.molecule(), nullptr);
}

// Goes through replace(), so the document comes out modified, and several tests count on that. A
// failed ASSERT_TRUE returns from this helper alone: the calling test runs on with the document as
// it was.
void fill(StructureDocument& document, const char* smiles) {
    core::TSimpleMolecule read;
    ASSERT_TRUE(exchange::ReadSmiles(smiles, read, true)) << smiles;
    document.replace(read);
}

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can already read the file. Earlier contents are replaced.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class StructureDocumentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the folder name, so tests of this fixture do not meet
        // each other's files even when run at the same time.
        folder_ =
            fs::path(BUILD_FOLDER) / ("document-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run left, which would otherwise let a test find a file it never
        // wrote. There is no TearDown, so the files stay on disk after the run.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    fs::path folder_;
};

TEST_F(StructureDocumentFiles, WhatIsSavedLoadsBackUnmodified) {
    struct Case {
        std::string format;
        const char* file;
    };
    const Case cases[] = {
        {core::TemplateFileTypeName(), "ester.tpl"},        {std::string(exchange::kMolfileFormat), "ester.mol"},
        {std::string(exchange::kJcampFormat), "ester.jdx"}, {std::string(exchange::kHinFormat), "ester.hin"},
        {std::string(exchange::kSmdFormat), "ester.smd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        StructureDocument saved;
        fill(saved, "CC(=O)OC=C");
        ASSERT_NO_THROW(saved.save(folder_ / c.file, c.format));
        EXPECT_TRUE(saved.modified()) << "a saved copy leaves the flag to the owner";

        StructureDocument loaded;
        // Methane goes in first so that the flag is set before the load. On a fresh document the
        // check that loading clears the flag would pass without proving anything.
        fill(loaded, "C");
        ASSERT_TRUE(loaded.load(folder_ / c.file, c.format));
        EXPECT_FALSE(loaded.modified()) << "a loaded document matches its file";
        // CC(=O)OC=C has four carbons and two oxygens, which makes 6 atoms, joined by 5 bonds.
        // Hydrogens are implied and not counted.
        EXPECT_EQ(loaded.molecule().nAtoms(), 6u);
        EXPECT_EQ(loaded.molecule().nBonds(), 5u);
        EXPECT_EQ(loaded.molecule().DetermineFormula(), saved.molecule().DetermineFormula());
        // Only these two formats are held to the full molfile text, coordinates included. The
        // other three are held to the counts and the formula.
        if (c.format == core::TemplateFileTypeName() || c.format == exchange::kMolfileFormat) {
            EXPECT_EQ(molfileOf(loaded), molfileOf(saved));
        }
    }
}

// A format that no built-in reader or writer knows goes through the exchange-format library listed
// for it: the file names the structure whole.
TEST_F(StructureDocumentFiles, ALibrarysFormatIsLoadedAndSavedThroughItsLibrary) {
    // The list of libraries stands outside the document, so it is set up before the two libraries
    // are added and freed after the last call that needs them.
    exchange::InitExchangeFormats();
    ASSERT_TRUE(exchange::AddExchangeFormatDll(IMPORT_LIBRARY));
    ASSERT_TRUE(exchange::AddExchangeFormatDll(EXPORT_LIBRARY));
    const fs::path table = folder_ / "water.tan";
    // Oxygen is atom 1, and both bonds start there: 1-2 and 1-3. That gives the 3 atoms and 2
    // bonds expected below.
    writeFile(table,
              "NATOMS\t3\nNBONDS\t2\nATOM[1]ATYPE\tO\nATOM[2]ATYPE\tH\nATOM[3]ATYPE\tH\n"
              "BOND[1]BATOM1\t1\nBOND[1]BATOM2\t2\nBOND[2]BATOM1\t1\nBOND[2]BATOM2\t3\n");
    StructureDocument document;
    ASSERT_TRUE(document.load(table, "Answer table"));
    EXPECT_EQ(document.molecule().nAtoms(), 3u);
    EXPECT_EQ(document.molecule().nBonds(), 2u);
    EXPECT_FALSE(document.load(table, "Answer table", 2)) << "the library's file holds one structure";
    // The document still holds the water of the first load, because the refused load of structure
    // 2 left it alone. The search for "NATOMS\t3" in the saved list depends on that.
    ASSERT_NO_THROW(document.save(folder_ / "water.lst", "Answer list"));
    EXPECT_NE(readFile(folder_ / "water.lst").find("NATOMS\t3"), std::string::npos);
    exchange::FreeExchangeFormats();
}

// In a file of several structures the document reads and writes one of them in its place.
TEST_F(StructureDocumentFiles, ARecordOfAnSdFileIsReadAndWrittenInItsPlace) {
    const fs::path file = folder_ / "three.sdf";
    std::string sd;
    // Builds records of 1, 2 and 3 carbons, each closed by its own "$$$$" line. The atom count
    // thus tells which record a load has found.
    for (const char* smiles : {"C", "CC", "CCC"}) {
        StructureDocument one;
        fill(one, smiles);
        sd += molfileOf(one) + "$$$$\r\n";
    }
    writeFile(file, sd);

    StructureDocument document;
    ASSERT_TRUE(document.load(file, exchange::kMolfileFormat, 2));
    EXPECT_EQ(document.molecule().nAtoms(), 2u);
    fill(document, "CCCCC");
    ASSERT_NO_THROW(document.save(file, exchange::kMolfileFormat, 2));

    StructureDocument reread;
    // Record 2 went from 2 to 5 atoms, while 1 and 3 keep their counts. A save that appended, or
    // wrote over the wrong record, would break this row.
    const std::size_t atoms[] = {1, 5, 3};
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(reread.load(file, exchange::kMolfileFormat, n)) << "record " << n;
        EXPECT_EQ(reread.molecule().nAtoms(), atoms[n - 1]) << "record " << n;
    }
}

TEST_F(StructureDocumentFiles, AFailedLoadLeavesTheDocumentAsItWas) {
    const fs::path good = folder_ / "good.mol";
    {
        StructureDocument source;
        fill(source, "CCO");
        ASSERT_NO_THROW(source.save(good, exchange::kMolfileFormat));
    }
    const std::string text = readFile(good);
    // Half of a good molfile starts properly and then stops, so the reader meets the fault only
    // after it has begun to take the structure in.
    writeFile(folder_ / "cut.mol", text.substr(0, text.size() / 2));
    writeFile(folder_ / "noise.tpl", "not a template record at all");
    writeFile(folder_ / "empty.hin", "");

    struct Case {
        const char* name;
        fs::path file;
        std::string format;
        int number;
    };
    // Record numbers start at 1 and good.mol holds a single structure, so both 0 and 2 must be
    // refused for it.
    const Case cases[] = {
        {"missing file", folder_ / "none.mol", std::string(exchange::kMolfileFormat), 1},
        {"truncated molfile", folder_ / "cut.mol", std::string(exchange::kMolfileFormat), 1},
        {"record past the end", good, std::string(exchange::kMolfileFormat), 2},
        {"record zero", good, std::string(exchange::kMolfileFormat), 0},
        {"noise as a template", folder_ / "noise.tpl", core::TemplateFileTypeName(), 1},
        {"empty HIN file", folder_ / "empty.hin", std::string(exchange::kHinFormat), 1},
        {"format nobody reads", good, "Nobody's format", 1},
        {"molfile read as JCAMP-CS", good, std::string(exchange::kJcampFormat), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructureDocument document;
        // The document is filled and named before the load, so that a reader which clears or half
        // fills it shows up in the text, the name or the flag.
        fill(document, "c1ccncc1");
        document.molecule().SetMoleculeName("pyridine");
        const std::string before = molfileOf(document);
        EXPECT_FALSE(document.load(c.file, c.format, c.number));
        EXPECT_EQ(molfileOf(document), before);
        EXPECT_EQ(document.molecule().MoleculeName(), "pyridine");
        EXPECT_TRUE(document.modified()) << "the unsaved edit is still unsaved";
    }
}

// A save that writes nothing says so, naming the file, and gives the system's reason where the file
// could not be read or written: a record put back into an SD file that cannot be read among them,
// as the editor's save into its attached file does.
TEST_F(StructureDocumentFiles, ASaveThatCannotWriteSaysWhyAndWritesNothing) {
    const fs::path attached = folder_ / "attached.sdf";
    StructureDocument document;
    fill(document, "CCO");
    writeFile(attached, molfileOf(document) + "$$$$\r\n");
    const std::string before = readFile(attached);
    struct Case {
        const char* name;
        fs::path file;
        std::string format;
        std::string reason;
        bool unreadable = false;
    };
    // An empty reason means that the message ends after the part naming the file. The other
    // reasons are the system's own texts for a missing path and for refused access.
    const Case cases[] = {
        {"a format nobody writes", folder_ / "x.dat", "Nobody's format", ""},
        {"a template file in a missing folder", folder_ / "no-such-folder" / "x", core::TemplateFileTypeName(),
         "No such file or directory"},
        {"a molfile in a missing folder", folder_ / "no-such-folder" / "x", std::string(exchange::kMolfileFormat),
         "No such file or directory"},
        {"a record of an SD file that cannot be read", attached, std::string(exchange::kMolfileFormat), "Permission denied",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the if so that the file stays unreadable during the save. It is
        // destroyed at the end of each round, before the last line of the test reads the attached
        // file again.
        std::optional<platform::testing::UnreadableFile> refusing;
        if (c.unreadable) {
            refusing.emplace(c.file);
            ASSERT_EQ(refusing->failure(), "");
        }
        try {
            document.save(c.file, c.format);
            // Reached only when save() returns without throwing, which fails the case. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "saved";
        } catch (const exchange::StructureFileError& e) {
            // With a reason the expected text is the file message, a line break and the reason;
            // without one it is the file message alone.
            EXPECT_EQ(std::string(e.what()),
                      exchange::cannotSaveMessage(c.file.string()) + (c.reason.empty() ? "" : "\n" + c.reason));
        }
    }
    EXPECT_FALSE(fs::exists(folder_ / "x.dat"));
    EXPECT_EQ(readFile(attached), before);
}

// The flag says whether the shown structure differs from what its owner last had; listeners hear
// of each edit, so that a window can refresh what it shows.
TEST(StructureDocument, TheModifiedFlagFollowsEditsNotShowing) {
    core::TSimpleMolecule ethanol;
    ASSERT_TRUE(exchange::ReadSmiles("CCO", ethanol, true));

    StructureDocument document;
    int told = 0;
    // The token is what removeModifiedListener() needs later. The lambda holds a reference to the
    // local counter, so it may be called only while this test runs.
    const int token = document.addModifiedListener([&] { ++told; });
    EXPECT_FALSE(document.modified());

    document.clear();
    EXPECT_FALSE(document.modified()) << "clearing nothing is no edit";
    document.show(ethanol);
    EXPECT_FALSE(document.modified()) << "a structure handed over to look at is no edit";
    EXPECT_EQ(document.molecule().nAtoms(), 3u);
    EXPECT_EQ(told, 0);

    document.replace(ethanol);
    EXPECT_TRUE(document.modified());
    EXPECT_EQ(told, 1);
    document.replace(ethanol);
    EXPECT_EQ(told, 2) << "each edit is told, also on a document already modified";

    // From here to the check below the count goes from 2 to 3, so setModified(false) and clear()
    // together bring one notice, not two.
    document.setModified(false);
    document.clear();
    EXPECT_TRUE(document.modified()) << "atoms went";
    EXPECT_TRUE(document.empty());
    EXPECT_EQ(told, 3);

    document.removeModifiedListener(token);
    document.replace(ethanol);
    EXPECT_EQ(told, 3);
}

// A merged structure that would pass the molecule's 999 atoms is refused whole.
TEST(StructureDocument, AddingPastTheAtomLimitChangesNothing) {
    core::TSimpleMolecule chain, ethanol;
    ASSERT_TRUE(exchange::ReadSmiles(std::string(600, 'C'), chain, false));
    ASSERT_TRUE(exchange::ReadSmiles("CCO", ethanol, false));
    StructureDocument document;
    // show() leaves the flag unset, so the check after the refused add() can tell whether that
    // call touched it.
    document.show(chain);
    const std::string before = molfileOf(document);

    // 600 + 600 = 1200 atoms is over the limit, while 600 + 3 = 603 further down fits. The second
    // add() also shows that a refusal leaves the document usable.
    EXPECT_FALSE(document.add(chain, 10, 10));
    EXPECT_EQ(molfileOf(document), before);
    EXPECT_FALSE(document.modified());

    EXPECT_TRUE(document.add(ethanol, 10, 10));
    EXPECT_EQ(document.molecule().nAtoms(), 603u);
    EXPECT_TRUE(document.modified());
}

// The molecule object outlives every replacement: an editing surface keeps its address.
TEST(StructureDocument, ReplacingKeepsTheMoleculeObjectAndItsDisplayOptions) {
    StructureDocument document;
    // The address is taken before any change and compared after replace(), clear() and show(),
    // three ways of exchanging the contents. Code that keeps a pointer to the molecule relies on
    // this.
    const geometry::TEditedMolecule* address = &document.molecule();
    document.setColor(geometry::kBackgroundColor, 0x123456);
    geometry::LogFont font = document.labelFont();
    font.faceName = "DejaVu Serif";
    document.setLabelFont(font);

    core::TSimpleMolecule benzene;
    ASSERT_TRUE(exchange::ReadSmiles("c1ccccc1", benzene, true));
    document.replace(benzene);
    document.clear();
    document.show(benzene);
    EXPECT_EQ(&document.molecule(), address);
    EXPECT_EQ(document.color(geometry::kBackgroundColor), 0x123456u);
    EXPECT_EQ(document.labelFont().faceName, "DejaVu Serif");
}

}  // namespace

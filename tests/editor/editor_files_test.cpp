// What the editor window reads and writes: accelerator lines, its settings, the files of named
// templates and structure lists, and the autosaved structure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "editor/accelerators.h"
#include "editor/editor_settings.h"
#include "editor/template_files.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/editor/editor_fixture.h"

namespace editor {
namespace {

// Takes the editor's stored data through its readers and writers and checks what comes back, whole
// or damaged. Accelerator lines become rows or are refused. Settings start from the molecule's
// values, are overlaid with what an ini file holds, can be written back, and reach the molecule
// through applySettings. Template and structure list tests serialise small chains to bytes, then
// read whole, cut or altered copies and look at both the entries kept and the damage text. The
// autosave test compares its file with the bytes SaveToStream gives for the same molecule.
TEST(Accelerators, LinesBecomeRowsOnlyWithAllFiveKeys) {
    struct Case {
        const char* line;
        // Empty means that the line is refused as a whole, even when four of its five keys are
        // good.
        std::optional<AcceleratorRow> row;
    };
    // Keys may come in another order, in small letters and with commas between them. Numbers are
    // read with some tolerance: C=2 counts as set, S=-1 as not set and A=6.6 rounds to 7. V=4x,
    // V=70000 and an M with nothing after it refuse the line. In a row Ctrl stands before Shift.
    const Case cases[] = {
        {"V=55 C=1 S=0 A=7 M=612 Cycle, size 7", AcceleratorRow{55, true, false, 7, 612}},
        {"v=66 c=0 s=0 a=5 m=624 Boron", AcceleratorRow{66, false, false, 5, 624}},
        {"M=680,V=107 C=0 S=0 A=0", AcceleratorRow{107, false, false, 0, 680}},
        {"V=  48   C=2 S=-1 A=6.6 M=612", AcceleratorRow{48, true, false, 7, 612}},
        {"V=48 C=1 S=0 M=612 no parameter", std::nullopt},
        {"V=4x C=1 S=0 A=1 M=612", std::nullopt},
        {"V=70000 C=1 S=0 A=1 M=612", std::nullopt},
        {"V=48 C=1 S=0 A=1 M=", std::nullopt},
        {"string", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseAcceleratorLine(c.line), c.row);
    }
}

// matchAccelerator takes Shift, then Ctrl, then Alt, while a row holds Ctrl first, so the flags
// can't be copied from one to the other in order. The modifiers have to match exactly: Alt held
// with B, or Shift added to Ctrl+7, finds no row.
TEST(Accelerators, TheShippedTableBindsRingsValencesElementsAndCharges) {
    const std::vector<AcceleratorRow> table = loadAcceleratorTable();
    // Pins the count, so a row added to or dropped from the shipped table has to change this
    // number too.
    ASSERT_EQ(table.size(), 29u);
    const AcceleratorRow* ctrl7 = matchAccelerator(table, '7', false, true, false);
    // Has to be an ASSERT: after a failed EXPECT the test would go on and dereference the null
    // pointer below.
    ASSERT_NE(ctrl7, nullptr);
    EXPECT_EQ(ctrl7->command, 612);
    EXPECT_EQ(ctrl7->additional, 7);
    const AcceleratorRow* shift3 = matchAccelerator(table, '3', true, false, false);
    ASSERT_NE(shift3, nullptr);
    EXPECT_EQ(shift3->command, 685);
    EXPECT_EQ(shift3->additional, 3);
    const AcceleratorRow* boron = matchAccelerator(table, 'B', false, false, false);
    ASSERT_NE(boron, nullptr);
    EXPECT_EQ(boron->additional, 5);
    EXPECT_EQ(matchAccelerator(table, 'B', false, false, true), nullptr) << "Alt held";
    EXPECT_EQ(matchAccelerator(table, '7', true, true, false), nullptr) << "Ctrl+Shift+7 is no row";
    EXPECT_EQ(matchAccelerator(table, 107, false, false, false)->command, 680);
}

// Gives each test an ini file in a folder of its own and a default-built molecule, from which
// settingsOf takes the values that readEditorSettings falls back on.
class EditorSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so two tests of this fixture don't write
        // the same ini file, even when they run side by side.
        folder = std::filesystem::path(::testing::TempDir()) / "editor_settings" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left. The folder is then made again, because an ofstream
        // creates no folders.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    platform::SettingsStore store(const std::string& text) {
        const auto file = folder / "AXVexil.ini";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ofFile gets the path. Each call starts the same file afresh: a second store in
        // one test replaces the text of the first.
        std::ofstream(file) << text;
        return platform::SettingsStore::ofFile(file);
    }
    std::filesystem::path folder;
    geometry::TDrawMolecule molecule;
};

TEST_F(EditorSettingsTest, WithoutSettingsTheMoleculesValuesAreKeptAndWrittenBack) {
    // The help file's path is put together from the folder given here: /opt/quorvex leads to
    // /opt/quorvex/str.hlp.
    const EditorSettings defaults = settingsOf(molecule, "/opt/quorvex");
    const EditorSettings read = readEditorSettings(store(""), defaults);
    EXPECT_EQ(read.helpFile, "/opt/quorvex/str.hlp");
    EXPECT_EQ(read.font.faceName, "Arial");
    EXPECT_EQ(read.font.height, -12);
    EXPECT_TRUE(read.flipElsewhere);
    EXPECT_EQ(read.compassNumberPoints, 12);
    EXPECT_TRUE(read.speedButtons.empty());
    EXPECT_TRUE(read.customAtoms.empty());

    platform::SettingsStore written = store("");
    writeEditorSettings(written, read);
    // The check below reads the file's bytes from the disk and not the store's values, so the save
    // has to come first.
    written.save();
    const std::vector<std::byte> bytes = platform::readWholeFile(written.file());
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Looked for as plain substrings, without regard to section or order. They pin the written
    // form as well: flags as 0 or 1, lengths with eight decimals (0.005 becomes 0.00500000) and
    // colours as decimal numbers, 16777215 being 0xFFFFFF.
    for (const char* line :
         {"NTemplates=0", "NAtoms=0", "Name=Arial", "Height=-12", "Weight=400", "Foreground=0", "Background=16777215",
          "HydrogenShow=1", "FlipElsewhere=1", "AutoCheckSyntax=1", "PeriodicTableColor=0", "CompassNumberPoints=12",
          "RedrawBondRatio=10", "StereoSearch=2", "LineWidth=0.00500000", "TripleBondLineDistance=30.00000000", "Number=0"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("[HELP]"), std::string::npos);
    EXPECT_EQ(text.find("[OPTIONS]"), std::string::npos);
}

TEST_F(EditorSettingsTest, ValuesOutsideWhatTheyCanMeanKeepTheirDefaults) {
    const EditorSettings defaults = settingsOf(molecule, "/opt");
    // Mixes good and bad values in the same sections, so that one refused value is seen not to
    // drag its neighbours down: BondSpacing=2 is taken although HydrogenShow=7 just before it is
    // not.
    const EditorSettings read = readEditorSettings(
        store("[FONT]\nName=An extremely long font face name of forty\n[DISPLAY]\nHydrogenShow=7\nBondSpacing=2\n"
              "[OPERATE]\nCompassNumberPoints=300\nRedrawBondRatio=0\nFlipElsewhere=0\n"
              "[METAFILE]\nLineWidth=0.01x\nTripleBondLineDistance=25.5\nEitherBondAmplitude=nan\n"
              "[CUSTOM]\nNAtoms=3\nAtom1=8\nAtom2=203\nAtom3=0\nNTemplates=-4\n"
              "[COLORS]\nLabels=-1\n"),
        defaults);
    // A name that is too long is cut to the limit, not replaced by the default.
    EXPECT_EQ(read.font.faceName.size(), kMaxFontFaceLength);
    EXPECT_EQ(read.hydrogenShow, 1);
    EXPECT_EQ(read.bondSpacing, 2);
    EXPECT_EQ(read.compassNumberPoints, 12);
    EXPECT_EQ(read.redrawBondRatio, 10);
    EXPECT_FALSE(read.flipElsewhere);
    // The trailing letter refuses the whole value; 0.01x is not read as 0.01.
    EXPECT_DOUBLE_EQ(read.lineWidth, 0.005);
    EXPECT_DOUBLE_EQ(read.tripleBondLineDistance, 25.5);
    EXPECT_DOUBLE_EQ(read.eitherBondAmplitude, defaults.eitherBondAmplitude);
    // The count announces three atoms, but each is judged by itself: 8 stays, 203 and 0 are
    // dropped without leaving a gap. A negative count, as for the templates, gives an empty list.
    EXPECT_EQ(read.customAtoms, std::vector<int>{8});
    EXPECT_TRUE(read.customTemplates.empty());
    EXPECT_EQ(read.colors[2], defaults.colors[2]);

    // readEditorSettings is not given the molecule, so what was read reaches the molecule's own
    // fields only with this call.
    applySettings(read, molecule);
    EXPECT_FALSE(molecule.FIOPT9);
    EXPECT_EQ(molecule.FIOPT5, core::ls_Large);
}

// "nan" in the file would be refused on reading; the value is removed, so the next reading takes
// the default instead of an older value.
TEST_F(EditorSettingsTest, AMetafileNumberThatIsNoNumberIsNotWritten) {
    const EditorSettings defaults = settingsOf(molecule, "/opt");
    // The file starts with a valid 0.25, so a writer that merely skipped the NaN would leave that
    // older value to be found again.
    platform::SettingsStore settings = store("[METAFILE]\nLineWidth=0.25\n");
    EditorSettings edited = readEditorSettings(settings, defaults);
    EXPECT_DOUBLE_EQ(edited.lineWidth, 0.25);
    edited.lineWidth = std::numeric_limits<double>::quiet_NaN();
    // Negative zero is still a number: it is written, sign included, unlike the NaN.
    edited.eitherBondAmplitude = -0.0;
    writeEditorSettings(settings, edited);
    EXPECT_FALSE(settings.readValue("METAFILE", "LineWidth"));
    EXPECT_EQ(settings.readValue("METAFILE", "EitherBondAmplitude"), "-0.00000000");
    EXPECT_DOUBLE_EQ(readEditorSettings(settings, defaults).lineWidth, defaults.lineWidth);
}

TEST_F(EditorSettingsTest, TheSpeedBarKeepsTwoHundredEntriesAndStaleOnesGo) {
    std::string text = "[SPEEDBUTTONS]\nNumber=250\n";
    // Button i holds 600 + i, so the value tells the position: after the cut to 200 entries the
    // last one is 600 + 200 = 800.
    for (int i = 1; i <= 250; ++i) text += "Button" + std::to_string(i) + "=" + std::to_string(600 + i) + "\n";
    platform::SettingsStore settings = store(text);
    EditorSettings read = readEditorSettings(settings, settingsOf(molecule, "/opt"));
    ASSERT_EQ(read.speedButtons.size(), kMaxSpeedButtons);
    EXPECT_EQ(read.speedButtons.back(), 800);

    read.speedButtons.resize(2);
    writeEditorSettings(settings, read);
    EXPECT_EQ(settings.readInteger("SPEEDBUTTONS", "Number", 0), 2);
    // Button3 was among the entries read and Button250 lay beyond the limit. Both have to go, so
    // the writer can't clear just the entries that were loaded.
    EXPECT_FALSE(settings.readValue("SPEEDBUTTONS", "Button3"));
    EXPECT_FALSE(settings.readValue("SPEEDBUTTONS", "Button250"));
}

// Molecules for the files: a methyl and ethanol's skeleton, as the editor draws them.
std::unique_ptr<core::TSimpleMolecule> chain(int atoms) { return testing::chainMolecule(atoms, 6, atoms > 1); }

// One name outside ASCII and one within it, so that the conversion of names is exercised along
// with the plain case.
std::vector<NamedStructure> entries() {
    std::vector<NamedStructure> list;
    list.push_back({"Метил", chain(1)});
    list.push_back({"ethanol", chain(3)});
    return list;
}

// A view of the first n bytes, not a copy: the vector has to outlive it, and n may not exceed its
// size.
std::span<const std::byte> cut(const std::vector<std::byte>& bytes, std::size_t n) { return {bytes.data(), n}; }

TEST(TemplateFiles, NamedTemplatesStartWithA32BitNameLengthAndANsiName) {
    const std::vector<std::byte> bytes = writeNamedTemplates(entries());
    // Four bytes of length and five letters; with fewer, the comparison below would run past the
    // end.
    ASSERT_GE(bytes.size(), 9u);
    // The length is little-endian and counts the letters as stored, one byte each in Windows-1251:
    // 5, not the 10 bytes the name takes in UTF-8.
    const std::byte head[] = {std::byte{5},    std::byte{0},    std::byte{0},    std::byte{0},   std::byte{0xCC},
                              std::byte{0xE5}, std::byte{0xF2}, std::byte{0xE8}, std::byte{0xEB}};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin())) << "Метил in Windows-1251";

    const NamedStructures read = readNamedTemplates(bytes, "TEMPL1.BIN");
    EXPECT_TRUE(read.damage.empty()) << read.damage;
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].name, "Метил");
    EXPECT_EQ(read.entries[1].name, "ethanol");
    EXPECT_EQ(read.entries[1].molecule->nAtoms(), 3u);
    EXPECT_EQ(read.entries[1].molecule->nBonds(), 2u);
    // Covers what isn't compared field by field above: anything lost in reading would change these
    // bytes.
    EXPECT_EQ(writeNamedTemplates(read.entries), bytes) << "written again byte for byte";
}

TEST(TemplateFiles, StructureListsStartWithA16BitNameLength) {
    const std::vector<std::byte> bytes = writeStructureList(entries());
    EXPECT_EQ(bytes[0], std::byte{5});
    EXPECT_EQ(bytes[1], std::byte{0});
    // The first letter follows two length bytes here, where a named template has four.
    EXPECT_EQ(bytes[2], std::byte{0xCC});
    const NamedStructures read = readStructureList(bytes, "list.ctl");
    EXPECT_TRUE(read.damage.empty()) << read.damage;
    ASSERT_EQ(read.entries.size(), 2u);
    // Atoms are numbered from 1, so 3 is the last of the chain, the oxygen.
    EXPECT_EQ(read.entries[1].molecule->atoms().GetPeriodicPosition(3), 8);
    EXPECT_EQ(writeStructureList(read.entries), bytes);
}

TEST(TemplateFiles, EveryCutKeepsTheWholeEntriesBeforeIt) {
    const std::vector<NamedStructure> list = entries();
    struct Format {
        const char* name;
        std::vector<std::byte> (*write)(const std::vector<NamedStructure>&);
        NamedStructures (*read)(std::span<const std::byte>, const std::string&);
        std::size_t ignoredTail;  // bytes too few to start an entry
    };
    // A lone template length of 4 bytes still passes as no entry, and damage is told from the
    // fifth byte on. In a structure list the complete 2-byte length is enough to be told.
    const Format formats[] = {{"TEMPL1.BIN", writeNamedTemplates, readNamedTemplates, 4},
                              {"list.ctl", writeStructureList, readStructureList, 1}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const std::vector<std::byte> whole = f.write(list);
        std::vector<NamedStructure> one;
        one.push_back({list[0].name, chain(1)});
        // Writing the first entry alone gives the offset at which it ends in the whole file.
        const std::size_t firstEnd = f.write(one).size();
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const NamedStructures read = f.read(cut(whole, n), f.name);
            const std::size_t complete = n >= firstEnd ? 1 : 0;
            EXPECT_EQ(read.entries.size(), complete) << "cut after " << n;
            const std::size_t tail = n - (complete ? firstEnd : 0);
            // Compares two truths, so it fails both for damage left untold and for damage told
            // without need. For templates a cut at firstEnd + 4 has to be silent and one at
            // firstEnd + 5 has to be told.
            EXPECT_EQ(read.damage.empty(), tail <= f.ignoredTail) << "cut after " << n << ": " << read.damage;
        }
    }
}

TEST(TemplateFiles, DamagedEntriesAreToldAndEndTheReading) {
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        std::size_t entries;
        const char* says;
    };
    std::vector<std::byte> hugeName = writeNamedTemplates(entries());
    // With byte 3 below, the length becomes 0x7F0000FF, or 2130706687: still positive as a signed
    // number, but far longer than the file.
    hugeName[0] = std::byte{0xFF};
    hugeName[3] = std::byte{0x7F};
    std::vector<std::byte> negativeName = writeNamedTemplates(entries());
    // Sets the sign bit: 0x80000005 is -2147483643 as a signed 32-bit length.
    negativeName[3] = std::byte{0x80};
    std::vector<NamedStructure> one;
    one.push_back({"x", chain(2)});
    std::vector<std::byte> badSecond = writeStructureList(one);
    // A second entry with a good header, length 1 and the name y, followed by F4 01, which is 500
    // in little-endian order, where its record starts. The reading therefore fails in the record
    // and not in the name.
    badSecond.insert(badSecond.end(), {std::byte{1}, std::byte{0}, std::byte{'y'}, std::byte{0xF4}, std::byte{0x01}, std::byte{9},
                                       std::byte{9}, std::byte{9}});
    const Case cases[] = {
        {"name longer than the file", hugeName, 0, "the file is shorter"},
        {"negative name length", negativeName, 0, "negative name length"},
        {"old record version after a good entry", badSecond, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only badSecond is in the structure list format, so the bytes themselves decide which
        // reader is used.
        const NamedStructures read =
            c.bytes == badSecond ? readStructureList(c.bytes, "case") : readNamedTemplates(c.bytes, "case");
        EXPECT_EQ(read.entries.size(), c.entries);
        EXPECT_FALSE(read.damage.empty());
        EXPECT_NE(read.damage.find(c.says), std::string::npos) << read.damage;
    }
}

TEST(TemplateFiles, AutosaveIsOnePlainRecordAndAnEmptyStructureWritesNothing) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "autosave";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / kAutosaveFile;
    auto ethanol = chain(3);
    writeAutosave(file, *ethanol);
    std::vector<std::byte> record;
    {
        // The expected bytes come straight from SaveToStream, which shows that an autosave carries
        // no name or length in front of the record. They are copied out because the stream ends
        // with this block.
        platform::MemoryStream stream;
        ethanol->SaveToStream(stream);
        record.assign(stream.data().begin(), stream.data().end());
    }
    EXPECT_EQ(platform::readWholeFile(file), record);

    core::TSimpleMolecule empty;
    writeAutosave(file, empty);
    EXPECT_EQ(platform::readWholeFile(file), record) << "an empty structure leaves the file";

    core::TSimpleMolecule read;
    readAutosave(file, read);
    EXPECT_EQ(read.nAtoms(), 3u);
    EXPECT_THROW(readAutosave(folder / "missing.tpl", read), platform::EInOutError);
    // A single byte, so the file exists but its record breaks off; that has to raise the same
    // exception as a missing file.
    std::ofstream(folder / "short.tpl") << "\x03";
    EXPECT_THROW(readAutosave(folder / "short.tpl", read), platform::EInOutError);
}

}  // namespace
}  // namespace editor

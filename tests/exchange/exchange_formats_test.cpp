/*
 * Drives the exchange-format host against two loadable libraries, one importing and one exporting,
 * and against small files written on the spot. A test lists a library by its path, then imports or
 * exports by format name; the import library answers from a table file, and the export library
 * writes down what the host's callback told it. The format list, the plugin registries and the
 * configuration folder outlive a single test, so the fixture resets them around each one. Two
 * kinds of failure are kept apart: null or false where there is no usable format or content, and
 * an exception naming the file where reading or saving it fails.
 */
#include "exchange/exchange_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "core/chem_codes.h"
#include "exchange/plugin_registries.h"
#include "exchange/test_hooks.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "platform/test_hooks.h"
#include "tests/support/molecule_builder.h"

namespace {

using namespace exchange;
namespace fs = std::filesystem;

constexpr const char* kImportName = "Answer table";
constexpr const char* kExportName = "Answer list";

// Each test starts with an empty folder of its own and an empty format list, so a test must list
// the libraries it needs before it asks for a format by name.
class ExchangeFormatHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests do not meet each other's files; removing it
        // first matters because several tests check that a file is absent, which a leftover from
        // an earlier run would upset.
        folder_ =
            fs::path(BUILD_FOLDER) / ("host-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Set before a test opens a SettingsStore, so that the configuration belongs to the test's
        // own folder.
        platform::setUserConfigFolder(folder_ / "config");
        InitExchangeFormats();
    }
    void TearDown() override {
        FreeExchangeFormats();
        // The registries are reached through a global accessor, not the fixture; a format
        // registered by one test would otherwise be picked up by the next one that loads the list.
        pluginRegistries().Clear();
        platform::setUserConfigFolder({});
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before its path is handed to a reader.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // A file that cannot be opened reads as an empty string, so a missing export shows up as
    // missing answers.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The export library's "QUERY<TAB>ANSWER" lines.
    std::map<std::string, std::string> exportedAnswers(const std::string& name) const {
        std::map<std::string, std::string> answers;
        std::istringstream in(read(name));
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the first tab, so a trailing "OVERRUN" mark stays part of the answer,
            // where the export test looks for it. A query asked twice keeps its last answer only.
            const std::size_t tab = line.find('\t');
            answers[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return answers;
    }

    fs::path folder_;
};

TEST_F(ExchangeFormatHost, ALibraryDescribesItsFormatAndIsListedOnce) {
    const std::optional<TExchangeFormat> format = ProbeFormatDLL(IMPORT_LIBRARY);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatType, kImportFormat);
    EXPECT_EQ(format->FormatName, kImportName);
    // The library's text is "*.tan;*.tab": the probe drops the leading "*." of the whole text and
    // leaves the later one, which SplitExtensions takes off when it cuts the list apart.
    EXPECT_EQ(format->Extensions, "tan;*.tab");
    EXPECT_EQ(SplitExtensions(format->Extensions), (std::vector<std::string>{"tan", "tab"}));

    EXPECT_TRUE(AddExchangeFormatDll(IMPORT_LIBRARY));
    EXPECT_FALSE(AddExchangeFormatDll(IMPORT_LIBRARY)) << "the same name and type are listed already";
    EXPECT_TRUE(AddExchangeFormatDll(EXPORT_LIBRARY));
    EXPECT_EQ(ExchangeFormats().size(), 2u);
    // Lookup ignores the case of the name but insists on the type: the same name asked for as an
    // export format finds nothing.
    EXPECT_NE(FindExchangeFormat("answer TABLE", kImportFormat), nullptr);
    EXPECT_EQ(FindExchangeFormat(kImportName, kExportFormat), nullptr);

    // A missing file, a file that is no library and an empty path are each refused with false and
    // no exception, and the list keeps its two entries.
    EXPECT_FALSE(AddExchangeFormatDll(path("missing.so")));
    EXPECT_FALSE(AddExchangeFormatDll(write("not-a-library.so", "text")));
    EXPECT_FALSE(AddExchangeFormatDll(""));
    EXPECT_EQ(ExchangeFormats().size(), 2u);
}

TEST_F(ExchangeFormatHost, NameBlocksAreReadWithinTheirBytes) {
    struct Case {
        const char* name;
        std::string block;
        bool read;
        std::string formatName, extensions;
    };
    // The blocks hold NULs, so their lengths are given explicitly; a plain literal would end at
    // the first one. Three NUL-separated parts are expected: type, name, extensions. The cut to 31
    // comes before the prefix is dropped: "*." and 40 letters are cut to "*." and 29 letters,
    // which leaves 29; in the other order 31 would remain. A name that reaches the end of the
    // block without a NUL is accepted, with empty extensions.
    const Case cases[] = {
        {"plain", std::string("1\0Name\0*.xyz;*.abc\0", 19), true, "Name", "xyz;*.abc"},
        {"blanks around the type", std::string(" 10 \0N\0.x\0", 10), true, "N", "x"},
        {"type not a number", std::string("one\0N\0*.x\0", 10), false, "", ""},
        {"no type", std::string("\0N\0*.x\0", 7), false, "", ""},
        {"long name cut to 30", "2" + std::string(1, '\0') + std::string(40, 'n') + std::string(1, '\0') + "x", true,
         std::string(30, 'n'), "x"},
        {"extensions cut to 31 before the dot goes", std::string("1\0N\0", 4) + "*." + std::string(40, 'e'), true, "N",
         std::string(29, 'e')},
        {"no NUL anywhere", std::string(100, '7'), false, "", ""},
        {"name runs to the end", std::string("1\0", 2) + "Name", true, "Name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TExchangeFormat> format = ExchangeFormatOfNameBlock(c.block, "lib.so");
        ASSERT_EQ(format.has_value(), c.read);
        // A refused block has no fields to compare; going on here also keeps the empty optional
        // from being dereferenced below.
        if (!format) continue;
        EXPECT_EQ(format->FormatName, c.formatName);
        EXPECT_EQ(format->Extensions, c.extensions);
        EXPECT_EQ(format->LibraryPath, "lib.so");
    }
    // The empty part between the two semicolons is dropped, "a.b" keeps what follows its dot, and
    // "c", which has no dot, is kept whole.
    EXPECT_EQ(SplitExtensions("*.mol;;.sdf;a.b;c"), (std::vector<std::string>{"mol", "sdf", "b", "c"}));
}

TEST_F(ExchangeFormatHost, ImportAsksTheLibraryAboutTheFile) {
    ASSERT_TRUE(AddExchangeFormatDll(IMPORT_LIBRARY));
    // The table leaves out most queries, such as the types of atoms 1 and 2 and both bond types;
    // those get an empty answer, and the import must still succeed.
    const std::string file = write("ethanol.tan",
                                   "NATOMS\t3\nNBONDS\t2\n"
                                   "ATOM[1]COORX\t0\nATOM[1]COORY\t0\nATOM[2]COORX\t1.5\nATOM[2]COORY\t0\n"
                                   "ATOM[3]ATYPE\tO\nATOM[3]COORX\t2.25\nATOM[3]COORY\t1.0\n"
                                   "BOND[1]BATOM1\t1\nBOND[1]BATOM2\t2\nBOND[2]BATOM1\t2\nBOND[2]BATOM2\t3\n"
                                   "TEXT\tethanol\n");
    const auto mol = ImportViaFormatDLL(file, "ANSWER TABLE");
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->nAtoms(), 3u);
    EXPECT_EQ(mol->nBonds(), 2u);
    EXPECT_EQ(mol->atoms().GetPeriodicPosition(3), core::chem::kOxygen);
    EXPECT_DOUBLE_EQ(mol->atoms().GetXCoor(3), 2.25);
    EXPECT_EQ(mol->MoleculeName(), "ethanol");

    // A count of 0.4 amounts to no atoms, and the result is null, not an empty molecule.
    EXPECT_EQ(ImportViaFormatDLL(write("empty.tan", "NATOMS\t0.4\n"), kImportName), nullptr);
    EXPECT_EQ(ImportViaFormatDLL(file, "Unknown format"), nullptr);
    EXPECT_EQ(ImportViaFormatDLL(file, kExportName), nullptr) << "only import formats read";
    // Too many atoms is an error of the file, so it is thrown instead of returned as null. The
    // catch checks the whole text: the file on the first line, the cause on the second.
    try {
        ImportViaFormatDLL(write("huge.tan", "NATOMS\t5000\n"), kImportName);
        ADD_FAILURE() << "5000 atoms accepted";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Bad format of file: " + path("huge.tan") + "\n5000 atoms; a structure holds at most 999");
    }
}

// A file the reader refuses is named in the host's message, and the reader's line and cause follow
// it on a line of their own; a structure of a file of several is named by its number.
TEST_F(ExchangeFormatHost, ARefusedFileIsNamedWithTheReadersLineAndCause) {
    const std::string methane =
        "methane\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";
    std::string letters = methane;
    letters.replace(letters.find("0.0000"), 6, "1.x000");
    struct Case {
        const char* name;
        std::string file;
        std::string_view format;
        int number;  // 0: the file read whole
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"letters in a coordinate", write("letters.mol", letters), kMolfileFormat, 0, {"line 5", "coordinate 1.x000"}},
        {"no HIN", write("garbage.hin", "this is no structure\n"), kHinFormat, 0, {"HIN, line 2", "endmol"}},
        {"a missing file", path("missing.hin"), kHinFormat, 0, {"missing.hin"}},
        {"the second record",
         write("two.sdf", methane + "$$$$\n" + letters + "$$$$\n"),
         kMolfileFormat,
         2,
         {"structure 2: ", "line 5", "1.x000"}},
        {"a record past the last", write("one.sdf", methane + "$$$$\n"), kMolfileFormat, 3, {"1 structures", "structure 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            if (c.number == 0) LoadBuiltinFormatFile(c.file, c.format);
            else LoadBuiltinFormatStructure(c.file, c.format, c.number);
            ADD_FAILURE() << "read";
        } catch (const StructureFileError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("Bad format of file: " + c.file + "\n")) << message;
            // The reason is exactly what follows the first line break, so a caller can show the
            // cause without the file name.
            EXPECT_EQ(message.substr(message.find('\n') + 1), e.reason());
            for (const std::string& part : c.says)
                EXPECT_NE(e.reason().find(part), std::string::npos) << part << " in " << message;
        }
    }
    // Reads the file written for the cases above: the broken second record must not spoil the
    // first, and structure numbers start at 1.
    const auto first = LoadBuiltinFormatStructure(path("two.sdf"), kMolfileFormat, 1);
    EXPECT_EQ(first->nAtoms(), 1u);
    EXPECT_TRUE(first->GetLastError().empty()) << first->GetLastError();
    // What a read leaves in the last error is its own, in every format.
    for (std::string_view format : BuiltinFormatNames) {
        SCOPED_TRACE(format);
        const std::string text = WriteStructureText(format, *first, nullptr);
        core::TSimpleMolecule back;
        back.SetLastError("an earlier refusal");
        ASSERT_TRUE(ReadStructureText(format, text, back, nullptr));
        EXPECT_TRUE(back.GetLastError().empty()) << back.GetLastError();
    }
}

TEST_F(ExchangeFormatHost, AQueryTheLibraryLeavesUnansweredIsNoAnswer) {
    ASSERT_TRUE(AddExchangeFormatDll(IMPORT_LIBRARY));
    // Each query finds the block clean, and the query itself left in it is not read as an answer:
    // the name would be "TEXT" and the coordinates words.
    const auto mol = ImportViaFormatDLL(write("silent.tan",
                                              "SILENT\nNATOMS\t2\nNBONDS\t1\nATOM[1]ATYPE\tN\n"
                                              "BOND[1]BATOM1\t1\nBOND[1]BATOM2\t2\n"),
                                        kImportName);
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->MoleculeName(), "");
    EXPECT_EQ(mol->atoms().GetPeriodicPosition(1), core::chem::kNitrogen);
    // The table has no charge line, so the block comes back as it was sent; the atom keeps a
    // charge of 0.
    EXPECT_EQ(mol->atoms().GetCharge(1), 0);
    EXPECT_EQ(mol->nBonds(), 1u);
}

TEST_F(ExchangeFormatHost, ImportThroughALibraryThatIsGoneGivesNothing) {
    ASSERT_TRUE(AddExchangeFormatDll(IMPORT_LIBRARY));
    // Listing needs a library that loads, so the path is changed afterwards to stand for one
    // removed later. An import then gives null, whereas an export in the same state throws.
    ExchangeFormats().back().LibraryPath = path("removed-since.so");
    EXPECT_EQ(ImportViaFormatDLL(write("a.tan", "NATOMS\t1\n"), kImportName), nullptr);
}

TEST_F(ExchangeFormatHost, ExportAnswersTheLibrarysQueriesAboutTheMolecule) {
    ASSERT_TRUE(AddExchangeFormatDll(EXPORT_LIBRARY));
    // Formaldehyde gives answers that can be worked out by hand: carbon's valence of 4 less the
    // double bond leaves 2 hydrogens, and CH2O weighs about 12.011 + 2 × 1.008 + 15.999 = 30.026,
    // written as 30.03.
    auto mol = core::testing::molecule({{"C", 1.5, -2.25}, {"O", 2.5, 0}}, {{1, 2, core::chem::kDoubleBond}});
    mol->SetMoleculeName("formaldehyde");
    ASSERT_TRUE(ExportViaFormatDLL(path("out.lst"), kExportName, *mol));
    const std::map<std::string, std::string> answers = exportedAnswers("out.lst");
    EXPECT_EQ(answers.at("NATOMS"), "2");
    // The element answer is two texts in one block, the symbol and the atomic number, with a NUL
    // between them; the library writes the second after "|".
    EXPECT_EQ(answers.at("ATOM[1]ATYPE"), "C|6");
    EXPECT_EQ(answers.at("ATOM[2]ATYPE"), "O|8");
    EXPECT_EQ(answers.at("ATOM[1]COORX"), "1.50000000");
    EXPECT_EQ(answers.at("ATOM[1]NHYDR"), "2");
    EXPECT_EQ(answers.at("BOND[1]BTYPE"), "DOUBLE");
    EXPECT_EQ(answers.at("TEXT"), "formaldehyde");
    EXPECT_EQ(answers.at("BFORMULA").empty(), false);
    EXPECT_EQ(answers.at("MOLWEIGHT"), "30.03");
    for (const auto& [query, answer] : answers) EXPECT_EQ(answer.find("OVERRUN"), std::string::npos) << query;
    EXPECT_EQ(mol->nAtoms(), 2u) << "the caller's molecule is left as it was";

    // Queries the library may send in any form, and blocks of any size.
    write("odd.lst.queries", "ATOM[9]CHARGE\nATOM[]CHARGE\nBOND[0]BTYPE\nTEXT\t5\nTEXT\t6\n");
    ASSERT_TRUE(ExportViaFormatDLL(path("odd.lst"), kExportName, *mol));
    // Compared as raw text, because exportedAnswers would merge the two TEXT lines into one.
    EXPECT_EQ(read("odd.lst"), "ATOM[9]CHARGE\t\nATOM[]CHARGE\t\nBOND[0]BTYPE\t\nTEXT\tform\nTEXT\tforma\n");
}

TEST_F(ExchangeFormatHost, AnExportThatWritesNothingIsAFailure) {
    auto mol = core::testing::molecule({{"C"}}, {});
    // An unlisted format returns false, while a listed one that cannot do its work throws, as the
    // checks below show.
    EXPECT_FALSE(ExportViaFormatDLL(path("a.lst"), kExportName, *mol)) << "no such format listed";

    ASSERT_TRUE(AddExchangeFormatDll(EXPORT_LIBRARY));
    ExchangeFormats().back().LibraryPath = path("removed-since.so");
    try {
        ExportViaFormatDLL(path("a.lst"), kExportName, *mol);
        ADD_FAILURE() << "an export through a missing library reported as done";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Can not save to file: " + path("a.lst"));
    }
    EXPECT_FALSE(fs::exists(path("a.lst")));

    // Empties the list; the entry with the changed path still has the same name and type, and
    // would make the next listing fail as a duplicate.
    InitExchangeFormats();
    ASSERT_TRUE(AddExchangeFormatDll(EXPORT_LIBRARY));
    // The library itself loads this time, but it cannot create the file and answers 0, which the
    // host must turn into an exception.
    EXPECT_THROW(ExportViaFormatDLL(path("no-such-folder/a.lst"), kExportName, *mol), platform::EInOutError)
        << "the library answered 0";
}

TEST_F(ExchangeFormatHost, TheCallbackAnswersNothingOutsideAnExportAndStaysInItsBlock) {
    char bytes[16] = "NATOMS";
    // The block is 4 bytes of a 16-byte array, so the bytes after it show whether the callback
    // strays. With no export running there is no molecule to ask about: the answer is a single NUL
    // at byte 0, and "ATOMS" stays behind it.
    ExchangeBlock block{bytes, 4};
    AnswerStructureQuery(&block);
    EXPECT_EQ(bytes[0], '\0');
    EXPECT_EQ(std::string(bytes + 1), "ATOMS") << "nothing written but the empty answer";
    // A block of size 0 has no room even for the NUL, and a null block has none at all; both calls
    // just have to return.
    ExchangeBlock empty{bytes, 0};
    AnswerStructureQuery(&empty);
    AnswerStructureQuery(nullptr);
}

TEST_F(ExchangeFormatHost, TheListIsKeptInTheSettingsAndTakesRegistryFormatsOnce) {
    {
        // Stores a list as an earlier session would have left it, numbered from 1 with a dead path
        // in the middle. The inner scope ends this store before LoadExchangeFormats reads the
        // settings.
        platform::SettingsStore settings("Software\\Ostrelin\\Vexil");
        settings.writeInteger("EXCHANGEFORMATS", "Number", 3);
        settings.writeString("EXCHANGEFORMATS", "ChemFormat1", IMPORT_LIBRARY);
        settings.writeString("EXCHANGEFORMATS", "ChemFormat2", path("missing.so"));
        settings.writeString("EXCHANGEFORMATS", "ChemFormat3", EXPORT_LIBRARY);
        settings.save();
    }
    pluginRegistries().CustomStructure.Register({"/plugins/other.so", "Registered format", "reg", kImportFormat, 0, 0});
    LoadExchangeFormats();
    // Two stored libraries that load plus the registered format make 3; the missing one is
    // dropped, and the registered format comes after the stored ones.
    ASSERT_EQ(ExchangeFormats().size(), 3u);
    EXPECT_EQ(ExchangeFormats()[2].FormatName, "Registered format");

    // Every new editor window loads the list again: nothing is listed twice.
    LoadExchangeFormats();
    LoadExchangeFormats();
    EXPECT_EQ(ExchangeFormats().size(), 3u);

    const platform::SettingsStore settings("Software\\Ostrelin\\Vexil");
    // Loading also writes the list back with its gaps closed: the export library moves from entry
    // 3 to entry 2, and the registered format becomes entry 3.
    EXPECT_EQ(settings.readInteger("EXCHANGEFORMATS", "Number", 0), 3);
    EXPECT_EQ(settings.readString("EXCHANGEFORMATS", "ChemFormat2", ""), EXPORT_LIBRARY);
    EXPECT_EQ(settings.readString("EXCHANGEFORMATS", "Extension2", ""), "lst");
    EXPECT_EQ(settings.readString("EXCHANGEFORMATS", "ChemFormat3", ""), "/plugins/other.so");

    // With the list and the registries emptied, the settings are the sole source left. They still
    // name "/plugins/other.so", which cannot be loaded, so 2 of the 3 come back.
    InitExchangeFormats();
    pluginRegistries().Clear();
    LoadExchangeFormats();
    EXPECT_EQ(ExchangeFormats().size(), 2u) << "a library that is gone is not listed again";
}

TEST_F(ExchangeFormatHost, FileNamesAndFilterIndexesNameTheFormats) {
    ASSERT_TRUE(AddExchangeFormatDll(IMPORT_LIBRARY));
    ASSERT_TRUE(AddExchangeFormatDll(EXPORT_LIBRARY));
    // Shares its name with the listed import format but has another type, so it is no duplicate
    // and both are listed.
    pluginRegistries().CustomStructure.Register({"/plugins/other.so", kImportName, "tan", kOtherImportFormat, 0, 0});
    ASSERT_TRUE(AddRegisteredStructureFormats());

    struct Case {
        const char* file;
        std::string format;
    };
    // The last extension decides, whatever its case, and any of a format's extensions will do, as
    // "tab" shows. A name without a dot is itself taken as the extension, while one that ends in a
    // dot has none.
    const Case cases[] = {
        {"a.TPL", "Templates"},
        {"a.mol", std::string(kMolfileFormat)},
        {"a.b.HIN", std::string(kHinFormat)},
        {"a.tab", kImportName},
        {"a.lst", kExportName},
        {"qst", std::string(kQueryStructureFormat)},
        {"a.xyz", ""},
        {"a.", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNameOfFile(c.file, ListedFormats()), c.format) << c.file;

    EXPECT_EQ(FilterIndexOfFormat("Templates"), kTemplateFilterIndex);
    EXPECT_EQ(FilterIndexOfFormat("jcamp-cs"), 3);
    EXPECT_EQ(FilterIndexOfFormat("Query structure"), 6);
    // "Query structure" is filter 6, so the listed import formats follow from 7: the library's is
    // 7 and the registered one of the same name 8. The export format between them takes no number.
    EXPECT_EQ(FilterIndexOfFormat(kImportName), 8) << "the later of two listed formats of that name";
    EXPECT_EQ(FilterIndexOfFormat(kExportName), 0) << "export formats are not in the open dialog";
    // Listed names must match in case here, unlike in FindExchangeFormat.
    EXPECT_EQ(FilterIndexOfFormat("answer table"), 0);
}

TEST_F(ExchangeFormatHost, BuiltinAndOwnRecordFilesReadBackWhatWasWritten) {
    auto mol = core::testing::molecule({{"C", 0, 0}, {"N", 1, 0}}, {{1, 2, core::chem::kTripleBond}});
    for (std::string_view format : BuiltinFormatNames) {
        SCOPED_TRACE(format);
        // The first three letters of the format name merely keep the files apart; the format is
        // passed to both calls, so the extension need not fit it.
        const std::string file = path("builtin." + std::string(format.substr(0, 3)));
        ASSERT_TRUE(SaveBuiltinFormatFile(file, format, *mol));
        const auto back = LoadBuiltinFormatFile(file, format);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->nAtoms(), 2u);
        EXPECT_EQ(back->bonds().GetData(1).TB, core::chem::kTripleBond);
    }
    // An unknown format and a molecule without text to write return false, the latter without
    // leaving a file behind; a folder that is missing throws, with the system's reason on the
    // second line.
    EXPECT_FALSE(SaveBuiltinFormatFile(path("x.wmf"), "Windows metafile", *mol));
    core::TSimpleMolecule empty;
    EXPECT_FALSE(SaveBuiltinFormatFile(path("empty.hin"), kHinFormat, empty)) << "the writer gives no text";
    EXPECT_FALSE(fs::exists(path("empty.hin")));
    // The file the caller named, and why the system refused it: not the temporary written beside it.
    try {
        SaveBuiltinFormatFile(path("no-such-folder/a.hin"), kHinFormat, *mol);
        ADD_FAILURE() << "written into a folder that is not there";
    } catch (const StructureFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Can not save to file: " + path("no-such-folder/a.hin") + "\nNo such file or directory");
    }

    const std::string garbage = write("garbage.hin", "this is no structure\n");
    try {
        // Reading in an unknown format throws where saving returned false, and its message has no
        // second line because no reader gave a cause.
        LoadBuiltinFormatFile(garbage, "Unknown");
        ADD_FAILURE() << "read";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Bad format of file: " + garbage);
    }

    platform::MemoryStream record;
    // The program's own record is made in memory and copied to disk byte for byte; the scope below
    // closes the stream, so the file is complete before it is loaded.
    ASSERT_TRUE(mol->SaveToFileEx(record));
    {
        std::ofstream out(path("own.tpl"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(record.data().data()), static_cast<std::streamsize>(record.data().size()));
    }
    const auto own = LoadNativeStructureFile(path("own.tpl"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->nAtoms(), 2u);
    EXPECT_THROW(LoadNativeStructureFile(garbage), platform::EInOutError);
}

}  // namespace

/*
 * Checks how the plug-in registries are written to one file, read back, and kept apart from
 * damaged or outdated data. The fixture gives a test its own folder with a placeholder library in
 * it, and filled() builds registries whose records name that library, since loading drops records
 * whose library is missing or lies elsewhere. Tests then save, sometimes overwrite the file's
 * bytes directly, and load into another set of registries. The last two tests work in memory: one
 * on a single registry's duplicate and change detection, the other on the process-wide registries
 * behind the buffer-filling functions.
 */
#include "exchange/plugin_registries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/stream.h"

namespace {

using namespace exchange;
namespace fs = std::filesystem;

class PluginRegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::path(BUILD_FOLDER) / ("plugins-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        library_ = (folder_ / "format.so").string();
        // Plain text is enough: records naming this file survive a load, so it need not be a
        // loadable library.
        std::ofstream(library_) << "a library";
    }
    std::string fileBytes() const {
        // A file that cannot be opened reads as an empty string here, so a test has to assert that
        // saving worked first.
        std::ifstream in(folder_ / kPluginRegistryFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeBytes(const std::string& bytes) const {
        // Opening for output truncates, so the given bytes replace the whole file, and the
        // temporary stream closes it at the end of the statement, before a test loads it.
        std::ofstream(folder_ / kPluginRegistryFileName, std::ios::binary) << bytes;
    }

    // Registries with one record in each, naming the test's library.
    PluginRegistries filled() const {
        PluginRegistries r;
        // The numbers differ from one registry to the next (10 here, 11 for the service, 12 for
        // the format), so a value read from the wrong place does not match by chance.
        r.CustomData.Register({{1, 2, 3}, library_, "data", "FIELD", true, false, true, false, true, 10, 45000.5});
        TCustomGraphicRecord graphic;
        graphic.FDLLName = library_;
        graphic.FBitmapStream = {std::byte{7}, std::byte{8}};
        graphic.FRangeFlag = 3;
        r.CustomGraphic.Register(graphic);
        r.CustomService.Register({library_, "Menu item", "service data", 11, 1.5});
        r.CustomFormat.Register({"Format", "fmt", library_, 1, 2, 3, 4, 5, 6, 12, 2.5});
        r.CustomHelp.Register({library_, "help.txt", "Help", 13, 3.5});
        r.CustomSearch.Register({library_, "FIELD", 1, 2, 3, 4, {9}, 14, 4.5});
        r.CustomStructure.Register({library_, "Our format", "ouf", 7, 15, 5.5});
        r.CustomImportExport.Register({library_, "Exchange", "xch", 8, 16, 6.5});
        r.CustomWindow.Register({library_, "base", "field", "", 1, 2, 3, 4, true, false, 0, 0});
        return r;
    }

    fs::path folder_;
    std::string library_;
};

TEST_F(PluginRegistryFile, EveryRegistryReadsBackWhatWasWritten) {
    ASSERT_TRUE(SavePluginRegistries(filled(), folder_));
    PluginRegistries back;
    ASSERT_TRUE(LoadPluginRegistries(back, folder_));
    ASSERT_EQ(back.CustomData.Count(), 1);
    // Records are numbered from 1, not 0.
    EXPECT_EQ(back.CustomData.GetRecord(1).FFieldName, "FIELD");
    EXPECT_TRUE(back.CustomData.GetRecord(1).FIsWindow);
    EXPECT_EQ(back.CustomData.GetRecord(1).FDLLDate, 45000.5);
    ASSERT_EQ(back.CustomGraphic.Count(), 1);
    EXPECT_EQ(back.CustomGraphic.GetRecord(1).FBitmapStream.size(), 2u);
    EXPECT_EQ(back.CustomGraphic.GetRecord(1).FRangeFlag, 3);
    EXPECT_EQ(back.CustomService.GetRecord(1).FMenuItemName, "Menu item");
    EXPECT_EQ(back.CustomService.GetRecord(1).FServiceData, "service data");
    EXPECT_EQ(back.CustomFormat.GetRecord(1).FPictureType, 6);
    EXPECT_EQ(back.CustomSearch.GetRecord(1).FAtomAssigned, 3);
    EXPECT_EQ(back.CustomSearch.GetRecord(1).FRangeFlag, 4);
    EXPECT_EQ(back.CustomStructure.GetRecord(1).FFormatName, "Our format");
    EXPECT_EQ(back.CustomImportExport.GetRecord(1).FExtensionName, "xch");
    EXPECT_TRUE(back.CustomWindow.GetRecord(1).FIsRange);
    EXPECT_FALSE(back.CustomWindow.GetRecord(1).FIsAtomAssigned);
}

TEST_F(PluginRegistryFile, EmptyRegistriesAreNineCountsAndAnEmptyFileIsLeftAlone) {
    ASSERT_TRUE(SavePluginRegistries(PluginRegistries{}, folder_));
    // A registry is stored as a four-byte count followed by its records, so nine empty ones take 9
    // * 4 = 36 zero bytes.
    EXPECT_EQ(fileBytes(), std::string(36, '\0'));
    writeBytes("");
    PluginRegistries r = filled();
    r.Clear();
    EXPECT_TRUE(LoadPluginRegistries(r, folder_));
    // A file of length zero counts as having no records, not as damage, so it must not be moved
    // aside.
    EXPECT_TRUE(fs::exists(folder_ / kPluginRegistryFileName));
    // Eight registries: the window registry stays empty.
    writeBytes(std::string(32, '\0'));
    EXPECT_TRUE(LoadPluginRegistries(r, folder_));
}

TEST_F(PluginRegistryFile, ADamagedFileIsKeptAsideAndEveryRegistryIsEmpty) {
    ASSERT_TRUE(SavePluginRegistries(filled(), folder_));
    const std::string whole = fileBytes();
    std::string hugeText = whole;
    // Bytes 0 to 3 are the first registry's count and 4 to 7 this length, lowest byte first. FF FF
    // FF 7F is 2147483647, far more than the file holds.
    hugeText[4] = '\xFF', hugeText[5] = '\xFF', hugeText[6] = '\xFF', hugeText[7] = '\x7F';  // first text's length
    std::string hugeCount = whole;
    // The count becomes 0x0FFFFFFF, or 268435455 records, although the file has one; the negative
    // case below reads as -1.
    hugeCount[0] = '\xFF', hugeCount[1] = '\xFF', hugeCount[2] = '\xFF', hugeCount[3] = '\x0F';
    std::string negative = whole;
    negative[0] = '\xFF', negative[1] = '\xFF', negative[2] = '\xFF', negative[3] = '\xFF';
    for (const std::string& bytes : {whole.substr(0, 40), whole.substr(0, whole.size() / 2), hugeText, hugeCount, negative}) {
        writeBytes(bytes);
        // The copy kept by the previous pass has to go, or the check that this pass kept one would
        // succeed without it. Removing a file that is not there is no error.
        fs::remove(folder_ / (std::string(kPluginRegistryFileName) + ".damaged"));
        // Starting from filled registries shows that a failed load empties them instead of leaving
        // the old records in place.
        PluginRegistries r = filled();
        const PluginRegistryLoad load = LoadPluginRegistries(r, folder_);
        EXPECT_FALSE(load);
        EXPECT_NE(load.error.find((folder_ / kPluginRegistryFileName).string()), std::string::npos) << load.error;
        EXPECT_EQ(load.keptAs, folder_ / (std::string(kPluginRegistryFileName) + ".damaged"));
        EXPECT_EQ(r.CustomData.Count() + r.CustomStructure.Count() + r.CustomWindow.Count(), 0);
        EXPECT_TRUE(fs::exists(folder_ / (std::string(kPluginRegistryFileName) + ".damaged")));
        // The damaged file is moved, not copied, so the next load does not meet it again.
        EXPECT_FALSE(fs::exists(folder_ / kPluginRegistryFileName));
    }
}

TEST_F(PluginRegistryFile, TheFileHoldsTheRegistriesOnlyWithTheirBytesOrWhenNoneIsEmpty) {
    EXPECT_TRUE(PluginRegistryFileHolds(PluginRegistries{}, folder_)) << "no file, no records";
    // A missing file equals empty registries, as checked above, but not registries with records.
    EXPECT_FALSE(PluginRegistryFileHolds(filled(), folder_));
    ASSERT_TRUE(SavePluginRegistries(filled(), folder_));
    EXPECT_TRUE(PluginRegistryFileHolds(filled(), folder_));
    EXPECT_FALSE(PluginRegistryFileHolds(PluginRegistries{}, folder_));
}

TEST_F(PluginRegistryFile, LibrariesElsewhereOrGoneAreDropped) {
    PluginRegistries r;
    r.CustomStructure.Register({library_, "here", "a", 0, 1, 1});
    // This path lies in the right folder but no such file exists; the next record names a library
    // outside the folder. Both must be gone after the load.
    r.CustomStructure.Register({(folder_ / "gone.so").string(), "gone", "b", 0, 1, 1});
    r.CustomStructure.Register({"/usr/lib/elsewhere.so", "elsewhere", "c", 0, 1, 1});
    ASSERT_TRUE(SavePluginRegistries(r, folder_));
    PluginRegistries back;
    ASSERT_TRUE(LoadPluginRegistries(back, folder_));
    ASSERT_EQ(back.CustomStructure.Count(), 1);
    EXPECT_EQ(back.CustomStructure.GetRecord(1).FFormatName, "here");
}

TEST(PluginRegistry, RegisteringTwiceKeepsOneAndDLLExistsTellsAChangedLibrary) {
    TCustomStructure registry;
    registry.Register({"/p/a.so", "A", "a", 0, 100, 2.0});
    registry.Register({"/p/b.so", "B", "b", 0, 100, 2.0});
    // Paths are compared without regard to case, so this replaces the first record in its place:
    // the count stays 2 and record 1 gets the new name.
    registry.Register({"/P/A.SO", "A again", "a", 0, 100, 2.0});
    ASSERT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.GetRecord(1).FFormatName, "A again");
    // The answer is -1 for a known library with the same date and size. With size 101 instead of
    // 100 it is 1 and the outdated record is removed, so asking once more gives 0 for unknown and
    // one record is left.
    EXPECT_EQ(registry.DLLExists("/p/a.so", 2.0, 100), -1);
    EXPECT_EQ(registry.DLLExists("/p/a.so", 2.0, 101), 1);
    EXPECT_EQ(registry.DLLExists("/p/a.so", 2.0, 101), 0);
    EXPECT_EQ(registry.Count(), 1);
}

TEST(PluginRegistry, StructureFormatsFillTheCallersBuffersWithinTheirSize) {
    // These registries are shared by the whole process, so they are cleared before and after to
    // keep records from leaking between tests.
    pluginRegistries().Clear();
    pluginRegistries().CustomStructure.Register({"/p/lib.so", "Format", "fmt", 5, 1, 1});
    char lib[16], name[16], ext[16];
    std::int32_t type = 0;
    EXPECT_EQ(GetStructureFormatCount(), 1);
    ASSERT_TRUE(GetStructureFormat(1, sizeof lib, lib, name, ext, type));
    EXPECT_STREQ(lib, "/p/lib.so");
    EXPECT_STREQ(name, "Format");
    EXPECT_EQ(type, 5);
    char small[9];
    // Filled with a visible character so that the zero expected in small[0] can come only from the
    // call, which must leave an empty text and not a cut-off path.
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(GetStructureFormat(1, sizeof small, small, name, ext, type));  // 9 characters need 10 bytes
    EXPECT_EQ(small[0], '\0');
    EXPECT_FALSE(GetStructureFormat(2, sizeof lib, lib, name, ext, type));
    pluginRegistries().Clear();
}

}  // namespace

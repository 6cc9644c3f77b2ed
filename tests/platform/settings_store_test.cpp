/*
 * Checks how settings keys become files and how values pass through those files. The fixture
 * points the user configuration folder at a directory of the test's own, so nothing touches real
 * settings. Most tests write through one store, call save, and read through a second store built
 * from the same key, which proves that the values came from the file and not from memory. The last
 * test writes the file by hand to pin how the reader treats damaged text.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/errors.h"
#include "platform/test_hooks.h"

namespace platform {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // The folder carries the running test's name and is emptied first, so files left by an earlier
    // run cannot satisfy a read.
    void SetUp() override {
        folder_ = std::filesystem::path(BUILD_FOLDER) / "settings_store" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        setUserConfigFolder(folder_);
    }
    // The folder setting outlives the fixture object, so it is replaced by an empty path before
    // the next test runs.
    void TearDown() override { setUserConfigFolder({}); }
    std::string fileText(const std::filesystem::path& file) const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path folder_;
};

TEST_F(SettingsStoreTest, KeyPathsMapToOneFileUnderTheConfigurationFolder) {
    // The leading Software part is dropped, the last part names the .ini file and the part between
    // becomes a folder.
    EXPECT_EQ(SettingsStore::fileOfKey("Software\\Ostrelin\\Quorvex"), folder_ / "Ostrelin" / "Quorvex.ini");
    EXPECT_EQ(SettingsStore::fileOfKey("\\Software\\Ostrelin\\AXVexil\\"), folder_ / "Ostrelin" / "AXVexil.ini");
    // Nothing is left after Software to name a file, so the key is refused.
    EXPECT_THROW(SettingsStore::fileOfKey("Software\\"), EInOutError);
}

TEST_F(SettingsStoreTest, ValuesSurviveASaveWithTheirTypesAndNamesIgnoreCase) {
    {
        SettingsStore store("Software\\Ostrelin\\Quorvex");
        // The two section spellings are different names, and case is the one difference a lookup
        // forgives; the reads below repeat the spelling used here.
        store.writeInteger("StrDisplay", "ForeColor", 16711935);
        store.writeInteger("StrDispaly", "FontHeight", -12);
        store.writeBool("StrDisplay", "RunLabel", true);
        store.writeString("StrDispaly", "FontName", "Times New Roman");
        // A line break inside a value must not split the entry in a file that holds one value per
        // line, and the backslashes must come back single.
        store.writeString("SETTING", "Path", "C:\\data\\one\nline two");
        store.save();
    }
    const SettingsStore store("Software\\Ostrelin\\Quorvex");
    EXPECT_EQ(store.readInteger("strdisplay", "FORECOLOR", 0), 16711935);
    EXPECT_EQ(store.readInteger("StrDispaly", "FontHeight", 0), -12);
    EXPECT_TRUE(store.readBool("StrDisplay", "RunLabel", false));
    EXPECT_EQ(store.readString("StrDispaly", "FontName", ""), "Times New Roman");
    EXPECT_EQ(store.readString("SETTING", "Path", ""), "C:\\data\\one\nline two");
    EXPECT_EQ(store.readString("SETTING", "missing", "default"), "default");
    // Overwriting keeps one value per name.
    SettingsStore again("Software\\Ostrelin\\Quorvex");
    again.writeInteger("STRDISPLAY", "forecolor", 1);
    again.save();
    // Searching the raw text shows that the differently cased name replaced the old entry; a
    // second entry would leave 16711935 in the file.
    EXPECT_EQ(fileText(again.file()).find("16711935"), std::string::npos);
    EXPECT_EQ(SettingsStore("Software\\Ostrelin\\Quorvex").readInteger("StrDisplay", "ForeColor", 0), 1);
}

TEST_F(SettingsStoreTest, ValuesWithBlanksOrQuotesAtTheirEndsComeBackAsTheyWere) {
    const std::vector<std::string> values = {"  padded  ", "\tlead", "trail ", "\"quoted\"", "\"", "\"half", " \" ", ""};
    {
        SettingsStore store("Software\\Ostrelin\\Quorvex");
        for (std::size_t k = 0; k < values.size(); ++k) store.writeString("Texts", "T" + std::to_string(k), values[k]);
        store.save();
    }
    const SettingsStore store("Software\\Ostrelin\\Quorvex");
    // The default differs from all the values, so a lost empty string shows up as "missing"
    // instead of passing as empty.
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(store.readString("Texts", "T" + std::to_string(k), "missing"), values[k]) << "value " << k;
}

TEST_F(SettingsStoreTest, TextThatIsNoNumberReadsAsTheDefaultAndDamagedLinesCostOnlyThemselves) {
    const auto file = SettingsStore::fileOfKey("Software\\Ostrelin\\Test");
    std::filesystem::create_directories(file.parent_path());
    // The damage comes in this order: a value before any section, a section line without its
    // bracket, lines with no name, a number with a trailing letter and one too large for 64 bits.
    // Sound lines stand among them, some ending in CRLF.
    std::ofstream(file) << "orphan=1\n[StrDisplay\nRunLabel=yes\n[StrDisplay]\r\nHydrogenShow= 2 \r\n"
                           "=3\n\r=4\nStereoDisplay=1x\nAtomNumber=99999999999999999999\n; comment\nBackColor=0\n";
    const SettingsStore store("Software\\Ostrelin\\Test");
    EXPECT_EQ(store.readInteger("StrDisplay", "HydrogenShow", 7), 2);
    EXPECT_EQ(store.readInteger("StrDisplay", "StereoDisplay", 7), 7);
    EXPECT_EQ(store.readInteger("StrDisplay", "AtomNumber", 7), 7);
    // This is the last line of the file and its default is true, so false proves that reading went
    // on past all the damage.
    EXPECT_FALSE(store.readBool("StrDisplay", "BackColor", true));
    EXPECT_TRUE(store.readBool("StrDisplay", "RunLabel", true));  // its section line was damaged
    EXPECT_FALSE(store.readValue("StrDisplay", "orphan"));
    EXPECT_FALSE(store.readValue("StrDisplay", "")) << "a value without a name";
}

}  // namespace
}  // namespace platform

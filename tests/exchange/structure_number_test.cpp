/*
 * Checks the form that previews one structure out of a file of several, once with an SD file
 * written to the build folder and once with a path that cannot be read. Each test passes the form
 * a format name, a path and a structure count, then changes the number in rxStrNum and looks at
 * the molecule held by StructureWindow1. Record n has n carbons, so the atom count alone tells
 * which record is on show.
 */
#include "exchange/forms/structure_number.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/molecule.h"
#include "tests/support/pictures.h"

namespace exchange::forms {
namespace {

namespace fs = std::filesystem;

// Five records: methane, then chains of 2 to 5 carbons.
fs::path fiveRecordFile() {
    const fs::path file = fs::path(BUILD_FOLDER) / "five.sdf";
    std::ofstream out(file, std::ios::binary);
    // Record n has n atoms and n - 1 bonds in a zigzag: for n = 3 the atoms lie at (0, 0), (1.5,
    // 0.8) and (3, 0).
    for (int n = 1; n <= 5; ++n) {
        out << "chain " << n << "\n  test\n\n";
        char line[128];
        std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", n, n - 1);
        out << line;
        for (int a = 0; a < n; ++a) {
            std::snprintf(line, sizeof line, "%10.4f%10.4f    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n", a * 1.5,
                          a % 2 * 0.8);
            out << line;
        }
        for (int b = 1; b < n; ++b) {
            std::snprintf(line, sizeof line, "%3d%3d  1  0\n", b, b + 1);
            out << line;
        }
        out << "M  END\n$$$$\n";
    }
    // The stream is flushed and closed as it leaves scope here, so the caller opens a complete
    // file.
    return file;
}

TEST(StructureNumber, PreviewsTheChosenStructureAndClosesWithOkInRange) {
    TFormStructureNumber form(nullptr, "MOL (Molfile MDL)", fiveRecordFile().string(), 5);
    ASSERT_NE(form.StructureWindow1->ParentMolecule(), nullptr);
    EXPECT_EQ(form.StructureWindow1->ParentMolecule()->nAtoms(), 1u);
    EXPECT_EQ(form.rxStrNum->minimum(), 1);
    EXPECT_EQ(form.rxStrNum->maximum(), 5);
    form.rxStrNum->setValue(3);
    EXPECT_EQ(form.StructureWindow1->ParentMolecule()->nAtoms(), 3u);
    form.rxStrNum->setValue(6);  // held to the range: the last structure, 5, is previewed
    EXPECT_EQ(form.rxStrNum->value(), 5);
    EXPECT_EQ(form.StructureWindow1->ParentMolecule()->nAtoms(), 5u);
    form.show();
    platform::qt::testing::screenshot(form, "structure_number_five");
    form.BitOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_GE(form.minimumWidth(), 73 + 150);
}

TEST(StructureNumber, AFileThatCannotBeReadShowsNothing) {
    TFormStructureNumber form(nullptr, "MOL (Molfile MDL)", (fs::path(BUILD_FOLDER) / "missing.sdf").string(), 3);
    EXPECT_EQ(form.StructureWindow1->ParentMolecule(), nullptr);
    // 2 is within the count of 3, so the number really changes, and the preview must stay empty
    // then too.
    form.rxStrNum->setValue(2);
    EXPECT_EQ(form.StructureWindow1->ParentMolecule(), nullptr);
}

}  // namespace
}  // namespace exchange::forms

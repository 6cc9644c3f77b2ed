#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include "exchange/forms/structure_open_dialog.h"
#include "exchange/forms/structure_texts.h"
#include "exchange/forms/structure_window.h"
#include "platform/errors.h"
#include "platform/qt/desktop.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace exchange::forms {
namespace {

std::unique_ptr<geometry::TDrawMolecule> naphthalene() {
    for (auto& entry : geometry::testing::commonStructures())
        if (std::string_view(entry.name) == "naphthalene") return std::move(entry.molecule);
    return nullptr;
}

QByteArray bytesOf(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

class StructureFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(BUILD_FOLDER) / "structure_files" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        window_.resize(300, 200);
        window_.ReadMolecule(naphthalene().get());
    }
    void TearDown() override { platform::qt::setModalRunner({}); }
    // The save dialog answers with this file and file type.
    void answerSaveDialog(const std::filesystem::path& file, const QString& filterStart) {
        platform::qt::setModalRunner([this, file, filterStart](QDialog& dialog) {
            ++dialogs_;
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            for (const QString& filter : files.nameFilters())
                if (filter.startsWith(filterStart)) files.selectNameFilter(filter);
            files.selectFile(QString::fromStdString(file.string()));
            return int(QDialog::Accepted);
        });
    }
    std::filesystem::path folder_;
    TStructureWindow window_;
    int dialogs_ = 0;
};

TEST_F(StructureFilesTest, AMetafileNamedByItsFormatIsWrittenWithoutADialogAndGetsItsExtension) {
    platform::qt::setModalRunner([this](QDialog&) {
        ++dialogs_;
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(window_.SaveStructure((folder_ / "picture").string(), "Windows metafile"));
    EXPECT_EQ(dialogs_, 0);
    const QByteArray emf = bytesOf(folder_ / "picture.emf");
    ASSERT_GT(emf.size(), 100);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    // A name that only contains the format's name is no format: the dialog asks.
    EXPECT_FALSE(window_.SaveStructure((folder_ / "other").string(), "Windows metafile (old)"));
    EXPECT_EQ(dialogs_, 1);
}

TEST_F(StructureFilesTest, SavedStructuresLoadBackAndALoadIntoAShownStructureOpensAPasteWindow) {
    struct Case {
        const char* filter;
        const char* file;
        int filterIndex;
    };
    const Case cases[] = {{"Templates", "saved", 1}, {"MOL", "saved", 2}, {"JCAMP", "saved", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        answerSaveDialog(folder_ / c.file, c.filter);
        ASSERT_TRUE(window_.SaveStructure({}, {}));
        const auto written = std::filesystem::directory_iterator(folder_);
        std::filesystem::path saved;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().stem() == c.file && (saved.empty() || entry.last_write_time() > std::filesystem::last_write_time(saved)))
                saved = entry.path();
        ASSERT_FALSE(saved.empty());
        TStructureWindow empty;
        int loads = 0;
        empty.OnPasteLoadChange = [&](QWidget*) { ++loads; };
        ASSERT_TRUE(empty.LoadStructure(saved.string(), c.filterIndex));
        EXPECT_EQ(empty.FMolecule->nAtoms(), 10u);
        EXPECT_EQ(empty.FMolecule->nBonds(), 11u);
        EXPECT_TRUE(empty.IsModified());
        EXPECT_EQ(empty.FMolecule->MoleculeName(), saved.filename().string());
        EXPECT_EQ(loads, 1);
        std::filesystem::remove(saved);
    }
    const auto mol = folder_ / "again.mol";
    answerSaveDialog(mol, "MOL");
    ASSERT_TRUE(window_.SaveStructure({}, {}));
    auto shown = std::make_unique<TStructureWindow>();
    shown->ReadMolecule(geometry::testing::ethanol().get());
    ASSERT_TRUE(shown->LoadStructure(mol.string(), 2));
    EXPECT_TRUE(shown->FIsChild);
    EXPECT_EQ(shown->FMolecule->nAtoms(), 3u);
}

TEST_F(StructureFilesTest, SvgIsWrittenThroughTheDialog) {
    answerSaveDialog(folder_ / "drawing", "Scalable");
    EXPECT_TRUE(window_.SaveStructure({}, {}));
    EXPECT_TRUE(bytesOf(folder_ / "drawing.svg").contains("<svg"));
}

TEST_F(StructureFilesTest, FilesThatCannotBeReadOrWrittenAreNamedInTheError) {
    std::filesystem::path broken = folder_ / "broken.mol";
    QFile out(QString::fromStdString(broken.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a molfile\r\n");
    out.close();
    TStructureWindow empty;
    try {
        empty.LoadStructure(broken.string(), 2);
        ADD_FAILURE() << "read";
    } catch (const platform::EInOutError& error) {
        EXPECT_EQ(std::string(error.what()), "Bad file format: " + broken.string());
    }
    EXPECT_EQ(empty.FMolecule->nAtoms(), 0u);
    const auto unwritable = folder_ / "no such folder" / "picture.emf";
    try {
        window_.SaveStructure(unwritable.string(), "Windows metafile");
        ADD_FAILURE() << "written";
    } catch (const platform::EInOutError& error) {
        EXPECT_EQ(std::string(error.what()), "Can not save to file: " + unwritable.string());
    }
}

TEST_F(StructureFilesTest, TheOpenDialogPreviewsTheSelectedFileWithTheSelectedTypesReader) {
    const auto mol = folder_ / "naphthalene.mol";
    const std::string text = molfileTextOf(*window_.FMolecule);
    QFile out(QString::fromStdString(mol.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
    out.close();

    TStructureOpenDialog dialog(nullptr);
    EXPECT_EQ(dialog.nameFilters().size(), static_cast<qsizetype>(1 + builtinStructureFormats().size()));
    EXPECT_EQ(dialog.windowTitle(), "Load chemical structure");
    int changes = 0;
    dialog.FileChange = [&] { ++changes; };
    dialog.SetFilterIndex(2);
    dialog.currentChanged(QString::fromStdString(mol.string()));
    ASSERT_NE(dialog.HintView(), nullptr);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dialog.HintView()->size(), QSize(150, 150));
    const QImage preview = platform::qt::testing::screenshot(*dialog.HintView(), "open_dialog_preview");
    const int border = 4 * 150 - 4;  // the view's frame
    EXPECT_GT(platform::qt::testing::darkPixels(preview), border + 200);

    // The same file of the same type again changes nothing; another type reads it with its reader.
    dialog.currentChanged(QString::fromStdString(mol.string()));
    EXPECT_EQ(changes, 1);
    dialog.SetFilterIndex(3);
    dialog.UpdateHint();
    EXPECT_EQ(changes, 2);
    ASSERT_NE(dialog.HintView(), nullptr);
    EXPECT_LE(platform::qt::testing::darkPixels(dialog.HintView()->grab().toImage()), border) << "a molfile is no JCAMP-CS";
}

}  // namespace
}  // namespace exchange::forms

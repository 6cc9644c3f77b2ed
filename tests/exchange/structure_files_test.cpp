/*
 * Drives a TStructureWindow and its file dialogs through saving, loading, previewing and error
 * reporting, and compares the results with real files in a folder of the running test. The fixture
 * sets up the exchange formats, puts naphthalene into a window and undoes the global state
 * afterwards. Dialogs are answered by code: a test installs a modal runner, the call under test
 * opens a dialog, and the runner fills it in and returns accepted or rejected. The runner
 * therefore has to be installed before the call that opens the dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "exchange/exchange_formats.h"
#include "exchange/forms/structure_number.h"
#include "exchange/forms/structure_open_dialog.h"
#include "exchange/forms/structure_texts.h"
#include "exchange/forms/structure_window.h"
#include "exchange/plugin_registries.h"
#include "exchange/test_hooks.h"
#include "platform/errors.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/scaled_canvas.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"
#include "tests/support/system_conditions.h"

namespace exchange::forms {
namespace {

// Moves the molecule out of the matching entry, so the caller owns it; a list without that name
// gives null.
std::unique_ptr<geometry::TDrawMolecule> naphthalene() {
    for (auto& entry : geometry::testing::commonStructures())
        if (std::string_view(entry.name) == "naphthalene") return std::move(entry.molecule);
    return nullptr;
}

// A file that cannot be opened gives an empty array, just as an empty file does, so callers notice
// the failure in their check of the size or the content.
QByteArray bytesOf(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// window_ is a member, so it is constructed before SetUp and destroyed after TearDown: it exists
// both before the exchange formats are initialised and after they are freed. gtest makes a new
// fixture for each test, so dialogs_ starts at 0 every time.
class StructureFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(BUILD_FOLDER) / "structure_files" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run could otherwise pass for the output of this one, above all
        // in the test that searches the folder for what was saved.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        platform::setUserConfigFolder(folder_ / "config");
        exchange::InitExchangeFormats();
        window_.resize(300, 200);
        // The temporary molecule is destroyed at the end of this statement while the tests go on
        // using the window's structure, so they rely on ReadMolecule not keeping the pointer.
        window_.ReadMolecule(naphthalene().get());
    }
    void TearDown() override {
        // The runner may hold this fixture's pointer and references to locals of the finished test
        // body, so it must not outlive the test.
        platform::qt::setModalRunner({});
        exchange::FreeExchangeFormats();
        platform::setUserConfigFolder({});
    }
    // The temporary stream is closed at the end of its statement, so the text is in the file
    // before the path is returned. Binary mode keeps line ends such as "\r\n" as given.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return folder_ / name;
    }
    // The save dialog answers with this file and file type.
    void answerSaveDialog(const std::filesystem::path& file, const QString& filterStart) {
        // The file and the filter are captured by value because the runner is called after this
        // function has returned.
        platform::qt::setModalRunner([this, file, filterStart](QDialog& dialog) {
            ++dialogs_;
            // The cast to a reference throws std::bad_cast for another kind of dialog, so a
            // message box is not answered as if it were the save dialog.
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            // If several filters start with the text, the last one wins; if none does, the dialog
            // keeps the filter it had.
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
    // Counting and rejecting together make an unwanted dialog show twice: in dialogs_ and in a
    // save that does not succeed.
    platform::qt::setModalRunner([this](QDialog&) {
        ++dialogs_;
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(window_.SaveStructure((folder_ / "picture").string(), "Windows metafile"));
    EXPECT_EQ(dialogs_, 0);
    const QByteArray emf = bytesOf(folder_ / "picture.emf");
    // Ends the test on a short file, because the lambda below reads at raw offsets without a
    // bounds check.
    ASSERT_GT(emf.size(), 100);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    // A 3 by 3 inch picture: the header's frame, in hundredths of a millimetre.
    const auto i32 = [&](int at) { return qFromLittleEndian<qint32>(emf.constData() + at); };
    // The frame's left, top, right and bottom stand at bytes 24, 28, 32 and 36 of the header.
    // Three inches are 3 * 2540 = 7620 units, and the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(i32(32) - i32(24), 7620, 2);
    EXPECT_NEAR(i32(36) - i32(28), 7620, 2);
    // A name that only contains the format's name is no format: the dialog asks.
    EXPECT_FALSE(window_.SaveStructure((folder_ / "other").string(), "Windows metafile (old)"));
    EXPECT_EQ(dialogs_, 1);
}

// The labels of a picture: the pixel heights of its texts.
std::vector<int> labelHeights(const platform::Metafile& picture) {
    std::vector<int> heights;
    // get_if gives null for the other kinds of record, which are passed over; the heights stay in
    // the order of the records.
    for (const platform::MetafileRecord& record : picture.records())
        if (const auto* text = std::get_if<platform::records::Text>(&record)) heights.push_back(text->font.pixelHeight());
    return heights;
}

// The picture played at the screen's resolution onto a white image with a margin of 20 pixels all
// round, so that anything drawn outside the frame shows.
QImage playedWithMargin(const platform::Metafile& picture, double pixelsPerInch) {
    const double scale = pixelsPerInch / platform::kPrintUnitsPerInch;
    // The added 40 pixels are the margin of 20 on both sides.
    QImage image(std::lround(picture.frame().width * scale) + 40, std::lround(picture.frame().height * scale) + 40,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Puts the frame's corner at (20, 20), where the caller's inside rectangle starts. Without the
    // shift, anything drawn left of or above the frame would be clipped by the image and go
    // unnoticed.
    painter.translate(20, 20);
    platform::qt::PainterCanvas canvas(painter);
    platform::ScaledCanvas scaled(canvas, scale);
    picture.play(scaled);
    return image;
}

// A picture of a given pixel size: a frame of that size (and one pixel more) in tenths of a
// millimetre at the screen's resolution, the whole structure drawn inside it, and labels that
// shrink with a picture narrower than 150 pixels.
TEST_F(StructureFilesTest, APictureOfAGivenPixelSizeHoldsTheStructureWithinIt) {
    EXPECT_EQ(TStructureWindow().PrepareMetafileNew(300, 200), nullptr) << "no atoms, no picture";
    window_.ReadMolecule(geometry::testing::ethanol().get());
    const double p = window_.screen()->logicalDotsPerInchX();
    struct Case {
        std::uint16_t width, height;
    };
    std::vector<int> widest;
    // With the extra pixel the frames are 300, 150 and 75 pixels wide: above, exactly at and below
    // the limit of 150 for full-size labels.
    for (const Case c : {Case{299, 199}, Case{149, 99}, Case{74, 49}}) {
        SCOPED_TRACE(c.width);
        const auto picture = window_.PrepareMetafileNew(c.width, c.height);
        ASSERT_NE(picture, nullptr);
        // At 96 dots per inch, for example, a width of 299 gives 254 * 300 / 96 = 793.75, which
        // rounds to 794. The horizontal resolution serves for the height as well.
        EXPECT_EQ(picture->frame(), (platform::Size{static_cast<int>(std::lround(254 * (c.width + 1) / p)),
                                                    static_cast<int>(std::lround(254 * (c.height + 1) / p))}));
        EXPECT_EQ(picture->unitsPerInch(), 254);
        const QImage image = playedWithMargin(*picture, p);
        const QRect inside(20, 20, image.width() - 40, image.height() - 40);
        // Equal counts inside the frame and in the whole image mean that the margin holds no dark
        // pixel.
        EXPECT_EQ(platform::qt::testing::darkPixels(image.copy(inside)), platform::qt::testing::darkPixels(image))
            << "drawn outside the frame";
        EXPECT_GT(platform::qt::testing::darkPixels(image), c.width / 4) << "bonds and the O label";
        const std::vector<int> heights = labelHeights(*picture);
        // max_element returns the end iterator for an empty list, and the next line dereferences
        // it.
        ASSERT_FALSE(heights.empty());
        widest.push_back(*std::ranges::max_element(heights));
        if (c.width == 299) platform::qt::testing::savePicture(image, "structure_window_picture_new");
    }
    // The indexes follow the order of the cases. All three entries exist here, since a failed
    // ASSERT in the loop ends the test before this line.
    EXPECT_EQ(widest[0], widest[1]) << "150 pixels and wider take the full label height";
    EXPECT_LT(widest[2], widest[1]) << "a narrower picture takes smaller labels";
}

TEST_F(StructureFilesTest, SavedStructuresLoadBackAndALoadIntoAShownStructureOpensAPasteWindow) {
    struct Case {
        const char* filter;
        const char* file;
        int filterIndex;
    };
    // filter is the start of the type's name in the save dialog, filterIndex the position of the
    // same type in the open dialog, counted from 1. The two must name the same format, or the file
    // goes to the wrong reader.
    const Case cases[] = {{"Templates", "saved", 1}, {"MOL", "saved", 2}, {"JCAMP", "saved", 3},
                          {"HIN", "saved", 4},       {"SMD", "saved", 5}, {"Query structure", "saved", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        answerSaveDialog(folder_ / c.file, c.filter);
        ASSERT_TRUE(window_.SaveStructure({}, {}));
        std::filesystem::path saved;
        // The save chooses the extension, so the file is looked up by its stem; among several
        // matches the one written last is taken.
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().stem() == c.file &&
                (saved.empty() || entry.last_write_time() > std::filesystem::last_write_time(saved)))
                saved = entry.path();
        ASSERT_FALSE(saved.empty());
        TStructureWindow empty;
        int loads = 0;
        empty.OnPasteLoadChange = [&](QWidget*) { ++loads; };
        ASSERT_TRUE(empty.LoadStructure(saved.string(), c.filterIndex));
        EXPECT_EQ(empty.Document().molecule().nAtoms(), 10u);
        EXPECT_EQ(empty.Document().molecule().nBonds(), 11u);
        EXPECT_TRUE(empty.IsModified());
        // The loaded molecule is named after the file, extension included.
        EXPECT_EQ(empty.Document().molecule().MoleculeName(), saved.filename().string());
        EXPECT_EQ(loads, 1);
        // The next case saves under the same stem, so this file must be gone before the folder is
        // searched again.
        std::filesystem::remove(saved);
    }
    const auto mol = folder_ / "again.mol";
    answerSaveDialog(mol, "MOL");
    ASSERT_TRUE(window_.SaveStructure({}, {}));
    auto shown = std::make_unique<TStructureWindow>();
    shown->ReadMolecule(geometry::testing::ethanol().get());
    // Naphthalene is loaded over ethanol: the new structure goes to a paste window, and the
    // control keeps ethanol's 3 atoms.
    ASSERT_TRUE(shown->LoadStructure(mol.string(), 2));
    EXPECT_TRUE(shown->HasPasteWindow());
    EXPECT_EQ(shown->Document().molecule().nAtoms(), 3u);
}

TEST_F(StructureFilesTest, SvgIsWrittenThroughTheDialog) {
    QStringList filters;
    // This runner just records the offered types and cancels, so the save returns false; the
    // second save below chooses the type and a name without an extension.
    platform::qt::setModalRunner([&](QDialog& dialog) {
        filters = dynamic_cast<QFileDialog&>(dialog).nameFilters();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(window_.SaveStructure({}, {}));
    EXPECT_TRUE(filters.contains("Scalable vector graphic (*.svg)")) << filters.join("\n").toStdString();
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
        // Reached only when no exception was thrown, so a load that wrongly succeeds fails the
        // test.
        ADD_FAILURE() << "read";
    } catch (const platform::EInOutError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Bad file format: " + broken.string() + "\n")) << error.what();
    }
    EXPECT_EQ(empty.Document().molecule().nAtoms(), 0u);
    // The file and the system's reason: the name is usable, and the name it gets with its
    // extension is a folder; a folder that is not there.
    std::filesystem::create_directories(folder_ / "picture.emf");
    // asked is the name handed to SaveStructure, written the path the error has to name: "picture"
    // becomes "picture.emf", which is a folder here.
    const struct {
        std::filesystem::path asked, written;
        const char* reason;
    } refusals[] = {
        {folder_ / "picture", folder_ / "picture.emf", "Is a directory"},
        {folder_ / "no folder" / "picture.emf", folder_ / "no folder" / "picture.emf", "No such file or directory"},
    };
    for (const auto& refusal : refusals) {
        answerSaveDialog(refusal.written, "Windows");  // a name in no folder is asked again
        try {
            window_.SaveStructure(refusal.asked.string(), "Windows metafile");
            ADD_FAILURE() << "written";
        } catch (const platform::EInOutError& error) {
            // The whole text is compared, so nothing may follow the system's reason.
            EXPECT_EQ(std::string(error.what()), "Can not save to file: " + refusal.written.string() + "\n" + refusal.reason);
        }
    }
}

TEST_F(StructureFilesTest, TheOpenDialogPreviewsTheSelectedFileWithTheSelectedTypesReader) {
    const auto mol = folder_ / "naphthalene.mol";
    const std::string text = molfileTextOf(window_.Document().molecule());
    QFile out(QString::fromStdString(mol.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
    out.close();

    TStructureOpenDialog dialog(nullptr);
    EXPECT_EQ(dialog.nameFilters().size(), 6) << "own records and the five built-in formats";
    EXPECT_EQ(dialog.windowTitle(), "Load chemical structure");
    int changes = 0;
    dialog.FileChange = [&] { ++changes; };
    // The type is set before the file is chosen, because the preview is read with the reader of
    // the selected type.
    dialog.SetFilterIndex(2);
    dialog.currentChanged(QString::fromStdString(mol.string()));
    ASSERT_NE(dialog.HintView(), nullptr);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dialog.HintView()->size(), QSize(150, 150));
    const QImage preview = platform::qt::testing::screenshot(*dialog.HintView(), "open_dialog_preview");
    // A line one pixel wide round a view of 150 by 150 covers 4 * 150 - 4 = 596 pixels, the
    // corners counted once. A drawn structure must add more than 200 to that; a blank view stays
    // at or below it.
    const int border = 4 * 150 - 4;  // the view's frame
    EXPECT_GT(platform::qt::testing::darkPixels(preview), border + 200);

    // The same file of the same type again changes nothing; another type reads it with its reader.
    dialog.currentChanged(QString::fromStdString(mol.string()));
    EXPECT_EQ(changes, 1);
    dialog.SetFilterIndex(3);
    // The selected file has not changed, so the test asks for the new preview itself. A file the
    // reader cannot use still counts as a change and leaves a view with nothing in it but its
    // frame.
    dialog.UpdateHint();
    EXPECT_EQ(changes, 2);
    ASSERT_NE(dialog.HintView(), nullptr);
    EXPECT_LE(platform::qt::testing::darkPixels(dialog.HintView()->grab().toImage()), border) << "a molfile is no JCAMP-CS";
}

// The open dialog answers with this file and file type, the structure number dialog with the number
// (0: Cancel).
void answerOpenDialogs(const std::filesystem::path& file, int filterIndex, int number, std::vector<std::string>& asked) {
    // file, filterIndex and number are copied, but asked is a reference: the caller's vector has
    // to live as long as dialogs can still come up.
    platform::qt::setModalRunner([=, &asked](QDialog& dialog) {
        // The title is recorded before the kind of dialog is known, so an unexpected box appears
        // in the list too and is then rejected at the end.
        asked.push_back(dialog.windowTitle().toStdString());
        if (auto* open = dynamic_cast<TStructureOpenDialog*>(&dialog)) {
            open->SetFilterIndex(filterIndex);
            open->currentChanged(QString::fromStdString(file.string()));
            return int(QDialog::Accepted);
        }
        if (auto* picker = dynamic_cast<TFormStructureNumber*>(&dialog)) {
            // The picker's upper limit is the number of structures in the file, which is three in
            // the test that reaches this dialog.
            EXPECT_EQ(picker->rxStrNum->maximum(), 3);
            if (number == 0) return int(QDialog::Rejected);
            picker->rxStrNum->setValue(number);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
}

// A file chosen in the dialog that the user may not read: the load's one error names it, with the
// system's reason; no box on the way says it first.
TEST_F(StructureFilesTest, AChosenFileThatCannotBeReadIsSaidOnce) {
    const auto file = write("secret.mol", molfileTextOf(*geometry::testing::ethanol()));
    std::vector<std::string> asked;
    answerOpenDialogs(file, 2, 0, asked);
    // The file is written first and made unreadable afterwards; the guard object stays in scope
    // until the load has been tried.
    const platform::testing::UnreadableFile refusing(file);
    ASSERT_EQ(refusing.failure(), "");
    TStructureWindow window;
    try {
        window.LoadStructure({}, 0);
        ADD_FAILURE() << "read";
    } catch (const StructureFileError& error) {
        EXPECT_EQ(error.reason(), "Cannot open file \"" + file.string() + "\". Permission denied");
    }
    // One title means that no message box followed the open dialog.
    EXPECT_EQ(asked, std::vector<std::string>{"Load chemical structure"});
}

TEST_F(StructureFilesTest, AFileOfSeveralStructuresAsksWhichOneAndNeverReplacesAShownStructure) {
    std::string sd;
    for (const auto& [name, molecule] : geometry::testing::commonStructures())
        if (name == std::string_view("ethanol") || name == std::string_view("naphthalene") || name == std::string_view("benzene"))
            sd += molfileTextOf(*molecule) + "$$$$\r\n";
    const auto file = write("three.sdf", sd);
    geometry::TDrawMolecule second;
    // Structure 2 is read directly to learn its atom count, so the expectations below do not
    // depend on the order of the common structures.
    ASSERT_TRUE(exchange::LoadStructureNumber(file, exchange::kMolfileFormat, 2, second, nullptr));
    const std::uint32_t secondAtoms = second.nAtoms();

    struct Case {
        const char* name;
        bool shown;
        int number;
        bool loaded;
        std::uint32_t atoms, pasted;  // in the control, in a paste window
    };
    // A shown ethanol keeps its 3 atoms whether the load goes through or is cancelled; a
    // successful load then puts its atoms in the paste window instead.
    const Case cases[] = {
        {"into an empty control", false, 2, true, secondAtoms, 0},
        {"into a shown structure", true, 2, true, 3, secondAtoms},
        {"the number cancelled", false, 0, false, 0, 0},
        {"the number cancelled over a shown structure", true, 0, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStructureWindow window;
        if (c.shown) window.ReadMolecule(geometry::testing::ethanol().get());
        int loads = 0;
        window.OnPasteLoadChange = [&](QWidget*) { ++loads; };
        std::vector<std::string> asked;
        answerOpenDialogs(file, 2, c.number, asked);
        EXPECT_EQ(window.LoadStructure({}, 0), c.loaded);
        EXPECT_EQ(asked, (std::vector<std::string>{"Load chemical structure", "Multiply structures-select a structure"}));
        EXPECT_EQ(loads, c.loaded ? 1 : 0);
        EXPECT_EQ(window.Document().molecule().nAtoms(), c.atoms);
        // Only a load into the empty control changes its own structure; a paste window leaves the
        // control unmodified.
        EXPECT_EQ(window.IsModified(), c.loaded && !c.shown);
        EXPECT_EQ(window.HasPasteWindow(), c.pasted > 0);
        std::uint32_t pasted = 0;
        // A paste window is a child of the control and of the same class, so its atoms are found
        // by casting the children; without one the sum stays 0.
        for (const QObject* child : window.children())
            if (const auto* paste = dynamic_cast<const TStructureWindow*>(child)) pasted += paste->Document().molecule().nAtoms();
        EXPECT_EQ(pasted, c.pasted);
        if (c.loaded && !c.shown) {
            EXPECT_EQ(window.Document().molecule().MoleculeName(), "three.sdf");
        }
    }
    // A file of one structure is read by its type's reader without a question.
    TStructureWindow window;
    std::vector<std::string> asked;
    // The number 0 would cancel a structure number dialog, so the successful load also shows that
    // none was opened.
    answerOpenDialogs(write("one.mol", molfileTextOf(*geometry::testing::ethanol())), 2, 0, asked);
    EXPECT_TRUE(window.LoadStructure({}, 0));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(window.Document().molecule().nAtoms(), 3u);
}

// Molfile lines for the tests of what loading says: a header, a counts line, atoms and bonds.
std::string molfileOf(const std::vector<std::string>& atoms, const std::vector<std::string>& bonds) {
    char counts[64];
    // Both counts are right-aligned in three columns: two atoms and one bond give "  2  1".
    std::snprintf(counts, sizeof counts, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds.size());
    std::string text = "test\n  program\n\n" + std::string(counts);
    for (const std::string& atom : atoms) text += atom + "\n";
    for (const std::string& bond : bonds) text += bond + "\n";
    return text + "M  END\n";
}
// x is passed as text, ten characters wide with its padding, so that a test can also put in
// something that is not a number.
std::string atomLine(const char* symbol, const char* x = "    0.0000") {
    return std::string(x) + "    0.0000    0.0000 " + symbol + "   0  0  0  0  0  0  0  0  0  0  0  0";
}

// The control's Load item, answered with the file, its type and a structure number; the texts of the
// message boxes it shows.
std::vector<std::string> loadThroughTheMenu(TStructureWindow& window, const std::filesystem::path& file, int filterIndex,
                                            int number) {
    std::vector<std::string> messages;
    // Locals are captured by reference, which works because the menu item is triggered, and its
    // dialogs are answered, before this function returns.
    platform::qt::setModalRunner([&](QDialog& dialog) {
        if (auto* open = dynamic_cast<TStructureOpenDialog*>(&dialog)) {
            open->SetFilterIndex(filterIndex);
            open->currentChanged(QString::fromStdString(file.string()));
            return int(QDialog::Accepted);
        }
        if (auto* picker = dynamic_cast<TFormStructureNumber*>(&dialog)) {
            picker->rxStrNum->setValue(number);
            return int(QDialog::Accepted);
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages.push_back(box->text().toStdString());
        return int(QDialog::Rejected);
    });
    // The menu is prepared before its actions are searched. If no item has the expected text,
    // nothing is triggered and the returned list is empty, which the caller's check for one
    // message catches.
    window.PreparePopupMenu();
    for (QAction* item : window.PopupMenu()->actions())
        if (item->text() == "&Load...") item->trigger();
    // The runner refers to messages and to the parameters, so it is removed before they go out of
    // scope.
    platform::qt::setModalRunner({});
    return messages;
}

// A file the reader refuses is said with the control's message, naming the file, and the reader's
// line and cause; a file read past something the reader dropped or changed is loaded, and what
// was dropped or changed is said once.
TEST_F(StructureFilesTest, LoadingSaysWhyAFileWasRefusedAndWhatTheReaderChanged) {
    const std::string ethane = molfileOf({atomLine("C"), atomLine("C", "    1.5000")}, {"  1  2  1  0"});
    struct Case {
        const char* name;
        std::string text;
        int number;  // in a file of several structures
        std::vector<std::string> says;
        std::uint32_t atoms;  // loaded
    };
    const Case cases[] = {
        {"letters in a coordinate", molfileOf({atomLine("C", "    1.x000")}, {}), 0, {"line 5", "coordinate"}, 0},
        {"a record of an SD file",
         ethane + "$$$$\n" + molfileOf({atomLine("C")}, {"  1  7  1  0"}) + "$$$$\n",
         2,
         {"structure 2", "line 6"},
         0},
        {"a bond of type 10",
         molfileOf({atomLine("C"), atomLine("O", "    1.5000")}, {"  1  2 10  0"}),
         0,
         {"was read, with these changes:", "line 7", "type 10"},
         2},
        {"an unknown symbol",
         molfileOf({atomLine("C"), atomLine("Qz", "    1.5000")}, {"  1  2  1  0"}),
         0,
         {"was read, with these changes:", "line 6", "Qz"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = write(std::string(c.number > 0 ? "several.sdf" : "one.mol"), c.text);
        TStructureWindow empty;
        const std::vector<std::string> messages = loadThroughTheMenu(empty, file, 2, c.number);
        // Refusals and changes alike have to arrive in exactly one box.
        ASSERT_EQ(messages.size(), 1u);
        const std::string& message = messages[0];
        // An expected atom count of 0 marks the cases the reader refuses.
        if (c.atoms == 0) EXPECT_TRUE(message.starts_with("Bad file format: " + file.string() + "\n")) << message;
        else EXPECT_TRUE(message.starts_with(file.string() + " was read")) << message;
        for (const std::string& part : c.says) EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
        EXPECT_EQ(empty.Document().molecule().nAtoms(), c.atoms);
    }
}

// Formats registered in the folder's plug-in registry file join both dialogs once the registry is
// read and the list loaded, as a new editor window loads it; the import/export registry is not the
// structure-format one and adds nothing.
TEST_F(StructureFilesTest, RegisteredFormatsJoinTheOpenAndSaveDialogs) {
    // These files hold plain text, not libraries, so the test covers the listing of the formats
    // and not their use.
    const std::string reader = write("reader.so", "a library").string(), writer = write("writer.so", "a library").string();
    {
        // The block destroys this object before the registries are read back, so what is loaded
        // below comes from the file on disk.
        exchange::PluginRegistries file;
        file.CustomStructure.Register({reader, "Registered reader", "rrd", exchange::kImportFormat, 9, 1.5});
        file.CustomStructure.Register({writer, "Registered writer", "*.rwr;*.rw2", exchange::kExportFormat, 9, 1.5});
        file.CustomImportExport.Register({reader, "Not a structure format", "nsf", exchange::kImportFormat, 9, 1.5});
        ASSERT_TRUE(exchange::SavePluginRegistries(file, folder_));
    }
    ASSERT_TRUE(exchange::LoadPluginRegistries(exchange::pluginRegistries(), folder_));
    exchange::LoadExchangeFormats();
    // The list has been loaded from the registries by now, so the global registries can be emptied
    // and leave no entries for other tests; the dialogs still have to show the formats.
    exchange::pluginRegistries().Clear();

    const QStringList open = structureOpenFilters();
    EXPECT_TRUE(open.contains("Registered reader (*.rrd)")) << open.join("\n").toStdString();
    EXPECT_FALSE(open.join("").contains("Registered writer"));
    EXPECT_FALSE(open.join("").contains("Not a structure format"));
    QStringList save;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        save = dynamic_cast<QFileDialog&>(dialog).nameFilters();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(window_.SaveStructure({}, {}));
    // The pattern registered with a semicolon appears with a space between its parts, and the bare
    // "rrd" above gains its "*.".
    EXPECT_TRUE(save.contains("Registered writer (*.rwr *.rw2)")) << save.join("\n").toStdString();
    EXPECT_FALSE(save.join("").contains("Registered reader"));
}

TEST_F(StructureFilesTest, ListedLibraryFormatsJoinTheDialogsAndReadAndWriteThroughTheirLibraries) {
    ASSERT_TRUE(exchange::AddExchangeFormatDll(IMPORT_LIBRARY));
    ASSERT_TRUE(exchange::AddExchangeFormatDll(EXPORT_LIBRARY));
    const QStringList open = structureOpenFilters();
    // Six types are there from the start, and the import library adds the seventh; the export
    // library adds none to the open dialog.
    ASSERT_EQ(open.size(), 7);
    EXPECT_EQ(open[1], "MOL (Molfile MDL) (*.mol *.sdf)");
    EXPECT_EQ(open[6], "Answer table (*.tan *.tab)");

    // The export format, named, writes without a dialog and gives a bare name its extension.
    platform::qt::setModalRunner([this](QDialog&) { return ++dialogs_, int(QDialog::Rejected); });
    EXPECT_TRUE(window_.SaveStructure((folder_ / "listed").string(), "Answer list"));
    EXPECT_EQ(dialogs_, 0);
    std::ifstream listed(folder_ / "listed.lst");
    std::string first;
    std::getline(listed, first);
    // The ten atoms are those of the fixture's naphthalene, so the library was given the window's
    // structure.
    EXPECT_EQ(first, "NATOMS\t10");

    // The import format is the open dialog's seventh type.
    const auto table = write("ethanol.tan",
                             "NATOMS\t3\nNBONDS\t2\n"
                             "ATOM[1]COORX\t0\nATOM[1]COORY\t0\nATOM[2]COORX\t1.5\nATOM[2]COORY\t0\n"
                             "ATOM[3]ATYPE\tO\nATOM[3]COORX\t2.25\nATOM[3]COORY\t1.0\n"
                             "BOND[1]BATOM1\t1\nBOND[1]BATOM2\t2\nBOND[2]BATOM1\t2\nBOND[2]BATOM2\t3\n");
    TStructureWindow empty;
    EXPECT_TRUE(empty.LoadStructure(table.string(), 7));
    EXPECT_EQ(empty.Document().molecule().nAtoms(), 3u);
    // The preview reads with the library too; what the library raises leaves the view blank.
    TStructureOpenDialog dialog(nullptr);
    dialog.SetFilterIndex(7);
    dialog.currentChanged(QString::fromStdString(table.string()));
    ASSERT_NE(dialog.HintView(), nullptr);
    const int border = 4 * 150 - 4;
    EXPECT_GT(platform::qt::testing::darkPixels(dialog.HintView()->grab().toImage()), border + 50);
    // The library raises an error for this table. The preview must absorb it and stay blank
    // instead of letting it out of the dialog.
    dialog.currentChanged(QString::fromStdString(write("huge.tan", "NATOMS\t5000\n").string()));
    ASSERT_NE(dialog.HintView(), nullptr);
    EXPECT_LE(platform::qt::testing::darkPixels(dialog.HintView()->grab().toImage()), border);

    // A table the library makes nothing of loads nothing, and says so by its answer.
    TStructureWindow other;
    // Unlike the broken molfile, which throws, this load reports its failure by returning false.
    EXPECT_FALSE(other.LoadStructure(write("nothing.tan", "NATOMS\t0\n").string(), 7));
    EXPECT_EQ(other.Document().molecule().nAtoms(), 0u);
}

}  // namespace
}  // namespace exchange::forms

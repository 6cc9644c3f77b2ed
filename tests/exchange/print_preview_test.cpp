/*
 * Checks printing and the print preview by sending jobs to a PDF file and by inspecting the
 * records of the metafile pages. Pages come from a callback that is given a page number and a
 * printer; the preview calls it without a printer for display and with one when the job runs, and
 * the counting source uses this to log printed pages only. The current printer is shared state, so
 * the fixture resets its output file, paper and orientation before a test. Message boxes and the
 * preview are answered through the modal runner. The last test draws page headers straight into a
 * metafile.
 */
#include "exchange/forms/print_preview.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

#include "core/common.h"
#include "exchange/forms/structure_window.h"
#include "platform/qt/desktop.h"
#include "platform/test_hooks.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace exchange::forms {
namespace {

// The texts a recorded page writes.
std::vector<std::string> textsOf(const platform::Metafile& page) {
    std::vector<std::string> texts;
    for (const auto& record : page.records())
        if (const auto* text = std::get_if<platform::records::Text>(&record)) texts.push_back(text->text);
    return texts;
}

int pdfPages(const QString& file) {
    QFile pdf(file);
    // With -1 for a file that cannot be opened, a job that wrote nothing fails against the
    // expected page counts.
    if (!pdf.open(QIODevice::ReadOnly)) return -1;
    // Counts page objects in the raw file. The [^s] keeps out the page tree's own /Type /Pages
    // entry, and Latin-1 maps a byte to one character, so binary parts do no harm.
    return static_cast<int>(QString::fromLatin1(pdf.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pdf_ = QString::fromStdString((std::filesystem::path(BUILD_FOLDER) / (test + ".pdf")).string());
        // A PDF left from an earlier run would otherwise pass for the output of a job that printed
        // nothing.
        QFile::remove(pdf_);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf_);
        currentPrinter().setPageSize(QPageSize(QPageSize::A4));
        // Other tests turn the shared printer to landscape, so the orientation is set again here.
        currentPrinter().setPageOrientation(QPageLayout::Portrait);
        QGuiApplication::setApplicationDisplayName("Quorvex");  // the header's title, as the program names itself
    }
    void TearDown() override {
        platform::qt::setModalRunner({});
        QGuiApplication::setApplicationDisplayName({});
    }
    // A page source of pages pages that counts what it is asked for; nil where told.
    TGetMetafile countingSource(std::vector<int>& asked, int nilPage = 0) {
        // The source keeps a reference to asked, so the vector must outlive the preview that holds
        // the source. Pages count from 1, so the default nilPage of 0 matches none.
        return [&asked, nilPage](int page, QPrinter* printer) -> std::unique_ptr<platform::Metafile> {
            if (printer) asked.push_back(page);
            if (page == nilPage) return nullptr;
            // A4 in tenths of a millimetre, 210 by 297 mm, which is the same unit as 1/254 inch.
            auto picture = std::make_unique<platform::Metafile>(platform::Size{2100, 2970});
            picture->textOut({200, 200}, "page " + std::to_string(page));
            return picture;
        };
    }
    QString pdf_;
};

TEST_F(PrintTest, TheControlPrintsOnePageWithTheDocumentNameInItsHeader) {
    TStructureWindow window;
    window.resize(300, 200);
    for (auto& entry : geometry::testing::commonStructures())
        if (std::string_view(entry.name) == "naphthalene") window.ReadMolecule(entry.molecule.get());
    window.PrintStructure("Naphthalene", "", false, 0);
    EXPECT_EQ(pdfPages(pdf_), 1);

    std::vector<std::string> texts;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        auto& preview = dynamic_cast<TFormPrintSet&>(dialog);
        EXPECT_NE(preview.CurrentMetafile(), nullptr);
        // The texts are copied out while the dialog is open, because the page belongs to it. The
        // test for null repeats the line above since EXPECT_NE does not stop the test.
        if (preview.CurrentMetafile()) texts = textsOf(*preview.CurrentMetafile());
        EXPECT_FALSE(preview.SpinPageView->isEnabled()) << "one page";
        preview.RadioRange->setChecked(true);
        // With a single page there is no range to choose, so the bounds stay disabled even after
        // Range is picked.
        EXPECT_FALSE(preview.SpinFromPage->isEnabled());
        preview.show();
        preview.resize(700, 800);
        preview.SetZoom(60);
        platform::qt::testing::screenshot(preview, "print_preview_naphthalene");
        return int(QDialog::Rejected);
    });
    window.PrintStructure("Naphthalene", "", true, 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Naphthalene"), texts.end());
}

TEST_F(PrintTest, TheControlsPageTurnsWithThePrinterAndKeepsItsMargins) {
    TStructureWindow window;
    window.resize(300, 200);
    EXPECT_EQ(window.GetPrintPage(1), nullptr) << "nothing to print";
    window.ReadMolecule(geometry::testing::benzene().get());
    struct Case {
        QPageLayout::Orientation orientation;
        bool wide;
        int left, top;  // margins in 1/254 inch
    };
    // The wide margin of 254 units is one inch, the narrow one of 51 about 0.2 inch. Turning the
    // paper moves the wide margin from the left side to the top, while right and bottom keep 51.
    const Case cases[] = {{QPageLayout::Portrait, false, 254, 51}, {QPageLayout::Landscape, true, 51, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        // GetPrintPage takes the page's shape from the current printer, so the orientation has to
        // be set before the call.
        currentPrinter().setPageOrientation(c.orientation);
        const auto page = window.GetPrintPage(1);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->frame().width > page->frame().height, c.wide);
        // The first line is the header's rule from margin to margin; the bonds lie below the header.
        std::vector<platform::records::Line> lines;
        for (const auto& record : page->records())
            if (const auto* line = std::get_if<platform::records::Line>(&record)) lines.push_back(*line);
        // One rule and at least six ring bonds make more than six lines. This is an ASSERT because
        // lines[0] is read next.
        ASSERT_GT(lines.size(), 6u) << "the rule and the ring";
        EXPECT_EQ(lines[0].from.x, c.left);
        EXPECT_EQ(lines[0].to.x, page->frame().width - 51);
        EXPECT_GT(lines[0].from.y, c.top);
        // Starts at 1 to skip the header's rule, which lies above the area allowed for the bonds.
        for (std::size_t k = 1; k < lines.size(); ++k)
            for (const platform::Point& p : {lines[k].from, lines[k].to}) {
                EXPECT_GE(p.x, c.left);
                EXPECT_LE(p.x, page->frame().width - 51);
                // The header takes at least 152 units below the top margin, so bonds start no
                // higher than 51 + 152 = 203 in portrait and 254 + 152 = 406 in landscape.
                EXPECT_GE(p.y, c.top + 152);
                EXPECT_LE(p.y, page->frame().height - 51);
            }
    }
}

TEST_F(PrintTest, APreviewNeedsASourceAndPages) {
    std::vector<int> asked;
    EXPECT_THROW(TFormPrintSet(nullptr, TGetMetafile(), 1), EPrintFormContent);
    EXPECT_THROW(TFormPrintSet(nullptr, countingSource(asked), 0), EPrintFormContent);
}

TEST_F(PrintTest, ManySheetsAreConfirmedFirstAndCopiesComePageByPage) {
    std::vector<int> asked;
    TFormPrintSet preview(nullptr, countingSource(asked), 3);
    std::vector<QString> questions;
    int answer = QMessageBox::No;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        questions.push_back(dynamic_cast<QMessageBox&>(dialog).text());
        // The answer is captured by reference, so changing the variable between the two clicks
        // changes the reply without a new runner.
        return answer;
    });
    preview.SpinNCopy->setValue(4);
    preview.SpeedPrintClick();
    ASSERT_EQ(questions.size(), 1u);
    // Three pages in four copies are 3 * 4 = 12 sheets; the question counts sheets, not pages of
    // the document.
    EXPECT_EQ(questions[0], "Do you really want to print 12 pages?");
    EXPECT_TRUE(asked.empty());
    answer = QMessageBox::Yes;
    preview.SpeedPrintClick();
    // The source makes a page once and its copies reuse the picture: three requests give twelve
    // sheets.
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pdfPages(pdf_), 12);

    // Ten sheets are printed without asking.
    asked.clear();
    TFormPrintSet ten(nullptr, countingSource(asked), 1);
    ten.SpinNCopy->setValue(10);
    ten.SpeedPrintClick();
    // Still the two questions from the twelve-sheet job, so the ten-sheet job asked nothing.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(pdfPages(pdf_), 10);
}

TEST_F(PrintTest, APageTheSourceCannotMakeIsSkippedAndNoBlankSheetEndsTheJob) {
    std::vector<int> asked;
    EXPECT_TRUE(PrintPagesNow(nullptr, countingSource(asked, 2), 1, 3, 1));
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    // Page 2 yields no picture, and pages 1 and 3 give two sheets. A new sheet may be started only
    // once there is a picture for it, or a blank one would appear in between or at the end.
    EXPECT_EQ(pdfPages(pdf_), 2);
    EXPECT_FALSE(PrintPagesNow(nullptr, TGetMetafile(), 1, 1, 1));
}

TEST_F(PrintTest, RangeBoundsKeepTheirOrderAndZoomFollowsThePaper) {
    std::vector<int> asked;
    TFormPrintSet preview(nullptr, countingSource(asked), 5);
    preview.RadioRange->setChecked(true);
    EXPECT_TRUE(preview.SpinFromPage->isEnabled());
    preview.SpinToPage->setValue(3);
    // The first page cannot pass the last, so 4 is cut to 3; the last page then cannot drop below
    // 3 either, and setting it to 2 leaves 3.
    preview.SpinFromPage->setValue(4);
    EXPECT_EQ(preview.SpinFromPage->value(), 3);
    preview.SpinToPage->setValue(2);
    EXPECT_EQ(preview.SpinToPage->value(), 3);

    preview.SetZoom(100);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    // At 100 percent the paper has its real size plus 8 pixels: with 96 dots per inch, 96 * 210 /
    // 25.4 rounds to 794, which makes 802.
    EXPECT_EQ(preview.PaintBox1->width(), static_cast<int>(std::lround(dpi * 210 / 25.4)) + 8);
    const QSizeF portrait = preview.PaperSize();
    preview.RadioLandscape->setChecked(true);
    EXPECT_NEAR(preview.PaperSize().width(), portrait.height(), 1e-6);
    EXPECT_NEAR(preview.PaperSize().height(), portrait.width(), 1e-6);
    EXPECT_EQ(preview.CurrentPage(), 1);
}

TEST_F(PrintTest, ASourceThatFailsLeavesAnEmptyPageAndNothingToPrint) {
    TFormPrintSet preview(
        nullptr, [](int, QPrinter*) -> std::unique_ptr<platform::Metafile> { throw std::runtime_error("the plug-in failed"); },
        1);
    // The constructor must catch what the source throws; the form opens without a page, and
    // printing and copying are disabled.
    EXPECT_EQ(preview.CurrentMetafile(), nullptr);
    EXPECT_FALSE(preview.SpeedPrint->isEnabled());
    EXPECT_FALSE(preview.SpeedCopy->isEnabled());
    preview.show();
    EXPECT_FALSE(platform::qt::testing::isBlank(preview.grab().toImage()));
}

TEST(PageHeader, ALongDocumentNameShrinksToTheRoomLeft) {
    auto nameHeight = [](const std::string& name) {
        platform::Metafile page({2000, 300});
        DrawPageHeader(name, false, core::MissingInteger, 0, 0, 2000, 150, page);
        for (const auto& record : page.records())
            if (const auto* text = std::get_if<platform::records::Text>(&record))
                if (text->text == name) return text->font.pixelSize;
        // Reached when the name was not drawn as one text. The check below that the shrunk size is
        // above 0 rules this result out.
        return -1;
    };
    EXPECT_EQ(nameHeight("Short"), 100);
    const int shrunk = nameHeight(std::string(200, 'W'));
    EXPECT_GT(shrunk, 0);
    EXPECT_LT(shrunk, 100);
    platform::Metafile page({2000, 300});
    DrawPageHeader("Doc", true, 3, 0, 0, 2000, 150, page);
    const auto texts = textsOf(page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-3-"), texts.end());
}

}  // namespace
}  // namespace exchange::forms

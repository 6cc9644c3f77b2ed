// File, picture and print commands of the structure display control.
#include <QFileDialog>
#include <QImage>
#include <QPainter>

#include "core/common.h"
#include "exchange/forms/print_preview.h"
#include "exchange/forms/structure_texts.h"
#include "exchange/forms/structure_window.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/string_table.h"

namespace exchange::forms {

namespace {
constexpr double kMetafileUnitsPerInch = 254;

// While alive, texts recorded into the picture are measured with the fonts that will draw them,
// so that right-aligned and centred texts stand where they should.
class TextMeasurer {
public:
    explicit TextMeasurer(platform::Metafile& picture) : picture_(picture), scratch_(1, 1, QImage::Format_RGB32), painter_(&scratch_), canvas_(painter_) {
        picture_.setMeasuringCanvas(&canvas_);
    }
    ~TextMeasurer() { picture_.setMeasuringCanvas(nullptr); }
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

private:
    platform::Metafile& picture_;
    QImage scratch_;
    QPainter painter_;
    platform::qt::PainterCanvas canvas_;
};
constexpr double kScreenPixelsPerInch = 96;
}  // namespace

std::unique_ptr<platform::Metafile> TStructureWindow::PrepareMetafile(double X1, double Y1, double X2, double Y2) {
    if (!FMolecule || FMolecule->nAtoms() == 0) return nullptr;
    auto picture = std::make_unique<platform::Metafile>(
        platform::Size{platform::roundOr<int>(kMetafileUnitsPerInch * X2, 0), platform::roundOr<int>(kMetafileUnitsPerInch * Y2, 0)});
    const int fontHeight = platform::roundOr<int>(
        std::abs(FMolecule->StructureLogFont().height) * kMetafileUnitsPerInch / kScreenPixelsPerInch, 0);
    TextMeasurer measurer(*picture);
    // A picture is wanted even when a part of it cannot be drawn: what was drawn is kept.
    platform::absorbAnyFailure([&] { FMolecule->MetafileSave(*picture, X1, Y1, X2, Y2, nullptr, fontHeight, false, 0); },
                               [](const std::exception&) {});
    return picture;
}

bool TStructureWindow::SaveBuiltinFormat(const std::string& FileName, const std::string& FormatName,
                                         core::TSimpleMolecule& Molecule) {
    (void)FormatName;
    const std::string text = molfileTextOf(Molecule);
    platform::writeFileAtomically(FileName, std::as_bytes(std::span(text.data(), text.size())));
    return true;
}

// Commands still to be built on the dialogs that follow.
bool TStructureWindow::LoadStructure(const std::string&, int) { return false; }
bool TStructureWindow::SaveStructure(const std::string&, const std::string&) { return false; }
void TStructureWindow::RegistrateFormat() {}

// The page: the printer's paper (turned to the printer's orientation when it reports it the other
// way), the header at the top margin and the structure below it.
std::unique_ptr<platform::Metafile> TStructureWindow::GetPrintPage(int PageNo) {
    (void)PageNo;  // the structure is one page
    if (!FMolecule || FMolecule->nAtoms() == 0 || !hasPrinter()) return nullptr;
    QSizeF paper = paperInches(currentPrinter());
    const bool landscape = currentPrinter().pageLayout().orientation() == QPageLayout::Landscape;
    if ((landscape && paper.width() < paper.height()) || (!landscape && paper.width() > paper.height())) paper.transpose();
    const double w = paper.width(), h = paper.height();
    if (!(w > 0) || !(h > 0)) return nullptr;
    auto page = std::make_unique<platform::Metafile>(
        platform::Size{platform::roundOr<int>(kMetafileUnitsPerInch * w, 0), platform::roundOr<int>(kMetafileUnitsPerInch * h, 0)});
    const double left = landscape ? 0.2 : 1.0, top = landscape ? 1.0 : 0.2, margin = 0.2;
    TextMeasurer measurer(*page);
    auto units = [](double inches) { return platform::roundOr<int>(inches * kMetafileUnitsPerInch, 0); };
    DrawPageHeader(FDocumentNameStore, true, core::MissingInteger, units(left), units(top), units(w - margin - left), 152, *page);
    const int controlWidth = std::max(1, ClientRect().width());
    const int fontHeight = platform::roundOr<int>(
        std::abs(FMolecule->StructureLogFont().height) * kMetafileUnitsPerInch * w / controlWidth, 0);
    FMolecule->MetafileSave(*page, left, top + 0.6, w - margin, h - margin, nullptr, fontHeight, false, 0);
    return page;
}

void TStructureWindow::PrintStructure(const std::string& FDocumentName, const std::string& FHelpName, bool IsPreview,
                                      int HelpContext) {
    (void)FHelpName;
    (void)HelpContext;  // there is no help system behind the preview here
    FDocumentNameStore = FDocumentName;
    const platform::ScopeExit forget([this] { FDocumentNameStore.clear(); });
    const TGetMetafile source = [this](int page, QPrinter*) { return GetPrintPage(page); };
    if (IsPreview) {
        TFormPrintSet preview(this, source, 1);
        platform::qt::execModal(preview);
    } else {
        PrintPagesNow(this, source, 1, 1, 1);
    }
}

}  // namespace exchange::forms

// File, picture and print commands of the structure display control.
#include <QFileDialog>

#include "exchange/forms/structure_texts.h"
#include "exchange/forms/structure_window.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/qt/desktop.h"
#include "platform/string_table.h"

namespace exchange::forms {

namespace {
constexpr double kMetafileUnitsPerInch = 254;
constexpr double kScreenPixelsPerInch = 96;
}  // namespace

std::unique_ptr<platform::Metafile> TStructureWindow::PrepareMetafile(double X1, double Y1, double X2, double Y2) {
    if (!FMolecule || FMolecule->nAtoms() == 0) return nullptr;
    auto picture = std::make_unique<platform::Metafile>(
        platform::Size{platform::roundOr<int>(kMetafileUnitsPerInch * X2, 0), platform::roundOr<int>(kMetafileUnitsPerInch * Y2, 0)});
    const int fontHeight = platform::roundOr<int>(
        std::abs(FMolecule->StructureLogFont().height) * kMetafileUnitsPerInch / kScreenPixelsPerInch, 0);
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
void TStructureWindow::PrintStructure(const std::string&, const std::string&, bool, int) {}
void TStructureWindow::RegistrateFormat() {}
std::unique_ptr<platform::Metafile> TStructureWindow::GetPrintPage(int) { return nullptr; }

}  // namespace exchange::forms

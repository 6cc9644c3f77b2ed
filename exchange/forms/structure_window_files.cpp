// File, picture and print commands of the structure display control.
#include <QFile>
#include <QFileDialog>
#include <filesystem>
#include <QImage>
#include <QPainter>

#include "core/common.h"
#include "exchange/exchange_formats.h"
#include "exchange/forms/print_preview.h"
#include "exchange/forms/structure_open_dialog.h"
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

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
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
    const StructureTextFormat* format = builtinStructureFormat(FormatName);
    if (!format) return false;
    const std::string text = format->write(Molecule);
    platform::writeFileAtomically(FileName, std::as_bytes(std::span(text.data(), text.size())));
    return true;
}

// ---- loading ----

namespace {

std::string fileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string badFormat(const std::string& file) {
    return std::string(platform::loadResString(platform::strings::StructureBadFileFormat)) + file;
}

std::string cannotSave(const std::string& file) {
    return std::string(platform::loadResString(platform::strings::StructureCannotSave)) + file;
}

QByteArray fileBytes(const std::string& file) {
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly)) throw platform::EInOutError(badFormat(file));
    return in.readAll();
}

// The structure of a file by the open dialog's file type; EInOutError "Bad file format: " + file
// when the file cannot be read as that type.
std::unique_ptr<geometry::TEditedMolecule> loadStructureFile(const std::string& file, int filterIndex) {
    auto molecule = std::make_unique<geometry::TEditedMolecule>();
    const QByteArray bytes = fileBytes(file);
    const auto& formats = builtinStructureFormats();
    bool read = false;
    try {
        if (filterIndex == 1)
            read = readNativeStructure(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))), *molecule);
        else if (filterIndex >= 2 && filterIndex - 2 < static_cast<int>(formats.size()))
            read = formats[filterIndex - 2].read(std::string_view(bytes.constData(), bytes.size()), *molecule);
    } catch (const platform::Exception&) {
        read = false;
    }
    if (!read) throw platform::EInOutError(badFormat(file));
    return molecule;
}

}  // namespace

bool TStructureWindow::LoadStructure(const std::string& FileName, int FilterIndex) {
    std::string file = FileName;
    int filter = FilterIndex;
    if (file.empty() || filter < 1) {
        TStructureOpenDialog dialog(this);
        if (!file.empty()) dialog.selectFile(QString::fromStdString(file));
        if (platform::qt::execModal(dialog) != QDialog::Accepted) return false;
        file = dialog.FileName().toStdString();
        filter = dialog.FilterIndex();
        if (file.empty()) return false;
    }
    LastStructureOpen() = {std::filesystem::path(file).parent_path().string(), filter};
    const std::unique_ptr<geometry::TEditedMolecule> loaded = loadStructureFile(file, filter);
    loaded->SetMoleculeName(fileNameOnly(file));
    if (FMolecule->nAtoms() > 0) {
        OpenPasteWindow(*loaded);
    } else {
        ReadMolecule(loaded.get());
        FParentMolecule = nullptr;  // the loaded molecule does not outlive this call
        SetIsModified(true);
    }
    if (OnPasteLoadChange) OnPasteLoadChange(this);
    return true;
}

// ---- saving ----

namespace {

enum SaveTarget { kNoTarget = 0, kTemplateFile = 1, kMetafileFile = 2, kSvgFile = 3, kFirstBuiltinFile = 4 };
const char* const kMetafileName = "Windows metafile";
const char* const kSvgName = "Scalable vector graphic (*.svg)";

struct SaveChoice {
    QString name;
    QString extension;
};

std::vector<SaveChoice> saveChoices() {
    std::vector<SaveChoice> choices;
    choices.push_back({fromUtf8(platform::loadResString(platform::strings::TemplateFileTypeName)),
                       fromUtf8(platform::loadResString(platform::strings::TemplateFileExtension))});
    choices.push_back({kMetafileName, "emf"});
    choices.push_back({kSvgName, "svg"});
    for (const StructureTextFormat& format : builtinStructureFormats())
        choices.push_back({QString::fromStdString(format.name), QString::fromStdString(format.extension)});
    return choices;
}

}  // namespace

bool TStructureWindow::SaveStructure(const std::string& FileName, const std::string& FormatName) {
    if (!FMolecule) return false;
    const std::vector<SaveChoice> choices = saveChoices();
    int target = kNoTarget;
    if (!FileName.empty() && !FormatName.empty()) {
        // Names are compared whole: a name that merely occurs inside another names nothing.
        if (FormatName == platform::loadResString(platform::strings::TemplateFileTypeName)) target = kTemplateFile;
        else if (FormatName == kMetafileName) target = kMetafileFile;
    }
    std::string file = FileName;
    if (target == kNoTarget) {
        QFileDialog dialog(this, fromUtf8(platform::loadResString(platform::strings::StructureSaveTitle)));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList filters;
        for (const SaveChoice& choice : choices) filters << choice.name + " (*." + choice.extension + ")";
        dialog.setNameFilters(filters);
        if (!LastStructureSave().folder.empty()) dialog.setDirectory(QString::fromStdString(LastStructureSave().folder));
        const int last = LastStructureSave().filterIndex;
        if (last >= 1 && last <= filters.size()) dialog.selectNameFilter(filters[last - 1]);
        if (!file.empty()) dialog.selectFile(QString::fromStdString(file));
        if (platform::qt::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        file = dialog.selectedFiles().front().toStdString();
        target = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (target < 1) return false;
    }
    LastStructureSave() = {std::filesystem::path(file).parent_path().string(), target};
    if (!std::filesystem::path(file).has_extension() || std::filesystem::path(file).extension() == ".")
        file = std::filesystem::path(file).replace_extension(choices[target - 1].extension.toStdString()).string();
    try {
        switch (target) {
            case kTemplateFile: {
                const std::vector<std::byte> bytes = nativeStructureBytes(*FMolecule);
                platform::writeFileAtomically(file, bytes);
                return true;
            }
            case kMetafileFile: {
                const auto picture = PrepareMetafile(0, 0, 3, 3);
                if (!picture) throw platform::EInOutError(cannotSave(file));
                picture->saveAsEmf(file);
                return true;
            }
            case kSvgFile: {
                geometry::TDrawMolecule copy;
                copy.MoleculeCopy(FMolecule.get());
                copy.CopyAllOptions(FMolecule.get());
                std::vector<std::string> lines;
                copy.SVGSave(lines, nullptr, "", 600, 400, 0, "", 0, false);
                std::string text;
                for (const std::string& line : lines) text += line + "\n";
                platform::writeFileAtomically(file, std::as_bytes(std::span(text.data(), text.size())));
                return true;
            }
            default:
                return SaveBuiltinFormat(file, choices[target - 1].name.toStdString(), *FMolecule);
        }
    } catch (const platform::Exception&) {
        throw platform::EInOutError(cannotSave(file));
    }
}

void TStructureWindow::RegistrateFormat() {
    if (!FMolecule) return;
    QFileDialog dialog(this, fromUtf8(platform::loadResString(platform::strings::StructureRegisterTitle)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The table's filter reads "name|pattern".
    const QStringList filter = fromUtf8(platform::loadResString(platform::strings::StructureLibraryFilter)).split('|');
    dialog.setNameFilter(filter.size() == 2 ? filter[0] + " (" + filter[1] + ")" : filter.join(""));
    if (platform::qt::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string library = dialog.selectedFiles().front().toStdString();
    if (AddExchangeFormatDll(library)) return;
    platform::qt::showMessage(this, QMessageBox::Critical,
                              fromUtf8(platform::loadResString(platform::strings::StructureLibraryRefusedStart)) +
                                  QString::fromStdString(library) +
                                  fromUtf8(platform::loadResString(platform::strings::StructureLibraryRefusedEnd)),
                              QMessageBox::Ok);
}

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

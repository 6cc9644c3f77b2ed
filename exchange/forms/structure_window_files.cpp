// File, picture and print commands of the structure display control.
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>

#include "core/common.h"
#include "exchange/exchange_formats.h"
#include "exchange/forms/print_preview.h"
#include "exchange/forms/structure_number.h"
#include "exchange/forms/structure_open_dialog.h"
#include "exchange/forms/structure_window.h"
#include "exchange/structure_files.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_error.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/text.h"
#include "platform/scope_exit.h"
#include "platform/string_table.h"

namespace exchange::forms {

namespace {

using platform::qt::toQString;

// While alive, texts recorded into the picture are measured with the fonts that will draw them,
// so that right-aligned and centred texts stand where they should.
class TextMeasurer {
public:
    explicit TextMeasurer(platform::Metafile& picture)
        : picture_(picture), scratch_(1, 1, QImage::Format_RGB32), painter_(&scratch_), canvas_(painter_) {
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

}  // namespace

std::unique_ptr<platform::Metafile> TStructureWindow::PrepareMetafile(double X1, double Y1, double X2, double Y2) {
    if (molecule().nAtoms() == 0) return nullptr;
    auto picture =
        std::make_unique<platform::Metafile>(platform::Size{platform::roundOr<int>(platform::kPrintUnitsPerInch * X2, 0),
                                                            platform::roundOr<int>(platform::kPrintUnitsPerInch * Y2, 0)},
                                             static_cast<int>(platform::kPrintUnitsPerInch));
    const int fontHeight = platform::roundOr<int>(
        std::abs(molecule().StructureLogFont().height) * platform::kPrintUnitsPerInch / platform::kScreenPixelsPerInch, 0);
    TextMeasurer measurer(*picture);
    // A picture is wanted even when a part of it cannot be drawn: what was drawn is kept.
    platform::absorbAnyFailure([&] { molecule().MetafileSave(*picture, X1, Y1, X2, Y2, nullptr, fontHeight, false, 0); },
                               [](const std::exception&) {});
    return picture;
}

std::unique_ptr<platform::Metafile> TStructureWindow::PrepareMetafileNew(std::uint16_t mfWidth, std::uint16_t mfHeight) {
    if (molecule().nAtoms() == 0) return nullptr;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double p = screen ? std::max(1.0, screen->logicalDotsPerInchX()) : platform::kScreenPixelsPerInch;
    const double fullWidth = screen ? screen->availableGeometry().width() : 1024;
    const double w = mfWidth + 1.0, h = mfHeight + 1.0;
    auto picture =
        std::make_unique<platform::Metafile>(platform::Size{platform::roundOr<int>(platform::kPrintUnitsPerInch * w / p, 0),
                                                            platform::roundOr<int>(platform::kPrintUnitsPerInch * h / p, 0)},
                                             static_cast<int>(platform::kPrintUnitsPerInch));
    // Labels grow with the screen, a little more for a sparse drawing, and shrink in a small picture.
    const double f = std::abs(molecule().StructureLogFont().height) * platform::kPrintUnitsPerInch / p / 2 * fullWidth / 1024;
    double k = 1;
    if (molecule().nBonds() > 0)
        k = std::max(1.0,
                     std::min(1.7, 1 + std::sqrt(molecule().AverageBondLength() / (molecule().nBonds() + molecule().nAtoms()))));
    const double s = std::min(1.0, w / 150);
    const int fontHeight = platform::roundOr<int>(k * f * s, 0);
    TextMeasurer measurer(*picture);
    platform::absorbAnyFailure([&] { molecule().MetafileSave(*picture, 0, 0, w / p, h / p, nullptr, fontHeight, false, 0); },
                               [](const std::exception&) {});
    return picture;
}

bool TStructureWindow::SaveBuiltinFormat(const std::string& FileName, const std::string& FormatName,
                                         core::TSimpleMolecule& Molecule) {
    return SaveBuiltinFormatFile(FileName, FormatName, Molecule);
}

// ---- loading ----

namespace {

std::string fileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string badFormat(const std::string& file) { return platform::text(platform::strings::StructureBadFileFormat) + file; }

std::string cannotSave(const std::string& file) { return platform::text(platform::strings::StructureCannotSave) + file; }

// A file to load: its open-dialog type and, in a file of several structures, the one chosen
// (0: the file is read by its type's reader as a whole).
struct StructureFileChoice {
    std::string file;
    int filterIndex = 0;
    std::string numberedFormat;
    int number = 0;
};

// Asks for the file and, for a file of several structures, which of them. Nothing when either is
// cancelled; an error on the way is shown and leaves what was chosen until then.
std::optional<StructureFileChoice> askStructureFile(QWidget* parent, const std::string& startFile) {
    std::optional<StructureFileChoice> choice;
    const auto ask = [&]() -> std::optional<StructureFileChoice> {
        TStructureOpenDialog dialog(parent);
        if (!startFile.empty()) dialog.selectFile(QString::fromStdString(startFile));
        if (platform::qt::execModal(dialog) != QDialog::Accepted || dialog.FileName().isEmpty()) return std::nullopt;
        choice = StructureFileChoice{dialog.FileName().toStdString(), dialog.FilterIndex(), {}, 0};
        if (choice->filterIndex == kTemplateFilterIndex) return choice;
        int count = 0;
        std::string format;
        try {
            IdentifyStructureFile(choice->file, ListedFormats(), count, format);
        } catch (const platform::EInOutError&) {
            return choice;  // the load names the file and says why it cannot be read, once
        }
        if (format.empty() || count <= 1) return choice;
        TFormStructureNumber picker(parent, format, choice->file, count);
        if (platform::qt::execModal(picker) != QDialog::Accepted) return std::nullopt;
        choice->numberedFormat = format;
        choice->number = picker.rxStrNum->value();
        return choice;
    };
    return platform::absorbAnyFailure(ask, [&](const std::exception& error) {
        platform::qt::showError(parent, error);
        return choice;
    });
}

// The structure the choice names; null when an exchange-format library reads none. The loaders'
// errors as they raise them.
std::unique_ptr<geometry::TDrawMolecule> loadChosenStructure(const StructureFileChoice& choice) {
    if (choice.number > 0) return LoadBuiltinFormatStructure(choice.file, choice.numberedFormat, choice.number);
    if (choice.filterIndex == kTemplateFilterIndex) return LoadNativeStructureFile(choice.file);
    const std::vector<StructureFileType> types = structureOpenTypes();
    if (choice.filterIndex < 1 || choice.filterIndex > static_cast<int>(types.size()))
        throw StructureFileError(badFormat(choice.file), {});
    const std::string& format = types[choice.filterIndex - 1].format;
    if (choice.filterIndex >= kFirstLibraryFilterIndex) return ImportViaFormatDLL(choice.file, format);
    return LoadBuiltinFormatFile(choice.file, format);
}

}  // namespace

bool TStructureWindow::LoadStructure(const std::string& FileName, int FilterIndex, const std::function<void()>& beforeChange) {
    std::optional<StructureFileChoice> choice;
    if (!FileName.empty() && FilterIndex >= 1) choice = StructureFileChoice{FileName, FilterIndex, {}, 0};
    else choice = askStructureFile(this, FileName);
    if (!choice) return false;
    LastStructureOpen() = {std::filesystem::path(choice->file).parent_path().string(), choice->filterIndex};
    std::unique_ptr<geometry::TDrawMolecule> loaded;
    // The control's own message, and why the file was refused.
    try {
        loaded = loadChosenStructure(*choice);
    } catch (const StructureFileError& error) {
        throw StructureFileError(badFormat(choice->file), error.reason());
    } catch (const platform::Exception& error) {
        throw StructureFileError(badFormat(choice->file), error.what());
    }
    if (loaded && beforeChange) beforeChange();
    // Said before the structure is shown: a paste window merges when a message box takes its focus.
    if (loaded && !loaded->GetLastError().empty())
        platform::qt::showMessage(this, QMessageBox::Warning,
                                  toQString(StructureReadWarnings(choice->file, loaded->GetLastError())), QMessageBox::Ok);
    // A structure already shown is never replaced by a load: the loaded one comes in a paste window.
    if (loaded && molecule().nAtoms() > 0) {
        OpenPasteWindow(*loaded);
    } else if (loaded) {
        loaded->SetMoleculeName(fileNameOnly(choice->file));
        FParentMolecule = nullptr;  // the loaded molecule does not outlive this call
        FFirstRun = true;
        update();
        document_->replace(*loaded);
    }
    if (OnPasteLoadChange) OnPasteLoadChange(this);
    return loaded != nullptr;
}

// ---- saving ----

namespace {

// The save dialog's types counted from 1; 4 to 8 are the built-in formats.
enum SaveTarget { kNoTarget = 0, kTemplateFile = 1, kMetafileFile = 2, kSvgFile = 3, kFirstExportFile = 9 };
const char* const kMetafileName = "Windows metafile";
// The filter shows the patterns after the name.
const char* const kSvgName = "Scalable vector graphic";

// The save dialog's file types in filter order: template files, picture, SVG, the built-in formats
// and the listed formats of the exchange-format libraries that write files.
std::vector<StructureFileType> saveTypes() {
    std::vector<StructureFileType> types = {templateFileType(), {kMetafileName, {"*.emf"}, {}}, {kSvgName, {"*.svg"}, {}}};
    std::ranges::copy(builtinFileTypes(), std::back_inserter(types));
    std::ranges::copy(libraryFileTypes({kExportFormat, kOtherExportFormat}), std::back_inserter(types));
    return types;
}

// The target a format name names without a dialog: the template files, the picture or a listed
// export format, compared whole (a name that merely occurs inside another names nothing).
int namedSaveTarget(const std::vector<StructureFileType>& types, const std::string& formatName) {
    if (formatName == core::TemplateFileTypeName()) return kTemplateFile;
    if (formatName == kMetafileName) return kMetafileFile;
    for (std::size_t k = kFirstExportFile - 1; k < types.size(); ++k)
        if (types[k].format == formatName) return static_cast<int>(k) + 1;
    return kNoTarget;
}

// Whether one of the type's patterns names the file's extension (in any case).
bool namesExtension(const StructureFileType& type, const std::string& file) {
    const QString extension = QString::fromStdString(std::filesystem::path(file).extension().string());
    if (extension.size() < 2) return false;
    return std::ranges::any_of(
        type.patterns, [&](const QString& pattern) { return pattern.mid(1).compare(extension, Qt::CaseInsensitive) == 0; });
}

// A typed extension that names a type chooses it over the filter left selected (one that the
// selected filter also names keeps it).
int typedTarget(const std::vector<StructureFileType>& types, const std::string& file, int selected) {
    if (selected >= 1 && namesExtension(types[selected - 1], file)) return selected;
    for (std::size_t k = 0; k < types.size(); ++k)
        if (namesExtension(types[k], file)) return static_cast<int>(k) + 1;
    return selected;
}

// The extension a file of the type gets when its name has none: the first of its patterns.
std::string defaultExtension(const StructureFileType& type) {
    return type.patterns.isEmpty() ? std::string() : type.patterns.front().mid(2).toStdString();
}

}  // namespace

bool TStructureWindow::SaveStructure(const std::string& FileName, const std::string& FormatName) {
    const std::vector<StructureFileType> types = saveTypes();
    int target = kNoTarget;
    if (!FileName.empty() && !FormatName.empty()) target = namedSaveTarget(types, FormatName);
    std::string file = FileName;
    if (target == kNoTarget || core::TestFileAccess(file) == 2) {
        QFileDialog dialog(this, toQString(platform::loadResString(platform::strings::StructureSaveTitle)));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList filters;
        for (const StructureFileType& type : types) filters << nameFilterOf(type);
        dialog.setNameFilters(filters);
        if (!LastStructureSave().folder.empty()) dialog.setDirectory(QString::fromStdString(LastStructureSave().folder));
        const int last = LastStructureSave().filterIndex;
        if (last >= 1 && last <= filters.size()) dialog.selectNameFilter(filters[last - 1]);
        if (!file.empty()) dialog.selectFile(QString::fromStdString(file));
        if (platform::qt::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        file = dialog.selectedFiles().front().toStdString();
        target = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (target < 1) return false;
        target = typedTarget(types, file, target);
    }
    LastStructureSave() = {std::filesystem::path(file).parent_path().string(), target};
    const StructureFileType& type = types[target - 1];
    if (!std::filesystem::path(file).has_extension() || std::filesystem::path(file).extension() == ".")
        file = std::filesystem::path(file).replace_extension(defaultExtension(type)).string();
    // A writer that refuses the structure is told as a file that cannot be written: never a quiet false.
    const auto refused = [&] {
        platform::qt::showMessage(this, QMessageBox::Critical, QString::fromStdString(cannotSave(file)), QMessageBox::Ok);
        return false;
    };
    try {
        switch (target) {
            case kTemplateFile: {
                const std::vector<std::byte> record = document_->templateRecord();
                if (record.empty()) return refused();
                platform::writeFileAtomically(file, record);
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
                copy.MoleculeCopy(&molecule());
                copy.CopyAllOptions(&molecule());
                std::vector<std::string> lines;
                copy.SVGSave(lines, nullptr, "", 600, 400, 0, "", 0, false);
                std::string text;
                for (const std::string& line : lines) text += line + "\n";
                platform::writeFileAtomically(file, std::as_bytes(std::span(text.data(), text.size())));
                return true;
            }
            default:
                if (target >= kFirstExportFile) return ExportViaFormatDLL(file, type.format, molecule());
                return SaveBuiltinFormat(file, type.format, molecule()) || refused();
        }
    } catch (const StructureFileError&) {
        throw;  // the control's message already, with the system's reason
    } catch (const platform::Exception& error) {
        throw StructureFileError(cannotSave(file), platform::systemReason(error));
    }
}

void TStructureWindow::RegistrateFormat() {
    QFileDialog dialog(this, toQString(platform::loadResString(platform::strings::StructureRegisterTitle)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The table's filter reads "name|pattern".
    const QStringList filter = toQString(platform::loadResString(platform::strings::StructureLibraryFilter)).split('|');
    dialog.setNameFilter(filter.size() == 2 ? filter[0] + " (" + filter[1] + ")" : filter.join(""));
    if (platform::qt::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string library = dialog.selectedFiles().front().toStdString();
    if (AddExchangeFormatDll(library)) {
        SaveExchangeFormats();
        return;
    }
    platform::qt::showMessage(this, QMessageBox::Critical,
                              toQString(platform::loadResString(platform::strings::StructureLibraryRefusedStart)) +
                                  QString::fromStdString(library) +
                                  toQString(platform::loadResString(platform::strings::StructureLibraryRefusedEnd)),
                              QMessageBox::Ok);
}

// The page: the printer's paper (turned to the printer's orientation when it reports it the other
// way), the header at the top margin and the structure below it.
std::unique_ptr<platform::Metafile> TStructureWindow::GetPrintPage(int PageNo) {
    (void)PageNo;  // the structure is one page
    if (molecule().nAtoms() == 0 || !hasPrinter()) return nullptr;
    QSizeF paper = paperInches(currentPrinter());
    const bool landscape = currentPrinter().pageLayout().orientation() == QPageLayout::Landscape;
    if ((landscape && paper.width() < paper.height()) || (!landscape && paper.width() > paper.height())) paper.transpose();
    const double w = paper.width(), h = paper.height();
    if (!(w > 0) || !(h > 0)) return nullptr;
    auto page = std::make_unique<platform::Metafile>(platform::Size{platform::roundOr<int>(platform::kPrintUnitsPerInch * w, 0),
                                                                    platform::roundOr<int>(platform::kPrintUnitsPerInch * h, 0)},
                                                     static_cast<int>(platform::kPrintUnitsPerInch));
    const double left = landscape ? 0.2 : 1.0, top = landscape ? 1.0 : 0.2, margin = 0.2;
    TextMeasurer measurer(*page);
    auto units = [](double inches) { return platform::roundOr<int>(inches * platform::kPrintUnitsPerInch, 0); };
    DrawPageHeader(FDocumentNameStore, true, core::MissingInteger, units(left), units(top), units(w - margin - left), 152, *page);
    const int controlWidth = std::max(1, ClientRect().width());
    const int fontHeight = platform::roundOr<int>(
        std::abs(molecule().StructureLogFont().height) * platform::kPrintUnitsPerInch * w / controlWidth, 0);
    molecule().MetafileSave(*page, left, top + 0.6, w - margin, h - margin, nullptr, fontHeight, false, 0);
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

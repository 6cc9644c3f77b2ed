/*
 * Adds a floating drawing of the selected structure file to the Qt file dialog and builds the list
 * of file types it offers. A new selection or filter calls UpdateHint, which opens a hint window
 * that paints through OnPaint; TStructureOpenDialog sets this to DrawPreview. DrawPreview chooses
 * a reader by the filter's position, counted from 1, so the order built in structureOpenTypes
 * (template, built-in formats, library formats) must agree with the filter index constants.
 */
#include "exchange/forms/structure_open_dialog.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <iterator>

#include "core/molecule.h"
#include "exchange/exchange_formats.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/errors.h"
#include "platform/qt/text.h"
#include "platform/string_table.h"

namespace exchange::forms {

namespace {

using platform::qt::toQString;

// A built-in format's preview reads the start of a file only, so that a large multi-structure
// file shows its first structure at once.
constexpr qint64 kPreviewBytes = 65500;

}  // namespace

// ---- the dialog with a view ----

THintOpenDialog::THintOpenDialog(QWidget* owner) : QFileDialog(owner) {
    setOption(QFileDialog::DontUseNativeDialog);  // the preview needs the dialog's own selection events
    setFileMode(QFileDialog::ExistingFile);
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
        current_ = path;
        UpdateHint();
    });
    connect(this, &QFileDialog::filterSelected, this, [this] { UpdateHint(); });
}

THintOpenDialog::~THintOpenDialog() { closeHint(); }

// indexOf gives -1 for a filter that is not in the list, so 0 means none and the first filter is
// 1.
int THintOpenDialog::FilterIndex() const { return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1; }

void THintOpenDialog::SetFilterIndex(int index) {
    if (index >= 1 && index <= nameFilters().size()) selectNameFilter(nameFilters()[index - 1]);
}

QString THintOpenDialog::FileName() const {
    // The path from the last currentChanged signal comes first; the dialog's own selection serves
    // until there has been one.
    if (!current_.isEmpty()) return current_;
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void THintOpenDialog::closeHint() {
    FGraphicHint.reset();
    FTimer.stop();
}

void THintOpenDialog::UpdateHint() {
    // The old hint goes before any test, so that moving to a folder or a missing file does not
    // leave the previous structure on show.
    closeHint();
    const QString file = FileName();
    const int filter = FilterIndex();
    if ((file.compare(FOldFileName, Qt::CaseInsensitive) == 0 && filter == FOldFilterIndex) || !QFileInfo(file).isFile()) return;
    FOldFileName = file;
    FOldFilterIndex = filter;
    // Told of each new file or filter even when no OnPaint is set and no hint will follow.
    if (FileChange) FileChange();
    if (!OnPaint) return;
    FGraphicHint = std::make_unique<TGraphHintWindow>(this);
    FGraphicHint->OnPaint = OnPaint;
    FTimer.start();
    // The starting point from which TimerTick measures how far the cursor has moved.
    FCursorPos = QCursor::pos();
    // Centred under the cursor and 40 pixels below it, so that the hint does not cover the entry
    // being pointed at.
    FGraphicHint->ActivateHint(QRect(FCursorPos.x() - HintSize / 2, FCursorPos.y() + 40, HintSize, HintSize));
}

void THintOpenDialog::TimerTick() {
    const QPoint now = QCursor::pos();
    // The distance is the sum of both directions: 6 across and 5 down make 11 and close the hint,
    // 5 and 5 leave it open. As the timer ticks once a second, the hint can outlast the movement
    // by that long.
    if ((now - FCursorPos).manhattanLength() > 10) closeHint();
}

void THintOpenDialog::done(int result) {
    // Accepting and cancelling both end here, so the hint cannot stay behind after the dialog
    // closes.
    closeHint();
    QFileDialog::done(result);
}

// ---- the structure open dialog ----

StructureDialogState& LastStructureOpen() {
    // Made at the first call and shared by all callers; what they change through the reference
    // lasts until the program ends.
    static StructureDialogState state;
    return state;
}

StructureDialogState& LastStructureSave() {
    static StructureDialogState state;
    return state;
}

// Gives the form Qt takes patterns from, such as "Name (*.a *.b)".
QString nameFilterOf(const StructureFileType& type) { return type.name + " (" + type.patterns.join(' ') + ")"; }

StructureFileType templateFileType() {
    return {toQString(core::TemplateFileTypeName()), {"*." + toQString(core::TemplateFileExtension())}, {}};
}

std::vector<StructureFileType> builtinFileTypes() {
    std::vector<StructureFileType> types;
    // Names and extensions are matched by position, so the two tables must keep the same order and
    // length.
    for (std::size_t k = 0; k < BuiltinFormatNames.size(); ++k)
        types.push_back({toQString(BuiltinFormatNames[k]),
                         {"*." + toQString(BuiltinFormatExtensions[k])},
                         std::string(BuiltinFormatNames[k])});
    return types;
}

std::vector<StructureFileType> libraryFileTypes(std::initializer_list<std::int32_t> formatTypes) {
    std::vector<StructureFileType> types;
    for (const TExchangeFormat& format : ExchangeFormats()) {
        // The library's order is kept, whatever the order of the types asked for.
        if (std::find(formatTypes.begin(), formatTypes.end(), format.FormatType) == formatTypes.end()) continue;
        QStringList patterns;
        for (const std::string& extension : SplitExtensions(format.Extensions))
            patterns << "*." + QString::fromStdString(extension);
        types.push_back({QString::fromStdString(format.FormatName), patterns, format.FormatName});
    }
    return types;
}

std::vector<StructureFileType> structureOpenTypes() {
    std::vector<StructureFileType> types = {templateFileType()};
    std::ranges::copy(builtinFileTypes(), std::back_inserter(types));
    // The constant counts from 1 and the vector from 0. The entry changed is the first built-in
    // one, which holds only while the template type stands ahead of it.
    types[kFirstBuiltinFilterIndex - 1].patterns << "*.sdf";  // SD files are read as molfiles
    std::ranges::copy(libraryFileTypes({kImportFormat, kOtherImportFormat}), std::back_inserter(types));
    return types;
}

QStringList structureOpenFilters() {
    QStringList filters;
    for (const StructureFileType& type : structureOpenTypes()) filters << nameFilterOf(type);
    return filters;
}

TStructureOpenDialog::TStructureOpenDialog(QWidget* owner) : THintOpenDialog(owner) {
    setWindowTitle(toQString(platform::loadResString(platform::strings::StructureOpenTitle)));
    // The filters must be in place before SetFilterIndex, which looks the number up among them and
    // ignores one outside the list.
    setNameFilters(structureOpenFilters());
    if (!LastStructureOpen().folder.empty()) setDirectory(QString::fromStdString(LastStructureOpen().folder));
    SetFilterIndex(LastStructureOpen().filterIndex);
    OnPaint = [this](QWidget* sender, platform::Canvas& canvas) { DrawPreview(sender, canvas); };
    std::error_code ignored;
    // The working directory is put back by the destructor, so a change made while the dialog
    // exists does not outlast it. If it cannot be read, the path stays empty and nothing is
    // restored.
    FDirStore = std::filesystem::current_path(ignored).string();
}

TStructureOpenDialog::~TStructureOpenDialog() {
    std::error_code ignored;
    if (!FDirStore.empty()) std::filesystem::current_path(FDirStore, ignored);
}

void TStructureOpenDialog::DrawPreview(QWidget* Sender, platform::Canvas& Canvas) {
    const std::string file = SelectedFileName().toStdString();
    const int index = SelectedFilter();
    const std::vector<StructureFileType> types = structureOpenTypes();
    // Whatever a reader or a library raises leaves the view blank: the preview is a courtesy.
    const std::unique_ptr<geometry::TDrawMolecule> read = platform::absorbAnyFailure(
        [&]() -> std::unique_ptr<geometry::TDrawMolecule> {
            // The tests run in the order of the list: the template, then anything outside the
            // list, then the library formats from kFirstLibraryFilterIndex on. What is left is a
            // built-in format.
            if (index == kTemplateFilterIndex) return LoadNativeStructureFile(file);
            if (index < 1 || index > static_cast<int>(types.size())) return nullptr;
            const std::string& format = types[index - 1].format;
            // The library reads the file itself by its path; the built-in readers below get the
            // text.
            if (index >= kFirstLibraryFilterIndex) return ImportViaFormatDLL(file, format);
            QFile in(QString::fromStdString(file));
            if (!in.open(QIODevice::ReadOnly)) return nullptr;
            const QByteArray bytes = in.read(kPreviewBytes);
            auto molecule = std::make_unique<geometry::TDrawMolecule>();
            // The view carries its own length and borrows the buffer, so bytes must live until the
            // reader returns.
            if (!ReadStructureText(format, std::string_view(bytes.constData(), bytes.size()), *molecule, nullptr)) return nullptr;
            return molecule;
        },
        [](const std::exception&) { return std::unique_ptr<geometry::TDrawMolecule>(); });
    if (!read) return;
    geometry::TDrawMolecule& molecule = *read;
    // A file that was read but holds no atoms leaves the view blank as well.
    if (molecule.nAtoms() == 0) return;
    const int width = Sender->width(), height = Sender->height();
    platform::Font font{"Times New Roman", 12};
    font.pixelSize = 12;
    Canvas.setFont(font);
    // The background colour is taken from the canvas brush and packed with red lowest: red 255,
    // green 128, blue 0 become 0x0080FF.
    molecule.SetReferenceColor(geometry::kBackgroundColor, static_cast<geometry::TColor>(Canvas.brush().color.red) |
                                                               Canvas.brush().color.green << 8 | Canvas.brush().color.blue << 16);
    geometry::LogFont label;
    label.faceName = "Times New Roman";
    label.height = -12;
    // Leaves a margin of 15 per cent at the sides and 10 above and below: a view of 200 by 200
    // gets the box from (30, 20) to (170, 180).
    molecule.RectResize(0.15 * width, 0.1 * height, 0.85 * width, 0.9 * height, false);
    molecule.SetStructureLogFont(label);
    molecule.DisplayMolecule(Canvas);
}

}  // namespace exchange::forms

#include "exchange/forms/structure_open_dialog.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "core/molecule.h"
#include "exchange/forms/structure_texts.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace exchange::forms {

namespace {

// A built-in format's preview reads the start of a file only, so that a large multi-structure
// file shows its first structure at once.
constexpr qint64 kPreviewBytes = 65500;

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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

int THintOpenDialog::FilterIndex() const { return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1; }

void THintOpenDialog::SetFilterIndex(int index) {
    if (index >= 1 && index <= nameFilters().size()) selectNameFilter(nameFilters()[index - 1]);
}

QString THintOpenDialog::FileName() const {
    if (!current_.isEmpty()) return current_;
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void THintOpenDialog::closeHint() {
    FGraphicHint.reset();
    FTimer.stop();
}

void THintOpenDialog::UpdateHint() {
    closeHint();
    const QString file = FileName();
    const int filter = FilterIndex();
    if ((file.compare(FOldFileName, Qt::CaseInsensitive) == 0 && filter == FOldFilterIndex) || !QFileInfo(file).isFile())
        return;
    FOldFileName = file;
    FOldFilterIndex = filter;
    if (FileChange) FileChange();
    if (!OnPaint) return;
    FGraphicHint = std::make_unique<TGraphHintWindow>(this);
    FGraphicHint->OnPaint = OnPaint;
    FTimer.start();
    FCursorPos = QCursor::pos();
    FGraphicHint->ActivateHint(QRect(FCursorPos.x() - HintSize / 2, FCursorPos.y() + 40, HintSize, HintSize));
}

void THintOpenDialog::TimerTick() {
    const QPoint now = QCursor::pos();
    if ((now - FCursorPos).manhattanLength() > 10) closeHint();
}

void THintOpenDialog::done(int result) {
    closeHint();
    QFileDialog::done(result);
}

// ---- the structure open dialog ----

StructureDialogState& LastStructureOpen() {
    static StructureDialogState state;
    return state;
}

StructureDialogState& LastStructureSave() {
    static StructureDialogState state;
    return state;
}

QStringList structureOpenFilters() {
    QStringList filters;
    filters << fromUtf8(platform::loadResString(platform::strings::TemplateFileTypeName)) + " (*." +
                   fromUtf8(platform::loadResString(platform::strings::TemplateFileExtension)) + ")";
    bool first = true;
    for (const StructureTextFormat& format : builtinStructureFormats()) {
        filters << QString::fromStdString(format.name) + " (*." + QString::fromStdString(format.extension) +
                       (first ? " *.sdf)" : ")");
        first = false;
    }
    return filters;
}

TStructureOpenDialog::TStructureOpenDialog(QWidget* owner) : THintOpenDialog(owner) {
    setWindowTitle(fromUtf8(platform::loadResString(platform::strings::StructureOpenTitle)));
    setNameFilters(structureOpenFilters());
    if (!LastStructureOpen().folder.empty()) setDirectory(QString::fromStdString(LastStructureOpen().folder));
    SetFilterIndex(LastStructureOpen().filterIndex);
    OnPaint = [this](QWidget* sender, platform::Canvas& canvas) { DrawPreview(sender, canvas); };
    std::error_code ignored;
    FDirStore = std::filesystem::current_path(ignored).string();
}

TStructureOpenDialog::~TStructureOpenDialog() {
    std::error_code ignored;
    if (!FDirStore.empty()) std::filesystem::current_path(FDirStore, ignored);
}

void TStructureOpenDialog::DrawPreview(QWidget* Sender, platform::Canvas& Canvas) {
    geometry::TDrawMolecule molecule;
    const QString file = SelectedFileName();
    const int index = SelectedFilter();
    const bool read = platform::absorbAnyFailure(
        [&] {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) return false;
            if (index == 1) {
                const QByteArray bytes = in.readAll();
                return readNativeStructure(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                                           molecule);
            }
            const auto& formats = builtinStructureFormats();
            if (index < 2 || index - 2 >= static_cast<int>(formats.size())) return false;
            const QByteArray bytes = in.read(kPreviewBytes);
            return formats[index - 2].read(std::string_view(bytes.constData(), bytes.size()), molecule);
        },
        [](const std::exception&) { return false; });
    if (!read || molecule.nAtoms() == 0) return;
    const int width = Sender->width(), height = Sender->height();
    platform::Font font{"Times New Roman", 12};
    font.pixelSize = 12;
    Canvas.setFont(font);
    molecule.SetReferenceColor(geometry::kBackgroundColor, static_cast<geometry::TColor>(Canvas.brush().color.red) |
                                                               Canvas.brush().color.green << 8 | Canvas.brush().color.blue << 16);
    geometry::LogFont label;
    label.faceName = "Times New Roman";
    label.height = -12;
    molecule.RectResize(0.15 * width, 0.1 * height, 0.85 * width, 0.9 * height, false);
    molecule.SetStructureLogFont(label);
    molecule.DisplayMolecule(Canvas);
}

}  // namespace exchange::forms

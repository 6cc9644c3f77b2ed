// Copy and paste of the structure display control. The structure goes on the clipboard as a
// picture (PNG and SVG), as the molecule's connection-matrix stream and as molfile text, the last
// two under MIME types of our own; paste reads them back, or a standard InChI or SMILES text.
// The outside drawing program that once had a clipboard format of its own does not exist here.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <optional>

#include "exchange/forms/structure_texts.h"
#include "exchange/forms/structure_window.h"
#include "geometry/inchi_binding.h"
#include "platform/errors.h"
#include "platform/picture_units.h"
#include "platform/qt/painter_canvas.h"
#include "platform/scaled_canvas.h"
#include "platform/stream.h"

namespace exchange::forms {

namespace {

constexpr double kCopiedPictureInches = 3;

QByteArray bytesOf(std::span<const std::byte> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The picture at 96 pixels an inch on a white page.
QImage pictureImage(const platform::Metafile& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    platform::qt::PainterCanvas canvas(painter);
    platform::ScaledCanvas scaled(canvas, platform::kScreenPixelsPerInch / platform::kPrintUnitsPerInch);
    picture.play(scaled);
    return image;
}

QByteArray pictureSvg(const platform::Metafile& picture, QSize size) {
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(static_cast<int>(platform::kScreenPixelsPerInch));
    {
        QPainter painter(&generator);
        platform::qt::PainterCanvas canvas(painter);
        platform::ScaledCanvas scaled(canvas, platform::kScreenPixelsPerInch / platform::kPrintUnitsPerInch);
        picture.play(scaled);
    }
    return buffer.data();
}

// A standard InChI the library accepts.
bool isStandardInChI(const QString& text) {
    if (text.trimmed().isEmpty() || !geometry::LoadInChILibrary()) return false;
    return platform::absorbAnyFailure([&] { return geometry::CheckInChI(text.trimmed().toStdString(), false) == 0; },
                                      [](const std::exception&) { return false; });
}

}  // namespace

void TStructureWindow::CopyClipboard() {
    auto data = std::make_unique<QMimeData>();
    const QSize pictureSize(static_cast<int>(kCopiedPictureInches * platform::kScreenPixelsPerInch),
                            static_cast<int>(kCopiedPictureInches * platform::kScreenPixelsPerInch));
    if (const auto picture = PrepareMetafile(0, 0, kCopiedPictureInches, kCopiedPictureInches)) {
        data->setImageData(pictureImage(*picture, pictureSize));
        data->setData(kSvgMimeType, pictureSvg(*picture, pictureSize));
    }
    platform::MemoryStream matrix;
    if (molecule().SaveToStreamSpecialEx(matrix, 0, 0) >= 0) data->setData(kConnectionMatrixMimeType, bytesOf(matrix.data()));
    // A structure that no molfile holds still goes on the clipboard in the other forms.
    std::optional<platform::EInOutError> unwritable;
    try {
        QByteArray molfile = QByteArray::fromStdString(molfileTextOf(molecule()));
        molfile.append('\0');
        data->setData(kMolfileMimeType, molfile);
    } catch (const platform::EInOutError& error) {
        unwritable = error;
    }
    QGuiApplication::clipboard()->setMimeData(data.release());
    if (unwritable) throw *unwritable;
}

void TStructureWindow::Cut() {
    CopyClipboard();
    Clear();
}

bool TStructureWindow::HasValidClipboardData() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    if (data->hasFormat(kConnectionMatrixMimeType) || data->hasFormat(kMolfileMimeType)) return true;
    return data->hasText() && isStandardInChI(data->text());
}

// Each form is read into a molecule of its own, so that a form that cannot be read leaves the
// target as it was; success only when a structure with atoms came out.
bool TStructureWindow::ReadClipboardMolecule(geometry::TEditedMolecule& Molecule) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    bool read = false;
    if (data->hasFormat(kMolfileMimeType)) {
        const QByteArray bytes = data->data(kMolfileMimeType);
        const qsizetype end = bytes.indexOf('\0');
        read = readMolfileText(std::string_view(bytes.constData(), end < 0 ? bytes.size() : end), Molecule);
    }
    if (!read && data->hasFormat(kConnectionMatrixMimeType)) {
        const QByteArray bytes = data->data(kConnectionMatrixMimeType);
        platform::MemoryStream stream(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        geometry::TEditedMolecule matrix;
        std::int32_t l1 = 0, l2 = 0;
        if (matrix.LoadFromStreamSpecialEx(stream, l1, l2) >= 0 && matrix.nAtoms() > 0) {
            Molecule.MoleculeCopy(&matrix);
            read = true;
        }
    }
    if (!read && data->hasText() && !data->text().trimmed().isEmpty())
        read = readInChIOrSmiles(data->text().trimmed().toStdString(), Molecule);
    if (read && OnPasteLoadChange) OnPasteLoadChange(this);
    return read;
}

void TStructureWindow::PasteClipboard() {
    geometry::TEditedMolecule pasted;
    if (!ReadClipboardMolecule(pasted)) return;
    FHighlightAtom = FHighlightBond = FHighlightBracket = 0;
    FFirstRun = true;
    update();
    Document().replace(pasted);
    if (OnPasteLoadChange) OnPasteLoadChange(this);
}

void TStructureWindow::PasteClipboardWindow() {
    if (!HasValidClipboardData()) return;
    geometry::TEditedMolecule pasted;
    if (ReadClipboardMolecule(pasted)) OpenPasteWindow(pasted);
}

void TStructureWindow::ClosePasteWindow() {
    setFocus(Qt::OtherFocusReason);
    // A window that merged on losing the focus has already asked to be freed: guarded pointers
    // see to it that nothing is freed twice.
    QList<QPointer<TStructureWindow>> windows;
    for (QObject* child : children())
        if (auto* window = dynamic_cast<TStructureWindow*>(child)) windows.append(window);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        delete it->data();
        QApplication::processEvents();
    }
    FIsChild = false;
    if (OnPasteLoadChange) OnPasteLoadChange(this);
}

void TStructureWindow::copyInChIKeyToClipboard() {
    if (!geometry::LoadInChILibrary()) return;
    const std::string key = geometry::InChIKeyOfMolecule(molecule(), core::InChIAtomLimit, false);
    QGuiApplication::clipboard()->setText(QString::fromStdString(key));
}

}  // namespace exchange::forms

#include "platform/qt/emf_picture.h"

#include <emf2svg.h>

#include <QSvgRenderer>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace platform::qt {

namespace {
constexpr std::uint32_t kHeaderRecord = 1;
constexpr std::uint32_t kEndRecord = 14;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kSmallestHeader = 88;

// The converter trusts the record sizes it is given; a file is handed to it only when its
// records tile it exactly and it ends with the end record.
void checkRecords(std::span<const std::byte> emf, const std::string& source) {
    MemoryStream stream(emf);
    ByteReader in(stream, source);
    if (emf.size() < kSmallestHeader) in.fail("not an enhanced metafile (too short for its header)");
    if (in.u32() != kHeaderRecord) in.fail("not an enhanced metafile (no header record)");
    const std::uint32_t headerSize = in.u32();
    in.skip(32);  // bounds and frame
    if (in.u32() != kSignature) in.fail("not an enhanced metafile (wrong signature)");
    if (headerSize < kSmallestHeader || headerSize % 4 != 0 || headerSize > emf.size())
        in.fail("header record of " + std::to_string(headerSize) + " bytes");
    stream.seek(0);
    while (in.remaining() > 0) {
        const std::uint32_t type = in.u32();
        const std::uint32_t size = in.u32();
        if (size < 8 || size % 4 != 0 || size - 8 > in.remaining())
            in.fail("record of " + std::to_string(size) + " bytes does not fit the file");
        in.skip(size - 8);
        if (type == kEndRecord) {
            if (in.remaining() != 0) in.fail("data after the end record");
            return;
        }
    }
    in.fail("no end record");
}
}  // namespace

QByteArray emfToSvg(std::span<const std::byte> emf, const std::string& source) {
    checkRecords(emf, source);
    std::vector<char> contents(emf.size());
    std::memcpy(contents.data(), emf.data(), emf.size());
    char emptyNamespace[] = "";
    generatorOptions options{};
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    std::size_t length = 0;
    const int converted = emf2svg(contents.data(), contents.size(), &out, &length, &options);
    QByteArray svg = out != nullptr ? QByteArray(out, static_cast<qsizetype>(length)) : QByteArray();
    std::free(out);
    if (converted == 0 || svg.isEmpty()) throw EInOutError(source + ": the metafile cannot be converted for display");
    return svg;
}

EmfPicture EmfPicture::fromFile(const std::filesystem::path& path) {
    const std::vector<std::byte> bytes = readWholeFile(path);
    return fromBytes(bytes, path.string());
}

EmfPicture EmfPicture::fromBytes(std::span<const std::byte> emf, const std::string& source) {
    EmfPicture picture;
    picture.svg_ = emfToSvg(emf, source);
    auto renderer = std::make_shared<QSvgRenderer>(picture.svg_);
    if (!renderer->isValid()) throw EInOutError(source + ": the metafile cannot be converted for display");
    picture.renderer_ = std::move(renderer);
    return picture;
}

QSize EmfPicture::size() const { return renderer_ ? renderer_->defaultSize() : QSize(); }

void EmfPicture::paint(QPainter& painter, QPointF topLeft) const {
    if (renderer_) renderer_->render(&painter, QRectF(topLeft, QSizeF(size())));
}

void EmfPicture::paint(QPainter& painter, const QRectF& target) const {
    if (renderer_) renderer_->render(&painter, target);
}

QImage EmfPicture::toImage(QColor background) const {
    if (!renderer_ || size().isEmpty()) return {};
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    paint(painter, QPointF(0, 0));
    return image;
}

}  // namespace platform::qt

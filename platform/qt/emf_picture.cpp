#include "platform/qt/emf_picture.h"

#include <emf2svg.h>

#include <QSvgRenderer>
#include <algorithm>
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
constexpr std::uint32_t kHeaderWithPixelFormat = 100;
constexpr std::uint64_t kPixelFormatDescriptorSize = 40;

// A part of the header record: after its fixed fields and before its end.
bool insideHeader(std::uint64_t offset, std::uint64_t length, std::uint32_t headerSize) {
    return offset >= kSmallestHeader && offset <= headerSize && length <= headerSize - offset;
}

// The converter trusts the record sizes it is given, and the header's offsets: a file is handed
// to it only when its records tile it exactly, it ends with the end record, and the header's
// description and pixel format lie inside the header record.
//
// Header record: 0 type, 4 size, 8 bounds (16), 24 frame (16), 40 signature, 44 version,
// 48 file size, 52 record count, 56 handle count (2), 58 reserved (2), 60 description length
// (UTF-16 units), 64 description offset, 68 palette entries, 72 device size (8), 80 size in
// millimetres (8); a header of 100 bytes or more adds 88 pixel format size, 92 pixel format
// offset, 96 OpenGL flag.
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
    in.skip(16);  // version, file size, record count, handle count
    const std::uint32_t descriptionLength = in.u32();
    const std::uint32_t descriptionOffset = in.u32();
    // With a length of 0 the converter reads a description at the offset up to a NUL, wherever that is.
    if (descriptionLength == 0 ? descriptionOffset != 0
                               : !insideHeader(descriptionOffset, 2ull * descriptionLength, headerSize))
        in.fail("description outside the header record");
    if (headerSize >= kHeaderWithPixelFormat) {
        in.skip(20);  // palette entries, device size, size in millimetres
        const std::uint32_t formatSize = in.u32();
        const std::uint32_t formatOffset = in.u32();
        if ((formatSize != 0 || formatOffset != 0) &&
            !insideHeader(formatOffset, std::max<std::uint64_t>(formatSize, kPixelFormatDescriptorSize), headerSize))
            in.fail("pixel format outside the header record");
    }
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

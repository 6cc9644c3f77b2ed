// Stored pictures of the reaction base on arbitrary bytes: our player reads them or refuses them
// with an error, and what it accepts paints through the painter canvas, never out of bounds.
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/gui_application.h"
#include "platform/errors.h"
#include "platform/qt/emf_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureGuiApplication("fuzz_emf_picture");
    try {
        const auto picture = platform::qt::EmfPicture::fromBytes(std::as_bytes(std::span(data, size)), "fuzz.emf");
        picture.size();
        // A small card-sized image: the picture is stretched into it whatever its frame says.
        QImage image(96, 64, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        picture.paint(painter, QRectF(0, 0, 96, 64));
    } catch (const platform::EInOutError&) {}
    return 0;
}

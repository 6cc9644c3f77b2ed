// Stored pictures of the reaction base on arbitrary bytes: the record check in front of the
// converter refuses what is not a whole metafile, and what it lets through converts and renders
// or is refused with an error, never read out of bounds.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/errors.h"
#include "platform/qt/emf_picture.h"

namespace {
// The SVG renderer lays out texts, which needs an application with its fonts, as in Vardolin.
void ensureApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_emf_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ensureApplication();
    try {
        const auto picture = platform::qt::EmfPicture::fromBytes(std::as_bytes(std::span(data, size)), "fuzz.emf");
        picture.size();
    } catch (const platform::EInOutError&) {
    }
    return 0;
}

// Page pictures of the reaction base on arbitrary bytes: a picture that does not read is refused
// with an input/output error naming it, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/gui_application.h"
#include "fuzz/scratch_folder.h"
#include "platform/errors.h"
#include "platform/qt/page_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureGuiApplication("fuzz_page_picture");
    static const fuzz::ScratchFolder folder("fuzz_page_picture");
    const auto file = folder.write("J1853720895.jpg", std::span(data, size));
    try {
        const QImage page = platform::qt::readPagePicture(file);
        page.size();
    } catch (const platform::EInOutError&) {}
    return 0;
}

#include "tools/sdr_pictures.h"

namespace tools {

// HOOK for the picture layer: draw the scheme or structure as an .emf (recorded metafile) and the
// page as a .jpg, each written through platform/atomic_file.h. Until then no picture is written.
bool writeSdrPicture(const SdrPicture& picture) {
    (void)picture;
    return false;
}

}  // namespace tools

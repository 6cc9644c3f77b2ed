#include "tools/sdr_pictures.h"

namespace tools {

// A build without Qt draws no pictures.
bool writeSdrPicture(const SdrPicture&) { return false; }

}  // namespace tools

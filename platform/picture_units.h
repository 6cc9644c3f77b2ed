#pragma once
// The two resolutions of the pictures we make: the screen's pixels, and the print-quality units
// (tenths of a millimetre) of metafiles, copied pictures and the pictures of the formula index.

namespace platform {

inline constexpr double kScreenPixelsPerInch = 96;
inline constexpr double kPrintUnitsPerInch = 254;

}  // namespace platform

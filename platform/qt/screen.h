#pragma once
// The resolution windows measure fonts and pictures by.

namespace platform::qt {

// The primary screen's logical dots per inch; the usual 96 where there is no screen.
double screenDotsPerInch();

}  // namespace platform::qt

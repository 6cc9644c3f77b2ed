#pragma once
// Text inside the programs is UTF-8; Qt's strings are made from it here, in one place.
#include <QString>
#include <string_view>

namespace platform::qt {

inline QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace platform::qt

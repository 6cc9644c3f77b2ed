#pragma once
// What tests set in Quorvex's forms: the programs never call these. Qt's types are named only.
#include <functional>

class QString;

namespace app::forms {
// The term picker's error box goes here instead (term_picker); an empty function restores the box.
void setTermPickerMessageSink(std::function<void(const QString&)> sink);
}  // namespace app::forms

#pragma once
// What tests set in Vardolin's forms: the programs never call these. Qt's types are named only.
#include <functional>

class QString;

namespace reactions::forms {
// Vardolin's message boxes (messages and errors) go here instead (form_support); an empty function
// restores the real ones. Addresses go to platform::qt::setAddressSink's sink.
void setMessageSink(std::function<void(const QString&)> sink);
}  // namespace reactions::forms

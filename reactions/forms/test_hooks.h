#pragma once
// What tests set in Vardolin's forms: the programs never call these. Qt's types are named only.
#include <functional>

class QString;
class QUrl;

namespace reactions::forms {
// Vardolin's message boxes (messages and errors) and addresses go here instead (form_support); an
// empty function restores the real ones.
void setMessageSink(std::function<void(const QString&)> sink);
void setAddressSink(std::function<void(const QUrl&)> sink);
}  // namespace reactions::forms

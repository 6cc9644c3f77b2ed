#pragma once
// What tests set and reset in the programs' run-wide state, in one place: the programs never call
// these. Each is defined beside the state it touches, in the library its namespace names; Qt's types
// are named only, so this header holds no Qt.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QString;
class QUrl;

namespace platform {
// The folder of the user's settings files (settings_store); an empty path restores the real one.
void setUserConfigFolder(const std::filesystem::path& folder);
}  // namespace platform

namespace platform::qt {
// Every modal dialog goes to runner instead of exec(), every address and log-off request to its
// sink (desktop); an empty function restores the real behaviour.
void setModalRunner(std::function<int(QDialog&)> runner);
void setAddressSink(std::function<void(const QUrl&)> sink);
void setLogOffSink(std::function<void()> sink);
}  // namespace platform::qt

namespace geometry::layout {
// Forget the template database, and the templates made from it or from the built-in set, so that
// the next layout looks for them again (clean_database, layout_templates).
void ResetRedrawDatabase();
void ResetRedrawTemplates();
}  // namespace geometry::layout

namespace geometry {
// The InChI library's file names to try instead of the usual ones (an empty list restores them);
// any loaded library is released first (inchi_binding).
void setInChILibraryNames(std::vector<std::string> names);
}  // namespace geometry

namespace exchange {
// Empty the run's list of exchange formats (exchange_formats): before a test, and after it.
void InitExchangeFormats();
void FreeExchangeFormats();
}  // namespace exchange

namespace reactions::forms {
// Vardolin's message boxes (messages and errors) and addresses go here instead (form_support); an
// empty function restores the real ones.
void setMessageSink(std::function<void(const QString&)> sink);
void setAddressSink(std::function<void(const QUrl&)> sink);
}  // namespace reactions::forms

namespace app::forms {
// The term picker's error box goes here instead (term_picker); an empty function restores the box.
void setTermPickerMessageSink(std::function<void(const QString&)> sink);
}  // namespace app::forms

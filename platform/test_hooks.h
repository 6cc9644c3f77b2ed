#pragma once
// What tests set and reset in the platform's run-wide state: the programs never call these. Each is
// defined beside the state it touches; Qt's types are named only, so this header holds no Qt. The
// layers above keep their own hooks beside their own state.
#include <filesystem>
#include <functional>

class QDialog;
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

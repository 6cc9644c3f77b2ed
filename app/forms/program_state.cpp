#include "app/forms/program_state.h"

#include <QApplication>
#include <QTimer>
#include <iostream>

#include "app/stage_pictures.h"
#include "app/structure_base_registry.h"
#include "app/term_dictionaries.h"
#include "exchange/good_urls.h"
#include "exchange/plugin_registries.h"
#include "geometry/layout/clean_database.h"
#include "geometry/model_services.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/qt/text.h"

namespace app::forms {

std::string aboutFile(const std::filesystem::path& file, const std::string& text) {
    const std::string name = file.string();
    if (text.find(name) != std::string::npos) return text;
    return name + ": " + text;
}

namespace {

void warn(const std::string& text) {
    platform::qt::showMessage(nullptr, QMessageBox::Warning, platform::qt::toQString(text + "\nПрограмма продолжит работу."));
}

// The plug-in registries are read before anything that lists formats; a damaged file costs the
// registered plug-ins, not the start.
void loadPluginRegistries() {
    const std::filesystem::path folder = platform::programFolder();
    const exchange::PluginRegistryLoad load = exchange::LoadPluginRegistries(exchange::pluginRegistries(), folder);
    if (load) return;
    std::string text = aboutFile(folder / exchange::kPluginRegistryFileName, load.error);
    text += load.keptAs.empty() ? "\nРеестры подключаемых библиотек пусты; файл будет перезаписан при выходе."
                                : "\nРеестры подключаемых библиотек пусты; файл сохранён как " + load.keptAs.string() + ".";
    warn(text);
}

// Only a file that would change is written: a program in a folder the user cannot write to then
// says nothing at every exit.
void savePluginRegistries() {
    const std::filesystem::path folder = platform::programFolder();
    std::string error;
    if (!exchange::PluginRegistryFileHolds(exchange::pluginRegistries(), folder) &&
        !exchange::SavePluginRegistries(exchange::pluginRegistries(), folder, &error))
        warn(aboutFile(folder / exchange::kPluginRegistryFileName, error));
    exchange::pluginRegistries().Clear();
}

// The template database is read by the first layout, in the middle of a command: its refusal is
// said once that command is done, not in a box that would open inside it.
void sayRedrawDatabaseRefusal(const std::string& text) {
    QTimer::singleShot(0, qApp, [text] { warn(text); });
}

}  // namespace

ProgramState::ProgramState() {
    geometry::installModelServices();
    geometry::layout::setRedrawDatabaseNotice(sayRedrawDatabaseRefusal);
    loadPluginRegistries();
    exchange::LoadGoodURLs();
    LoadTermDictionaries();
    const CompoundBaseRegistration registration = RegisterCompoundBaseAtStart();
    // The base is opened before the registration's failure is told: when the base itself cannot be
    // read, that is the one message, and the program stops.
    const std::filesystem::path folder = platform::programFolder();
    std::filesystem::path base = platform::findIgnoringCase(folder, "comp.ldb");
    if (base.empty()) base = folder / "comp.ldb";
    try {
        openCompoundBase();
    } catch (const platform::Exception& error) {
        throw platform::EInOutError(aboutFile(base, error.what()));
    }
    // "comp.bin" is the program's own file, which it does not need: the box says which file it could
    // not write, and the system's reason goes to the error stream.
    if (!registration.unwrittenFile.empty()) {
        std::cerr << "quorvex: " << registration.error << '\n';
        warn("Не удалось записать файл " + registration.unwrittenFile.string() + ".");
    } else if (!registration.error.empty()) {
        warn(aboutFile(base, registration.error));
    }
}

ProgramState::~ProgramState() {
    closeCompoundBase();
    ClearStructureBaseRegistry();
    FreeTermDictionaries();
    exchange::FreeGoodURLs();
    savePluginRegistries();
    geometry::layout::setRedrawDatabaseNotice({});
}

}  // namespace app::forms

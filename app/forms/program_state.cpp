#include "app/forms/program_state.h"

#include "app/stage_pictures.h"
#include "app/structure_base_registry.h"
#include "app/term_dictionaries.h"
#include "exchange/good_urls.h"
#include "geometry/model_services.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/qt/text.h"

namespace app {

std::string aboutFile(const std::filesystem::path& file, const std::string& text) {
    const std::string name = file.string();
    if (text.find(name) != std::string::npos) return text;
    return name + ": " + text;
}

ProgramState::ProgramState() {
    geometry::installModelServices();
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
    // A failure that names no file is the base's: "comp.bin" is named by its writer.
    if (!registration.error.empty())
        platform::qt::showMessage(nullptr, QMessageBox::Warning,
                                  platform::qt::toQString(aboutFile(base, registration.error) + "\nПрограмма продолжит работу."));
}

ProgramState::~ProgramState() {
    closeCompoundBase();
    ClearStructureBaseRegistry();
    FreeTermDictionaries();
    exchange::FreeGoodURLs();
}

}  // namespace app

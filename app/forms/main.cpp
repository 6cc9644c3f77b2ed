// Quorvex, the formula-index search program. It reads its data (the first "*.urb", the term
// dictionaries "comp.*", "GoodURLs.txt") from its own folder; for tests and the sample data
// another folder may stand in for it:
//     quorvex --folder DIR      or      QUORVEX_FOLDER=DIR quorvex
// A first argument "L" (any case) asks for the user's log-off when the window closes.
#include <QApplication>
#include <QCommandLineParser>
#include <iostream>

#include "app/forms/main_window.h"
#include "app/stage_pictures.h"
#include "app/structure_base_registry.h"
#include "app/term_dictionaries.h"
#include "exchange/good_urls.h"
#include "geometry/inchi_binding.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"

namespace {

// The lists the window relies on, loaded before it exists and freed after it is gone, in the
// reverse order.
class ProgramState {
public:
    ProgramState() {
        geometry::installInChIBinding();
        exchange::LoadGoodURLs();
        app::LoadTermDictionaries();
        // Nothing reads "comp.bin" afterwards, and a read-only folder is normal here: a failure to
        // write it is reported and the program goes on.
        const app::CompoundBaseRegistration registration = app::RegisterCompoundBaseAtStart();
        if (!registration.error.empty()) std::cerr << "quorvex: " << registration.error << '\n';
        app::openCompoundBase();
    }
    ~ProgramState() {
        app::closeCompoundBase();
        app::ClearStructureBaseRegistry();
        app::FreeTermDictionaries();
        exchange::FreeGoodURLs();
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setApplicationName("Quorvex");
    QCommandLineParser options;
    options.setApplicationDescription("Система поиска структурных данных");
    const QCommandLineOption help({"h", "help"}, "Displays this help.");
    const QCommandLineOption folder("folder", "The folder that holds the data (instead of the program's own).", "DIR");
    options.addOption(help);
    options.addOption(folder);
    options.addPositionalArgument("L", "Log the user off when the window closes.", "[L]");
    // Arguments the program does not know ("-L", a file passed by a file association) are not read.
    options.parse(application.arguments());
    if (options.isSet(help)) {
        std::cout << options.helpText().toStdString();
        return 0;
    }

    QString dataFolder = options.value(folder);
    if (dataFolder.isEmpty()) dataFolder = qEnvironmentVariable("QUORVEX_FOLDER");
    if (!dataFolder.isEmpty()) platform::setProgramFolder(std::filesystem::path(dataFolder.toStdString()));

    std::unique_ptr<ProgramState> state;
    // Whatever stops the start is reported, on the error stream and in a box, and ends the program.
    const bool started = platform::absorbAnyFailure(
        [&] {
            state = std::make_unique<ProgramState>();
            return true;
        },
        [](const std::exception& error) {
            std::cerr << "quorvex: " << error.what() << '\n';
            platform::qt::showError(nullptr, error);
            return false;
        });
    if (!started) return 1;
    int result = 0;
    {
        app::TFormFormula window(options.positionalArguments());
        window.show();
        result = application.exec();
    }
    return result;
}

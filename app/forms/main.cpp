// Quorvex, the formula-index search program. It reads its data (the first "*.urb", the term
// dictionaries "comp.*", "GoodURLs.txt") from its own folder; for tests and the sample data
// another folder may stand in for it:
//     quorvex --folder DIR      or      QUORVEX_FOLDER=DIR quorvex
// A first argument "L" (any case) asks for the user's log-off when the window closes.
#include <QApplication>
#include <QCommandLineParser>
#include <iostream>

#include "app/forms/main_window.h"
#include "app/forms/program_state.h"
#include "exchange/version_info.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/qt/translations.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setApplicationName("Quorvex");
    platform::qt::installQtTranslations(application);
    constexpr const char* description = "Система поиска структурных данных";
    // Read once, before any window, so the structure editor's about box names this program.
    static const exchange::VersionResource version = exchange::ownVersionResource("Quorvex", description, "quorvex");
    exchange::ReadOwnVersionInfo(&version);
    application.setApplicationVersion(QString::fromStdString(exchange::programVersionInfo().ProductVersion));
    QCommandLineParser options;
    options.setApplicationDescription(description);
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

    std::unique_ptr<app::forms::ProgramState> state;
    // Whatever stops the start is reported, on the error stream and in a box, and ends the program.
    const bool started = platform::absorbAnyFailure(
        [&] {
            state = std::make_unique<app::forms::ProgramState>();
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
        app::forms::TFormFormula window(options.positionalArguments());
        window.show();
        result = application.exec();
    }
    return result;
}

// Vardolin, the reaction search program. It reads its base from "SDR" in its own folder; for
// tests and the sample data another folder holding "SDR" may stand in for it:
//     vardolin --folder DIR      or      VARDOLIN_FOLDER=DIR vardolin
#include <QApplication>
#include <QCommandLineParser>
#include <cstdlib>

#include "platform/program_folder.h"
#include "platform/qt/translations.h"
#include "reactions/forms/main_form.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setApplicationName("Vardolin");
    platform::qt::installQtTranslations(application);
    QCommandLineParser options;
    options.setApplicationDescription("Программа поиска химических реакций");
    options.addHelpOption();
    const QCommandLineOption folder("folder", "The folder that holds SDR (instead of the program's own).", "DIR");
    options.addOption(folder);
    options.process(application);

    QString dataFolder = options.value(folder);
    if (dataFolder.isEmpty()) dataFolder = qEnvironmentVariable("VARDOLIN_FOLDER");
    if (!dataFolder.isEmpty()) platform::setProgramFolder(std::filesystem::path(dataFolder.toStdString()));

    reactions::forms::TFMain mainForm(reactions::SdrFolder::besideProgram());
    mainForm.show();
    return application.exec();
}

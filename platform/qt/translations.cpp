#include "platform/qt/translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::qt {

bool installQtTranslations(QCoreApplication& application) {
    // Owned by the application: a translator must outlive every text it translates.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace platform::qt

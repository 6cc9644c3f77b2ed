#pragma once
// Qt's own texts (the standard buttons of message boxes and dialogs, the input box, the file
// dialog) in the programs' language, from the translations that Qt ships.
#include <QCoreApplication>

namespace platform::qt {

// Installs Qt's Russian translations into application; false when they are not installed (the
// standard buttons then stay in English). The translator lives as long as the application.
bool installQtTranslations(QCoreApplication& application);

}  // namespace platform::qt

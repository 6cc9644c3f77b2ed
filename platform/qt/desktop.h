#pragma once
// How a window speaks to the user and the desktop: message boxes, input boxes and other modal
// dialogs, and addresses handed to the desktop (web pages, documents). Tests replace the modal
// runner and the address sink (platform/test_hooks.h), so that forms run headless without a box
// that waits for a click.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

#include "platform/errors.h"

namespace platform::qt {

// Runs a modal dialog and returns its result (QDialog::exec, or the test's runner).
int execModal(QDialog& dialog);

// A message box of the given icon with one button; the caption is the application's name.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                 QMessageBox::StandardButton button = QMessageBox::Close);
// A question with Yes and No buttons; true only for Yes (closing the box answers No).
bool askYesNo(QWidget* parent, const QString& text);
// An error as the application's error report shows it: its message in an error box.
void showError(QWidget* parent, const std::exception& error);

// Every event handler's work runs through here: a failure of any kind ends the work and is shown
// (by showError, or by the program's own way of showing errors), never escapes into the event loop.
// True when the work finished.
template <typename Work, typename Show = void (*)(QWidget*, const std::exception&)>
bool runShowingErrors(QWidget* parent, Work&& work, Show show = &showError) {
    return platform::absorbAnyFailure(
        [&] {
            work();
            return true;
        },
        [&](const std::exception& error) {
            show(parent, error);
            return false;
        });
}

// The same rule for a handler connected to a signal: connect(button, &QPushButton::clicked, this,
// showingErrors(this, [this] { ... })).
template <typename Work, typename Show = void (*)(QWidget*, const std::exception&)>
auto showingErrors(QWidget* parent, Work work, Show show = &showError) {
    return [parent, work = std::move(work), show] { runShowingErrors(parent, work, show); };
}

// An input box with a caption, a prompt and an empty line; nothing when it is cancelled.
std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& prompt);

// Hands an address to the desktop (a browser, a document viewer). Where no program of the desktop
// takes it, a box over parent says so and shows the address, selectable, so that it can be copied.
void openAddress(QWidget* parent, const QUrl& address);

// Ends the user's desktop session (the session manager's "terminate" of this login session). Where
// the session cannot be asked (no login session of the system's session manager), the request is
// reported on the error stream and nothing else happens.
void requestLogOff();

}  // namespace platform::qt

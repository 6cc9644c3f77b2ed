/*
 * Builds message boxes, questions and text prompts as stack dialogs and passes them through
 * execModal, so that one replaceable runner decides how they end. Addresses and log-off requests
 * go first to a sink, and reach the desktop only where none is set. The hooks are shared by the
 * whole process, start empty and are filled by the setters at the end.
 */
#include "platform/qt/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QProcess>
#include <iostream>

#include "platform/string_table.h"
#include "platform/test_hooks.h"

namespace platform::qt {

namespace {
// Built at first use, so it can be set or read even during static initialisation; the reference
// lets setModalRunner assign to it.
std::function<int(QDialog&)>& modalRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}
std::function<void(const QUrl&)>& addressSink() {
    static std::function<void(const QUrl&)> sink;
    return sink;
}
std::function<void()>& logOffSink() {
    static std::function<void()> sink;
    return sink;
}
}  // namespace

int execModal(QDialog& dialog) { return modalRunner() ? modalRunner()(dialog) : dialog.exec(); }

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButton button) {
    QMessageBox box(icon, QApplication::applicationName(), text, button, parent);
    execModal(box);
}

bool askYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter pressed without reading then answers No.
    box.setDefaultButton(QMessageBox::No);
    // A message box returns the value of the pressed button, so a replacement runner must return
    // QMessageBox::Yes to agree; QDialog::Accepted would count as No.
    return execModal(box) == QMessageBox::Yes;
}

void showError(QWidget* parent, const std::exception& error) {
    showMessage(parent, QMessageBox::Critical, QString::fromUtf8(error.what()), QMessageBox::Ok);
}

std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& prompt) {
    QInputDialog input(parent);
    input.setWindowTitle(caption);
    input.setLabelText(prompt);
    input.setTextValue(QString());
    if (execModal(input) != QDialog::Accepted) return std::nullopt;
    // Read from the dialog itself, so a replacement runner must put its text there. An accepted
    // empty line gives an empty string, not nullopt.
    return input.textValue();
}

void openAddress(QWidget* parent, const QUrl& address) {
    if (addressSink()) {
        addressSink()(address);
        return;
    }
    if (QDesktopServices::openUrl(address)) return;
    const QString shown = address.isLocalFile() ? address.toLocalFile() : QString::fromUtf8(address.toEncoded());
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromUtf8(loadResString(strings::DesktopCannotOpenAddress)) + "\n\n" + shown, QMessageBox::Ok,
                    parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    execModal(box);
}

void requestLogOff() {
    if (logOffSink()) {
        logOffSink()();
        return;
    }
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    // With no session id loginctl is not started at all; otherwise the message appears only when
    // the program cannot be started.
    if (session.isEmpty() || !QProcess::startDetached("loginctl", {"terminate-session", session}))
        std::cerr << "The log-off that was asked for is not available in this desktop session.\n";
}

// An empty function brings back the default, here QDialog::exec.
void setModalRunner(std::function<int(QDialog&)> runner) { modalRunner() = std::move(runner); }
void setAddressSink(std::function<void(const QUrl&)> sink) { addressSink() = std::move(sink); }
void setLogOffSink(std::function<void()> sink) { logOffSink() = std::move(sink); }

}  // namespace platform::qt

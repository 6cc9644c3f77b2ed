#include "platform/qt/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>

namespace platform::qt {

namespace {
std::function<int(QDialog&)>& modalRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}
std::function<void(const QUrl&)>& addressSink() {
    static std::function<void(const QUrl&)> sink;
    return sink;
}
}  // namespace

int execModal(QDialog& dialog) { return modalRunner() ? modalRunner()(dialog) : dialog.exec(); }

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButton button) {
    QMessageBox box(icon, QApplication::applicationName(), text, button, parent);
    execModal(box);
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
    return input.textValue();
}

void openAddress(const QUrl& address) {
    if (addressSink()) {
        addressSink()(address);
        return;
    }
    QDesktopServices::openUrl(address);
}

void setModalRunner(std::function<int(QDialog&)> runner) { modalRunner() = std::move(runner); }
void setAddressSink(std::function<void(const QUrl&)> sink) { addressSink() = std::move(sink); }

}  // namespace platform::qt

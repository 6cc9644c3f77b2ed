/*
 * Supplies the forms with named labels, labels that act on a click, and message boxes. The message
 * sink is built on the platform's one modal runner, so setting or clearing a sink replaces
 * whatever runner was there.
 */
#include "reactions/forms/form_support.h"
#include "platform/qt/text.h"
#include "platform/test_hooks.h"
#include "reactions/forms/test_hooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>

namespace reactions::forms {

QLabel* namedLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setCursor(Qt::PointingHandCursor); }

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Releasing the button outside the label cancels the click, and a label without an action
    // ignores it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

void showMessage(QWidget* parent, const QString& text) {
    platform::qt::showMessage(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

void setMessageSink(std::function<void(const QString&)> sink) {
    if (!sink) {
        platform::qt::setModalRunner({});
        return;
    }
    platform::qt::setModalRunner([sink = std::move(sink)](QDialog& dialog) {
        // A message box is not run at all: its text goes to the sink and Ok is reported as the
        // answer. Other dialogs run as usual.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            sink(box->text());
            return static_cast<int>(QMessageBox::Ok);
        }
        return dialog.exec();
    });
}

}  // namespace reactions::forms

#pragma once
// What the forms of Vardolin share: the reaction chosen in the tree and the card's copy of its
// record, labels that act on a click, and the few ways a form speaks to the user or the desktop
// (replaceable, so tests can run the forms without message boxes or a browser).
#include <QLabel>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/qt/text.h"
#include "reactions/reaction_record.h"
#include "reactions/result_tree.h"

namespace reactions {

// SelectedHit and CardRecord: set by the tree's double click, read by the card and the forms
// it opens.
struct CardSelection {
    std::string equation;  // the text of the double-clicked tree item
    ReactionHit hit;
    ReactionRecord record;  // the card's own copy of the record
};

using platform::qt::toQString;

// A label whose object name is its component's name on the form.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent);

// A label that runs an action when clicked (the original forms used labels as buttons).
class ClickableLabel : public QLabel {
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A plain message box with the program's fixed texts.
void showMessage(QWidget* parent, const QString& text);
// A file or data error, as the application's error report shows it.
void showError(QWidget* parent, const std::exception& error);
// Runs an event handler's work and shows any failure with showError: nothing may leave an event
// handler. True when the work finished.
template <typename Work>
bool runShowingErrors(QWidget* parent, Work&& work) {
    return platform::absorbAnyFailure(
        [&] {
            work();
            return true;
        },
        [&](const std::exception& error) {
            showError(parent, error);
            return false;
        });
}
// Hands a web or file address to the desktop.
void openAddress(const QUrl& address);

// Tests route messages and addresses here instead; an empty function restores the real ones.
void setMessageSink(std::function<void(const QString&)> sink);
void setAddressSink(std::function<void(const QUrl&)> sink);

}  // namespace reactions

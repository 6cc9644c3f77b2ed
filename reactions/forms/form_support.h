#pragma once
// What the forms of Vardolin share: the reaction chosen in the tree and the card's copy of its
// record, labels that act on a click, and the few ways a form speaks to the user or the desktop
// (replaceable, so tests can run the forms without message boxes or a browser).
#include <QLabel>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/qt/desktop.h"
#include "platform/qt/text.h"
#include "reactions/reaction_record.h"
#include "reactions/result_tree.h"

namespace reactions::forms {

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

// A label that runs an action when clicked: the forms offer some commands as clickable headings.
class ClickableLabel : public QLabel {
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A plain message box with the program's fixed texts.
void showMessage(QWidget* parent, const QString& text);
// Errors are shown as every window of ours shows them (platform::qt::showError), and event
// handlers run through platform::qt::runShowingErrors.
using platform::qt::runShowingErrors;

}  // namespace reactions::forms

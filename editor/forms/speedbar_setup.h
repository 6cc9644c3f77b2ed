#pragma once
// "Speedbar setup": composes the editor's speed bar from every command that has a button in the
// editor window. The left list holds the commands not on the speed bar, by command number; the
// right list is the speed bar from top to bottom. The caller reads SpeedList() after OK.
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

#include "editor/forms/modal_dialog.h"

namespace editor::forms {

// The most entries the speed bar takes.
inline constexpr std::size_t kMaxSpeedBarEntries = 200;

// One available command: its button's picture, its describing text and its number.
struct TFillRecord {
    QIcon FBM;
    QString FText;
    int FTag = 0;
};

// The commands of owner's buttons whose "Tag" property is a command number (not 0), each once,
// sorted by number. The text is "Icon: ", the button's tooltip up to its first "|", a blank and the
// caption of the tab page that holds the button (empty when none).
std::vector<TFillRecord> collectSpeedButtons(const QWidget& owner);

class TSpeedbarSetup : public TModalDialog {
public:
    TSpeedbarSetup(QWidget* AOwner, std::vector<TFillRecord> Available, std::vector<int> SpeedList);

    const std::vector<int>& SpeedList() const { return FSpeed; }
    // The available commands not on the speed bar, in command order.
    std::vector<int> Proposed() const;

    void AddClick();
    void DeleteClick();
    void PositionUpClick();
    void PositionDownClick();

    QListWidget* ProposedItems = nullptr;
    QListWidget* SelectedItems = nullptr;
    QToolButton* Add = nullptr;
    QToolButton* Delete = nullptr;
    QToolButton* PositionUp = nullptr;
    QToolButton* PositionDown = nullptr;
    QPushButton* BitOK = nullptr;
    QPushButton* BitCancel = nullptr;

private:
    void fillLists();
    void fillSelected(const std::vector<int>& selectedRows);
    void ProposedItemsClick();
    void SelectedItemsClick();
    std::vector<int> selectedRows(const QListWidget& list) const;
    const TFillRecord* recordOf(int tag) const;

    std::vector<TFillRecord> FFillArray;  // sorted by command number
    std::vector<int> FSpeed;
};

}  // namespace editor::forms

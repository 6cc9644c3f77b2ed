#pragma once
// "Brackets settings": a small tool window above the editor that shows and edits the type, the
// polymer repeat pattern and the number or label of one bracket of the edited molecule. The
// editor ties it to its molecule's bracket array, writes the form's settings into every bracket
// it adds (SafeChangeAndFill) and loads a bracket the user picks (SetCurrentBracket).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/bracket_array.h"

namespace editor::forms {

inline constexpr int kBracketTypes = 16;
inline constexpr int kComponentBracket = 2;
inline constexpr int kMultipleGroupBracket = 15;
inline constexpr int kSruBracket = 16;

class TFormBracketsSetting : public QWidget {
public:
    explicit TFormBracketsSetting(QWidget* parent = nullptr);
    ~TFormBracketsSetting() override;

    // The bracket array of the edited molecule (not owned) and the notification raised after every
    // change written to a bracket; the current bracket is forgotten.
    void SetBracketArray(core::TBracketArray* ABracketArray, std::function<void()> AOnBracketChanged);
    // The editor calls it after every change of the molecule (an edit, undo, redo, a new structure):
    // the bracket that was current may be gone or be another one now, so none is current.
    void MoleculeChanged() { FCurrentBracket = 0; }

    int CurrentBracket() const { return FCurrentBracket; }
    // Loads bracket n into the form (and writes it back as the form reads it).
    void SetCurrentBracket(int n);
    // Makes BracketNo current and writes the form's settings into it.
    void SafeChangeAndFill(int BracketNo);

    void ComboBracketTypeChange();
    void ComboPolymerChange() { apply(); }
    // Checks the edit's text when editing is finished: applied when valid, else an error box.
    void EditSRUChange();

    QComboBox* ComboBracketType = nullptr;
    QLabel* LabelRepeat = nullptr;
    QComboBox* ComboPolymer = nullptr;
    QLabel* LabelSRU = nullptr;
    QLineEdit* EditSRU = nullptr;
    QCheckBox* CheckAddAtom = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedType() const { return ComboBracketType->currentIndex() + 1; }
    void adaptToType();
    // The group number a text gives a bracket of the type; none when the type does not take it.
    static std::optional<int> groupNoOfText(int type, const QString& text);
    void apply();
    void setEditText(const QString& text);

    core::TBracketArray* FBracketArray = nullptr;
    int FCurrentBracket = 0;
    // The last values the edit took for each type with a number or label.
    char FSRU = 'n';
    int FRepeatCount = 2;
    int FComponentNo = 0;
    std::function<void()> FOnBracketChanged;
    bool placed_ = false;
    bool checking_ = false;  // an error box is up; the edit's focus loss is no second check
};

}  // namespace editor::forms

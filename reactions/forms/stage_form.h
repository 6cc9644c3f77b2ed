#pragma once
// The stage form (TFAddition): one panel per stage with its conditions and its reactants,
// solvents, catalysts and other participants. Every show rebuilds all six panels, so nothing of
// the previous reaction stays; a stage count outside 1 to 6 is shown clamped.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <array>

#include "reactions/forms/form_support.h"
#include "reactions/reaction_browser.h"
#include "reactions/reaction_card.h"

namespace reactions::forms {

class TFStruct;

class TFAddition : public QDialog {
public:
    TFAddition(const ReactionBrowser& browser, const CardSelection& selection, TFStruct& structure, QWidget* parent = nullptr);
    void FormShow();

    struct StagePanel {
        QGroupBox* panel;                          // "Стадия n"
        std::array<QLineEdit*, 3> conditions;      // temperature, time, pressure
        std::array<QLabel*, 3> conditionCaptions;  // "Температура", "Время", "Давление"
        std::array<QListWidget*, 4> lists;         // reactants, solvents, catalysts, others
        std::array<QLabel*, 4> listCaptions;
    };
    const std::array<StagePanel, kMaxStages>& panels() const { return panels_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listClicked(int stage, ParticipantKind kind, QListWidget* list, QListWidgetItem* item);

    const ReactionBrowser& browser_;
    const CardSelection& selection_;
    TFStruct& structure_;
    std::array<StagePanel, kMaxStages> panels_;
};

}  // namespace reactions::forms

/*
 * Shows the conditions and participants of a reaction stage by stage and opens the structure form
 * for a participant that is clicked. The constructor builds the panels once, empty; showEvent then
 * calls FormShow, which resets them and fills them from the selected record through stageContents.
 * A click in a list goes to listClicked, which hands the item's text and row to the structure
 * form. The browser, the selection and the structure form are held by reference, so they must
 * outlive the dialog, and the selection must be set before it is shown.
 */
#include "reactions/forms/stage_form.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "reactions/forms/reaction_card_form.h"

namespace reactions::forms {

namespace {
// Component names of the six panels, stage 1 first: panel, three fields with their captions,
// four lists with their headings.
struct PanelNames {
    const char* panel;
    std::array<const char*, 3> fields, fieldCaptions;
    std::array<const char*, 4> lists, listCaptions;
};
// The names are spelled out because they follow no formula: the sixth entry is "Panel11", and its
// field captions run 43, 42, 44. An entry's position is its stage number less one, so the order
// must stay.
constexpr std::array<PanelNames, kMaxStages> kNames{{
    {"Panel1",
     {"Edit1", "Edit2", "Edit3"},
     {"Label2", "Label3", "Label4"},
     {"ListBox1", "ListBox2", "ListBox3", "ListBox4"},
     {"Label5", "Label6", "Label7", "Label8"}},
    {"Panel2",
     {"Edit4", "Edit5", "Edit6"},
     {"Label10", "Label11", "Label12"},
     {"ListBox5", "ListBox6", "ListBox7", "ListBox8"},
     {"Label13", "Label14", "Label15", "Label16"}},
    {"Panel3",
     {"Edit7", "Edit8", "Edit9"},
     {"Label18", "Label19", "Label20"},
     {"ListBox9", "ListBox10", "ListBox11", "ListBox12"},
     {"Label21", "Label22", "Label23", "Label24"}},
    {"Panel4",
     {"Edit10", "Edit11", "Edit12"},
     {"Label26", "Label27", "Label28"},
     {"ListBox13", "ListBox14", "ListBox15", "ListBox16"},
     {"Label29", "Label30", "Label31", "Label32"}},
    {"Panel5",
     {"Edit13", "Edit14", "Edit15"},
     {"Label34", "Label35", "Label36"},
     {"ListBox17", "ListBox18", "ListBox19", "ListBox20"},
     {"Label37", "Label38", "Label39", "Label40"}},
    {"Panel11",
     {"Edit16", "Edit17", "Edit18"},
     {"Label43", "Label42", "Label44"},
     {"ListBox21", "ListBox22", "ListBox23", "ListBox24"},
     {"Label45", "Label46", "Label47", "Label48"}},
}};
const std::array<const char*, 3> kConditionCaptions{"Температура", "Время", "Давление"};
// This order is shared with kKinds and with the array of list pointers in FormShow. Changing one
// of them alone would put participants under the wrong heading or open them as the wrong kind.
const std::array<const char*, 4> kListCaptions{"Реактанты", "Растворители", "Катализаторы", "Прочие участники"};
const std::array<ParticipantKind, 4> kKinds{ParticipantKind::Reactant, ParticipantKind::Solvent, ParticipantKind::Catalyst,
                                            ParticipantKind::Other};
}  // namespace

// Only builds widgets and connects signals; no record is read here, so the dialog can be created
// before a reaction is selected. The pointers kept in panels_ do not own anything: the widgets
// belong to their Qt parents and go with the dialog.
TFAddition::TFAddition(const ReactionBrowser& browser, const CardSelection& selection, TFStruct& structure, QWidget* parent)
    : QDialog(parent), browser_(browser), selection_(selection), structure_(structure) {
    setObjectName("FAddition");
    setWindowTitle("Дополнительно по стадиям");
    // Starts without a parent; the scroll area takes ownership of it in setWidget below.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    for (int s = 0; s < kMaxStages; ++s) {
        const PanelNames& names = kNames[s];
        StagePanel& stage = panels_[s];
        stage.panel = new QGroupBox("Стадия " + QString::number(s + 1), content);
        stage.panel->setObjectName(names.panel);
        // A panel takes the height its stage needs; the room left stays below the last one.
        stage.panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* grid = new QGridLayout(stage.panel);
        for (int c = 0; c < 3; ++c) {
            stage.conditionCaptions[c] = new QLabel(kConditionCaptions[c], stage.panel);
            stage.conditionCaptions[c]->setObjectName(names.fieldCaptions[c]);
            stage.conditions[c] = new QLineEdit(stage.panel);
            stage.conditions[c]->setObjectName(names.fields[c]);
            stage.conditions[c]->setReadOnly(true);
            auto* pair = new QHBoxLayout;
            pair->addWidget(stage.conditionCaptions[c]);
            pair->addWidget(stage.conditions[c], 1);
            // Three fields are spread over the four columns of the lists: fields 0 and 1 take one
            // column each, and field 2 starts at column 2 and spans two, up to the right edge.
            grid->addLayout(pair, 0, c == 2 ? 2 : c, 1, c == 2 ? 2 : 1);
        }
        for (int l = 0; l < 4; ++l) {
            stage.listCaptions[l] = new QLabel(kListCaptions[l], stage.panel);
            stage.listCaptions[l]->setObjectName(names.listCaptions[l]);
            stage.listCaptions[l]->setFrameShape(QFrame::Panel);
            stage.listCaptions[l]->setFrameShadow(QFrame::Raised);
            // A heading bar keeps its one line of height, whatever room the lists under it leave.
            stage.listCaptions[l]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            stage.lists[l] = new QListWidget(stage.panel);
            stage.lists[l]->setObjectName(names.lists[l]);
            stage.lists[l]->setMinimumHeight(60);
            stage.lists[l]->setMaximumHeight(90);
            QListWidget* list = stage.lists[l];
            const ParticipantKind kind = kKinds[l];
            // The loop variables are captured by value because the slot runs long after the loop
            // has ended. The stage is passed counting from 1, as the records count it, so panel 0
            // reports stage 1.
            connect(list, &QListWidget::itemClicked, this,
                    [this, s, kind, list](QListWidgetItem* item) { listClicked(s + 1, kind, list, item); });
            grid->addWidget(stage.listCaptions[l], 1, l);
            grid->addWidget(stage.lists[l], 2, l);
        }
        for (int l = 0; l < 4; ++l) grid->setColumnStretch(l, 1);
        stack->addWidget(stage.panel);
    }
    stack->addStretch();
    auto* area = new QScrollArea(this);
    area->setWidget(content);
    // Lets the content follow the width of the window and the number of visible panels; scroll
    // bars appear when it needs more room than there is.
    area->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    resize(820, 700);
}

void TFAddition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They do not refill the form, so the lists keep their selection and scroll
    // position.
    if (!event->spontaneous()) FormShow();
}

// Works in two passes: everything is first emptied and hidden, then only what has content is
// filled and shown. The first pass runs before any file is read, so a look-up that fails cannot
// leave the previous reaction's data on the form.
void TFAddition::FormShow() {
    // A stage count of 0 shows one panel and a count of 9 shows six; stageContents clamps the same
    // way, so each visible panel has its contents.
    const int shown = shownStageCount(selection_.hit.stageCount);
    for (int s = 0; s < kMaxStages; ++s) {
        StagePanel& stage = panels_[s];
        stage.panel->setVisible(s < shown);
        for (int c = 0; c < 3; ++c) {
            stage.conditions[c]->clear();
            stage.conditions[c]->hide();
            stage.conditionCaptions[c]->hide();
        }
        for (int l = 0; l < 4; ++l) {
            stage.lists[l]->clear();
            // This list and its heading stay visible even when stage 1 has no reactants, while the
            // other lists appear only once they have an item.
            const bool alwaysShown = s == 0 && l == 0;  // the reactants of stage 1
            stage.lists[l]->setVisible(alwaysShown);
            stage.listCaptions[l]->setVisible(alwaysShown);
        }
    }
    runShowingErrors(this, [&] {
        // One look-up serves the whole show, so a names file is read once however many
        // participants use it; the next show reads the files again.
        NameLookup names = browser_.nameLookup();
        // All names are resolved before the first widget is filled, so an error here leaves the
        // panels empty rather than half filled.
        const std::vector<StageContents> contents = stageContents(selection_.record, selection_.hit.stageCount, names);
        for (std::size_t s = 0; s < contents.size() && s < panels_.size(); ++s) {
            const StageContents& stage = contents[s];
            StagePanel& panel = panels_[s];
            // Same order as kConditionCaptions; an empty condition stays hidden from the first
            // pass.
            const std::array<const std::string*, 3> conditions{&stage.temperature, &stage.time, &stage.pressure};
            for (int c = 0; c < 3; ++c) {
                if (conditions[c]->empty()) continue;
                panel.conditions[c]->setText(toQString(*conditions[c]));
                panel.conditions[c]->show();
                panel.conditionCaptions[c]->show();
            }
            const std::array<const std::vector<std::string>*, 4> lists{&stage.reactants, &stage.solvents, &stage.catalysts,
                                                                       &stage.others};
            for (int l = 0; l < 4; ++l) {
                // An empty name still gets a row, so the rows keep the order and the count of the
                // stage's participants.
                for (const std::string& name : *lists[l]) panel.lists[l]->addItem(toQString(name));
                if (!lists[l]->empty()) {
                    panel.lists[l]->show();
                    panel.listCaptions[l]->show();
                }
            }
        }
    });
}

// Items that itemOpensStructure refuses, such as a solvent beginning with "$", do nothing when
// clicked. The text must be the name as stageContents gave it, since the check looks at its first
// character or at the whole of it.
void TFAddition::listClicked(int stage, ParticipantKind kind, QListWidget* list, QListWidgetItem* item) {
    if (item == nullptr) return;
    const std::string text = item->text().toStdString();
    if (!itemOpensStructure(kind, stage, text)) return;
    // The request is set before the form is shown. Rows count from 0 and the number passed from 1,
    // so the third item is passed as 3.
    structure_.setRequest(structureCaptionPrefix(kind), list->row(item) + 1, text);
    structure_.showModalFromStages();
}

}  // namespace reactions::forms

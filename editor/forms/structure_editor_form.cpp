/*
 * Builds the structure editor's palette, menus, speed bar and status line around the drawing
 * surface and connects them with the command model. Controls from the command table carry a
 * command number and go through CommandClick; clicks on the surface go to the model, which calls
 * back through the host methods. Changes to the document arrive in surfaceModified, which updates
 * the availability of commands and tells the owner. Settings are read once the controls exist and
 * are collected from the controls again at destruction. One keyboard switch is shared by the
 * windows and is off while a dialog or the group box is open.
 */
#include "editor/forms/structure_editor_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "core/chem_codes.h"
#include "core/groups_library.h"
#include "editor/command_registry.h"
#include "editor/commands.h"
#include "editor/forms/palette_tabs.h"
#include "editor/predefined_templates.h"
#include "exchange/exchange_formats.h"
#include "exchange/version_info.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/text.h"
#include "platform/scope_exit.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

namespace strings = platform::strings;
using platform::qt::toQString;

using platform::text;

// The program-wide keyboard switch, shared by every editor window.
bool keyboardSwitch = true;

constexpr int kPageHeight = 51;
constexpr int kMenuButtonsHeight = 33;
constexpr int kSpeedBarWidth = 71;
constexpr int kStatusHeight = 27;

// The hint of a button up to its first "|".
std::string shortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }

}  // namespace

// Turned off by runDialog and groupSelected and on again when they are finished. The value belongs
// to the program, so a dialog in one window also turns it off for the others, and constructing a
// window turns it on.
bool TStructureEditorForm::keyboardEnabled() { return keyboardSwitch; }

// The order matters: the command model needs the surface from buildLayout, readSettings adds the
// custom buttons, and RebuildSpeedBar copies from those buttons. The surface's hooks are set after
// the model exists, because they call it. An empty folder means the program's own folder.
TStructureEditorForm::TStructureEditorForm(QWidget* parent, std::filesystem::path folder)
    : QWidget(parent),
      FFilePath(folder.empty() ? platform::programFolder() : std::move(folder)),
      dialogs_(std::make_unique<DialogPrompter>(this)) {
    setObjectName("TStructureEditorForm");
    // Every new window takes the exchange formats kept in the settings and the plug-in registry.
    exchange::LoadExchangeFormats();
    buildLayout();
    brackets_ = new TFormBracketsSetting(this);
    brackets_->setWindowFlags(Qt::Tool);
    // The window edits the molecule's own bracket array. Its callback rebuilds the connections,
    // redraws and marks the document changed; the flag raised around setModified lets
    // surfaceModified see that the change came from there and leave the brackets window alone.
    brackets_->SetBracketArray(&document_->molecule().brackets(), [this] {
        document_->molecule().DefineConn();
        StructureWindow1->update();
        bracketWindowWrites_ = true;
        document_->setModified(true);
        bracketWindowWrites_ = false;
    });
    StructureWindow1->setPrompter(&prompter());
    model_ = std::make_unique<CommandModel>(StructureWindow1->surface(), static_cast<CommandHost&>(*this));
    bindGlossary();
    FHelpFile = (FFilePath / "str.hlp").string();
    keyboardSwitch = true;
    scanTemplateStreamFiles();
    readSettings();
    fastTemplatesIndex();
    accelerators_ = loadAcceleratorTable();
    RebuildSpeedBar(settings_.speedButtons);
    const exchange::ProgramVersionInfo& version = exchange::programVersionInfo();
    AboutBoxDlg1.Comments = QString::fromStdString(version.Comments);
    AboutBoxDlg1.Copyright = QString::fromStdString(version.LegalCopyright);
    AboutBoxDlg1.ProductName = QString::fromStdString(version.InternalName);
    AboutBoxDlg1.Version = QString::fromStdString(version.FileVersion);
    model_->ArmCommand(command::AtomC, text(strings::EditorAtomCaption), nullptr, 0, core::chem::kCarbon, "C");

    StructureWindow1->OnModify = [this](QWidget*) { surfaceModified(); };
    StructureWindow1->OnSelection = [this](QWidget*, int key, exchange::forms::TShiftState shift, int x, int y, int atom,
                                           int bond) {
        SurfaceClick click;
        click.bracket = key;
        click.button = (shift.buttons & Qt::LeftButton) ? 1 : 2;
        click.shift = (shift.keys & Qt::ShiftModifier) != 0;
        click.ctrl = (shift.keys & Qt::ControlModifier) != 0;
        click.position = {x, y};
        click.atom = static_cast<std::uint16_t>(atom);
        click.bond = static_cast<std::uint16_t>(bond);
        model_->Click(click);
    };
    // Replaces the message and returns the former one as a single string, its pieces joined, or an
    // empty string when there was none.
    StructureWindow1->FCommandChange = [this](const std::string& line) {
        const QStringList before = RLMessage->RText();
        RLMessage->SetRText({toQString(line)});
        return before.isEmpty() ? std::string() : before.join(QString()).toStdString();
    };
    StructureWindow1->GroupSelection = [this](QWidget*, int atom, int x, int y, int group) { groupSelected(atom, x, y, group); };
    StructureWindow1->OnActivate = [this](QWidget*, QWidget*, bool activated) {
        if (!activated) {
            if (OnDeactivate) OnDeactivate(this);
            return;
        }
        MakeActive(true, false);
        if (OnActivate) OnActivate(this);
    };
    // The filter gives FormKeyDown the first look at keys typed in the surface and in the record
    // box, before those widgets use them.
    StructureWindow1->installEventFilter(this);
    rxSpinRecord->installEventFilter(this);
    LabelModified->clear();
    loadNamedTemplates();
    LoadCustomControls();
    ComboGroup->addItems(toQString(core::GroupLibraryGetNames()).split('\n', Qt::SkipEmptyParts));
    UpdateCommandStates();
    refreshFormulaInformation();
}

TStructureEditorForm::~TStructureEditorForm() {
    // Saved first, because the lists of custom and speed-bar buttons are read from widgets that
    // are still alive here.
    SaveEditorSettings();
    // The surface's hooks call back into this window: they go before its members do.
    StructureWindow1->OnModify = nullptr;
    StructureWindow1->OnSelection = nullptr;
    StructureWindow1->FCommandChange = nullptr;
    StructureWindow1->GroupSelection = nullptr;
    StructureWindow1->OnActivate = nullptr;
    // dialogs_ is a member and is destroyed before the surface, a child widget that the QWidget
    // base deletes afterwards, so the surface must not keep a pointer to it.
    StructureWindow1->setPrompter(nullptr);
}

void TStructureEditorForm::setPrompter(Prompter* prompter) {
    // Null brings back the window's own dialogs. The surface is handed the effective prompter, so
    // it follows the change at once; a prompter passed in is not owned and must outlive its use
    // here.
    prompter_ = prompter;
    StructureWindow1->setPrompter(&this->prompter());
}

Prompter& TStructureEditorForm::prompter() { return prompter_ != nullptr ? *prompter_ : *dialogs_; }

// ---- layout ----

TShortSpeedButton* TStructureEditorForm::makeButton(QWidget* parent, int tag, const std::string& hint, const QString& glyph) {
    // The number is stored twice: as a field that this window reads and as a property that
    // collectSpeedButtons reads. Hint keeps the whole text, while the tooltip takes the part
    // before the first "|". A button with work of its own has to drop the connection to
    // CommandClick made here.
    auto* button = new TShortSpeedButton(parent);
    button->Tag = tag;
    button->setProperty("Tag", tag);
    button->Hint = hint;
    button->setText(glyph);
    button->setToolTip(toQString(shortHint(hint)));
    QObject::connect(button, &QToolButton::clicked, this, guarded([this, button] { CommandClick(button); }));
    return button;
}

void TStructureEditorForm::buildLayout() {
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    ChemistryPage = new QTabWidget(this);
    ChemistryPage->setObjectName("ChemistryPage");
    ChemistryPage->setFixedHeight(kPageHeight + 4);
    auto* tabs = new TPaletteTabs(*ChemistryPage, this);
    PanelMenuButtons = new QWidget(this);
    PanelMenuButtons->setObjectName("PanelMenuButtons");
    PanelMenuButtons->setFixedHeight(kMenuButtonsHeight);
    PanelMenuButtons->hide();
    whole->addWidget(tabs);
    whole->addWidget(ChemistryPage);
    whole->addWidget(PanelMenuButtons);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    PanelSpeedBar = new QWidget(this);
    PanelSpeedBar->setFixedWidth(kSpeedBarWidth);
    auto* left = new QVBoxLayout(PanelSpeedBar);
    left->setContentsMargins(2, 2, 2, 2);
    PanelEdit = new QWidget(PanelSpeedBar);
    auto* edit = new QVBoxLayout(PanelEdit);
    edit->setContentsMargins(0, 0, 0, 0);
    CheckBoxChiral = new QCheckBox("Chir&al", PanelEdit);
    SpeedChangeMenu = new QPushButton("Change kind of tooolbars", PanelEdit);
    SpeedChangeMenu->setCheckable(true);
    // The long caption is copied to the tooltip before the short one replaces it, so these lines
    // depend on their order.
    SpeedChangeMenu->setToolTip(SpeedChangeMenu->text());
    SpeedChangeMenu->setText("Menu");
    BitOK = new QPushButton("OK", PanelEdit);
    BitOK->setDefault(true);
    BitCancel = new QPushButton("Cancel", PanelEdit);
    LabelModified = new QLabel(PanelEdit);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxChiral, SpeedChangeMenu, BitOK, BitCancel, LabelModified})
        edit->addWidget(w);
    PanelMultidata = new QWidget(PanelSpeedBar);
    auto* multi = new QVBoxLayout(PanelMultidata);
    multi->setContentsMargins(0, 0, 0, 0);
    multi->addWidget(new QLabel("Record no&.", PanelMultidata));
    rxSpinRecord = new QSpinBox(PanelMultidata);
    rxSpinRecord->setRange(0, 1 << 30);
    multi->addWidget(rxSpinRecord);
    BitNew = new QPushButton("N&ew", PanelMultidata);
    multi->addWidget(BitNew);
    PanelMultidata->hide();
    SpeedBar = new QScrollArea(PanelSpeedBar);
    SpeedBar->setObjectName("SpeedBar");
    // Made without a parent, as setWidget takes it over. Its layout has to be in place before that
    // call, and a resizable widget then follows the width of the scroll area, so scrolling is
    // vertical.
    speedBarContents_ = new QWidget;
    auto* speedColumn = new QVBoxLayout(speedBarContents_);
    speedColumn->setContentsMargins(2, 2, 2, 2);
    speedColumn->setSpacing(2);
    speedColumn->setAlignment(Qt::AlignTop);
    SpeedBar->setWidget(speedBarContents_);
    SpeedBar->setWidgetResizable(true);
    SpeedBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->addWidget(PanelEdit);
    left->addWidget(PanelMultidata);
    left->addWidget(SpeedBar, 1);
    StructureWindow1 = new TEditStructure(document_, this);
    StructureWindow1->setObjectName("StructureWindow1");
    StructureWindow1->SetShowPopupMenu(false);
    StructureWindow1->setMouseTracking(true);
    middle->addWidget(PanelSpeedBar);
    middle->addWidget(StructureWindow1, 1);
    whole->addLayout(middle, 1);
    buildStatusBar();
    // The row of the status labels is reached through the parent of RLCommand, so buildStatusBar
    // must have run.
    whole->addWidget(RLCommand->parentWidget());
    ComboGroup = new QComboBox(this);
    ComboGroup->hide();

    buildPalette();
    QObject::connect(BitOK, &QPushButton::clicked, this, guarded([this] { BitOKClick(); }));
    QObject::connect(BitCancel, &QPushButton::clicked, this, guarded([this] { BitCancelClick(); }));
    QObject::connect(BitNew, &QPushButton::clicked, this, guarded([this] { BitNewClick(); }));
    QObject::connect(SpeedChangeMenu, &QPushButton::toggled, this, [this] { SpeedChangeMenuClick(); });
    // clicked comes from the user and not from setChecked, so loading a molecule that ticks the
    // box does not mark the document as changed here. activated on ComboGroup below likewise stays
    // silent when groupSelected sets the index.
    QObject::connect(CheckBoxChiral, &QCheckBox::clicked, this, guarded([this] { document_->setModified(true); }));
    QObject::connect(ChemistryPage, &QTabWidget::currentChanged, this, [this] { UpdateCommandStates(); });
    QObject::connect(rxSpinRecord, &QSpinBox::valueChanged, this, guarded([this] { rxSpinRecordChange(); }));
    QObject::connect(ComboGroup, &QComboBox::activated, this, guarded([this] {
                         ComboGroupChange();
                         model_->FinishPendingInput();
                     }));
}

void TStructureEditorForm::buildStatusBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("PanelStatusBar");
    bar->setFixedHeight(kStatusHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    RLCommand = new exchange::forms::TRString(bar);
    RLCommand->setFixedWidth(112);
    RLMessage = new exchange::forms::TRString(bar);
    RLInfo = new exchange::forms::TRString(bar);
    RLInfo->setFixedWidth(148);
    RLInfo->OnEnd = [this](QWidget*) { runGuarded([this] { refreshFormulaInformation(); }); };
    row->addWidget(RLCommand);
    row->addWidget(RLMessage, 1);
    row->addWidget(RLInfo);
}

// The command table drives both forms of the palette: an entry can give a button on its page, an
// item in its popup menu, or both. They are also listed in paletteButtons_ and menuItems_, through
// which UpdateCommandStates reaches them, so a palette control left out of these lists keeps its
// enabled state.
void TStructureEditorForm::buildPalette() {
    for (int p = 0; p < kPageCount; ++p) {
        pages_[p] = new QWidget;
        ChemistryPage->addTab(pages_[p], pageCaption(static_cast<Page>(p)));
        // A row of buttons from the left; the stretch at its end keeps them together.
        pageRows_[p] = new QHBoxLayout(pages_[p]);
        pageRows_[p]->setContentsMargins(0, 2, 0, 0);
        pageRows_[p]->setSpacing(1);
        pageRows_[p]->setAlignment(Qt::AlignTop);
    }
    for (int m = 0; m <= kCategoryCount; ++m) {
        popups_[m] = new QMenu(this);
        popups_[m]->setObjectName(popupName(static_cast<Popup>(m)));
        QObject::connect(popups_[m], &QMenu::aboutToShow, this, [this, m] {
            // substr drops the first five characters, as name + 5 does for the category buttons,
            // so a popup name must have at least five. The Special menu leaves the last command
            // name standing.
            if (m != static_cast<int>(Popup::Special)) popupCommand_ = std::string(popupName(static_cast<Popup>(m))).substr(5);
        });
    }
    for (const CommandControl& c : commandControls()) {
        if (const CommandInfo* info = findCommand(c.tag); info != nullptr) {
            const int p = static_cast<int>(c.page);
            TShortSpeedButton* button = makeButton(pages_[p], c.tag, std::string(c.caption), QString::fromUtf8(c.glyph));
            button->setObjectName(info->name);
            button->ShortCut = c.shortCut;
            QString tip = QString::fromUtf8(c.caption).remove('&');
            // Replaces the hint given to makeButton by the caption without "&", because
            // CheckShowHintClick rebuilds the tooltips from Hint.
            button->Hint = tip.toStdString();
            button->setToolTip(tip);
            button->setIcon(commandIcon(c.tag));
            pageRows_[p]->addWidget(button);
            paletteButtons_.push_back(button);
        }
        if (c.menuItem != nullptr) {
            QAction* item = popups_[static_cast<int>(c.popup)]->addAction(QString::fromUtf8(c.caption));
            item->setObjectName(c.menuItem);
            item->setData(c.tag);
            QObject::connect(item, &QAction::triggered, this, guarded([this, item] { CommandClick(item); }));
            menuItems_.push_back(item);
        }
    }
    // The glossary is reached only through a speed-bar copy.
    paletteButton(command::GlossaryTemplates)->hide();
    menuItem("Glossary1")->setVisible(false);

    AddTemplate = makeButton(page(Page::Templates), 0, "Add...", "Add...");
    AddTemplate->setObjectName("AddTemplate");
    AddTemplate->setIcon(addIcon(true));
    pageRow(Page::Templates)->addSpacing(6);
    pageRow(Page::Templates)->addWidget(AddTemplate);
    // Cuts the connection to CommandClick made by makeButton; otherwise a click would run that as
    // well as AddTemplateClick.
    QObject::disconnect(AddTemplate, nullptr, this, nullptr);
    QObject::connect(AddTemplate, &QToolButton::clicked, this, guarded([this] { AddTemplateClick(); }));
    AddAtom = makeButton(page(Page::Atoms), 0, "Add...", "Add...");
    AddAtom->setObjectName("AddAtom");
    AddAtom->setIcon(addIcon(false));
    pageRow(Page::Atoms)->addSpacing(6);
    pageRow(Page::Atoms)->addWidget(AddAtom);
    QObject::disconnect(AddAtom, nullptr, this, nullptr);
    QObject::connect(AddAtom, &QToolButton::clicked, this, guarded([this] {
                         if (const int element = askElement(); element > 0) AddCustomAtom(element);
                     }));
    customMenu_ = popupMenu(Popup::Templates)->addMenu("C&ustom");
    customMenu_->setObjectName("Custom1");
    QAction* add = customMenu_->addAction("&Add...");
    add->setObjectName("Add1");
    QObject::connect(add, &QAction::triggered, this, guarded([this] { AddTemplateClick(); }));
    customSeparator_ = customMenu_->addSeparator();
    customSeparator_->setVisible(false);
    CheckShowHint = new QCheckBox("Show hints", page(Page::Options));
    CheckShowHint->setChecked(true);
    pageRow(Page::Options)->addSpacing(8);
    pageRow(Page::Options)->addWidget(CheckShowHint);
    for (QHBoxLayout* row : pageRows_) row->addStretch();
    showHintsItem_ = popupMenu(Popup::Options)->addAction("Show &hints");
    showHintsItem_->setCheckable(true);
    showHintsItem_->setChecked(true);
    // clicked and triggered do not fire when code sets the check mark, so the box and the menu
    // item can set each other without calling back.
    QObject::connect(CheckShowHint, &QCheckBox::clicked, this, [this] { CheckShowHintClick(false); });
    QObject::connect(showHintsItem_, &QAction::triggered, this, [this] { CheckShowHintClick(true); });

    auto* categories = new QHBoxLayout(PanelMenuButtons);
    categories->setContentsMargins(2, 2, 2, 2);
    categories->setSpacing(1);
    for (int m = 0; m < kCategoryCount; ++m) {
        const char* name = popupName(static_cast<Popup>(m));
        // Categories get the numbers -1, -2 and so on: the + 1 keeps the first one off 0, the
        // number of a button without a command. The text is the first two characters of the name
        // after its five-character prefix.
        TShortSpeedButton* button = makeButton(PanelMenuButtons, -(m + 1), std::string(name + 5), QString::fromUtf8(name + 5, 2));
        button->setFixedSize(25, 25);
        button->setIcon(categoryIcon(m));
        button->setObjectName(QString("ShortSpeed") + name);
        categories->addWidget(button);
        paletteButtons_.push_back(button);
    }
    categories->addStretch();
    ChemistryPage->setCurrentIndex(static_cast<int>(Page::Edit));
}

TShortSpeedButton* TStructureEditorForm::paletteButton(int tag) const {
    for (TShortSpeedButton* b : paletteButtons_)
        if (b->Tag == tag) return b;
    return nullptr;
}

// Custom buttons share one number per kind, so this gives the first of that kind on its page, or
// null for another number.
TShortSpeedButton* TStructureEditorForm::customButton(int tag) const {
    if (tag != command::CustomTemplate && tag != command::CustomAtom) return nullptr;
    for (QObject* child : page(tag == command::CustomTemplate ? Page::Templates : Page::Atoms)->children())
        if (auto* b = dynamic_cast<TShortSpeedButton*>(child); b && b->Tag == tag) return b;
    return nullptr;
}

QAction* TStructureEditorForm::menuItem(const char* name) const {
    for (QAction* item : menuItems_)
        if (item->objectName() == name) return item;
    return nullptr;
}

// The buttons in creation order, which RebuildSpeedBar makes the order on the bar and
// SaveEditorSettings stores. The result is a copy of the child list, so the caller may delete the
// buttons while going through it.
std::vector<TShortSpeedButton*> TStructureEditorForm::speedBarButtons() const {
    std::vector<TShortSpeedButton*> buttons;
    for (QObject* child : speedBarContents_->children())
        if (auto* b = dynamic_cast<TShortSpeedButton*>(child)) buttons.push_back(b);
    return buttons;
}

void TStructureEditorForm::SpeedChangeMenuClick() {
    ChemistryPage->setVisible(!SpeedChangeMenu->isChecked());
    PanelMenuButtons->setVisible(SpeedChangeMenu->isChecked());
}

// fromMenu names the control the user touched; its state is copied to the other one. With hints
// off the tooltips are emptied, and Hint keeps the text for switching them on again.
void TStructureEditorForm::CheckShowHintClick(bool fromMenu) {
    if (fromMenu) CheckShowHint->setChecked(showHintsItem_->isChecked());
    else showHintsItem_->setChecked(CheckShowHint->isChecked());
    const bool on = CheckShowHint->isChecked();
    for (TShortSpeedButton* b : paletteButtons_) b->setToolTip(on ? toQString(shortHint(b->Hint)) : QString());
}

// ---- settings ----

void TStructureEditorForm::readSettings() {
    const EditorSettings defaults = settingsOf(document_->molecule(), FFilePath);
    try {
        const platform::SettingsStore store(kEditorSettingsKey);
        settings_ = readEditorSettings(store, defaults);
    } catch (const platform::Exception&) {
        settings_ = defaults;  // unreadable settings keep the defaults
    }
    // Templates that do not load are dropped from the list, so settings_ then names just those
    // that did.
    std::vector<std::string> loaded;
    for (const std::string& path : settings_.customTemplates)
        if (AddCustomTemplateFile(path)) loaded.push_back(path);
    settings_.customTemplates = loaded;
    for (const int code : settings_.customAtoms) AddCustomAtom(code);
    applySettings(settings_, document_->molecule());
    StructureWindow1->setFont(exchange::forms::fontOfLogFont(settings_.font));
    FHelpFile = settings_.helpFile;
    if (CheckShowHint->isChecked() != settings_.showHint) {
        CheckShowHint->setChecked(settings_.showHint);
        // setChecked does not raise clicked, so the handler has to be called here to bring the
        // menu item and the tooltips into line.
        CheckShowHintClick(false);
    }
    FAutoCheckSyntax = settings_.autoCheckSyntax;
    FPeriodicColor = settings_.periodicTableColor;
    FNSpeedButtons = static_cast<int>(settings_.speedButtons.size());
    const std::filesystem::path templates = platform::findIgnoringCase(FFilePath, "VEXIL.TPL");
    FTemplateName = templates.empty() ? std::string() : templates.string();
    // Without a template file the name is empty and the test is not made; IsCommandEnabled takes
    // the empty name as the sign that the file is absent.
    aminoAcidsAvailable_ = !FTemplateName.empty() && aminoAcidsAvailable(FTemplateName);
}

void TStructureEditorForm::SaveEditorSettings() {
    EditorSettings s = settingsOf(document_->molecule(), FFilePath);
    s.autoCheckSyntax = FAutoCheckSyntax;
    s.periodicTableColor = FPeriodicColor;
    // The custom templates stand right of the Add button, the template files left of it.
    QHBoxLayout* templates = pageRow(Page::Templates);
    // Spacers have no widget, and the cast of a null pointer gives null, so they are passed over.
    // Walking the layout gives the templates in the order shown.
    for (int k = templates->indexOf(AddTemplate) + 1; k < templates->count(); ++k)
        if (auto* b = dynamic_cast<TShortSpeedButton*>(templates->itemAt(k)->widget()); b && b->Tag == command::CustomTemplate)
            s.customTemplates.push_back(shortHint(b->Hint));
    // The hint of a custom atom begins with its symbol, which is turned back into the code that
    // readSettings hands to AddCustomAtom.
    for (QObject* child : page(Page::Atoms)->children())
        if (auto* b = dynamic_cast<TShortSpeedButton*>(child); b && b->Tag == command::CustomAtom)
            s.customAtoms.push_back(core::TAtomArray::PositionOfAtom(shortHint(b->Hint)));
    for (TShortSpeedButton* b : speedBarButtons()) s.speedButtons.push_back(b->Tag);
    // Called as the window closes, where nothing may escape: settings that cannot be written are
    // left as they were.
    platform::absorbAnyFailure(
        [&] {
            platform::SettingsStore store(kEditorSettingsKey);
            writeEditorSettings(store, s);
            store.save();
        },
        [](const std::exception&) {});
}

// ---- speed bar ----

void TStructureEditorForm::RebuildSpeedBar(const std::vector<int>& numbers) {
    for (TShortSpeedButton* b : speedBarButtons()) delete b;
    int made = 0;
    // The limit counts entries of numbers, including those skipped for want of a button. With 5,
    // 8, 7 where 8 has no button, two copies are made and FNSpeedButtons becomes 2.
    for (std::size_t k = 0; k < numbers.size() && k < kMaxSpeedButtons; ++k) {
        TShortSpeedButton* source = paletteButton(numbers[k]);
        const bool custom = source == nullptr;
        if (custom) source = customButton(numbers[k]);
        if (source == nullptr) continue;  // a command without a button has no picture to copy
        TShortSpeedButton* copy = makeButton(speedBarContents_, source->Tag, source->Hint, source->text());
        copy->setIcon(source->icon());
        if (custom) {
            // A custom button's work is its own (its file, its element): the copy clicks it.
            QObject::disconnect(copy, nullptr, this, nullptr);
            // The guarded pointer turns null when the original is deleted, for the bar does not
            // own it; a click on the copy then does nothing.
            QObject::connect(copy, &QToolButton::clicked, this, [original = QPointer<TShortSpeedButton>(source)] {
                if (original) original->click();
            });
        }
        copy->setAutoRaise(false);
        speedBarContents_->layout()->addWidget(copy);
        ++made;
    }
    SpeedBar->setVisible(made > 0);
    FNSpeedButtons = made;
}

// ---- status lines and availability ----

void TStructureEditorForm::ShowCommandStatus(const std::string& first, const std::string& second, const std::string& message) {
    RLCommand->SetRText({toQString(first), toQString(second)});
    RLMessage->SetRText({toQString(message)});
}

// A command can need two picks. FirstDone selects which set applies: what the surface may
// highlight under the pointer and the three texts for the status line.
void TStructureEditorForm::ShowSelectionPrompt() {
    const TSelection& s = model_->selection();
    TEditStructure& surface = *StructureWindow1;
    if (s.FirstDone) {
        surface.SetHighlightAtom(s.SecondAtomSelection);
        surface.SetHighlightBond(s.SecondBondSelection);
        surface.SetEmptyNotify(s.SecondEmptySelection);
        surface.SetHighlightBracket(s.SecondBracketSelection);
        ShowCommandStatus(s.CM4, s.CM5, s.CM6);
    } else {
        surface.SetHighlightAtom(s.IsAtomSelection);
        surface.SetHighlightBond(s.IsBondSelection);
        surface.SetEmptyNotify(s.IsEmptySelection);
        surface.SetHighlightBracket(s.IsBracketSelection);
        ShowCommandStatus(s.CM1, s.CM2, s.CM3);
    }
    // Read back from the message label, so this has to follow ShowCommandStatus.
    surface.setToolTip(RLMessage->RText().join(QString()));
}

// Completes the model's context with what the window knows, such as the template file, the
// clipboard and the help file, and leaves the decision to the free function.
bool TStructureEditorForm::IsCommandEnabled(int number) const {
    CommandContext c = model_->context();
    c.modified = document_->modified();
    c.clipboardHasStructure = StructureWindow1->HasValidClipboardData();
    c.templateFileFound = !FTemplateName.empty();
    c.glossaryBound = glossaryBound();
    c.aminoAcidsAvailable = aminoAcidsAvailable_;
    c.fastTemplatesExist = fastTemplates_ && fastTemplates_->count() > 0;
    std::error_code error;
    // This overload reports trouble in error rather than throwing, so an unreadable path simply
    // counts as absent.
    c.helpFileFound = !FHelpFile.empty() && std::filesystem::is_regular_file(FHelpFile, error);
    // Needs the editor:: prefix, as the plain name would find this member.
    return editor::IsCommandEnabled(number, c);
}

void TStructureEditorForm::UpdateCommandStates() {
    if (!model_) return;
    for (TShortSpeedButton* b : paletteButtons_) b->setEnabled(IsCommandEnabled(b->Tag));
    for (QAction* item : menuItems_) item->setEnabled(IsCommandEnabled(item->data().toInt()));
    for (TShortSpeedButton* b : speedBarButtons()) b->setEnabled(IsCommandEnabled(b->Tag));
}

void TStructureEditorForm::surfaceModified() {
    // A bracket the brackets window was editing may be gone or another one now (unless the change
    // is the brackets window's own).
    if (!bracketWindowWrites_) brackets_->MoleculeChanged();
    // The owner is told last, when the buttons and the label already show the new state.
    UpdateCommandStates();
    LabelModified->setText(document_->modified() ? "Modified" : QString());
    if (OnModify) OnModify(this);
}

void TStructureEditorForm::refreshFormulaInformation() {
    geometry::TEditedMolecule& mol = document_->molecule();
    QStringList lines{toQString(text(strings::EditorBruttoFormula))};
    // An empty structure is not calculated again and may still carry former figures, which is why
    // the loops and the weight below test nAtoms themselves.
    if (mol.nAtoms() > 0) {
        mol.DefineConn();
        mol.DetermineFormula();
    }
    const core::TFormula& formula = mol.BFormula();
    // For C 2, H 6 and O 1 this adds C, &2, H, &6 and O, with an empty string after each; a count
    // of 1 is left out.
    for (int k = 0; k < formula.ND && mol.nAtoms() > 0; ++k) {
        lines << toQString(core::TAtomArray::SymbolOfAtom(formula.EList[k])) << QString();
        if (formula.ENumber[k] > 1) lines << QString("&%1").arg(formula.ENumber[k]) << QString();
    }
    if (formula.IQ != 0)
        lines << QString() << "+"
              << "?" << QString();
    lines << QString() << toQString(text(strings::EditorMolecularWeight))
          << QString::number(mol.nAtoms() > 0 ? mol.MolWeight() : 0.0, 'f', 2) << toQString(text(strings::EditorComposition));
    const double weight = mol.MolWeight();
    for (int k = 0; k < formula.ND && weight > 0 && mol.nAtoms() > 0; ++k) {
        // Mass share in per cent: two carbons of 12.011 in a weight of 46.069 give 52.14. The
        // loop's weight > 0 test keeps the division from a zero weight.
        const double share = core::TAtomArray::MassOfAtom(formula.EList[k]) * formula.ENumber[k] * 100 / weight;
        lines << QString() << toQString(core::TAtomArray::SymbolOfAtom(formula.EList[k])) + "-" << QString::number(share, 'f', 2)
              << "%;  ";
    }
    RLInfo->SetRText(lines);
}

// ---- CommandHost ----

void TStructureEditorForm::pendingInputFinished() {
    // Undoes what groupSelected set up: the box goes, the keyboard switch is on again and OK is
    // the default button once more.
    ComboGroup->hide();
    keyboardSwitch = true;
    BitOK->setDefault(true);
}

void TStructureEditorForm::beep() { QApplication::beep(); }

bool TStructureEditorForm::modifierHeld() const {
    // Asks the system for the keys held now; the state kept from the last event could be out of
    // date.
    return (QGuiApplication::queryKeyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

void TStructureEditorForm::clearHighlight() { StructureWindow1->ForgetHighlight(); }

void TStructureEditorForm::afterOperation() {
    // The surface looks again at what lies under the pointer now that the structure changed (a
    // drag does so when it ends).
    StructureWindow1->LookAgainUnderPointer();
    refreshFormulaInformation();
}

void TStructureEditorForm::hideBracketsWindow() { brackets_->hide(); }

void TStructureEditorForm::showBracketsWindow() {
    if (!bracketsPlaced_) {
        // The first time in the window's life it goes to the right edge of the screen.
        const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
        // On a screen from 0 to 1919 a frame 300 wide goes to x = 1619. bracketsPlaced_ lets later
        // calls leave the window where the user moved it.
        brackets_->move(screen.right() - brackets_->frameGeometry().width(), 0);
        bracketsPlaced_ = true;
    }
    brackets_->show();
}

void TStructureEditorForm::bracketAdded(int bracketNo) { brackets_->SafeChangeAndFill(bracketNo); }
void TStructureEditorForm::bracketChosen(int bracketNo) { brackets_->SetCurrentBracket(bracketNo); }

void TStructureEditorForm::runDialog(const std::function<void()>& dialog) {
    keyboardSwitch = false;
    // Restores the switch even when the dialog throws. It is set to true and not to its former
    // value.
    const platform::ScopeExit restore([] { keyboardSwitch = true; });
    dialog();
}

// ---- the group-name box ----

void TStructureEditorForm::groupSelected(int atom, int x, int y, int group) {
    groupAtom_ = atom;
    // x and y are relative to the surface, the box to the window, so the surface's position is
    // added: with the surface at 71, x = 100 gives 163. The box thus starts eight pixels left of
    // and above the point.
    ComboGroup->move(x + StructureWindow1->x() - 8, y + StructureWindow1->y() - 8);
    const std::string name = group < 1 ? std::string("Me") : core::GroupLibraryGetSingleName(group, 0);
    const int index = ComboGroup->findText(toQString(name));
    if (index >= 0) ComboGroup->setCurrentIndex(index);
    ComboGroup->show();
    ComboGroup->raise();
    BitOK->setDefault(false);
    keyboardSwitch = false;
    // Applies the shown group at once, without waiting for the user to choose.
    ComboGroupChange();
}

void TStructureEditorForm::ComboGroupChange() {
    geometry::TEditedMolecule& mol = document_->molecule();
    // Atom numbers start at 1. The number was kept from groupSelected, and the structure may have
    // lost atoms since.
    if (groupAtom_ < 1 || static_cast<std::uint32_t>(groupAtom_) > mol.nAtoms()) return;
    const int group = std::max(0, core::GroupLibraryGetIndex(ComboGroup->currentText().toStdString()));
    if (group > 0 && mol.atoms().GetPeriodicPosition(groupAtom_) == core::chem::kGroupAtom) {
        // The atom is a copy, so the new GroupID takes effect with PutData.
        core::TSingleAtom atom = mol.atoms().GetData(groupAtom_);
        atom.GroupID = static_cast<std::uint16_t>(group);
        mol.atoms().PutData(groupAtom_, atom);
    }
    StructureWindow1->update();
}

// ---- keys ----

bool TStructureEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // true ends the event here, so a key used as a command does not reach the widget as well.
        if (FormKeyDown(key->key(), key->modifiers())) return true;
    }
    if (watched == StructureWindow1 && event->type() == QEvent::Enter) ShowSelectionPrompt();
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        if (auto* button = dynamic_cast<TShortSpeedButton*>(watched);
            button && (button->Tag == command::CustomTemplate || button->Tag == command::CustomAtom)) {
            customControlMouseDown(button);
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

void TStructureEditorForm::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
}

void TStructureEditorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    StructureWindow1->setFocus();
    if (!damagedFilesTold_ && !damagedFiles_.empty()) {
        // Set before the timer runs, so showing the window again does not queue the message twice.
        damagedFilesTold_ = true;
        // After the window is up, so that the box stands over it.
        QTimer::singleShot(0, this, [this] {
            std::string lines;
            for (const std::string& file : damagedFiles_) lines += (lines.empty() ? "" : "\n") + file;
            prompter().showMessage(MessageKind::Warning, lines);
        });
    }
}

}  // namespace editor::forms

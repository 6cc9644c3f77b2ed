/*
 * Lets the user edit the options of a structure window on six tabs and carries the result back to
 * the caller. The caller passes option references, colours and a molecule through the Set methods
 * before the first show; their values are copied into opening_ and shown in the controls. Apply
 * writes back the font, colours and view options, OK writes the edit and search options as well
 * and stores the display settings, and Cancel puts the opening copies back. Metafile edits reach
 * the molecule at once and redraw the preview, with notifying_ holding them back while code fills
 * the controls.
 */
#include "exchange/forms/options_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "exchange/display_options.h"
#include "exchange/forms/structure_window.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/screen.h"
#include "platform/scaled_canvas.h"

namespace exchange::forms {

namespace {

// Side of the square preview in inches. rebuildPreview uses it both for the metafile frame and for
// the size given to MetafileSave, so the two must keep agreeing.
constexpr double kPreviewInches = 2.0;

// Combo position of each value: On is 0, Off is 1, Hetero is 2, in the order of the items set in
// buildViewTab. An unlisted value gives -1, which selectItem ignores.
int hydrogenItem(core::TOption1Flags v) { return v == core::hs_On ? 0 : v == core::hs_Off ? 1 : v == core::hs_Hetero ? 2 : -1; }
// Inverse of hydrogenItem for 0 to 2. Every other number, -1 included, falls through to hs_Hetero,
// so writeShared checks for a selected item before calling it.
core::TOption1Flags hydrogenOf(int item) { return item == 0 ? core::hs_On : item == 1 ? core::hs_Off : core::hs_Hetero; }
int stereoItem(core::TOption3Flags v) { return v == core::st_Color ? 0 : v == core::st_Symbol ? 1 : v == core::st_Off ? 2 : -1; }
// Falls through to st_Off in the same way, so it too needs a checked index.
core::TOption3Flags stereoOf(int item) { return item == 0 ? core::st_Color : item == 1 ? core::st_Symbol : core::st_Off; }

// A value from 0 to 2 selects its item; any other leaves the combo as it is.
void selectItem(QComboBox* combo, int item) {
    if (item >= 0 && item <= 2) combo->setCurrentIndex(item);
}

QDoubleSpinBox* doubleSpin(double min, double max, double step, int decimals) {
    auto* spin = new QDoubleSpinBox;
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    return spin;
}

// A caption with an accelerator names the control beside it, so that the "&" marks its key.
void linkBuddies(QGridLayout* grid) {
    // Runs after the grid has been filled, since it pairs whatever stands in columns 0 and 1 of
    // each row. Rows that hold nothing or start with a check box give no label and are skipped.
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem* left = grid->itemAtPosition(row, 0);
        QLayoutItem* right = grid->itemAtPosition(row, 1);
        auto* label = left ? qobject_cast<QLabel*>(left->widget()) : nullptr;
        // A label spanning both columns is found at both positions. "Interline distances in" on
        // the metafile tab is such a row, and without the last test it would become its own buddy.
        if (label && right && right->widget() && right->widget() != label) label->setBuddy(right->widget());
    }
}

}  // namespace

TEOptions::TEOptions(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Editor Options");
    setToolTip("Structure window options");
    auto* layout = new QVBoxLayout(this);
    MainPage = new QTabWidget(this);
    layout->addWidget(MainPage);
    // The Tab values double as page indexes in updateApply and showEvent, so the pages must be
    // added in the order of those values.
    buildFontTab(addTab("&Font", kFontTab));
    buildColorsTab(addTab("&Colors", kColorsTab));
    buildViewTab(addTab("&View", kViewTab));
    buildEditTab(addTab("&Edit", kEditTab));
    buildMetafileTab(addTab("&Metafile", kMetafileTab));
    buildSearchTab(addTab("&Search", kSearchTab));
    layout->addLayout(buildButtons());
    // Connected only after the pages and buttons exist: adding the first page already changes the
    // current index, and updateApply needs ButtonApply.
    connect(MainPage, &QTabWidget::currentChanged, this, [this] { updateApply(); });
    // Metafile controls stay silent until SetMolecule has filled them, so that no default value of
    // a spin box is written to a molecule.
    notifying_ = false;
}

TEOptions::~TEOptions() = default;

// A page with its "Refresh" lamp at the top right; the tab's controls go into the layout below it.
QVBoxLayout* TEOptions::addTab(const char* caption, Tab tab) {
    auto* page = new QWidget;
    MainPage->addTab(page, caption);
    auto* refreshLabel = new QLabel("Refresh");
    refreshLabel->setObjectName("RefreshLabel");
    Lights[tab] = new TGraphicLight;
    Lights[tab]->SetActiveLight(alGray);
    Lights[tab]->SetDarkLite(false);
    // The lamp doubles as a button: a click takes its own tab back to the opening values through
    // refresh.
    Lights[tab]->OnClick = [this, tab] { refresh(tab); };
    auto* lamp = new QVBoxLayout;
    lamp->setSpacing(2);
    lamp->addWidget(refreshLabel, 0, Qt::AlignHCenter);
    lamp->addWidget(Lights[tab], 0, Qt::AlignHCenter);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addLayout(lamp);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->addLayout(top);
    return layout;
}

void TEOptions::buildFontTab(QVBoxLayout* page) {
    NonModalFontDialog1 = new TNonModalFontDialog;
    // rebuildPreview also copies the chosen font into a molecule that has atoms, so a font edit
    // reaches it before Apply or OK; ButtonCancelClick restores the font.
    NonModalFontDialog1->OnChange = [this] {
        changed(kFontTab);
        rebuildPreview();
    };
    page->addWidget(NonModalFontDialog1);
    page->addStretch();
}

void TEOptions::buildColorsTab(QVBoxLayout* page) {
    const char* captions[] = {"&Foreground", "&Background", "&Label", "&R or E stereo", "&S or Z stereo", "&Unknown stereo"};
    const char* hints[] = {"Atoms and bonds will be drawn with this color",
                           "Background color of structure window",
                           "Auxillary information will be displayed using this color",
                           "R-Atoms and E-bonds will be drawn with this color",
                           "S-Atoms and Z-bonds will be drawn with this color",
                           "Atoms and bonds with unknown stereo attributes will be drawn with this color"};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(22);
    // Position k in these arrays stands for reference colour k + 1 of the molecule, so reordering
    // the captions would attach them to other colours.
    for (int k = 0; k < 6; ++k) {
        auto* caption = new QLabel(captions[k]);
        ColorGrids[k] = new TSelectedColorGrid;
        ColorGrids[k]->setToolTip(hints[k]);
        ColorGrids[k]->OnChange = [this] { changed(kColorsTab); };
        caption->setBuddy(ColorGrids[k]);
        // Three colours to a row, each caption above its grid: k = 4 puts the caption in row 2,
        // column 1 and its grid in row 3, column 1.
        grid->addWidget(caption, 2 * (k / 3), k % 3);
        grid->addWidget(ColorGrids[k], 2 * (k / 3) + 1, k % 3);
    }
    grid->setColumnStretch(3, 1);
    page->addLayout(grid);
    page->addStretch();
}

void TEOptions::buildViewTab(QVBoxLayout* page) {
    CheckRunLabel = new QCheckBox("Stop running string");
    HydrogenCombo = new TBitmapCombo;
    // The order must match hydrogenItem and hydrogenOf. The index itself is also what OK puts into
    // the stored display settings.
    HydrogenCombo->setItems({"Show", "Hide", "Hetero"});
    HydrogenCombo->setToolTip("Recommended to select Show");
    DoubleCombo = new TBitmapCombo;
    // The index is cast straight to and from core::TOption5Flags, so the items must follow the
    // numeric order of that enum.
    DoubleCombo->setItems({"Small", "Normal", "Large"});
    DoubleCombo->setToolTip("Recommended to set Normal");
    StereoCombo = new TBitmapCombo;
    StereoCombo->setItems({"Color", "Symbol", "None"});
    StereoCombo->setToolTip("Recommended to set Color");
    CheckStereoBond = new QCheckBox("Show Stereo &Bonds");
    CheckStereoBond->setToolTip("Show stereo bonds as they are drawn or as single. Recommended is On");
    CheckAtomNumbers = new QCheckBox("Show Atom &Numbers");
    CheckAtomNumbers->setToolTip("Show atom numbers. Recommended is Off");
    CheckAutoFit = new QCheckBox("Auto &Fit Structure");
    CheckAutoFit->setToolTip("Auto-fit the structure if the structure window is resized. Recommended is On");
    CheckFontScale = new QCheckBox("&Auto Scale Font");
    CheckFontScale->setToolTip("Auto-scale the text if the structure window is resized. Recommended is On");
    auto* view = new QGridLayout;
    view->addWidget(CheckRunLabel, 0, 0, 1, 2);
    view->addWidget(new QLabel("Default &hydrogens"), 1, 0);
    view->addWidget(HydrogenCombo, 1, 1);
    view->addWidget(new QLabel("&Double bond spacing"), 2, 0);
    view->addWidget(DoubleCombo, 2, 1);
    view->addWidget(new QLabel("&Stereoatoms/Stereobonds"), 3, 0);
    view->addWidget(StereoCombo, 3, 1);
    view->addWidget(CheckStereoBond, 4, 0, 1, 2);
    view->addWidget(CheckAtomNumbers, 5, 0, 1, 2);
    view->addWidget(CheckAutoFit, 6, 0, 1, 2);
    view->addWidget(CheckFontScale, 7, 0, 1, 2);
    view->setRowStretch(8, 1);
    linkBuddies(view);
    page->addLayout(view);
    // These signals also fire when showViewCopies changes a control, so handing options over
    // lights the lamp too; showEvent turns it gray again before the user starts.
    for (QComboBox* combo : {HydrogenCombo, DoubleCombo, StereoCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { changed(kViewTab); });
    for (QCheckBox* check : {CheckRunLabel, CheckStereoBond, CheckAtomNumbers, CheckAutoFit, CheckFontScale})
        connect(check, &QCheckBox::toggled, this, [this] { changed(kViewTab); });
}

void TEOptions::buildEditTab(QVBoxLayout* page) {
    CheckAtomShift = new QCheckBox("&Redraw: Automatically move atoms if atom coordinates are the same");
    CheckAtomShift->setToolTip("Recommended is Off");
    CheckFlip = new QCheckBox("&Flip command: Available at any stage of edition");
    CheckFlip->setToolTip("Turn On on small structures, off - at large");
    CheckSyntax = new QCheckBox("&Authomatic check syntax on exit");
    CheckSyntax->setToolTip("Recommended value - On");
    CheckTable = new QCheckBox("Periodic table: show color");
    SpinBondRedraw = new QSpinBox;
    // Both spin boxes end up in a std::uint8_t option, so their upper limits must stay at or below
    // 255 for the casts in ButtonOKClick to keep the value.
    SpinBondRedraw->setRange(2, 200);
    SpinBondRedraw->setValue(10);
    SpinCompass = new QSpinBox;
    SpinCompass->setRange(3, 36);
    SpinCompass->setValue(12);
    auto* edit = new QGridLayout;
    edit->addWidget(CheckAtomShift, 0, 0, 1, 2);
    edit->addWidget(CheckFlip, 1, 0, 1, 2);
    edit->addWidget(CheckSyntax, 2, 0, 1, 2);
    edit->addWidget(CheckTable, 3, 0, 1, 2);
    edit->addWidget(new QLabel("&Redraw bond ratio 1:"), 4, 0);
    edit->addWidget(SpinBondRedraw, 4, 1);
    auto* compassLabel = new QLabel("&Compass: Number of points");
    // showEvent looks the label up by this name to hide it together with its spin box, as no
    // member points to it.
    compassLabel->setObjectName("LabelCompass");
    edit->addWidget(compassLabel, 5, 0);
    edit->addWidget(SpinCompass, 5, 1);
    edit->setRowStretch(6, 1);
    linkBuddies(edit);
    page->addLayout(edit);
    for (QCheckBox* check : {CheckAtomShift, CheckFlip, CheckSyntax, CheckTable})
        connect(check, &QCheckBox::toggled, this, [this] { changed(kEditTab); });
    for (QSpinBox* spin : {SpinBondRedraw, SpinCompass})
        connect(spin, &QSpinBox::valueChanged, this, [this] { changed(kEditTab); });
}

void TEOptions::buildMetafileTab(QVBoxLayout* page) {
    SpinAngle = doubleSpin(0.1, 30, 0.5, 1);
    SpinAngle->setToolTip("Recommended - 10 degrees");
    SpinEither = doubleSpin(0.001, 0.2, 0.001, 3);
    SpinEither->setToolTip("Recommended value - 0.05 inches");
    SpinWidth = doubleSpin(0.001, 0.1, 0.001, 3);
    SpinWidth->setToolTip("Recommended value - 0.015 inches");
    auto* metafile = new QGridLayout;
    metafile->addWidget(new QLabel("&Up/Down bond angle (degrees)"), 0, 0);
    metafile->addWidget(SpinAngle, 0, 1);
    metafile->addWidget(new QLabel("&EITHER bond amplitude (inches)"), 1, 0);
    metafile->addWidget(SpinEither, 1, 1);
    metafile->addWidget(new QLabel("Bond &width (inches)"), 2, 0);
    metafile->addWidget(SpinWidth, 2, 1);
    // The labels of a metafile take the label font's height: the font height is never asked for.
    SpinHeight = new QSpinBox;
    SpinHeight->setRange(1, 36);
    SpinHeight->setToolTip("Recommended value - 10");
    SpinHeight->setEnabled(false);
    auto* heightLabel = new QLabel("Font &height (points)");
    metafile->addWidget(heightLabel, 3, 0);
    metafile->addWidget(SpinHeight, 3, 1);
    heightLabel->hide();
    SpinHeight->hide();
    metafile->addWidget(new QLabel("Interline distances in"), 4, 0, 1, 2);
    const char* distanceCaptions[] = {"&Acyclic double bond", "&Cyclic double bond", "&Triple bond"};
    const char* distanceHints[] = {"Recommended value - 0.02 inches", "Recommended value - 0.02 inches",
                                   "Recommended value 0.015 inches"};
    // Sets the numbering used for distances throughout: 0 acyclic, 1 cyclic, 2 triple.
    // distanceSpin, showMetafileCopies and writeMetafileValues rely on the same order.
    QDoubleSpinBox** distanceSpins[] = {&SpinAcyclic, &SpinCyclic, &SpinTriple};
    for (int d = 0; d < 3; ++d) {
        auto* group = new QGroupBox(distanceCaptions[d]);
        auto* row = new QHBoxLayout(group);
        // Index 0 is inches and index 1 per cents. The group box is the parent of both buttons,
        // which makes the pair exclusive without touching the pairs of the other two distances.
        DistanceUnits[d] = {new QRadioButton("Inches"), new QRadioButton("Per cents")};
        row->addWidget(DistanceUnits[d][0]);
        row->addWidget(DistanceUnits[d][1]);
        *distanceSpins[d] = doubleSpin(0.001, 0.1, 0.001, 3);
        (*distanceSpins[d])->setToolTip(distanceHints[d]);
        row->addWidget(*distanceSpins[d]);
        metafile->addWidget(group, 5 + d, 0, 1, 2);
        for (int unit = 0; unit < 2; ++unit)
            connect(DistanceUnits[d][unit], &QRadioButton::toggled, this, [this, d, unit](bool on) {
                // Choosing one unit toggles both buttons, one off and one on. Acting only on the
                // one that goes on converts the distance once.
                if (on) switchUnits(d, unit == 1);
            });
    }
    for (QDoubleSpinBox* spin : {SpinAngle, SpinEither, SpinWidth, SpinAcyclic, SpinCyclic, SpinTriple})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            // Set to false while code changes several controls, so that a half-filled set of
            // values is neither written to the molecule nor marked as an edit.
            if (!notifying_) return;
            changed(kMetafileTab);
            writeMetafileValues();
            rebuildPreview();
        });
    // The preview is drawn at its size on paper, two inches wide; the view onto it may grow.
    auto* scroll = new QScrollArea;
    scroll->setMinimumSize(209, 185);
    PaintBox1 = new QWidget;
    PaintBox1->setFixedSize(450, 450);
    // The preview widget has no class of its own; eventFilter does its painting.
    PaintBox1->installEventFilter(this);
    scroll->setWidget(PaintBox1);
    metafile->addWidget(scroll, 0, 2, 9, 1);
    metafile->setColumnStretch(2, 1);
    linkBuddies(metafile);
    page->addLayout(metafile);
}

void TEOptions::buildSearchTab(QVBoxLayout* page) {
    ComboCharge = new TBitmapCombo;
    ComboCharge->setItems({"ch_Yes", "ch_No"});
    ComboCharge->setToolTip("Recommended - Yes");
    ComboIsotope = new TBitmapCombo;
    ComboIsotope->setItems({"is_Yes", "is_No"});
    ComboIsotope->setToolTip("Recommended value - No");
    ComboStereo = new TBitmapCombo;
    // The index is cast to and from core::TOption12Flags, so the items must keep the numeric order
    // of that enum.
    ComboStereo->setItems({"Exact", "Ignore", "Replace"});
    ComboStereo->setToolTip("Recommended value - Replace");
    ComboSemipolar = new TBitmapCombo;
    ComboSemipolar->setItems({"Unique", "AsDouble"});
    ComboSemipolar->setToolTip("Recommended value - Equal Double");
    const char* captions[] = {"&Charge sensitivity", "&Isotope sensitivity", "&Stereo sensitivity", "Semi&polar bond"};
    TBitmapCombo* combos[] = {ComboCharge, ComboIsotope, ComboStereo, ComboSemipolar};
    auto* search = new QGridLayout;
    for (int k = 0; k < 4; ++k) {
        search->addWidget(new QLabel(captions[k]), k, 0);
        search->addWidget(combos[k], k, 1);
        connect(combos[k], &QComboBox::currentIndexChanged, this, [this] { changed(kSearchTab); });
    }
    search->setRowStretch(4, 1);
    linkBuddies(search);
    page->addLayout(search);
}

QHBoxLayout* TEOptions::buildButtons() {
    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton("OK");
    ButtonCancel = new QPushButton("Cancel");
    ButtonApply = new QPushButton("&Apply");
    ButtonHelp = new QPushButton("&Help");
    buttons->addStretch();
    for (QPushButton* button : {ButtonOK, ButtonCancel, ButtonApply, ButtonHelp}) buttons->addWidget(button);
    ButtonOK->setDefault(true);
    ButtonHelp->setEnabled(false);  // there is no help system behind it here
    ButtonApply->setEnabled(false);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
    return buttons;
}

// Red means that a control of the tab has changed since the dialog was first shown or the tab was
// last refreshed. It is the one state in which refresh reacts.
void TEOptions::changed(Tab tab) { Lights[tab]->SetActiveLight(alRed); }

// ---- handing over ----

void TEOptions::SetReferenceColor(geometry::TDrawMolecule* colours) {
    // The pointer is kept for writing back, so the object has to outlive its use by the buttons.
    // With null the grids stay as they are, and Apply, OK and Cancel leave the reference colours
    // alone.
    colours_ = colours;
    if (!colours) return;
    for (int k = 0; k < 6; ++k) {
        // Reference colours are numbered from 1 to 6, the arrays here from 0 to 5.
        opening_.colours[k] = colours->GetReferenceColor(k + 1);
        ColorGrids[k]->SetFColor(toQColor(opening_.colours[k]));
    }
}

// The pattern of the option setters that follow: keep the reference, copy its present value for
// Cancel and refresh, then show the tab's copies. A reference that tests false leaves its control
// alone and is never written to. The whole tab is shown again, so a call made after the user has
// edited it would reset its other controls that have an option behind them.
void TEOptions::SetIOPT1(OptionRef<core::TOption1Flags> value) {
    hydrogenDisplay_ = std::move(value);
    if (hydrogenDisplay_) opening_.hydrogenDisplay = hydrogenDisplay_.get();
    showViewCopies();
}
void TEOptions::SetIOPT2(OptionRef<bool> value) {
    stereoBonds_ = std::move(value);
    if (stereoBonds_) opening_.stereoBonds = stereoBonds_.get();
    showViewCopies();
}
void TEOptions::SetIOPT3(OptionRef<core::TOption3Flags> value) {
    stereoDisplay_ = std::move(value);
    if (stereoDisplay_) opening_.stereoDisplay = stereoDisplay_.get();
    showViewCopies();
}
void TEOptions::SetIOPT4(OptionRef<bool> value) {
    atomNumbers_ = std::move(value);
    if (atomNumbers_) opening_.atomNumbers = atomNumbers_.get();
    showViewCopies();
}
void TEOptions::SetIOPT5(OptionRef<core::TOption5Flags> value) {
    doubleBondSpacing_ = std::move(value);
    if (doubleBondSpacing_) opening_.doubleBondSpacing = doubleBondSpacing_.get();
    showViewCopies();
}
void TEOptions::SetIOPT8(OptionRef<bool> value) {
    autoFit_ = std::move(value);
    if (autoFit_) opening_.autoFit = autoFit_.get();
    showViewCopies();
}
void TEOptions::SetFontCheck(OptionRef<bool> value) {
    fontScale_ = std::move(value);
    if (fontScale_) opening_.fontScale = fontScale_.get();
    showViewCopies();
}
void TEOptions::SetIOPT7(OptionRef<bool> value) {
    atomShift_ = std::move(value);
    if (atomShift_) opening_.atomShift = atomShift_.get();
    showEditCopies();
}
void TEOptions::SetIOPT9(OptionRef<bool> value) {
    flipAnyStage_ = std::move(value);
    if (flipAnyStage_) opening_.flipAnyStage = flipAnyStage_.get();
    showEditCopies();
}
void TEOptions::SetSyntax(OptionRef<bool> value) {
    autoCheckSyntax_ = std::move(value);
    if (autoCheckSyntax_) opening_.autoCheckSyntax = autoCheckSyntax_.get();
    showEditCopies();
}
void TEOptions::SetMTable(OptionRef<bool> value) {
    tableColours_ = std::move(value);
    if (tableColours_) opening_.tableColours = tableColours_.get();
    showEditCopies();
}
void TEOptions::SetIOPT15(OptionRef<std::uint8_t> value) {
    compassPoints_ = std::move(value);
    if (compassPoints_) opening_.compassPoints = compassPoints_.get();
    showEditCopies();
}
void TEOptions::SetIOPT16(OptionRef<std::uint8_t> value) {
    bondRedrawRatio_ = std::move(value);
    if (bondRedrawRatio_) opening_.bondRedrawRatio = bondRedrawRatio_.get();
    showEditCopies();
}
void TEOptions::SetIOPT10(OptionRef<bool> value) {
    chargeSensitive_ = std::move(value);
    if (chargeSensitive_) opening_.chargeSensitive = chargeSensitive_.get();
    showSearchCopies();
}
void TEOptions::SetIOPT11(OptionRef<bool> value) {
    isotopeSensitive_ = std::move(value);
    if (isotopeSensitive_) opening_.isotopeSensitive = isotopeSensitive_.get();
    showSearchCopies();
}
void TEOptions::SetIOPT12(OptionRef<core::TOption12Flags> value) {
    stereoSearch_ = std::move(value);
    if (stereoSearch_) opening_.stereoSearch = stereoSearch_.get();
    showSearchCopies();
}
void TEOptions::SetIOPT13(OptionRef<core::TOption13Flags> value) {
    semipolarBond_ = std::move(value);
    if (semipolarBond_) opening_.semipolarBond = semipolarBond_.get();
    showSearchCopies();
}

void TEOptions::showViewCopies() {
    // Read live rather than from opening_, because this switch changes only when OK is pressed;
    // until then the live value is still the opening one as far as this dialog goes.
    CheckRunLabel->setChecked(stopRunningLabels());
    if (hydrogenDisplay_) selectItem(HydrogenCombo, hydrogenItem(opening_.hydrogenDisplay));
    if (stereoDisplay_) selectItem(StereoCombo, stereoItem(opening_.stereoDisplay));
    if (doubleBondSpacing_) selectItem(DoubleCombo, static_cast<int>(opening_.doubleBondSpacing));
    if (stereoBonds_) CheckStereoBond->setChecked(opening_.stereoBonds);
    if (atomNumbers_) CheckAtomNumbers->setChecked(opening_.atomNumbers);
    if (autoFit_) CheckAutoFit->setChecked(opening_.autoFit);
    if (fontScale_) CheckFontScale->setChecked(opening_.fontScale);
}

void TEOptions::showEditCopies() {
    if (atomShift_) CheckAtomShift->setChecked(opening_.atomShift);
    if (flipAnyStage_) CheckFlip->setChecked(opening_.flipAnyStage);
    if (autoCheckSyntax_) CheckSyntax->setChecked(opening_.autoCheckSyntax);
    if (tableColours_) CheckTable->setChecked(opening_.tableColours);
    // A spin box clamps what it is given, and OK writes the clamped number: a compass of 0 is
    // shown as 3 and comes back as 3. Cancel writes the untouched copy, 0.
    if (compassPoints_) SpinCompass->setValue(opening_.compassPoints);
    if (bondRedrawRatio_) SpinBondRedraw->setValue(opening_.bondRedrawRatio);
}

void TEOptions::showSearchCopies() {
    if (chargeSensitive_) ComboCharge->setCurrentIndex(opening_.chargeSensitive ? 0 : 1);
    if (isotopeSensitive_) ComboIsotope->setCurrentIndex(opening_.isotopeSensitive ? 0 : 1);
    if (stereoSearch_) selectItem(ComboStereo, static_cast<int>(opening_.stereoSearch));
    // Any value other than sb_Unique is shown as "AsDouble", and OK then writes sb_EqualDouble.
    if (semipolarBond_) ComboSemipolar->setCurrentIndex(opening_.semipolarBond == core::sb_Unique ? 0 : 1);
}

void TEOptions::SetMolecule(geometry::TEditedMolecule* molecule) {
    // The molecule is used in place, not copied, and must outlive the dialog's use of it. Null
    // switches off the preview and the metafile writes, and showEvent hides the Font and Metafile
    // tabs.
    molecule_ = molecule;
    if (!molecule) return;
    opening_.lineWidth = molecule->LineWidth();
    opening_.cyclicDistance = molecule->WMFCyclicDistance();
    opening_.acyclicDistance = molecule->WMFAcyclicDistance();
    opening_.tripleDistance = molecule->WMFTripleDistance();
    opening_.wedgeAngle = molecule->WedgeAngle();
    opening_.wavyStep = molecule->WavyStep();
    // Runs with the opening values already copied and, on the first call, with notifying_ still
    // false, so filling the controls writes nothing back.
    showMetafileCopies();
    notifying_ = true;
    // Copied before the font control is touched, because rebuildPreview writes that control's font
    // into the molecule and Cancel needs the earlier one.
    opening_.font = molecule->StructureLogFont();
    NonModalFontDialog1->SetLogFont(opening_.font);
    rebuildPreview();
}

void TEOptions::SetApplyEnable(bool value) {
    applyEnabled_ = value;
    updateApply();
}

void TEOptions::updateApply() {
    const int tab = MainPage->currentIndex();
    // Apply is offered on the Font, Colors and View tabs alone, the ones whose values writeShared
    // hands over. The caller can switch it off for these as well through SetApplyEnable.
    ButtonApply->setEnabled(applyEnabled_ && (tab == kFontTab || tab == kColorsTab || tab == kViewTab));
}

// ---- metafile values ----

QDoubleSpinBox* TEOptions::distanceSpin(int distance) const {
    return distance == 0 ? SpinAcyclic : distance == 1 ? SpinCyclic : SpinTriple;
}

void TEOptions::setDistanceRange(int distance, bool perCents) {
    // Changing the decimals and the range can round and clamp the number on show: 0.02 inches
    // turns into 1 when the range becomes 1 to 50. Callers therefore set the value afterwards and
    // keep notifying_ false meanwhile.
    QDoubleSpinBox* spin = distanceSpin(distance);
    if (perCents) {
        spin->setDecimals(0);
        spin->setRange(1, 50);
        spin->setSingleStep(1);
    } else {
        spin->setDecimals(3);
        spin->setRange(0.001, 0.1);
        spin->setSingleStep(0.001);
    }
}

void TEOptions::showMetafileCopies() {
    // The earlier state is put back at the end instead of true, since SetMolecule calls this
    // before notifications have been switched on.
    const bool notify = notifying_;
    notifying_ = false;
    SpinWidth->setValue(opening_.lineWidth);
    const double distances[] = {opening_.acyclicDistance, opening_.cyclicDistance, opening_.tripleDistance};
    for (int d = 0; d < 3; ++d) {
        // The sign carries the unit: 8 is shown as 8 per cents and -0.02 as 0.02 inches. Zero
        // counts as inches and is raised to the smallest value, 0.001.
        const bool perCents = distances[d] > 0;
        // Checking the button calls switchUnits, which returns at once while notifying_ is false.
        // Otherwise it would convert a number that is already in the right unit.
        DistanceUnits[d][perCents ? 1 : 0]->setChecked(true);
        setDistanceRange(d, perCents);
        distanceSpin(d)->setValue(std::fabs(distances[d]));
    }
    SpinAngle->setValue(opening_.wedgeAngle);
    SpinEither->setValue(opening_.wavyStep);
    notifying_ = notify;
}

// A distance in inches is stored negative, one in per cents of the bond length positive.
void TEOptions::writeMetafileValues() {
    // Writes all six values together, whichever control has changed, so the controls have to be
    // completely filled before a call.
    if (!molecule_) return;
    molecule_->SetLineWidth(SpinWidth->value());
    auto stored = [&](int d) { return DistanceUnits[d][0]->isChecked() ? -distanceSpin(d)->value() : distanceSpin(d)->value(); };
    molecule_->SetWMFAcyclicDistance(stored(0));
    molecule_->SetWMFCyclicDistance(stored(1));
    molecule_->SetWMFTripleDistance(stored(2));
    molecule_->SetWedgeAngle(SpinAngle->value());
    molecule_->SetWavyStep(SpinEither->value());
}

// Per cents are of the picture's bond length relative to the drawing's extent: a drawing without
// extent (one atom, every atom on one point) has no such length, and its value is kept as it is.
void TEOptions::switchUnits(int distance, bool toPerCents) {
    // Does nothing while showMetafileCopies sets the buttons, or before there is a molecule to
    // measure.
    if (!molecule_ || !notifying_) return;
    double reference = molecule_->AverageBondLength() / platform::kPrintUnitsPerInch;
    if (molecule_->nAtoms() > 0) {
        // Starting from huge opposite limits lets the first atom set all four bounds. Atoms are
        // numbered from 1 up to and including nAtoms.
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (std::uint32_t a = 1; a <= molecule_->nAtoms(); ++a) {
            minX = std::min(minX, molecule_->atoms().GetXCoor(a)), maxX = std::max(maxX, molecule_->atoms().GetXCoor(a));
            minY = std::min(minY, molecule_->atoms().GetYCoor(a)), maxY = std::max(maxY, molecule_->atoms().GetYCoor(a));
        }
        const double extent = std::max(maxX - minX, maxY - minY);
        // The print units cancel out, leaving average bond length divided by the larger side of
        // the drawing. Bonds of 1.5 in a drawing 6 wide and 4 high give 0.25. An extent of 0 gives
        // 0, which turns the conversion off below.
        reference = extent > 0 ? reference * platform::kPrintUnitsPerInch / extent : 0;
    }
    QDoubleSpinBox* spin = distanceSpin(distance);
    // Read before the range changes, since setDistanceRange may clamp it.
    const double value = spin->value();
    const bool notify = notifying_;
    notifying_ = false;
    setDistanceRange(distance, toPerCents);
    // With a reference of 0.25, 0.02 inches become 0.02 * 100 / 0.25 = 8 per cents, and 8 * 0.25 /
    // 100 leads back to 0.02. Per cents have no decimals, so 0.021 inches become 8.4, are held as
    // 8 and return as 0.02.
    if (std::isfinite(reference) && reference > 0) spin->setValue(toPerCents ? value * 100 / reference : value * reference / 100);
    else spin->setValue(value);
    notifying_ = notify;
    changed(kMetafileTab);
    writeMetafileValues();
    rebuildPreview();
}

void TEOptions::rebuildPreview() {
    // Without atoms there is nothing to draw; the earlier preview, if there is one, stays, and the
    // font is not written to the molecule.
    if (!molecule_ || molecule_->nAtoms() == 0) return;
    // MetafileSave draws from the molecule, so the chosen font has to be in it first. It stays
    // there after the preview is done.
    molecule_->SetStructureLogFont(NonModalFontDialog1->LogFont());
    const int side = platform::roundOr<int>(kPreviewInches * platform::kPrintUnitsPerInch, 508);
    preview_ = std::make_unique<platform::Metafile>(platform::Size{side, side});
    // Turns the font height from screen dots into print units. The sign is dropped because a
    // logical font may give its height as a negative number. A height of -16 at 96 dots per inch
    // is a sixth of an inch, thus about a sixth of kPrintUnitsPerInch.
    const int fontHeight = platform::roundOr<int>(
        std::abs(molecule_->StructureLogFont().height) * platform::kPrintUnitsPerInch / platform::qt::screenDotsPerInch(), 0);
    platform::absorbAnyFailure(
        [&] { molecule_->MetafileSave(*preview_, 0, 0, kPreviewInches, kPreviewInches, nullptr, fontHeight, false, 0); },
        [](const std::exception&) {});
    PaintBox1->update();
}

// ---- buttons ----

void TEOptions::invalidateOwner() {
    // Only an owner that is a structure window is rescaled and repainted; for another parent, or
    // none, this does nothing. Callers write the options first, so that the rescaling works with
    // the new ones.
    if (auto* owner = dynamic_cast<TStructureWindow*>(parentWidget())) {
        owner->RescaleStructure();
        owner->update();
    }
}

void TEOptions::writeShared() {
    // The part common to Apply and OK. It leaves opening_ as it is, so Cancel after Apply still
    // returns to the values from before the dialog. The metafile values are missing here because
    // they are in the molecule already.
    if (molecule_) molecule_->SetStructureLogFont(NonModalFontDialog1->LogFont());
    if (colours_)
        for (int k = 0; k < 6; ++k) colours_->SetReferenceColor(k + 1, fromQColor(ColorGrids[k]->ForegroundColor()));
    // An index of -1 means that nothing is selected; the option then keeps its value instead of
    // becoming hs_Hetero.
    if (hydrogenDisplay_ && HydrogenCombo->currentIndex() >= 0) hydrogenDisplay_.set(hydrogenOf(HydrogenCombo->currentIndex()));
    if (stereoDisplay_ && StereoCombo->currentIndex() >= 0) stereoDisplay_.set(stereoOf(StereoCombo->currentIndex()));
    if (doubleBondSpacing_ && DoubleCombo->currentIndex() >= 0)
        doubleBondSpacing_.set(static_cast<core::TOption5Flags>(DoubleCombo->currentIndex()));
    if (stereoBonds_) stereoBonds_.set(CheckStereoBond->isChecked());
    if (fontScale_) fontScale_.set(CheckFontScale->isChecked());
    if (atomNumbers_) atomNumbers_.set(CheckAtomNumbers->isChecked());
    if (autoFit_) autoFit_.set(CheckAutoFit->isChecked());
}

void TEOptions::ButtonApplyClick() {
    writeShared();
    invalidateOwner();
}

void TEOptions::ButtonOKClick() {
    writeShared();
    if (atomShift_) atomShift_.set(CheckAtomShift->isChecked());
    if (flipAnyStage_) flipAnyStage_.set(CheckFlip->isChecked());
    if (autoCheckSyntax_) autoCheckSyntax_.set(CheckSyntax->isChecked());
    if (tableColours_) tableColours_.set(CheckTable->isChecked());
    if (compassPoints_) compassPoints_.set(static_cast<std::uint8_t>(SpinCompass->value()));
    if (bondRedrawRatio_) bondRedrawRatio_.set(static_cast<std::uint8_t>(SpinBondRedraw->value()));
    if (chargeSensitive_) chargeSensitive_.set(ComboCharge->currentIndex() == 0);
    if (isotopeSensitive_) isotopeSensitive_.set(ComboIsotope->currentIndex() == 0);
    if (stereoSearch_ && ComboStereo->currentIndex() >= 0)
        stereoSearch_.set(static_cast<core::TOption12Flags>(ComboStereo->currentIndex()));
    if (semipolarBond_ && ComboSemipolar->currentIndex() >= 0)
        semipolarBond_.set(ComboSemipolar->currentIndex() == 0 ? core::sb_Unique : core::sb_EqualDouble);
    invalidateOwner();
    // The running label switch is no handed-over option, and Apply does not touch it; it takes
    // effect here.
    setStopRunningLabels(CheckRunLabel->isChecked());
    StoredDisplayOptions stored;
    stored.runLabel = CheckRunLabel->isChecked();
    for (int k = 0; k < 6; ++k) stored.colors[k] = fromQColor(ColorGrids[k]->ForegroundColor());
    // These three are stored as combo positions, not as core enum values: Hide is stored as 1
    // whatever number hs_Off has. The stored set is filled from the controls even for options that
    // were not handed over.
    stored.hydrogenShow = HydrogenCombo->currentIndex();
    stored.stereoDisplay = StereoCombo->currentIndex();
    stored.doubleBondDistance = DoubleCombo->currentIndex();
    stored.stereoBond = CheckStereoBond->isChecked();
    stored.fontScale = CheckFontScale->isChecked();
    stored.atomNumber = CheckAtomNumbers->isChecked();
    stored.font = NonModalFontDialog1->LogFont();
    // The options are in place already; a settings file that cannot be written costs only the storing.
    platform::absorbAnyFailure([&] { writeDisplayOptions(stored); }, [](const std::exception&) {});
    accept();
}

void TEOptions::ButtonCancelClick() {
    // Font and metafile values may have reached the molecule while the user was editing, and the
    // others through Apply, so everything handed over is written back, changed or not.
    if (molecule_) molecule_->SetStructureLogFont(opening_.font);
    if (colours_)
        for (int k = 0; k < 6; ++k) colours_->SetReferenceColor(k + 1, opening_.colours[k]);
    if (hydrogenDisplay_) hydrogenDisplay_.set(opening_.hydrogenDisplay);
    if (stereoBonds_) stereoBonds_.set(opening_.stereoBonds);
    if (stereoDisplay_) stereoDisplay_.set(opening_.stereoDisplay);
    if (atomNumbers_) atomNumbers_.set(opening_.atomNumbers);
    if (doubleBondSpacing_) doubleBondSpacing_.set(opening_.doubleBondSpacing);
    if (atomShift_) atomShift_.set(opening_.atomShift);
    if (autoFit_) autoFit_.set(opening_.autoFit);
    if (flipAnyStage_) flipAnyStage_.set(opening_.flipAnyStage);
    if (chargeSensitive_) chargeSensitive_.set(opening_.chargeSensitive);
    if (isotopeSensitive_) isotopeSensitive_.set(opening_.isotopeSensitive);
    if (stereoSearch_) stereoSearch_.set(opening_.stereoSearch);
    if (semipolarBond_) semipolarBond_.set(opening_.semipolarBond);
    if (compassPoints_) compassPoints_.set(opening_.compassPoints);
    if (bondRedrawRatio_) bondRedrawRatio_.set(opening_.bondRedrawRatio);
    if (fontScale_) fontScale_.set(opening_.fontScale);
    if (autoCheckSyntax_) autoCheckSyntax_.set(opening_.autoCheckSyntax);
    if (tableColours_) tableColours_.set(opening_.tableColours);
    if (molecule_) {
        molecule_->SetLineWidth(opening_.lineWidth);
        molecule_->SetWMFCyclicDistance(opening_.cyclicDistance);
        molecule_->SetWMFAcyclicDistance(opening_.acyclicDistance);
        molecule_->SetWMFTripleDistance(opening_.tripleDistance);
        molecule_->SetWedgeAngle(opening_.wedgeAngle);
        molecule_->SetWavyStep(opening_.wavyStep);
    }
    // Comes after the last restored value, so that the window is rescaled with the old options in
    // place.
    invalidateOwner();
    reject();
}

// ---- lamps ----

void TEOptions::refresh(Tab tab) {
    // Gray and yellow lamps ignore the click, as the tab has no edits since the first show or the
    // last refresh.
    if (Lights[tab]->ActiveLight() != alRed) return;
    switch (tab) {
        case kFontTab:
            if (molecule_) NonModalFontDialog1->SetLogFont(opening_.font);
            break;
        case kColorsTab:
            if (colours_)
                for (int k = 0; k < 6; ++k) ColorGrids[k]->SetFColor(toQColor(opening_.colours[k]));
            break;
        // Resets the controls only. Values already handed over by Apply stay in force until Apply,
        // OK or Cancel writes again.
        case kViewTab: showViewCopies(); break;
        case kEditTab: showEditCopies(); break;
        case kSearchTab: showSearchCopies(); break;
        case kMetafileTab:
            if (!molecule_) break;
            // Metafile edits are already in the molecule, so resetting the controls is not enough.
            // They are filled silently, written back in one go, and the preview is drawn once
            // instead of after every control.
            notifying_ = false;
            showMetafileCopies();
            writeMetafileValues();
            notifying_ = true;
            rebuildPreview();
            break;
    }
    // Set last, because resetting the controls can call changed and turn the lamp red again.
    Lights[tab]->SetActiveLight(alYellow);
}

bool TEOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox1 && event->type() == QEvent::Paint) {
        QPainter painter(PaintBox1);
        // Until rebuildPreview has made a preview, the white ground is all that is painted.
        painter.fillRect(PaintBox1->rect(), Qt::white);
        if (preview_) {
            platform::qt::PainterCanvas canvas(painter);
            const double side = preview_->frame().width;
            // Fits the recorded frame to the widget's width: a frame 500 units wide in a widget of
            // 450 is drawn at 0.9. The test keeps an empty frame from causing a division by zero.
            platform::ScaledCanvas scaled(canvas, side > 0 ? PaintBox1->width() / side : 1);
            preview_->play(scaled);
        }
        // The event counts as handled, so the widget's own painting does not run after this.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TEOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // What follows happens once. Options or a molecule handed over after the first show no longer
    // change which controls and tabs are visible.
    if (!firstShow_) return;
    firstShow_ = false;
    // Filling the controls has turned lamps red through changed; the user starts with all of them
    // gray.
    for (TGraphicLight* light : Lights) light->SetActiveLight(alGray);
    CheckFlip->setVisible(static_cast<bool>(flipAnyStage_));
    CheckSyntax->setVisible(static_cast<bool>(autoCheckSyntax_));
    CheckTable->setVisible(static_cast<bool>(tableColours_));
    SpinCompass->setVisible(static_cast<bool>(compassPoints_));
    if (auto* label = findChild<QLabel*>("LabelCompass")) label->setVisible(static_cast<bool>(compassPoints_));
    // One search option is enough to show the tab. Hiding a page leaves the indexes of the others
    // unchanged, so the Tab values stay valid.
    MainPage->setTabVisible(kSearchTab, chargeSensitive_ || isotopeSensitive_ || stereoSearch_ || semipolarBond_);
    MainPage->setTabVisible(kFontTab, molecule_ != nullptr);
    // The preview and the conversion to per cents need atoms to measure, so an empty molecule gets
    // the Font tab but not this one.
    MainPage->setTabVisible(kMetafileTab, molecule_ != nullptr && molecule_->nAtoms() > 0);
    updateApply();
}

}  // namespace exchange::forms

#include "exchange/forms/options_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "exchange/display_options.h"
#include "exchange/forms/structure_window.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/qt/painter_canvas.h"
#include "platform/scaled_canvas.h"

namespace exchange::forms {

namespace {

constexpr double kPreviewInches = 2.0;
constexpr double kMetafileUnitsPerInch = 254;

int hydrogenItem(core::TOption1Flags v) { return v == core::hs_On ? 0 : v == core::hs_Off ? 1 : v == core::hs_Hetero ? 2 : -1; }
core::TOption1Flags hydrogenOf(int item) { return item == 0 ? core::hs_On : item == 1 ? core::hs_Off : core::hs_Hetero; }
int stereoItem(core::TOption3Flags v) { return v == core::st_Color ? 0 : v == core::st_Symbol ? 1 : v == core::st_Off ? 2 : -1; }
core::TOption3Flags stereoOf(int item) { return item == 0 ? core::st_Color : item == 1 ? core::st_Symbol : core::st_Off; }

// A value from 0 to 2 selects its item; any other leaves the combo as it is.
void selectItem(QComboBox* combo, int item) {
    if (item >= 0 && item <= 2) combo->setCurrentIndex(item);
}

QDoubleSpinBox* doubleSpin(QWidget* parent, double min, double max, double step, int decimals) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    return spin;
}

// A caption with an accelerator names the control beside it, so that the "&" marks its key.
void linkBuddies(QGridLayout* grid) {
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem* left = grid->itemAtPosition(row, 0);
        QLayoutItem* right = grid->itemAtPosition(row, 1);
        auto* label = left ? qobject_cast<QLabel*>(left->widget()) : nullptr;
        if (label && right && right->widget() && right->widget() != label) label->setBuddy(right->widget());
    }
}

int screenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1, static_cast<int>(std::lround(screen->logicalDotsPerInchY()))) : 96;
}

}  // namespace

TEOptions::TEOptions(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Editor Options");
    setToolTip("Structure window options");
    auto* layout = new QVBoxLayout(this);
    MainPage = new QTabWidget(this);
    layout->addWidget(MainPage);

    // Font
    QWidget* page = addTab("&Font", kFontTab);
    NonModalFontDialog1 = new TNonModalFontDialog(page);
    NonModalFontDialog1->move(4, 24);
    NonModalFontDialog1->OnChange = [this] {
        changed(kFontTab);
        rebuildPreview();
    };

    // Colours
    page = addTab("&Colors", kColorsTab);
    const char* colourCaptions[] = {"&Foreground", "&Background", "&Label", "&R or E stereo", "&S or Z stereo", "&Unknown stereo"};
    const char* colourHints[] = {"Atoms and bonds will be drawn with this color", "Background color of structure window",
                                 "Auxillary information will be displayed using this color",
                                 "R-Atoms and E-bonds will be drawn with this color",
                                 "S-Atoms and Z-bonds will be drawn with this color",
                                 "Atoms and bonds with unknown stereo attributes will be drawn with this color"};
    for (int k = 0; k < 6; ++k) {
        auto* caption = new QLabel(colourCaptions[k], page);
        caption->move(16 + 110 * (k % 3), 24 + 120 * (k / 3));
        ColorGrids[k] = new TSelectedColorGrid(page);
        ColorGrids[k]->move(16 + 110 * (k % 3), 42 + 120 * (k / 3));
        ColorGrids[k]->setToolTip(colourHints[k]);
        ColorGrids[k]->OnChange = [this] { changed(kColorsTab); };
        caption->setBuddy(ColorGrids[k]);
    }

    // View
    page = addTab("&View", kViewTab);
    auto* view = new QGridLayout;
    view->setContentsMargins(12, 28, 12, 12);
    CheckRunLabel = new QCheckBox("Stop running string");
    HydrogenCombo = new TBitmapCombo;
    HydrogenCombo->setItems({"Show", "Hide", "Hetero"});
    HydrogenCombo->setToolTip("Recommended to select Show");
    DoubleCombo = new TBitmapCombo;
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
    page->setLayout(view);
    for (QComboBox* combo : {HydrogenCombo, DoubleCombo, StereoCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { changed(kViewTab); });
    for (QCheckBox* check : {CheckRunLabel, CheckStereoBond, CheckAtomNumbers, CheckAutoFit, CheckFontScale})
        connect(check, &QCheckBox::toggled, this, [this] { changed(kViewTab); });

    // Edit
    page = addTab("&Edit", kEditTab);
    auto* edit = new QGridLayout;
    edit->setContentsMargins(12, 28, 12, 12);
    CheckAtomShift = new QCheckBox("&Redraw: Automatically move atoms if atom coordinates are the same");
    CheckAtomShift->setToolTip("Recommended is Off");
    CheckFlip = new QCheckBox("&Flip command: Available at any stage of edition");
    CheckFlip->setToolTip("Turn On on small structures, off - at large");
    CheckSyntax = new QCheckBox("&Authomatic check syntax on exit");
    CheckSyntax->setToolTip("Recommended value - On");
    CheckTable = new QCheckBox("Periodic table: show color");
    SpinBondRedraw = new QSpinBox;
    SpinBondRedraw->setRange(2, 200);
    SpinBondRedraw->setValue(10);
    SpinCompass = new QSpinBox;
    SpinCompass->setRange(3, 36);
    SpinCompass->setValue(12);
    edit->addWidget(CheckAtomShift, 0, 0, 1, 2);
    edit->addWidget(CheckFlip, 1, 0, 1, 2);
    edit->addWidget(CheckSyntax, 2, 0, 1, 2);
    edit->addWidget(CheckTable, 3, 0, 1, 2);
    edit->addWidget(new QLabel("&Redraw bond ratio 1:"), 4, 0);
    edit->addWidget(SpinBondRedraw, 4, 1);
    auto* compassLabel = new QLabel("&Compass: Number of points");
    compassLabel->setObjectName("LabelCompass");
    edit->addWidget(compassLabel, 5, 0);
    edit->addWidget(SpinCompass, 5, 1);
    edit->setRowStretch(6, 1);
    linkBuddies(edit);
    page->setLayout(edit);
    for (QCheckBox* check : {CheckAtomShift, CheckFlip, CheckSyntax, CheckTable})
        connect(check, &QCheckBox::toggled, this, [this] { changed(kEditTab); });
    for (QSpinBox* spin : {SpinBondRedraw, SpinCompass})
        connect(spin, &QSpinBox::valueChanged, this, [this] { changed(kEditTab); });

    // Metafile
    page = addTab("&Metafile", kMetafileTab);
    auto* metafile = new QGridLayout;
    metafile->setContentsMargins(12, 28, 12, 12);
    SpinAngle = doubleSpin(page, 0.1, 30, 0.5, 1);
    SpinAngle->setToolTip("Recommended - 10 degrees");
    SpinEither = doubleSpin(page, 0.001, 0.2, 0.001, 3);
    SpinEither->setToolTip("Recommended value - 0.05 inches");
    SpinWidth = doubleSpin(page, 0.001, 0.1, 0.001, 3);
    SpinWidth->setToolTip("Recommended value - 0.015 inches");
    metafile->addWidget(new QLabel("&Up/Down bond angle (degrees)"), 0, 0);
    metafile->addWidget(SpinAngle, 0, 1);
    metafile->addWidget(new QLabel("&EITHER bond amplitude (inches)"), 1, 0);
    metafile->addWidget(SpinEither, 1, 1);
    metafile->addWidget(new QLabel("Bond &width (inches)"), 2, 0);
    metafile->addWidget(SpinWidth, 2, 1);
    metafile->addWidget(new QLabel("Interline distances in"), 3, 0, 1, 2);
    const char* distanceCaptions[] = {"&Acyclic double bond", "&Cyclic double bond", "&Triple bond"};
    const char* distanceHints[] = {"Recommended value - 0.02 inches", "Recommended value - 0.02 inches",
                                   "Recommended value 0.015 inches"};
    QDoubleSpinBox** distanceSpins[] = {&SpinAcyclic, &SpinCyclic, &SpinTriple};
    for (int d = 0; d < 3; ++d) {
        auto* group = new QGroupBox(distanceCaptions[d], page);
        auto* row = new QHBoxLayout(group);
        DistanceUnits[d] = {new QRadioButton("Inches"), new QRadioButton("Per cents")};
        row->addWidget(DistanceUnits[d][0]);
        row->addWidget(DistanceUnits[d][1]);
        *distanceSpins[d] = doubleSpin(page, 0.001, 0.1, 0.001, 3);
        (*distanceSpins[d])->setToolTip(distanceHints[d]);
        row->addWidget(*distanceSpins[d]);
        metafile->addWidget(group, 4 + d, 0, 1, 2);
        for (int unit = 0; unit < 2; ++unit)
            connect(DistanceUnits[d][unit], &QRadioButton::toggled, this, [this, d, unit](bool on) {
                if (on) switchUnits(d, unit == 1);
            });
    }
    for (QDoubleSpinBox* spin : {SpinAngle, SpinEither, SpinWidth, SpinAcyclic, SpinCyclic, SpinTriple})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!FNotificationEnable) return;
            changed(kMetafileTab);
            writeMetafileValues();
            rebuildPreview();
        });
    auto* scroll = new QScrollArea(page);
    scroll->setFixedSize(209, 185);
    PaintBox1 = new QWidget;
    PaintBox1->setFixedSize(450, 450);
    PaintBox1->installEventFilter(this);
    scroll->setWidget(PaintBox1);
    metafile->addWidget(scroll, 0, 2, 8, 1);
    linkBuddies(metafile);
    page->setLayout(metafile);

    // Search
    page = addTab("&Search", kSearchTab);
    auto* search = new QGridLayout;
    search->setContentsMargins(12, 28, 12, 12);
    ComboCharge = new TBitmapCombo;
    ComboCharge->setItems({"ch_Yes", "ch_No"});
    ComboCharge->setToolTip("Recommended - Yes");
    ComboIsotope = new TBitmapCombo;
    ComboIsotope->setItems({"is_Yes", "is_No"});
    ComboIsotope->setToolTip("Recommended value - No");
    ComboStereo = new TBitmapCombo;
    ComboStereo->setItems({"Exact", "Ignore", "Replace"});
    ComboStereo->setToolTip("Recommended value - Replace");
    ComboSemipolar = new TBitmapCombo;
    ComboSemipolar->setItems({"Unique", "AsDouble"});
    ComboSemipolar->setToolTip("Recommended value - Equal Double");
    const char* searchCaptions[] = {"&Charge sensitivity", "&Isotope sensitivity", "&Stereo sensitivity", "Semi&polar bond"};
    TBitmapCombo* searchCombos[] = {ComboCharge, ComboIsotope, ComboStereo, ComboSemipolar};
    for (int k = 0; k < 4; ++k) {
        search->addWidget(new QLabel(searchCaptions[k]), k, 0);
        search->addWidget(searchCombos[k], k, 1);
        connect(searchCombos[k], &QComboBox::currentIndexChanged, this, [this] { changed(kSearchTab); });
    }
    search->setRowStretch(4, 1);
    linkBuddies(search);
    page->setLayout(search);

    // Buttons
    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton("OK");
    ButtonCancel = new QPushButton("Cancel");
    ButtonApply = new QPushButton("&Apply");
    ButtonHelp = new QPushButton("&Help");
    buttons->addStretch();
    for (QPushButton* button : {ButtonOK, ButtonCancel, ButtonApply, ButtonHelp}) buttons->addWidget(button);
    layout->addLayout(buttons);
    ButtonOK->setDefault(true);
    ButtonHelp->setEnabled(false);  // there is no help system behind it here
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
    connect(MainPage, &QTabWidget::currentChanged, this, [this] { updateApply(); });
    ButtonApply->setEnabled(false);
    FNotificationEnable = false;
}

TEOptions::~TEOptions() = default;

QWidget* TEOptions::addTab(const char* caption, Tab tab) {
    auto* page = new QWidget;
    MainPage->addTab(page, caption);
    auto* refreshLabel = new QLabel("Refresh", page);
    refreshLabel->setObjectName("RefreshLabel");
    Lights[tab] = new TGraphicLight(page);
    Lights[tab]->SetActiveLight(alGray);
    Lights[tab]->SetDarkLite(false);
    Lights[tab]->OnClick = [this, tab] { refresh(tab); };
    // Top right of the page, whatever its width.
    page->installEventFilter(this);
    refreshLabel->move(420, 2);
    Lights[tab]->move(430, 18);
    return page;
}

void TEOptions::changed(Tab tab) { Lights[tab]->SetActiveLight(alRed); }

// ---- handing over ----

void TEOptions::SetReferenceColor(geometry::TDrawMolecule* colours) {
    FColours = colours;
    if (!colours) return;
    for (int k = 0; k < 6; ++k) {
        FTReferenceColor[k] = colours->GetReferenceColor(k + 1);
        ColorGrids[k]->SetFColor(toQColor(FTReferenceColor[k]));
    }
}

void TEOptions::SetIOPT1(OptionRef<core::TOption1Flags> value) {
    FPIOPT1 = std::move(value);
    if (FPIOPT1) FTIOPT1 = FPIOPT1.get();
    showViewCopies();
}
void TEOptions::SetIOPT2(OptionRef<bool> value) {
    FPIOPT2 = std::move(value);
    if (FPIOPT2) FTIOPT2 = FPIOPT2.get();
    showViewCopies();
}
void TEOptions::SetIOPT3(OptionRef<core::TOption3Flags> value) {
    FPIOPT3 = std::move(value);
    if (FPIOPT3) FTIOPT3 = FPIOPT3.get();
    showViewCopies();
}
void TEOptions::SetIOPT4(OptionRef<bool> value) {
    FPIOPT4 = std::move(value);
    if (FPIOPT4) FTIOPT4 = FPIOPT4.get();
    showViewCopies();
}
void TEOptions::SetIOPT5(OptionRef<core::TOption5Flags> value) {
    FPIOPT5 = std::move(value);
    if (FPIOPT5) FTIOPT5 = FPIOPT5.get();
    showViewCopies();
}
void TEOptions::SetIOPT8(OptionRef<bool> value) {
    FPIOPT8 = std::move(value);
    if (FPIOPT8) FTIOPT8 = FPIOPT8.get();
    showViewCopies();
}
void TEOptions::SetFontCheck(OptionRef<bool> value) {
    FPFontCheck = std::move(value);
    if (FPFontCheck) FTFontCheck = FPFontCheck.get();
    showViewCopies();
}
void TEOptions::SetIOPT7(OptionRef<bool> value) {
    FPIOPT7 = std::move(value);
    if (FPIOPT7) FTIOPT7 = FPIOPT7.get();
    showEditCopies();
}
void TEOptions::SetIOPT9(OptionRef<bool> value) {
    FPIOPT9 = std::move(value);
    if (FPIOPT9) FTIOPT9 = FPIOPT9.get();
    showEditCopies();
}
void TEOptions::SetSyntax(OptionRef<bool> value) {
    FPSyntax = std::move(value);
    if (FPSyntax) FTSyntax = FPSyntax.get();
    showEditCopies();
}
void TEOptions::SetMTable(OptionRef<bool> value) {
    FPTable = std::move(value);
    if (FPTable) FTTable = FPTable.get();
    showEditCopies();
}
void TEOptions::SetIOPT15(OptionRef<std::uint8_t> value) {
    FPIOPT15 = std::move(value);
    if (FPIOPT15) FTIOPT15 = FPIOPT15.get();
    showEditCopies();
}
void TEOptions::SetIOPT16(OptionRef<std::uint8_t> value) {
    FPIOPT16 = std::move(value);
    if (FPIOPT16) FTIOPT16 = FPIOPT16.get();
    showEditCopies();
}
void TEOptions::SetIOPT10(OptionRef<bool> value) {
    FPIOPT10 = std::move(value);
    if (FPIOPT10) FTIOPT10 = FPIOPT10.get();
    showSearchCopies();
}
void TEOptions::SetIOPT11(OptionRef<bool> value) {
    FPIOPT11 = std::move(value);
    if (FPIOPT11) FTIOPT11 = FPIOPT11.get();
    showSearchCopies();
}
void TEOptions::SetIOPT12(OptionRef<core::TOption12Flags> value) {
    FPIOPT12 = std::move(value);
    if (FPIOPT12) FTIOPT12 = FPIOPT12.get();
    showSearchCopies();
}
void TEOptions::SetIOPT13(OptionRef<core::TOption13Flags> value) {
    FPIOPT13 = std::move(value);
    if (FPIOPT13) FTIOPT13 = FPIOPT13.get();
    showSearchCopies();
}

void TEOptions::showViewCopies() {
    CheckRunLabel->setChecked(stopRunningLabels());
    if (FPIOPT1) selectItem(HydrogenCombo, hydrogenItem(FTIOPT1));
    if (FPIOPT3) selectItem(StereoCombo, stereoItem(FTIOPT3));
    if (FPIOPT5) selectItem(DoubleCombo, static_cast<int>(FTIOPT5));
    if (FPIOPT2) CheckStereoBond->setChecked(FTIOPT2);
    if (FPIOPT4) CheckAtomNumbers->setChecked(FTIOPT4);
    if (FPIOPT8) CheckAutoFit->setChecked(FTIOPT8);
    if (FPFontCheck) CheckFontScale->setChecked(FTFontCheck);
}

void TEOptions::showEditCopies() {
    if (FPIOPT7) CheckAtomShift->setChecked(FTIOPT7);
    if (FPIOPT9) CheckFlip->setChecked(FTIOPT9);
    if (FPSyntax) CheckSyntax->setChecked(FTSyntax);
    if (FPTable) CheckTable->setChecked(FTTable);
    if (FPIOPT15) SpinCompass->setValue(FTIOPT15);
    if (FPIOPT16) SpinBondRedraw->setValue(FTIOPT16);
}

void TEOptions::showSearchCopies() {
    if (FPIOPT10) ComboCharge->setCurrentIndex(FTIOPT10 ? 0 : 1);
    if (FPIOPT11) ComboIsotope->setCurrentIndex(FTIOPT11 ? 0 : 1);
    if (FPIOPT12) selectItem(ComboStereo, static_cast<int>(FTIOPT12));
    if (FPIOPT13) ComboSemipolar->setCurrentIndex(FTIOPT13 == core::sb_Unique ? 0 : 1);
}

void TEOptions::SetMolecule(geometry::TEditedMolecule* molecule) {
    FMolecule = molecule;
    if (!molecule) return;
    FLineWidth = molecule->LineWidth();
    FCenterRatio = molecule->WMFCyclicDistance();
    FCenterRatio1 = molecule->WMFAcyclicDistance();
    FCenterRatio2 = molecule->WMFTripleDistance();
    FSAngle = molecule->WedgeAngle();
    FSoR = molecule->WavyStep();
    showMetafileCopies();
    FNotificationEnable = true;
    FTLogFont = molecule->StructureLogFont();
    NonModalFontDialog1->SetLogFont(FTLogFont);
    rebuildPreview();
}

void TEOptions::SetApplyEnable(bool value) {
    FApplyEnable = value;
    updateApply();
}

void TEOptions::updateApply() {
    const int tab = MainPage->currentIndex();
    ButtonApply->setEnabled(FApplyEnable && (tab == kFontTab || tab == kColorsTab || tab == kViewTab));
}

// ---- metafile values ----

QDoubleSpinBox* TEOptions::distanceSpin(int distance) const {
    return distance == 0 ? SpinAcyclic : distance == 1 ? SpinCyclic : SpinTriple;
}

void TEOptions::setDistanceRange(int distance, bool perCents) {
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
    const bool notify = FNotificationEnable;
    FNotificationEnable = false;
    SpinWidth->setValue(FLineWidth);
    const double distances[] = {FCenterRatio1, FCenterRatio, FCenterRatio2};
    for (int d = 0; d < 3; ++d) {
        const bool perCents = distances[d] > 0;
        DistanceUnits[d][perCents ? 1 : 0]->setChecked(true);
        setDistanceRange(d, perCents);
        distanceSpin(d)->setValue(std::fabs(distances[d]));
    }
    SpinAngle->setValue(FSAngle);
    SpinEither->setValue(FSoR);
    FNotificationEnable = notify;
}

// A distance in inches is stored negative, one in per cents of the bond length positive.
void TEOptions::writeMetafileValues() {
    if (!FMolecule) return;
    FMolecule->SetLineWidth(SpinWidth->value());
    auto stored = [&](int d) { return DistanceUnits[d][0]->isChecked() ? -distanceSpin(d)->value() : distanceSpin(d)->value(); };
    FMolecule->SetWMFAcyclicDistance(stored(0));
    FMolecule->SetWMFCyclicDistance(stored(1));
    FMolecule->SetWMFTripleDistance(stored(2));
    FMolecule->SetWedgeAngle(SpinAngle->value());
    FMolecule->SetWavyStep(SpinEither->value());
}

// Per cents are of the picture's bond length relative to the drawing's extent: a drawing without
// extent (one atom, every atom on one point) has no such length, and its value is kept as it is.
void TEOptions::switchUnits(int distance, bool toPerCents) {
    if (!FMolecule || !FNotificationEnable) return;
    double reference = FMolecule->AverageBondLength() / kMetafileUnitsPerInch;
    if (FMolecule->nAtoms() > 0) {
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (std::uint32_t a = 1; a <= FMolecule->nAtoms(); ++a) {
            minX = std::min(minX, FMolecule->atoms().GetXCoor(a)), maxX = std::max(maxX, FMolecule->atoms().GetXCoor(a));
            minY = std::min(minY, FMolecule->atoms().GetYCoor(a)), maxY = std::max(maxY, FMolecule->atoms().GetYCoor(a));
        }
        const double extent = std::max(maxX - minX, maxY - minY);
        reference = extent > 0 ? reference * kMetafileUnitsPerInch / extent : 0;
    }
    QDoubleSpinBox* spin = distanceSpin(distance);
    const double value = spin->value();
    const bool notify = FNotificationEnable;
    FNotificationEnable = false;
    setDistanceRange(distance, toPerCents);
    if (std::isfinite(reference) && reference > 0) spin->setValue(toPerCents ? value * 100 / reference : value * reference / 100);
    else spin->setValue(value);
    FNotificationEnable = notify;
    changed(kMetafileTab);
    writeMetafileValues();
    rebuildPreview();
}

void TEOptions::rebuildPreview() {
    if (!FMolecule || FMolecule->nAtoms() == 0) return;
    FMolecule->SetStructureLogFont(NonModalFontDialog1->LogFont());
    const int side = platform::roundOr<int>(kPreviewInches * kMetafileUnitsPerInch, 508);
    FMetafile = std::make_unique<platform::Metafile>(platform::Size{side, side});
    const int fontHeight =
        platform::roundOr<int>(std::abs(FMolecule->StructureLogFont().height) * kMetafileUnitsPerInch / screenDotsPerInch(), 0);
    platform::absorbAnyFailure(
        [&] { FMolecule->MetafileSave(*FMetafile, 0, 0, kPreviewInches, kPreviewInches, nullptr, fontHeight, false, 0); },
        [](const std::exception&) {});
    PaintBox1->update();
}

// ---- buttons ----

void TEOptions::invalidateOwner() {
    if (auto* owner = dynamic_cast<TStructureWindow*>(parentWidget())) {
        owner->RescaleStructure();
        owner->update();
    }
}

void TEOptions::writeShared() {
    if (FMolecule) FMolecule->SetStructureLogFont(NonModalFontDialog1->LogFont());
    if (FColours)
        for (int k = 0; k < 6; ++k) FColours->SetReferenceColor(k + 1, fromQColor(ColorGrids[k]->ForegroundColor()));
    if (FPIOPT1 && HydrogenCombo->currentIndex() >= 0) FPIOPT1.set(hydrogenOf(HydrogenCombo->currentIndex()));
    if (FPIOPT3 && StereoCombo->currentIndex() >= 0) FPIOPT3.set(stereoOf(StereoCombo->currentIndex()));
    if (FPIOPT5 && DoubleCombo->currentIndex() >= 0) FPIOPT5.set(static_cast<core::TOption5Flags>(DoubleCombo->currentIndex()));
    if (FPIOPT2) FPIOPT2.set(CheckStereoBond->isChecked());
    if (FPFontCheck) FPFontCheck.set(CheckFontScale->isChecked());
    if (FPIOPT4) FPIOPT4.set(CheckAtomNumbers->isChecked());
    if (FPIOPT8) FPIOPT8.set(CheckAutoFit->isChecked());
}

void TEOptions::ButtonApplyClick() {
    writeShared();
    invalidateOwner();
}

void TEOptions::ButtonOKClick() {
    writeShared();
    if (FPIOPT7) FPIOPT7.set(CheckAtomShift->isChecked());
    if (FPIOPT9) FPIOPT9.set(CheckFlip->isChecked());
    if (FPSyntax) FPSyntax.set(CheckSyntax->isChecked());
    if (FPTable) FPTable.set(CheckTable->isChecked());
    if (FPIOPT15) FPIOPT15.set(static_cast<std::uint8_t>(SpinCompass->value()));
    if (FPIOPT16) FPIOPT16.set(static_cast<std::uint8_t>(SpinBondRedraw->value()));
    if (FPIOPT10) FPIOPT10.set(ComboCharge->currentIndex() == 0);
    if (FPIOPT11) FPIOPT11.set(ComboIsotope->currentIndex() == 0);
    if (FPIOPT12 && ComboStereo->currentIndex() >= 0) FPIOPT12.set(static_cast<core::TOption12Flags>(ComboStereo->currentIndex()));
    if (FPIOPT13 && ComboSemipolar->currentIndex() >= 0)
        FPIOPT13.set(ComboSemipolar->currentIndex() == 0 ? core::sb_Unique : core::sb_EqualDouble);
    invalidateOwner();
    setStopRunningLabels(CheckRunLabel->isChecked());
    StoredDisplayOptions stored;
    stored.runLabel = CheckRunLabel->isChecked();
    for (int k = 0; k < 6; ++k) stored.colors[k] = fromQColor(ColorGrids[k]->ForegroundColor());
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
    if (FMolecule) FMolecule->SetStructureLogFont(FTLogFont);
    if (FColours)
        for (int k = 0; k < 6; ++k) FColours->SetReferenceColor(k + 1, FTReferenceColor[k]);
    if (FPIOPT1) FPIOPT1.set(FTIOPT1);
    if (FPIOPT2) FPIOPT2.set(FTIOPT2);
    if (FPIOPT3) FPIOPT3.set(FTIOPT3);
    if (FPIOPT4) FPIOPT4.set(FTIOPT4);
    if (FPIOPT5) FPIOPT5.set(FTIOPT5);
    if (FPIOPT7) FPIOPT7.set(FTIOPT7);
    if (FPIOPT8) FPIOPT8.set(FTIOPT8);
    if (FPIOPT9) FPIOPT9.set(FTIOPT9);
    if (FPIOPT10) FPIOPT10.set(FTIOPT10);
    if (FPIOPT11) FPIOPT11.set(FTIOPT11);
    if (FPIOPT12) FPIOPT12.set(FTIOPT12);
    if (FPIOPT13) FPIOPT13.set(FTIOPT13);
    if (FPIOPT15) FPIOPT15.set(FTIOPT15);
    if (FPIOPT16) FPIOPT16.set(FTIOPT16);
    if (FPFontCheck) FPFontCheck.set(FTFontCheck);
    if (FPSyntax) FPSyntax.set(FTSyntax);
    if (FPTable) FPTable.set(FTTable);
    if (FMolecule) {
        FMolecule->SetLineWidth(FLineWidth);
        FMolecule->SetWMFCyclicDistance(FCenterRatio);
        FMolecule->SetWMFAcyclicDistance(FCenterRatio1);
        FMolecule->SetWMFTripleDistance(FCenterRatio2);
        FMolecule->SetWedgeAngle(FSAngle);
        FMolecule->SetWavyStep(FSoR);
    }
    invalidateOwner();
    reject();
}

// ---- lamps ----

void TEOptions::refresh(Tab tab) {
    if (Lights[tab]->ActiveLight() != alRed) return;
    switch (tab) {
        case kFontTab:
            if (FMolecule) NonModalFontDialog1->SetLogFont(FTLogFont);
            break;
        case kColorsTab:
            if (FColours)
                for (int k = 0; k < 6; ++k) ColorGrids[k]->SetFColor(toQColor(FTReferenceColor[k]));
            break;
        case kViewTab: showViewCopies(); break;
        case kEditTab: showEditCopies(); break;
        case kSearchTab: showSearchCopies(); break;
        case kMetafileTab:
            if (!FMolecule) break;
            FNotificationEnable = false;
            showMetafileCopies();
            writeMetafileValues();
            FNotificationEnable = true;
            rebuildPreview();
            break;
    }
    Lights[tab]->SetActiveLight(alYellow);
}

bool TEOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox1 && event->type() == QEvent::Paint) {
        QPainter painter(PaintBox1);
        painter.fillRect(PaintBox1->rect(), Qt::white);
        if (FMetafile) {
            platform::qt::PainterCanvas canvas(painter);
            const double side = FMetafile->frame().width;
            platform::ScaledCanvas scaled(canvas, side > 0 ? PaintBox1->width() / side : 1);
            FMetafile->play(scaled);
        }
        return true;
    }
    if (event->type() == QEvent::Resize)
        for (TGraphicLight* light : Lights)
            if (light && light->parentWidget() == watched) {
                auto* page = static_cast<QWidget*>(watched);
                light->move(page->width() - light->width() - 12, 20);
                if (auto* label = page->findChild<QLabel*>("RefreshLabel", Qt::FindDirectChildrenOnly))
                    label->move(page->width() - label->sizeHint().width() - 4, 2);
            }
    return QDialog::eventFilter(watched, event);
}

void TEOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FFirstRun) return;
    FFirstRun = false;
    for (TGraphicLight* light : Lights) light->SetActiveLight(alGray);
    CheckFlip->setVisible(static_cast<bool>(FPIOPT9));
    CheckSyntax->setVisible(static_cast<bool>(FPSyntax));
    CheckTable->setVisible(static_cast<bool>(FPTable));
    SpinCompass->setVisible(static_cast<bool>(FPIOPT15));
    if (auto* label = findChild<QLabel*>("LabelCompass")) label->setVisible(static_cast<bool>(FPIOPT15));
    MainPage->setTabVisible(kSearchTab, FPIOPT10 || FPIOPT11 || FPIOPT12 || FPIOPT13);
    MainPage->setTabVisible(kFontTab, FMolecule != nullptr);
    MainPage->setTabVisible(kMetafileTab, FMolecule != nullptr && FMolecule->nAtoms() > 0);
    updateApply();
}

}  // namespace exchange::forms

#pragma once
// The display options dialog: how a structure is shown, edited, drawn into metafiles and searched.
// It owns none of the options: the caller hands it each option it may change (a getter and a
// setter over the caller's own variable) and the molecule, and the dialog edits them in place. A
// copy of every value at opening lets Cancel, and each tab's "Refresh" lamp, bring them back. On
// OK the display part of the options is stored for the user.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <functional>
#include <optional>

#include "exchange/forms/option_widgets.h"
#include "geometry/edited_molecule.h"

namespace exchange::forms {

// One option of the caller's: read and written through these; an empty one was not handed over.
template <typename T> struct OptionRef {
    std::function<T()> get;
    std::function<void(T)> set;
    explicit operator bool() const { return get && set; }
    static OptionRef of(T* variable) { return {[variable] { return *variable; }, [variable](T v) { *variable = v; }}; }
};

class TEOptions : public QDialog {
public:
    explicit TEOptions(QWidget* owner);
    ~TEOptions() override;

    void SetHelpFile(std::string file) { helpFile_ = std::move(file); }
    // The six drawing colours of this molecule (foreground, background, labels, R/E, S/Z, unknown).
    void SetReferenceColor(geometry::TDrawMolecule* colours);
    void SetIOPT1(OptionRef<core::TOption1Flags> value);
    void SetIOPT2(OptionRef<bool> value);
    void SetIOPT3(OptionRef<core::TOption3Flags> value);
    void SetIOPT4(OptionRef<bool> value);
    void SetIOPT5(OptionRef<core::TOption5Flags> value);
    void SetIOPT7(OptionRef<bool> value);
    void SetIOPT8(OptionRef<bool> value);
    void SetIOPT9(OptionRef<bool> value);
    void SetSyntax(OptionRef<bool> value);
    void SetMTable(OptionRef<bool> value);
    void SetIOPT10(OptionRef<bool> value);
    void SetIOPT11(OptionRef<bool> value);
    void SetIOPT12(OptionRef<core::TOption12Flags> value);
    void SetIOPT13(OptionRef<core::TOption13Flags> value);
    void SetIOPT15(OptionRef<std::uint8_t> value);
    void SetIOPT16(OptionRef<std::uint8_t> value);
    void SetFontCheck(OptionRef<bool> value);
    // The molecule whose label font and metafile values the Font and Metafile tabs edit at once.
    void SetMolecule(geometry::TEditedMolecule* molecule);
    void SetApplyEnable(bool value);

    void ButtonOKClick();
    void ButtonApplyClick();
    void ButtonCancelClick();

    QTabWidget* MainPage;
    TNonModalFontDialog* NonModalFontDialog1;
    std::array<TSelectedColorGrid*, 6> ColorGrids{};
    QCheckBox *CheckRunLabel, *CheckStereoBond, *CheckAtomNumbers, *CheckAutoFit, *CheckFontScale;
    TBitmapCombo *HydrogenCombo, *DoubleCombo, *StereoCombo;
    QCheckBox *CheckAtomShift, *CheckFlip, *CheckSyntax, *CheckTable;
    QSpinBox *SpinBondRedraw, *SpinCompass;
    QDoubleSpinBox *SpinAngle, *SpinEither, *SpinWidth, *SpinAcyclic, *SpinCyclic, *SpinTriple;
    // For each distance (acyclic, cyclic, triple): its "Inches" and "Per cents" buttons.
    std::array<std::array<QRadioButton*, 2>, 3> DistanceUnits{};
    TBitmapCombo *ComboCharge, *ComboIsotope, *ComboStereo, *ComboSemipolar;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonApply, *ButtonHelp;
    // The lamps of the tabs: font, colours, view, edit, metafile, search.
    std::array<TGraphicLight*, 6> Lights{};
    QWidget* PaintBox1;

protected:
    void showEvent(QShowEvent* event) override;
    // Paints the preview, and keeps each tab's lamp at the top right of its page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Tab { kFontTab, kColorsTab, kViewTab, kEditTab, kMetafileTab, kSearchTab };
    QWidget* addTab(const char* caption, Tab tab);
    void changed(Tab tab);
    void refresh(Tab tab);
    void showViewCopies();
    void showEditCopies();
    void showSearchCopies();
    void showMetafileCopies();
    void writeMetafileValues();
    void switchUnits(int distance, bool toPerCents);
    void setDistanceRange(int distance, bool perCents);
    void rebuildPreview();
    void updateApply();
    void writeShared();
    void invalidateOwner();
    QDoubleSpinBox* distanceSpin(int distance) const;

    std::string helpFile_;
    bool FFirstRun = true, FNotificationEnable = false, FApplyEnable = false;
    geometry::TDrawMolecule* FColours = nullptr;
    std::array<geometry::TColor, 6> FTReferenceColor{};
    geometry::LogFont FTLogFont;
    OptionRef<core::TOption1Flags> FPIOPT1;
    OptionRef<bool> FPIOPT2, FPIOPT4, FPIOPT7, FPIOPT8, FPIOPT9, FPIOPT10, FPIOPT11, FPFontCheck, FPSyntax, FPTable;
    OptionRef<core::TOption3Flags> FPIOPT3;
    OptionRef<core::TOption5Flags> FPIOPT5;
    OptionRef<core::TOption12Flags> FPIOPT12;
    OptionRef<core::TOption13Flags> FPIOPT13;
    OptionRef<std::uint8_t> FPIOPT15, FPIOPT16;
    core::TOption1Flags FTIOPT1 = core::hs_On;
    bool FTIOPT2 = false, FTIOPT4 = false, FTIOPT7 = false, FTIOPT8 = false, FTIOPT9 = false, FTIOPT10 = false,
         FTIOPT11 = false, FTFontCheck = false, FTSyntax = false, FTTable = false;
    core::TOption3Flags FTIOPT3 = core::st_Color;
    core::TOption5Flags FTIOPT5 = core::ls_Normal;
    core::TOption12Flags FTIOPT12 = core::ss_Exact;
    core::TOption13Flags FTIOPT13 = core::sb_Unique;
    std::uint8_t FTIOPT15 = 12, FTIOPT16 = 10;
    // The molecule's metafile values at opening, kept whole so that Cancel restores them exactly:
    // line width, the cyclic, acyclic and triple distances, wedge angle, either-bond amplitude.
    double FLineWidth = 0, FCenterRatio = 0, FCenterRatio1 = 0, FCenterRatio2 = 0, FSAngle = 0, FSoR = 0;
    geometry::TEditedMolecule* FMolecule = nullptr;
    std::unique_ptr<platform::Metafile> FMetafile;
};

}  // namespace exchange::forms

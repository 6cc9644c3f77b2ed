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
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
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
    static OptionRef of(T* variable) {
        return {[variable] { return *variable; }, [variable](T v) { *variable = v; }};
    }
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
    QSpinBox* SpinHeight;  // disabled and hidden: nothing reads it
    // For each distance (acyclic, cyclic, triple): its "Inches" and "Per cents" buttons.
    std::array<std::array<QRadioButton*, 2>, 3> DistanceUnits{};
    TBitmapCombo *ComboCharge, *ComboIsotope, *ComboStereo, *ComboSemipolar;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonApply, *ButtonHelp;
    // The lamps of the tabs: font, colours, view, edit, metafile, search.
    std::array<TGraphicLight*, 6> Lights{};
    QWidget* PaintBox1;

protected:
    void showEvent(QShowEvent* event) override;
    // Paints the preview.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Tab { kFontTab, kColorsTab, kViewTab, kEditTab, kMetafileTab, kSearchTab };
    // The values handed over, as they were then: what Cancel and the lamps bring back.
    struct Opening {
        std::array<geometry::TColor, 6> colours{};
        geometry::LogFont font;
        core::TOption1Flags hydrogenDisplay = core::hs_On;
        core::TOption3Flags stereoDisplay = core::st_Color;
        core::TOption5Flags doubleBondSpacing = core::ls_Normal;
        bool stereoBonds = false, atomNumbers = false, autoFit = false, fontScale = false;
        bool atomShift = false, flipAnyStage = false, autoCheckSyntax = false, tableColours = false;
        std::uint8_t compassPoints = 12, bondRedrawRatio = 10;
        bool chargeSensitive = false, isotopeSensitive = false;
        core::TOption12Flags stereoSearch = core::ss_Exact;
        core::TOption13Flags semipolarBond = core::sb_Unique;
        // The molecule's metafile values, kept whole so that Cancel restores them exactly.
        double lineWidth = 0, cyclicDistance = 0, acyclicDistance = 0, tripleDistance = 0, wedgeAngle = 0, wavyStep = 0;
    };

    // One builder a tab; addTab makes the page with its lamp and returns the layout for the controls.
    QVBoxLayout* addTab(const char* caption, Tab tab);
    void buildFontTab(QVBoxLayout* page);
    void buildColorsTab(QVBoxLayout* page);
    void buildViewTab(QVBoxLayout* page);
    void buildEditTab(QVBoxLayout* page);
    void buildMetafileTab(QVBoxLayout* page);
    void buildSearchTab(QVBoxLayout* page);
    QHBoxLayout* buildButtons();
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
    bool firstShow_ = true;
    bool notifying_ = false;  // off while the dialog itself sets the metafile values
    bool applyEnabled_ = false;
    geometry::TDrawMolecule* colours_ = nullptr;
    OptionRef<core::TOption1Flags> hydrogenDisplay_;
    OptionRef<core::TOption3Flags> stereoDisplay_;
    OptionRef<core::TOption5Flags> doubleBondSpacing_;
    OptionRef<bool> stereoBonds_, atomNumbers_, autoFit_, fontScale_;
    OptionRef<bool> atomShift_, flipAnyStage_, autoCheckSyntax_, tableColours_;
    OptionRef<std::uint8_t> compassPoints_, bondRedrawRatio_;
    OptionRef<bool> chargeSensitive_, isotopeSensitive_;
    OptionRef<core::TOption12Flags> stereoSearch_;
    OptionRef<core::TOption13Flags> semipolarBond_;
    Opening opening_;
    geometry::TEditedMolecule* molecule_ = nullptr;
    std::unique_ptr<platform::Metafile> preview_;
};

}  // namespace exchange::forms

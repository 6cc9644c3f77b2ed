/*
 * Holds compile-time constants only, in one namespace for command numbers and one for the
 * parameter values that go with them. clickRowOf in editor/command_table.cpp tests several blocks
 * as ranges, among them 614 to 624, 632 to 641 and 680 to 685, so a number put into or taken out
 * of a block changes its click rules without an error. The two sets of values are separate:
 * BondChain is command 642, and its parameter is ChainBond, 200. Both namespaces hold StereoE and
 * StereoZ with different values, so the qualifier matters.
 */
#pragma once
// The numbers of the editor's commands (the tags of their palette buttons and menu items), named
// after their palette buttons, and the parameters that the commands hand to the editing operations.
// The numbers themselves are kept: stored speed-bar lists and accelerator lines hold them. What each
// command is (click rules, parameter, availability) is in editor/command_registry.h.
#include <cstdint>

namespace editor::command {

// Speed-bar copies of the custom template and custom atom buttons.
inline constexpr std::uint16_t CustomTemplate = 6;
// Row A with preset 0, so arming writes 0 into TransferNumber whatever parameter the caller
// passed.
inline constexpr std::uint16_t CustomAtom = 24;
// Templates from the template dialogs, the amino acids, fast templates and the glossary.
inline constexpr std::uint16_t Ring = 601;
inline constexpr std::uint16_t StereoRing = 602;
inline constexpr std::uint16_t CondencedRings = 603;
inline constexpr std::uint16_t ChainIons = 604;
inline constexpr std::uint16_t Groups = 605;
inline constexpr std::uint16_t UserDefine = 606;
inline constexpr std::uint16_t ScreenTemplates = 607;
// Handled in the template row although its name and number place it among the atoms, so the atom
// range has to stop before it.
inline constexpr std::uint16_t AtomAmin = 625;
inline constexpr std::uint16_t SpeedFastTemplates = 798;
inline constexpr std::uint16_t GlossaryTemplates = 799;
// Bonds drawn between clicks.
inline constexpr std::uint16_t Normal = 608;
inline constexpr std::uint16_t Continous = 609;
// Takes a single click, where Normal and Continous require a second one.
inline constexpr std::uint16_t RubberBend = 610;
inline constexpr std::uint16_t Grid = 611;  // the compass
inline constexpr std::uint16_t DrawCycle = 612;
inline constexpr std::uint16_t DrawChain = 613;
// Atoms.
inline constexpr std::uint16_t AtomC = 614;
inline constexpr std::uint16_t AtomH = 615;
inline constexpr std::uint16_t AtomN = 616;
inline constexpr std::uint16_t AtomO = 617;
inline constexpr std::uint16_t AtomP = 618;
inline constexpr std::uint16_t AtomSulp = 619;
inline constexpr std::uint16_t AtomCl = 620;
inline constexpr std::uint16_t AtomBr = 621;
inline constexpr std::uint16_t AtomF = 622;
inline constexpr std::uint16_t AtomSi = 623;
inline constexpr std::uint16_t AtomD = 624;
// Has no preset, so the parameter given at arming is kept, as with ShortSpeedMarkush.
inline constexpr std::uint16_t AtomPeriodic = 626;
inline constexpr std::uint16_t AtomAny = 627;
inline constexpr std::uint16_t AtomHetero = 628;
// Refuses clicks on empty space, as does QueryAtomNonSaturated, while the other commands of row A
// accept them.
inline constexpr std::uint16_t AtomExactlyCoordianted = 629;
inline constexpr std::uint16_t AtomHalogen = 630;
// Its preset is 211, the same value as parameter::StereoZ, and AtomHalogen has 212, the value of
// StereoEorZ. A parameter therefore has a meaning only together with the operation it is handed
// to.
inline constexpr std::uint16_t AtomMetall = 631;
// Bonds of a type.
inline constexpr std::uint16_t BondSingle = 632;
inline constexpr std::uint16_t BondDouble = 633;
inline constexpr std::uint16_t BondTriple = 634;
// Presets do not follow the command order: 632 to 634 give 1 to 3, but this one gives 9 and
// BondAromatic, 640, gives 4.
inline constexpr std::uint16_t BondUp = 635;
inline constexpr std::uint16_t BondDown = 636;
inline constexpr std::uint16_t BondEither = 637;
inline constexpr std::uint16_t BondCoordinational = 638;
inline constexpr std::uint16_t BondAny = 639;
inline constexpr std::uint16_t BondAromatic = 640;
inline constexpr std::uint16_t BondSD = 641;
inline constexpr std::uint16_t BondChain = 642;
inline constexpr std::uint16_t BondRing = 643;
inline constexpr std::uint16_t BondCisTrans = 644;
// Numbered between the query atoms 692 and 694, so those cannot be tested as one range. It takes
// bond clicks, with preset 7.
inline constexpr std::uint16_t BondDoubleAromatic = 693;
// Stereo.
inline constexpr std::uint16_t StereoRS = 645;
// Takes a bond click, while StereoRS and 647 to 649 are aimed at atoms.
inline constexpr std::uint16_t StereoZE = 646;
inline constexpr std::uint16_t StereoR = 647;
inline constexpr std::uint16_t StereoS = 648;
inline constexpr std::uint16_t StereoRorS = 649;
inline constexpr std::uint16_t StereoE = 650;
inline constexpr std::uint16_t StereoZ = 651;
inline constexpr std::uint16_t StereoZorE = 652;
// Runs at once, unlike the other stereo commands, so it has no click row of its own.
inline constexpr std::uint16_t StereoAuto = 653;
// Sizes.
inline constexpr std::uint16_t ResizeLarger = 654;
inline constexpr std::uint16_t ResizeSmaller = 655;
inline constexpr std::uint16_t ResizeBondEnlarge = 656;
inline constexpr std::uint16_t ResizeBondReduce = 657;
inline constexpr std::uint16_t ResizeLikeBond = 658;
inline constexpr std::uint16_t ResizeFullScreen = 659;
// Moving, rotating, mirroring.
inline constexpr std::uint16_t MoveAtom = 660;
inline constexpr std::uint16_t MoveBond = 661;
inline constexpr std::uint16_t MoveGroup = 662;
inline constexpr std::uint16_t MoveMolecule = 663;
inline constexpr std::uint16_t RotateHorizontal = 664;
inline constexpr std::uint16_t RorateVertical = 665;
inline constexpr std::uint16_t RotateGroup = 666;
inline constexpr std::uint16_t RotateMolecule = 667;
inline constexpr std::uint16_t RotateFlipGroup = 668;
inline constexpr std::uint16_t FlipSmall = 669;
inline constexpr std::uint16_t RotateZ = 670;
// Not in the immediate list, yet without a row: arming leaves the defaults, which accept empty
// space and, with the flip option on, bonds.
inline constexpr std::uint16_t RotateClearZ = 671;
inline constexpr std::uint16_t MirrorX = 672;
inline constexpr std::uint16_t MirrorY = 673;
// Both clicks must be bonds; the other group commands accept an atom or a bond as the second
// click.
inline constexpr std::uint16_t MirrorExchangeGroups = 674;
// Deleting.
inline constexpr std::uint16_t DeleteAtom = 675;
inline constexpr std::uint16_t DeleteBond = 676;
inline constexpr std::uint16_t DeleteGroup = 677;
inline constexpr std::uint16_t DeleteFragment = 678;
inline constexpr std::uint16_t DeleteUnconnected = 679;
// Atom attributes (the kinds of ChangeChargeIsotop: editor::parameter::AtomChange).
inline constexpr std::uint16_t AttributesChargePlus = 680;
inline constexpr std::uint16_t AttributesChargeMinus = 681;
inline constexpr std::uint16_t AttributesRadical = 682;
inline constexpr std::uint16_t AttributesIsotopePlus = 683;
inline constexpr std::uint16_t AttributesIsotopeEasy = 684;
inline constexpr std::uint16_t AttributesValence = 685;
// Shares row M2 with the attributes 680 to 685 but lies outside their range, so clickRowOf has to
// name it separately.
inline constexpr std::uint16_t ShortSpeedReactionCenter = 769;
// Clean-up.
inline constexpr std::uint16_t RedrawStructure = 686;
inline constexpr std::uint16_t RedrawMolecule = 687;
inline constexpr std::uint16_t RedrawGroup = 688;
// Runs at once like RedrawStructure, while RedrawMolecule and RedrawGroup between them wait for
// clicks.
inline constexpr std::uint16_t RedrawBond = 689;
// Query atoms and marks.
inline constexpr std::uint16_t QueryAtomList = 690;
inline constexpr std::uint16_t QueryAtomNotList = 691;
inline constexpr std::uint16_t QueryAtomNonSaturated = 692;
inline constexpr std::uint16_t QueryAtomSaturated = 694;
inline constexpr std::uint16_t ShortReflectGroups = 695;
inline constexpr std::uint16_t ShortSpeedPodlozka = 767;
inline constexpr std::uint16_t ShortSpeedMarkush = 768;
inline constexpr std::uint16_t ShortSpeedPolymerAtom = 770;
inline constexpr std::uint16_t ShortSpeedGroup = 771;
// Brackets.
inline constexpr std::uint16_t ShortSpeedRandom = 773;
// Armed with the same rules as ShortSpeedDeleteBrackets: one click on an existing bracket, where
// ShortSpeedRandom takes two atoms.
inline constexpr std::uint16_t ShortSpeedHeadtoTail = 774;
inline constexpr std::uint16_t ShortSpeedDeleteBrackets = 775;
// Files.
inline constexpr std::uint16_t SpeedFileNew = 801;
inline constexpr std::uint16_t SpeedFileOpen = 802;
inline constexpr std::uint16_t SpeedFileSave = 804;
inline constexpr std::uint16_t SpeedFileSaveAs = 805;
inline constexpr std::uint16_t SpeedPrint = 806;
// Not in the list of isImmediateCommand, and neither are 801 and 802, although 804 to 806 are.
inline constexpr std::uint16_t SpeedFilePrinterSetup = 807;
// Editing.
inline constexpr std::uint16_t SpeedEditUndoAction = 809;
inline constexpr std::uint16_t SpeedEditUndoIcon = 810;  // removes explicit hydrogens
inline constexpr std::uint16_t SpeedEditCommand = 811;   // the previous command
inline constexpr std::uint16_t SpeedEditCut = 812;
inline constexpr std::uint16_t SpeedEditCopy = 814;
inline constexpr std::uint16_t SpeedEditPaste = 815;
inline constexpr std::uint16_t SpeedEditSyntax = 816;
inline constexpr std::uint16_t SpeedEditRedo = 835;
// Options and help.
inline constexpr std::uint16_t SpeedOptionsEditor = 817;
inline constexpr std::uint16_t SpeedOptionsSpeedbar = 818;
inline constexpr std::uint16_t SpeedOptionsFormats = 819;
inline constexpr std::uint16_t SpeedHelpIndex = 821;
inline constexpr std::uint16_t SpeedHelpKeyboard = 822;
inline constexpr std::uint16_t SpeedHelpCommands = 824;
inline constexpr std::uint16_t SpeedHelpOnHelp = 825;
inline constexpr std::uint16_t SpeedHelpAbout = 826;

}  // namespace editor::command

namespace editor::parameter {

// Query attributes of an atom (NewAtom).
inline constexpr std::uint16_t ExactlyCoordinated = 300;
// Commands 690, 691, 692 and 694 give 301 to 304 in that order; 693 between them is a bond
// command.
inline constexpr std::uint16_t AtomList = 301;
inline constexpr std::uint16_t NotList = 302;
inline constexpr std::uint16_t Unsaturated = 303;
inline constexpr std::uint16_t Saturated = 304;
// Query marks of a bond (NewBond).
inline constexpr std::uint16_t ChainBond = 200;
inline constexpr std::uint16_t RingBond = 201;
inline constexpr std::uint16_t CisTransBond = 202;
// Double-bond stereo marks (NewBond).
inline constexpr std::uint16_t StereoE = 210;
inline constexpr std::uint16_t StereoZ = 211;
inline constexpr std::uint16_t StereoEorZ = 212;

// The kinds of ChangeChargeIsotop.
enum AtomChange : std::uint16_t {
    // presetParameter has no entry for the attribute commands, so arming keeps the caller's value:
    // 680 armed with 1 leaves 1 in TransferNumber.
    ChargeUp = 1,
    ChargeDown = 2,
    Radical = 3,
    IsotopeUp = 4,
    IsotopeDown = 5,
    Valence = 6,
    ReactionCentre = 7,
};

}  // namespace editor::parameter

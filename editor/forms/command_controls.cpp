#include "editor/forms/command_controls.h"

namespace editor::forms {

namespace {

constexpr std::uint16_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
constexpr std::uint16_t kBackspace = 0x08, kSpace = 0x20, kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24,
                        kUp = 0x26, kDown = 0x28, kDelete = 0x2E, kF1 = 0x70;

using P = Page;
using M = Popup;

// Every palette button and menu item with a command, in creation order. Stereo rings and condensed
// rings have no key of their own: Ctrl+S and Ctrl+C save and copy.
constexpr CommandControl kControls[] = {
    {801, P::File, "SpeedFileNew", M::File, "New1", "&New", "New", kCtrl | 'N'},
    {802, P::File, "SpeedFileOpen", M::File, "Open1", "&Open...", "Open", kCtrl | 'O'},
    {804, P::File, "SpeedFileSave", M::File, "Save1", "&Save", "Save", kCtrl | 'S'},
    {805, P::File, "SpeedFileSaveAs", M::File, "Saveas1", "Save &as...", "As", 0},
    {806, P::File, "SpeedPrint", M::File, "Print1", "&Print...", "Prn", kCtrl | 'P'},
    {807, P::File, "SpeedFilePrinterSetup", M::File, "Printersetup1", "P&rinter setup...", "Set", 0},
    {809, P::Edit, "SpeedEditUndoAction", M::Edit, "Undo1", "&Undo", "Undo", kCtrl | kBackspace},
    {835, P::Edit, "SpeedEditRedo", M::Edit, "Redo1", "&Redo", "Redo", 0},
    {811, P::Edit, "SpeedEditCommand", M::None, nullptr, "Previous command", "Prev", 0},
    {812, P::Edit, "SpeedEditCut", M::Edit, "Cut1", "Cu&t", "Cut", kCtrl | 'X'},
    {814, P::Edit, "SpeedEditCopy", M::Edit, "Copy1", "&Copy", "Copy", kCtrl | 'C'},
    {815, P::Edit, "SpeedEditPaste", M::Edit, "Paste1", "&Paste", "Paste", kCtrl | 'V'},
    {816, P::Edit, "SpeedEditSyntax", M::Edit, "Checksyntax1", "Check &syntax", "Chk", 0},
    {810, P::Edit, "SpeedEditUndoIcon", M::None, nullptr, "Remove explicit hydrogens", "-H", kAlt | kBackspace},
    {601, P::Templates, "Ring", M::Templates, "Ring1", "&Rings", "Ring", kCtrl | 'R'},
    {602, P::Templates, "StereoRing", M::Templates, "Stereorings1", "&Stereo rings", "StR", 0},
    {603, P::Templates, "CondencedRings", M::Templates, "Condencedrings1", "&Condensed rings", "Cnd", 0},
    {604, P::Templates, "ChainIons", M::Templates, "ChainIons1", "C&hains and ions", "Chn", 0},
    {605, P::Templates, "Groups", M::Templates, "Groups1", "&Groups", "Grp", kCtrl | 'G'},
    {625, P::Templates, "AtomAmin", M::Templates, "Aminoacids1", "&Amino acids", "AA", 'A'},
    {606, P::Templates, "UserDefine", M::Templates, "Userdefined1", "&User defined...", "Usr", kCtrl | 'U'},
    {607, P::Templates, "ScreenTemplates", M::Templates, "Screen1", "From the s&creen", "Scr", 0},
    {799, P::Templates, "GlossaryTemplates", M::Templates, "Glossary1", "G&lossary", "Gls", 0},
    {608, P::Draw, "Normal", M::Draw, "Normal1", "&Normal bond", "/", kPageUp},
    {609, P::Draw, "Continous", M::Draw, "Continous1", "&Continuous bonds", "//", 0},
    {610, P::Draw, "RubberBend", M::Draw, "Rubberbend1", "&Rubber band", "~", kPageDown},
    {611, P::Draw, "Grid", M::Draw, "Grid1", "C&ompass", "*", kEnd},
    {612, P::Draw, "DrawCycle", M::Draw, "Circle1", "C&ycle...", "O", 0},
    {613, P::Draw, "DrawChain", M::Draw, "Chain1", "C&hain", "^^", kHome},
    {614, P::Atoms, "AtomC", M::Atoms, "C1", "&C", "C", 'C'},
    {615, P::Atoms, "AtomH", M::Atoms, "H1", "&H", "H", 'H'},
    {616, P::Atoms, "AtomN", M::Atoms, "N1", "&N", "N", 'N'},
    {617, P::Atoms, "AtomO", M::Atoms, "O1", "&O", "O", 'O'},
    {618, P::Atoms, "AtomP", M::Atoms, "P1", "&P", "P", 'P'},
    {619, P::Atoms, "AtomSulp", M::Atoms, "S1", "&S", "S", 'S'},
    {620, P::Atoms, "AtomCl", M::Atoms, "Cl1", "C&l", "Cl", 'L'},
    {621, P::Atoms, "AtomBr", M::Atoms, "Br1", "&Br", "Br", 'R'},
    {622, P::Atoms, "AtomF", M::Atoms, "F1", "&F", "F", 'F'},
    {623, P::Atoms, "AtomSi", M::Atoms, "Si1", "S&i", "Si", 0},
    {624, P::Atoms, "AtomD", M::Atoms, "D1", "&D", "D", 'D'},
    {626, P::Atoms, "AtomPeriodic", M::Atoms, "Mendeleevstable1", "&Periodic table...", "PT", 'M'},
    {632, P::Bonds, "BondSingle", M::Bonds, "Single1", "&Single", "-", '1'},
    {633, P::Bonds, "BondDouble", M::Bonds, "Double1", "&Double", "=", '2'},
    {634, P::Bonds, "BondTriple", M::Bonds, "Triple1", "&Triple", "#", '3'},
    {635, P::Bonds, "BondUp", M::Bonds, "Up1", "&Up", "Up", '4'},
    {636, P::Bonds, "BondDown", M::Bonds, "Down1", "D&own", "Dn", '5'},
    {637, P::Bonds, "BondEither", M::Bonds, "Either1", "&Either", "Eth", '6'},
    {638, P::Bonds, "BondCoordinational", M::Bonds, "Coordinational1", "&Coordinational", "->", '7'},
    {767, P::Special, "ShortSpeedPodlozka", M::Special, "Podlozhka1", "&Substrate", "Sub", 0},
    {768, P::Special, "ShortSpeedMarkush", M::Special, "Anysubstitutor1", "&Any substituent (R)...", "R", 0},
    {769, P::Special, "ShortSpeedReactionCenter", M::Special, "Reactioncenter1", "&Reaction centre", "RC", 0},
    {770, P::Special, "ShortSpeedPolymerAtom", M::Special, "Polymerrepetition1", "&Polymer repetition", "*", 0},
    {773, P::Special, "ShortSpeedRandom", M::Special, "Randompolymer1", "Ra&ndom polymer", "[]", 0},
    {775, P::Special, "ShortSpeedDeleteBrackets", M::Special, "Deletepolymerbrackets1", "&Delete polymer brackets", "x[]", 0},
    {774, P::Special, "ShortSpeedHeadtoTail", M::Special, "HeadtoTailpolymer1", "&Head-to-tail polymer", "[ht]", 0},
    {771, P::Special, "ShortSpeedGroup", M::Special, "Group4", "Abbreviation &group", "Grp", 0},
    {695, P::Special, "ShortReflectGroups", M::None, nullptr, "Reflect ring parts", "Rfl", 0},
    {627, P::Query, "AtomAny", M::Query, "Anyatom1", "&Any atom", "A", 0},
    {628, P::Query, "AtomHetero", M::Query, "Hetero1", "&Hetero atom", "Q", 0},
    {629, P::Query, "AtomExactlyCoordianted", M::Query, "Exactlycoordinated1", "&Exactly coordinated", "Ex", 0},
    {630, P::Query, "AtomHalogen", M::Query, "Halogen1", "Ha&logen", "X", 0},
    {631, P::Query, "AtomMetall", M::Query, "Metall1", "&Metal", "M", 0},
    {690, P::Query, "QueryAtomList", M::Query, "List1", "Atom l&ist", "L", 0},
    {691, P::Query, "QueryAtomNotList", M::Query, "Notlist1", "&Not list", "!L", 0},
    {692, P::Query, "QueryAtomNonSaturated", M::Query, "Unsaturated1", "&Unsaturated", "Uns", 0},
    {694, P::Query, "QueryAtomSaturated", M::Query, "Saturated1", "&Saturated", "Sat", 0},
    {639, P::Query, "BondAny", M::Query, "Anybond1", "Any &bond", "~", 0},
    {640, P::Query, "BondAromatic", M::Query, "Aromatic1", "A&romatic", "Ar", 0},
    {641, P::Query, "BondSD", M::Query, "SingleDouble1", "Single or &double", "-/=", 0},
    {693, P::Query, "BondDoubleAromatic", M::Query, "Doubleoraromatic1", "Double or aromati&c", "=/Ar", 0},
    {642, P::Query, "BondChain", M::Query, "Chain2", "C&hain bond", "Ch", 0},
    {643, P::Query, "BondRing", M::Query, "Ring2", "&Ring bond", "Rg", 0},
    {644, P::Query, "BondCisTrans", M::Query, "CisTrans1", "Cis/&trans", "c/t", 0},
    {645, P::Stereo, "StereoRS", M::Stereo, "RScalculation1", "R/S &calculation", "R/S?", 0},
    {646, P::Stereo, "StereoZE", M::Stereo, "ZEcalculation1", "Z/E c&alculation", "Z/E?", 0},
    {647, P::Stereo, "StereoR", M::Stereo, "Rlabel1", "&R label", "R", kShift | 'R'},
    {648, P::Stereo, "StereoS", M::Stereo, "Slabel1", "&S label", "S", kShift | 'S'},
    {649, P::Stereo, "StereoRorS", M::Stereo, "RorSlabel1", "R &or S label", "R|S", 0},
    {650, P::Stereo, "StereoE", M::Stereo, "Elabel1", "&E label", "E", kShift | 'E'},
    {651, P::Stereo, "StereoZ", M::Stereo, "Zlabel1", "&Z label", "Z", kShift | 'Z'},
    {652, P::Stereo, "StereoZorE", M::Stereo, "EorZlabel1", "E o&r Z label", "E|Z", 0},
    {653, P::Stereo, "StereoAuto", M::Stereo, "Auto1", "&Automatic labels", "Auto", kShift | 'A'},
    {654, P::Size, "ResizeLarger", M::Size, "Larger1", "&Larger", "+", 0},
    {655, P::Size, "ResizeSmaller", M::Size, "Smaller1", "&Smaller", "-", 0},
    {656, P::Size, "ResizeBondEnlarge", M::Size, "bondenlarge1", "Bond &enlarge", "b+", kCtrl | kUp},
    {657, P::Size, "ResizeBondReduce", M::Size, "Bonreduce1", "Bond &reduce", "b-", kCtrl | kDown},
    {658, P::Size, "ResizeLikeBond", M::Size, "Likebond1", "Like &bond", "=b", 0},
    {659, P::Size, "ResizeFullScreen", M::Size, "Fullscreen1", "&Full screen", "[ ]", kSpace},
    {660, P::Move, "MoveAtom", M::Move, "Atommove1", "&Atom", "mA", 0},
    {661, P::Move, "MoveBond", M::Move, "Bondmove1", "&Bond", "mB", 0},
    {662, P::Move, "MoveGroup", M::Move, "Groupmove1", "&Group", "mG", 0},
    {663, P::Move, "MoveMolecule", M::Move, "Fragmentmove1", "&Fragment", "mF", 0},
    {672, P::Move, "MirrorX", M::Move, "InvertX1", "Invert &X", "|X", 0},
    {673, P::Move, "MirrorY", M::Move, "InvertY1", "Invert &Y", "|Y", 0},
    {674, P::Move, "MirrorExchangeGroups", M::Move, "Exchangegroups1", "&Exchange groups", "<>", 0},
    {664, P::Rotate, "RotateHorizontal", M::Rotate, "Bondhorizontally1", "Bond &horizontally", "--", 0},
    {665, P::Rotate, "RorateVertical", M::Rotate, "Bondvertically1", "Bond &vertically", "|", 0},
    {666, P::Rotate, "RotateGroup", M::Rotate, "Group1", "&Group", "rG", 0},
    {667, P::Rotate, "RotateMolecule", M::Rotate, "Fragment1", "&Fragment", "rF", 0},
    {668, P::Rotate, "RotateFlipGroup", M::Rotate, "Flipgroup1", "F&lip group", "fG", 0},
    {669, P::Rotate, "FlipSmall", M::Rotate, "Flipsmallest1", "Flip &smallest", "fS", 0},
    {670, P::Rotate, "RotateZ", M::Rotate, "Zrotation1", "&Z rotation", "rZ", 0},
    {671, P::Rotate, "RotateClearZ", M::Rotate, "ClearZ1", "&Clear Z", "0Z", 0},
    {675, P::Delete, "DeleteAtom", M::Delete, "Atom1", "&Atom", "xA", kDelete},
    {676, P::Delete, "DeleteBond", M::Delete, "Bond1", "&Bond", "xB", kShift | kDelete},
    {677, P::Delete, "DeleteGroup", M::Delete, "Group2", "&Group", "xG", kCtrl | kDelete},
    {678, P::Delete, "DeleteFragment", M::Delete, "Fragment2", "&Fragment", "xF", kCtrl | kShift | kDelete},
    {679, P::Delete, "DeleteUnconnected", M::Delete, "Unconnectedatoms1", "&Unconnected atoms", "xU", 0},
    {680, P::Attributes, "AttributesChargePlus", M::Attributes, "Chargeenlarge1", "Charge &enlarge", "+", 0},
    {681, P::Attributes, "AttributesChargeMinus", M::Attributes, "Chargereduce1", "Charge &reduce", "-", 0},
    {682, P::Attributes, "AttributesRadical", M::Attributes, "Radical1", "R&adical", ".", 0},
    {683, P::Attributes, "AttributesIsotopePlus", M::Attributes, "Isotopeenlarge1", "&Isotope enlarge", "i+", 0},
    {684, P::Attributes, "AttributesIsotopeEasy", M::Attributes, "Isotopereduce1", "Isotope re&duce", "i-", 0},
    {685, P::Attributes, "AttributesValence", M::Attributes, "Valence1", "&Valence...", "V", 0},
    {686, P::Redraw, "RedrawStructure", M::Redraw, "Structure1", "&Structure", "RdS", 0},
    {687, P::Redraw, "RedrawMolecule", M::Redraw, "Fragment3", "&Fragment", "RdF", 0},
    {688, P::Redraw, "RedrawGroup", M::Redraw, "Group3", "&Group", "RdG", 0},
    {689, P::Redraw, "RedrawBond", M::Redraw, "Bonds1", "&Bonds", "RdB", 0},
    {817, P::Options, "SpeedOptionsEditor", M::Options, "Editor1", "&Editor...", "Opt", 0},
    {818, P::Options, "SpeedOptionsSpeedbar", M::Options, "Speedbar1", "&Speed bar...", "Bar", 0},
    {819, P::Options, "SpeedOptionsFormats", M::Options, "Formatregistration1", "&Format registration...", "Fmt", 0},
    {798, P::Options, "SpeedFastTemplates", M::Options, "Fasttemplates1", "F&ast templates...", "Fast", 0},
    {821, P::Help, "SpeedHelpIndex", M::Help, "Index1", "&Index", "?", kCtrl | kF1},
    {822, P::Help, "SpeedHelpKeyboard", M::Help, "Keyboard1", "&Keyboard", "?K", kShift | kF1},
    {824, P::Help, "SpeedHelpCommands", M::Help, "Commands1", "&Commands", "?C", kCtrl | kShift | kF1},
    {825, P::Help, "SpeedHelpOnHelp", M::Help, "Usehelp1", "&Using help", "??", 0},
    {826, P::Help, "SpeedHelpAbout", M::Help, "About1", "&About...", "i", 0},
};

constexpr const char* kPageCaptions[] = {"File",   "Edit", "Templates", "Draw",   "Atoms",      "Bonds",
                                         "Special", "Query", "Stereo",  "Size",   "Move",       "Rotate",
                                         "Delete", "Attributes", "Redraw", "Options", "Help"};
constexpr const char* kPopupNames[] = {"PopupFile",   "PopupEdit",   "PopupTemplates", "PopupDraw",  "PopupAtoms",
                                       "PopupBonds",  "PopupQuery",  "PopupStereo",    "PopupSize",  "PopupMove",
                                       "PopupRotate", "PopupDelete", "PopupAttributes", "PopupRedraw", "PopupOptions",
                                       "PopupHelp",   "PopupSpecial", ""};

}  // namespace

std::span<const CommandControl> commandControls() { return kControls; }
const char* pageCaption(Page page) { return kPageCaptions[static_cast<int>(page)]; }
const char* popupName(Popup popup) { return kPopupNames[static_cast<int>(popup)]; }

TShortSpeedButton::TShortSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFixedSize(23, 23);
    setAutoRaise(true);
    // The short texts stand in for pictures: small enough to fit the button.
    QFont small = font();
    small.setPixelSize(8);
    setFont(small);
}

}  // namespace editor::forms

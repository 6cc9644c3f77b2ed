/*
 * Ties each command to its palette page, popup menu, captions and shortcut in one constant table,
 * and turns pictures drawn on a canvas into icons. Callers walk the rows through commandControls
 * and turn page and popup values into text by array lookup. The icon functions all pass a drawing
 * callback to iconOf, which renders it at two sizes or gives up with a null icon.
 * TShortSpeedButton takes its icon size from the same constant. Nothing here is modified after
 * start-up, so the functions can be called in any order.
 */
#include "editor/forms/command_controls.h"

#include <QImage>
#include <QPainter>

#include "editor/command_pictures.h"
#include "editor/commands.h"
#include "editor/virtual_keys.h"
#include "platform/qt/painter_canvas.h"

namespace editor::forms {

namespace {

using namespace command;

// Short names for the modifier bits, which are or-ed with a key code to give the shortcut at the
// end of a row: kCtrl | 'N' is Ctrl+N, while a bare 'C' is the key alone and 0 stands for no
// shortcut. Apart from 0, no two rows spell the same combination; a new row should keep to that,
// or one key would stand for two commands. Rows with M::None appear on a palette page but in no
// menu, and so have nullptr for the menu item's name.
constexpr std::uint16_t kShift = kShortCutShift, kCtrl = kShortCutCtrl, kAlt = kShortCutAlt;

using P = Page;
using M = Popup;

// Every palette button and menu item with a command, in creation order. Stereo rings and condensed
// rings have no key of their own: Ctrl+S and Ctrl+C save and copy.
constexpr CommandControl kControls[] = {
    {SpeedFileNew, P::File, M::File, "New1", "&New", "New", kCtrl | 'N'},
    {SpeedFileOpen, P::File, M::File, "Open1", "&Open...", "Open", kCtrl | 'O'},
    {SpeedFileSave, P::File, M::File, "Save1", "&Save", "Save", kCtrl | 'S'},
    {SpeedFileSaveAs, P::File, M::File, "Saveas1", "Save &as...", "As", 0},
    {SpeedPrint, P::File, M::File, "Print1", "&Print...", "Prn", kCtrl | 'P'},
    {SpeedFilePrinterSetup, P::File, M::File, "Printersetup1", "P&rinter setup...", "Set", 0},
    {SpeedEditUndoAction, P::Edit, M::Edit, "Undo1", "&Undo", "Undo", kCtrl | kVirtualBackspace},
    {SpeedEditRedo, P::Edit, M::Edit, "Redo1", "&Redo", "Redo", 0},
    {SpeedEditCommand, P::Edit, M::None, nullptr, "Previous command", "Prev", 0},
    {SpeedEditCut, P::Edit, M::Edit, "Cut1", "Cu&t", "Cut", kCtrl | 'X'},
    {SpeedEditCopy, P::Edit, M::Edit, "Copy1", "&Copy", "Copy", kCtrl | 'C'},
    {SpeedEditPaste, P::Edit, M::Edit, "Paste1", "&Paste", "Paste", kCtrl | 'V'},
    {SpeedEditSyntax, P::Edit, M::Edit, "Checksyntax1", "Check &syntax", "Chk", 0},
    {SpeedEditUndoIcon, P::Edit, M::None, nullptr, "Remove explicit hydrogens", "-H", kAlt | kVirtualBackspace},
    {Ring, P::Templates, M::Templates, "Ring1", "&Rings", "Ring", kCtrl | 'R'},
    {StereoRing, P::Templates, M::Templates, "Stereorings1", "&Stereo rings", "StR", 0},
    {CondencedRings, P::Templates, M::Templates, "Condencedrings1", "&Condensed rings", "Cnd", 0},
    {ChainIons, P::Templates, M::Templates, "ChainIons1", "C&hains and ions", "Chn", 0},
    {Groups, P::Templates, M::Templates, "Groups1", "&Groups", "Grp", kCtrl | 'G'},
    {AtomAmin, P::Templates, M::Templates, "Aminoacids1", "&Amino acids", "AA", 'A'},
    {UserDefine, P::Templates, M::Templates, "Userdefined1", "&User defined...", "Usr", kCtrl | 'U'},
    {ScreenTemplates, P::Templates, M::Templates, "Screen1", "From the s&creen", "Scr", 0},
    {GlossaryTemplates, P::Templates, M::Templates, "Glossary1", "G&lossary", "Gls", 0},
    {Normal, P::Draw, M::Draw, "Normal1", "&Normal bond", "/", kVirtualPageUp},
    {Continous, P::Draw, M::Draw, "Continous1", "&Continuous bonds", "//", 0},
    {RubberBend, P::Draw, M::Draw, "Rubberbend1", "&Rubber band", "~", kVirtualPageDown},
    {Grid, P::Draw, M::Draw, "Grid1", "C&ompass", "*", kVirtualEnd},
    {DrawCycle, P::Draw, M::Draw, "Circle1", "C&ycle...", "O", 0},
    {DrawChain, P::Draw, M::Draw, "Chain1", "C&hain", "^^", kVirtualHome},
    {AtomC, P::Atoms, M::Atoms, "C1", "&C", "C", 'C'},
    {AtomH, P::Atoms, M::Atoms, "H1", "&H", "H", 'H'},
    {AtomN, P::Atoms, M::Atoms, "N1", "&N", "N", 'N'},
    {AtomO, P::Atoms, M::Atoms, "O1", "&O", "O", 'O'},
    {AtomP, P::Atoms, M::Atoms, "P1", "&P", "P", 'P'},
    {AtomSulp, P::Atoms, M::Atoms, "S1", "&S", "S", 'S'},
    {AtomCl, P::Atoms, M::Atoms, "Cl1", "C&l", "Cl", 'L'},
    {AtomBr, P::Atoms, M::Atoms, "Br1", "&Br", "Br", 'R'},
    {AtomF, P::Atoms, M::Atoms, "F1", "&F", "F", 'F'},
    {AtomSi, P::Atoms, M::Atoms, "Si1", "S&i", "Si", 0},
    {AtomD, P::Atoms, M::Atoms, "D1", "&D", "D", 'D'},
    {AtomPeriodic, P::Atoms, M::Atoms, "Mendeleevstable1", "&Periodic table...", "PT", 'M'},
    {BondSingle, P::Bonds, M::Bonds, "Single1", "&Single", "-", '1'},
    {BondDouble, P::Bonds, M::Bonds, "Double1", "&Double", "=", '2'},
    {BondTriple, P::Bonds, M::Bonds, "Triple1", "&Triple", "#", '3'},
    {BondUp, P::Bonds, M::Bonds, "Up1", "&Up", "Up", '4'},
    {BondDown, P::Bonds, M::Bonds, "Down1", "D&own", "Dn", '5'},
    {BondEither, P::Bonds, M::Bonds, "Either1", "&Either", "Eth", '6'},
    {BondCoordinational, P::Bonds, M::Bonds, "Coordinational1", "&Coordinational", "->", '7'},
    {ShortSpeedPodlozka, P::Special, M::Special, "Podlozhka1", "&Substrate", "Sub", 0},
    {ShortSpeedMarkush, P::Special, M::Special, "Anysubstitutor1", "&Any substituent (R)...", "R", 0},
    {ShortSpeedReactionCenter, P::Special, M::Special, "Reactioncenter1", "&Reaction centre", "RC", 0},
    {ShortSpeedPolymerAtom, P::Special, M::Special, "Polymerrepetition1", "&Polymer repetition", "*", 0},
    {ShortSpeedRandom, P::Special, M::Special, "Randompolymer1", "Ra&ndom polymer", "[]", 0},
    {ShortSpeedDeleteBrackets, P::Special, M::Special, "Deletepolymerbrackets1", "&Delete polymer brackets", "x[]", 0},
    {ShortSpeedHeadtoTail, P::Special, M::Special, "HeadtoTailpolymer1", "&Head-to-tail polymer", "[ht]", 0},
    {ShortSpeedGroup, P::Special, M::Special, "Group4", "Abbreviation &group", "Grp", 0},
    {ShortReflectGroups, P::Special, M::None, nullptr, "Reflect ring parts", "Rfl", 0},
    {AtomAny, P::Query, M::Query, "Anyatom1", "&Any atom", "A", 0},
    {AtomHetero, P::Query, M::Query, "Hetero1", "&Hetero atom", "Q", 0},
    {AtomExactlyCoordianted, P::Query, M::Query, "Exactlycoordinated1", "&Exactly coordinated", "Ex", 0},
    {AtomHalogen, P::Query, M::Query, "Halogen1", "Ha&logen", "X", 0},
    {AtomMetall, P::Query, M::Query, "Metall1", "&Metal", "M", 0},
    {QueryAtomList, P::Query, M::Query, "List1", "Atom l&ist", "L", 0},
    {QueryAtomNotList, P::Query, M::Query, "Notlist1", "&Not list", "!L", 0},
    {QueryAtomNonSaturated, P::Query, M::Query, "Unsaturated1", "&Unsaturated", "Uns", 0},
    {QueryAtomSaturated, P::Query, M::Query, "Saturated1", "&Saturated", "Sat", 0},
    {BondAny, P::Query, M::Query, "Anybond1", "Any &bond", "~", 0},
    {BondAromatic, P::Query, M::Query, "Aromatic1", "A&romatic", "Ar", 0},
    {BondSD, P::Query, M::Query, "SingleDouble1", "Single or &double", "-/=", 0},
    {BondDoubleAromatic, P::Query, M::Query, "Doubleoraromatic1", "Double or aromati&c", "=/Ar", 0},
    {BondChain, P::Query, M::Query, "Chain2", "C&hain bond", "Ch", 0},
    {BondRing, P::Query, M::Query, "Ring2", "&Ring bond", "Rg", 0},
    {BondCisTrans, P::Query, M::Query, "CisTrans1", "Cis/&trans", "c/t", 0},
    {StereoRS, P::Stereo, M::Stereo, "RScalculation1", "R/S &calculation", "R/S?", 0},
    {StereoZE, P::Stereo, M::Stereo, "ZEcalculation1", "Z/E c&alculation", "Z/E?", 0},
    {StereoR, P::Stereo, M::Stereo, "Rlabel1", "&R label", "R", kShift | 'R'},
    {StereoS, P::Stereo, M::Stereo, "Slabel1", "&S label", "S", kShift | 'S'},
    {StereoRorS, P::Stereo, M::Stereo, "RorSlabel1", "R &or S label", "R|S", 0},
    {StereoE, P::Stereo, M::Stereo, "Elabel1", "&E label", "E", kShift | 'E'},
    {StereoZ, P::Stereo, M::Stereo, "Zlabel1", "&Z label", "Z", kShift | 'Z'},
    {StereoZorE, P::Stereo, M::Stereo, "EorZlabel1", "E o&r Z label", "E|Z", 0},
    {StereoAuto, P::Stereo, M::Stereo, "Auto1", "&Automatic labels", "Auto", kShift | 'A'},
    {ResizeLarger, P::Size, M::Size, "Larger1", "&Larger", "+", 0},
    {ResizeSmaller, P::Size, M::Size, "Smaller1", "&Smaller", "-", 0},
    {ResizeBondEnlarge, P::Size, M::Size, "bondenlarge1", "Bond &enlarge", "b+", kCtrl | kVirtualUp},
    {ResizeBondReduce, P::Size, M::Size, "Bonreduce1", "Bond &reduce", "b-", kCtrl | kVirtualDown},
    {ResizeLikeBond, P::Size, M::Size, "Likebond1", "Like &bond", "=b", 0},
    {ResizeFullScreen, P::Size, M::Size, "Fullscreen1", "&Full screen", "[ ]", kVirtualSpace},
    {MoveAtom, P::Move, M::Move, "Atommove1", "&Atom", "mA", 0},
    {MoveBond, P::Move, M::Move, "Bondmove1", "&Bond", "mB", 0},
    {MoveGroup, P::Move, M::Move, "Groupmove1", "&Group", "mG", 0},
    {MoveMolecule, P::Move, M::Move, "Fragmentmove1", "&Fragment", "mF", 0},
    {MirrorX, P::Move, M::Move, "InvertX1", "Invert &X", "|X", 0},
    {MirrorY, P::Move, M::Move, "InvertY1", "Invert &Y", "|Y", 0},
    {MirrorExchangeGroups, P::Move, M::Move, "Exchangegroups1", "&Exchange groups", "<>", 0},
    {RotateHorizontal, P::Rotate, M::Rotate, "Bondhorizontally1", "Bond &horizontally", "--", 0},
    {RorateVertical, P::Rotate, M::Rotate, "Bondvertically1", "Bond &vertically", "|", 0},
    {RotateGroup, P::Rotate, M::Rotate, "Group1", "&Group", "rG", 0},
    {RotateMolecule, P::Rotate, M::Rotate, "Fragment1", "&Fragment", "rF", 0},
    {RotateFlipGroup, P::Rotate, M::Rotate, "Flipgroup1", "F&lip group", "fG", 0},
    {FlipSmall, P::Rotate, M::Rotate, "Flipsmallest1", "Flip &smallest", "fS", 0},
    {RotateZ, P::Rotate, M::Rotate, "Zrotation1", "&Z rotation", "rZ", 0},
    {RotateClearZ, P::Rotate, M::Rotate, "ClearZ1", "&Clear Z", "0Z", 0},
    {DeleteAtom, P::Delete, M::Delete, "Atom1", "&Atom", "xA", kVirtualDelete},
    {DeleteBond, P::Delete, M::Delete, "Bond1", "&Bond", "xB", kShift | kVirtualDelete},
    {DeleteGroup, P::Delete, M::Delete, "Group2", "&Group", "xG", kCtrl | kVirtualDelete},
    {DeleteFragment, P::Delete, M::Delete, "Fragment2", "&Fragment", "xF", kCtrl | kShift | kVirtualDelete},
    {DeleteUnconnected, P::Delete, M::Delete, "Unconnectedatoms1", "&Unconnected atoms", "xU", 0},
    {AttributesChargePlus, P::Attributes, M::Attributes, "Chargeenlarge1", "Charge &enlarge", "+", 0},
    {AttributesChargeMinus, P::Attributes, M::Attributes, "Chargereduce1", "Charge &reduce", "-", 0},
    {AttributesRadical, P::Attributes, M::Attributes, "Radical1", "R&adical", ".", 0},
    {AttributesIsotopePlus, P::Attributes, M::Attributes, "Isotopeenlarge1", "&Isotope enlarge", "i+", 0},
    {AttributesIsotopeEasy, P::Attributes, M::Attributes, "Isotopereduce1", "Isotope re&duce", "i-", 0},
    {AttributesValence, P::Attributes, M::Attributes, "Valence1", "&Valence...", "V", 0},
    {RedrawStructure, P::Redraw, M::Redraw, "Structure1", "&Structure", "RdS", 0},
    {RedrawMolecule, P::Redraw, M::Redraw, "Fragment3", "&Fragment", "RdF", 0},
    {RedrawGroup, P::Redraw, M::Redraw, "Group3", "&Group", "RdG", 0},
    {RedrawBond, P::Redraw, M::Redraw, "Bonds1", "&Bonds", "RdB", 0},
    {SpeedOptionsEditor, P::Options, M::Options, "Editor1", "&Editor...", "Opt", 0},
    {SpeedOptionsSpeedbar, P::Options, M::Options, "Speedbar1", "&Speed bar...", "Bar", 0},
    {SpeedOptionsFormats, P::Options, M::Options, "Formatregistration1", "&Format registration...", "Fmt", 0},
    {SpeedFastTemplates, P::Options, M::Options, "Fasttemplates1", "F&ast templates...", "Fast", 0},
    {SpeedHelpIndex, P::Help, M::Help, "Index1", "&Index", "?", kCtrl | kVirtualF1},
    {SpeedHelpKeyboard, P::Help, M::Help, "Keyboard1", "&Keyboard", "?K", kShift | kVirtualF1},
    {SpeedHelpCommands, P::Help, M::Help, "Commands1", "&Commands", "?C", kCtrl | kShift | kVirtualF1},
    {SpeedHelpOnHelp, P::Help, M::Help, "Usehelp1", "&Using help", "??", 0},
    {SpeedHelpAbout, P::Help, M::Help, "About1", "&About...", "i", 0},
};

// Indexed by the numeric value of Page, so the order here has to follow the enumeration. The array
// takes its length from its entries: a page added to the enumeration without a caption here would
// still compile, and pageCaption would read past the end.
constexpr const char* kPageCaptions[] = {"File",    "Edit",       "Templates", "Draw",    "Atoms", "Bonds",
                                         "Special", "Query",      "Stereo",    "Size",    "Move",  "Rotate",
                                         "Delete",  "Attributes", "Redraw",    "Options", "Help"};
// Indexed by the numeric value of Popup in the same way, but in a different order from the
// captions above: "Special" is at index 6 there, whereas "PopupSpecial" is at index 16 here. A
// Page value therefore can't be used to look up a popup, nor the reverse, and an entry inserted in
// one array has no matching place in the other.
constexpr const char* kPopupNames[] = {
    "PopupFile",       "PopupEdit",   "PopupTemplates", "PopupDraw", "PopupAtoms",   "PopupBonds",
    "PopupQuery",      "PopupStereo", "PopupSize",      "PopupMove", "PopupRotate",  "PopupDelete",
    "PopupAttributes", "PopupRedraw", "PopupOptions",   "PopupHelp", "PopupSpecial", ""};

}  // namespace

// The span refers to the table itself, which has static storage, so callers may keep it, and the
// character pointers in its rows, as long as the program runs. Its order is the order of the rows
// above.
std::span<const CommandControl> commandControls() { return kControls; }
// The index is not checked, so the argument has to be a declared page and not a number cast to
// one.
const char* pageCaption(Page page) { return kPageCaptions[static_cast<int>(page)]; }
// The same holds here: the value has to be a declared popup. M::None is passed through the lookup
// like the others, without a special case.
const char* popupName(Popup popup) { return kPopupNames[static_cast<int>(popup)]; }

namespace {
// Side of an icon in pixels. It is both the smaller size iconOf draws and the size
// TShortSpeedButton shows, so on an ordinary screen a picture appears without rescaling.
constexpr int kIconSize = 20;

// A picture drawn by draw at the icon's size and at twice it.
template <typename Draw> QIcon iconOf(Draw&& draw) {
    // Each size is added to the same icon, and Qt chooses between them when it paints. The larger
    // one keeps pictures sharp on screens with two device pixels to a logical one.
    QIcon icon;
    // The callback runs once for each size, 20 and then 40, so it has to draw the same picture
    // each time and keep no state from the first run.
    for (const int size : {kIconSize, 2 * kIconSize}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Clearing it before the painter starts also lets the
        // button's face show through wherever the picture draws nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // Pictures are drawn in a square of kPictureUnits a side whatever the pixel size: the
        // middle of that square lands on pixel 10 in the small image and on pixel 20 in the large
        // one. The conversion to double keeps the ratio from being cut to a whole number.
        painter.scale(double(size) / kPictureUnits, double(size) / kPictureUnits);
        platform::qt::PainterCanvas canvas(painter);
        // A callback that returns false has no picture to offer. The whole icon is then dropped,
        // including a size already added, and the caller gets a null icon that it can test with
        // isNull.
        if (!draw(canvas)) return {};
        // The image is copied into a pixmap, so the icon doesn't depend on the local image.
        // QPixmap needs a running QGuiApplication, which makes that a precondition of every icon
        // function below.
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
}  // namespace

// The picture is drawn again on each call, as nothing is cached; a caller that needs the icon
// often should keep it. The result is null when drawCommandPicture returns false for the command.
QIcon commandIcon(int command) {
    return iconOf([command](platform::Canvas& canvas) { return drawCommandPicture(canvas, command); });
}

// Works like commandIcon, null result included, but the number is passed to drawCategoryPicture
// and so is a category, not a command.
QIcon categoryIcon(int category) {
    return iconOf([category](platform::Canvas& canvas) { return drawCategoryPicture(canvas, category); });
}

// The symbol is captured by reference, which is enough because iconOf finishes drawing before it
// returns. The drawing function reports no failure, so the callback answers true and the icon is
// not dropped.
QIcon elementIcon(const std::string& symbol) {
    return iconOf([&symbol](platform::Canvas& canvas) {
        drawElementPicture(canvas, symbol);
        return true;
    });
}

// As with elements, the callback always answers true, so the caller gets an icon for either value
// of the flag.
QIcon addIcon(bool forTemplates) {
    return iconOf([forTemplates](platform::Canvas& canvas) {
        drawAddPicture(canvas, forTemplates);
        return true;
    });
}

TShortSpeedButton::TShortSpeedButton(QWidget* parent) : QToolButton(parent) {
    // The fixed size leaves three pixels in each direction around the 20-pixel icon, and it keeps
    // a layout from stretching the button or a long text from widening it.
    setFixedSize(23, 23);
    // With auto-raise the style draws the button's frame only while the mouse is over it or it is
    // pressed or checked, so a row of these buttons looks flat at rest.
    setAutoRaise(true);
    setIconSize(QSize(kIconSize, kIconSize));
    // A text shows only where there is no picture: small enough to fit the button.
    QFont small = font();
    // Set in pixels and not in points, because the button's size is in pixels too: a point size
    // would grow with the screen's logical resolution while the 23-pixel button stayed the same.
    small.setPixelSize(8);
    setFont(small);
}

}  // namespace editor::forms

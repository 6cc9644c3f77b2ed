// The editing surface: creation, the drag pattern, the working area, repaint areas, error boxes,
// brackets and what the operations share.
#include "editor/editing_surface.h"

#include <algorithm>
#include <cmath>

#include "core/chem_codes.h"
#include "editor/editing_geometry.h"
#include "platform/scope_exit.h"

namespace editor {

using namespace core::chem;

namespace {

// Error boxes stay three ticks of the 2-second timer.
constexpr int kErrorBoxTicks = 3;
// The bracket command puts down type 1 of the bracket table, a polymer of any kind, repeated head
// to tail (UTYPE 1).
constexpr int kAnyPolymerBracket = 1;
constexpr int kHeadToTailRepeat = 1;

}  // namespace

EditingSurface::EditingSurface(geometry::TEditedMolecule& molecule, SurfaceView& view, Prompter& prompter)
    : mol_(molecule), view_(view), prompter_(prompter) {
    for (std::uint32_t k = 1; k <= FAtomCompass.NAtoms(); ++k) {
        FAtomCompass.SetPeriodicPosition(k, 0);
        FAtomCompass.SetValency(k, 0);
    }
}

EditingSurface::~EditingSurface() = default;

// ---- drags ----

void EditingSurface::startDrag(std::unique_ptr<Drag> drag, const std::string& prompt) {
    // The replaced prompt has to be kept here, since endDrag has no other source for the text it
    // puts back.
    previousPrompt_ = setPrompt(prompt);
    drag_ = std::move(drag);
    view_.setNotificationEnable(false);
    view_.dragStarted();
    view_.overlayChanged();
}

// The drag is taken out of drag_ before the view is told, so a dragLost arriving during dragEnded
// finds no drag and cannot finish it a second time. The caller decides what becomes of the
// returned drag: finish applies it, dropping it abandons it.
std::unique_ptr<Drag> EditingSurface::endDrag() {
    std::unique_ptr<Drag> drag = std::move(drag_);
    view_.dragEnded();
    view_.setNotificationEnable(true);
    if (FCommandChange) FCommandChange(previousPrompt_);
    return drag;
}

void EditingSurface::dragMove(platform::Point cursor, Keys keys) {
    if (!drag_) return;
    // If the move throws, the drag ends without finish, and the view's notifications and the
    // prompt are restored while the exception travels on.
    platform::ScopeFailure abandon([this] { endDrag(); });
    drag_->move(cursor, keys);
    view_.overlayChanged();
}

void EditingSurface::dragRelease(std::uint8_t button, platform::Point cursor, Keys keys) {
    if (!drag_ || button != drag_->button()) return;
    {
        // The guard covers only this last move. It is gone before endDrag runs below, so an
        // exception from finish cannot end the drag twice.
        platform::ScopeFailure abandon([this] { endDrag(); });
        drag_->move(cursor, keys);
    }
    // The surface is out of the drag state and the old prompt is back before finish runs, so
    // whatever finish shows or starts is not undone afterwards.
    endDrag()->finish();
}

void EditingSurface::dragLost() {
    // There is no cursor position to go by here, so the result of the last move stands.
    if (drag_) endDrag()->finish();
}

// ---- working area, repaint areas, error boxes ----

bool EditingSurface::InsideBoundaries() const {
    const platform::Size client = view_.clientSize();
    // Left and top belong to the area, right and bottom do not: a client of 400 by 300 accepts x
    // from 20 to 379 and y from 10 to 289.
    const int left = 20, top = 10, right = client.width - 20, bottom = client.height - 10;
    for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) {
        const int x = mol_.XRoundForDC(mol_.atoms().GetXCoor(a)), y = mol_.YRoundForDC(mol_.atoms().GetYCoor(a));
        if (x < left || x >= right || y < top || y >= bottom) return false;
    }
    return true;
}

void EditingSurface::InvalidateAtom(std::uint32_t AtomN) {
    if (!validAtom(AtomN, mol_.nAtoms())) return;
    const platform::Size h = view_.letterSize();
    const int x = mol_.XRoundForDC(mol_.atoms().GetXCoor(AtomN)), y = mol_.YRoundForDC(mol_.atoms().GetYCoor(AtomN));
    // The area is measured from where the atom is now, so an operation that moves it must also
    // have its old place repainted. With letters 8 by 16 and the atom at (100, 100), it runs from
    // (76, 84) to (124, 132).
    view_.invalidateRect({x - 3 * h.width, y - h.height, x + 3 * h.width, y + 2 * h.height});
}

void EditingSurface::InvalidateBond(std::uint32_t BondN) {
    if (BondN == 0 || BondN > mol_.nBonds()) return;
    const std::uint16_t a1 = mol_.bonds().GetAtomNumber(BondN, 1), a2 = mol_.bonds().GetAtomNumber(BondN, 2);
    if (!validAtom(a1, mol_.nAtoms()) || !validAtom(a2, mol_.nAtoms())) {
        // Without two valid ends there is no box to compute, so everything is repainted.
        view_.invalidateAll();
        return;
    }
    const platform::Size h = view_.letterSize();
    const int x1 = mol_.XRoundForDC(mol_.atoms().GetXCoor(a1)), y1 = mol_.YRoundForDC(mol_.atoms().GetYCoor(a1));
    const int x2 = mol_.XRoundForDC(mol_.atoms().GetXCoor(a2)), y2 = mol_.YRoundForDC(mol_.atoms().GetYCoor(a2));
    view_.invalidateRect({std::min(x1, x2) - 3 * h.width, std::min(y1, y2) - 2 * h.height, std::max(x1, x2) + 5 * h.width,
                          std::max(y1, y2) + 2 * h.height});
}

void EditingSurface::markErrorBox(std::uint32_t atom) {
    if (!validAtom(atom, mol_.nAtoms())) return;
    mol_.atoms().SetABColor(atom, mol_.GetReferenceColor(geometry::kHighlightColor));
    InvalidateAtom(atom);
    view_.repaintNow();
    // Enabling the timer again while it runs does not restart the count.
    if (!errorTimerEnabled_) {
        errorTimerEnabled_ = true;
        view_.setErrorTimer(true);
    }
}

// Ticks one and two only count. All boxes share this count, so an atom marked between the second
// and third tick loses its box at the third, sooner than the first one marked did. The reset to 0
// gives the next run its full three ticks.
void EditingSurface::ErrTimerTick() {
    if (++FTickCount < kErrorBoxTicks) return;
    errorTimerEnabled_ = false;
    view_.setErrorTimer(false);
    FTickCount = 0;
    for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) {
        if (mol_.atoms().GetABColor(a) == kNoColour) continue;
        mol_.atoms().SetABColor(a, kNoColour);
        InvalidateAtom(a);
    }
}

// ---- brackets ----

void EditingSurface::AddBrackets(TSelection& Sel) {
    mol_.AddBrackets(Sel.CHA1, Sel.CHA2, kAnyPolymerBracket, kHeadToTailRepeat, 0);
    view_.setModified();
    view_.invalidateAll();
}

void EditingSurface::DeleteBrackets(TSelection& Sel) {
    mol_.DeleteBrackets(Sel.CHC1);
    view_.setModified();
    view_.invalidateAll();
}

// ---- shared ----

double EditingSurface::referenceLength(std::uint32_t atom) const {
    if (validAtom(atom, mol_.nAtoms()) && mol_.atoms().GetNB(atom) == 0) return drawingBondLength();
    // An atom with neighbours, and also an invalid number, goes to the free function, which
    // answers the latter with the default length. The qualifier is required because this member
    // hides the free function of the same name.
    return geometry_steps::referenceLength(mol_, atom);
}

double EditingSurface::drawingBondLength() const {
    const double length = mol_.nBonds() > 0 ? mol_.AverageBondLength() : 0;
    // An average of one pixel or less comes from a collapsed drawing and would make new parts
    // invisible, so the default length replaces it.
    return length > 1 ? length : core::DefaultBondLength;
}

// Only the first neighbour is measured, not an average over the bonds. The result is 0 when both
// atoms share a position, so a caller that divides by it has to check.
double geometry_steps::referenceLength(const core::TSimpleMolecule& mol, std::uint32_t atom) {
    if (!validAtom(atom, mol.nAtoms())) return core::DefaultBondLength;
    const std::uint16_t first = mol.atoms().GetNB(atom) > 0 ? mol.atoms().GetAC(atom, 1) : 0;
    if (!validAtom(first, mol.nAtoms())) return core::DefaultBondLength;
    return std::hypot(mol.atoms().GetXCoor(first) - mol.atoms().GetXCoor(atom),
                      mol.atoms().GetYCoor(first) - mol.atoms().GetYCoor(atom));
}

void EditingSurface::fitToWorkingArea() {
    if (!InsideBoundaries() && mol_.FIOPT8) fitIntoWindow();
}

void EditingSurface::fitIntoWindow() {
    const platform::Size client = view_.clientSize();
    // The target leaves wider margins than InsideBoundaries asks for: in a client of 400 by 300
    // the structure goes into x 60 to 340 and y 30 to 270.
    mol_.RectResize(0.15 * client.width, 0.1 * client.height, 0.85 * client.width, 0.9 * client.height, false);
    view_.invalidateAll();
}

void EditingSurface::settle(bool fit) {
    // Fitting can change coordinates throughout the molecule, so it comes before the repaint
    // request. With fit false the coordinates stay exactly as the operation left them.
    if (fit) fitToWorkingArea();
    view_.invalidateAll();
    view_.setModified();
}

void EditingSurface::error(const std::string& text) { prompter_.showMessage(MessageKind::Error, text); }

std::string EditingSurface::setPrompt(const std::string& text) { return FCommandChange ? FCommandChange(text) : std::string(); }

}  // namespace editor

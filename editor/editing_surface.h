#pragma once
// The editing surface of the structure editor without its window: the operations that the armed
// commands run on the surface's molecule, the drags they start, the compass, the error boxes and
// the working area. Coordinates of the molecule are client pixels of the surface.
//
// An operation is called with the selection of a completed click sequence while the button of the
// last click is still down. It either changes the molecule at once or starts a drag; the widget
// then passes the mouse moves and the release (dragMove, dragRelease), and the release applies the
// change. A lost mouse grab ends the drag as a release (dragLost).
//
// The topics are defined in:
//   editing_surface.cpp         creation, the drag pattern, working area, repaint areas, error
//                               boxes, brackets and the shared geometry
//   editing_atoms_bonds.cpp     atoms, bonds, the compass, charges and isotopes
//   editing_chains_rings.cpp    chains and rings
//   editing_templates.cpp       templates and reflected ring parts
//   editing_stereo.cpp          stereo marks, clean-up and the flip of the smaller side
//   editing_moves.cpp           moving, rotating, mirroring, resizing and deleting
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/atom_array.h"
#include "core/virt_array.h"
#include "editor/drag.h"
#include "editor/selection.h"
#include "editor/surface_view.h"
#include "geometry/edited_molecule.h"

namespace editor {

// The compass holds 3 to 36 points.
inline constexpr int kMinCompassPoints = 3;
inline constexpr int kMaxCompassPoints = 36;

class EditingSurface {
public:
    // The molecule belongs to the display control; view and prompter outlive the surface.
    EditingSurface(geometry::TEditedMolecule& molecule, SurfaceView& view, Prompter& prompter);
    virtual ~EditingSurface();
    EditingSurface(const EditingSurface&) = delete;
    EditingSurface& operator=(const EditingSurface&) = delete;

    geometry::TEditedMolecule& molecule() { return mol_; }
    SurfaceView& view() { return view_; }
    const geometry::TEditedMolecule& molecule() const { return mol_; }

    // The prompt hook: shows a new prompt line and returns the one shown before. Every drag puts
    // the previous text back when it ends.
    std::function<std::string(const std::string& NewValue)> FCommandChange;
    // Raised after an abbreviation-group atom was placed next to an atom or assigned to one.
    std::function<void(int AtomNo, int XPos, int YPos, int CurrentGroup)> GroupSelection;

    // ---- drags (editing_surface.cpp) ----

    bool dragging() const { return drag_ != nullptr; }
    const Drag* drag() const { return drag_.get(); }
    void dragMove(platform::Point cursor, Keys keys);
    // button 1 left, 2 other; the release of any other button than the drag's is ignored.
    void dragRelease(std::uint8_t button, platform::Point cursor, Keys keys);
    void dragLost();

    // ---- working area, repaint areas, error boxes (editing_surface.cpp) ----

    // Whether every atom (compass points included) lies inside the client area less 20 pixels left
    // and right and 10 at the top and the bottom; true without atoms.
    bool InsideBoundaries() const;
    void InvalidateAtom(std::uint32_t AtomN);
    void InvalidateBond(std::uint32_t BondN);
    // A tick of the error-box timer: the third one clears every error box.
    void ErrTimerTick();
    bool errorTimerEnabled() const { return errorTimerEnabled_; }

    // ---- brackets (editing_surface.cpp) ----

    void AddBrackets(TSelection& Sel);
    void DeleteBrackets(TSelection& Sel);

    // ---- atoms, bonds, compass, charges (editing_atoms_bonds.cpp) ----

    void NewAtom(TSelection& Sel);
    void NewBond(TSelection& Sel);
    // TestInstall: the editor window's flag that a compass is shown.
    void MakeBond(TSelection& Sel, bool& TestInstall);
    void MakeCompass(std::uint16_t CHA, bool& Test, double BB);
    void DrawCompass(bool& Test);
    void SetCompass(bool& TestInstall, std::uint16_t& CHA);
    void DeleteCompass();
    void RestoreCompass();
    // Whether the compass points are the last atoms of the molecule. The widget draws them whenever
    // they are; DrawCompass only asks for their area to be painted again.
    bool compassPresent() const;
    // The points of the last compass settled (0 before the first): the option may change meanwhile.
    int compassPoints() const { return compassPoints_; }
    void ChangeChargeIsotop(std::uint16_t CHA, std::uint16_t CHS2, int NewVal, bool ctrlState);

    // ---- chains and rings (editing_chains_rings.cpp) ----

    void DrawChain(TSelection& Sel);
    void MakePoli(TSelection& Sel);

    // ---- templates (editing_templates.cpp) ----

    void Template(TSelection& Sel);
    void reflectCycles(TSelection& Sel);
    // The end of a template's turn-and-size drag.
    void afterTemplateDrag();

    // ---- stereo and clean-up (editing_stereo.cpp) ----

    void DetermineRS(std::uint16_t CHA, std::uint16_t ButtonStatus);
    void DetermineZE(std::uint16_t CHB, std::uint16_t ButtonStatus);
    void NewStereo(TSelection& Selection);
    void CleanAll(TSelection& Selection);
    // List[1..NB]: the atoms of one side of the acyclic bond CHB as the ring test left them.
    void FlipSmall(core::TListar& List, std::uint16_t CHB, std::uint16_t NB);

    // ---- moving, rotating, mirroring, resizing, deleting (editing_moves.cpp) ----

    void IconMove(TSelection& Sel);
    void Rotate(TSelection& Sel);
    void ZROT(TSelection& Sel);
    void Mirror(TSelection& Sel);
    void Resize(TSelection& Sel);
    void IconDelete(TSelection& Sel);
    // One step of a move: the first N atoms of AtList by (Dx, Dy).
    virtual void AtomMove(std::uint16_t N, int Dx, int Dy, const core::TListar& AtList);

    // ---- shared by the operations (editing_surface.cpp) ----

    // The distance to the atom's first neighbour, or the drawing's bond length without neighbours.
    double referenceLength(std::uint32_t atom) const;
    // The bond length of the drawing as it stands (refitting changes it), the default length
    // without bonds: what new parts away from a bond are drawn with.
    double drawingBondLength() const;
    // Fits the structure into the working rectangle when it left the working area and the option
    // to fit is on.
    void fitToWorkingArea();
    // Fits it whatever the boundaries and the option say.
    void fitIntoWindow();
    // How most operations end: fitted to the working area (when fit), repainted, marked modified.
    void settle(bool fit);
    // Marks the atom with an error box and starts the timer that clears it.
    void markErrorBox(std::uint32_t atom);
    void error(const std::string& text);
    // Shows the prompt through the hook; returns the text shown before (empty without a hook).
    std::string setPrompt(const std::string& text);

protected:
    // The drag pattern: the drag prompt is set, selection events go off and the drag becomes
    // current; the release or a failure puts everything back.
    void startDrag(std::unique_ptr<Drag> drag, const std::string& prompt);

    geometry::TEditedMolecule& mol_;
    SurfaceView& view_;
    Prompter& prompter_;

private:
    // Ends the drag without applying it: notifications on, prompt back.
    std::unique_ptr<Drag> endDrag();
    // The element list of a list atom, asked until it reads; nothing when cancelled.
    std::optional<std::vector<std::uint8_t>> askElementList();
    // A bond clicked with a bond command: its type, query mark or E/Z mark.
    void changeBond(std::uint16_t bond, std::uint16_t code);
    // Merges the atoms after oldAtoms that lie on old ones into them (a fused ring).
    void mergeNewAtoms(std::uint32_t oldAtoms);
    // What every placement of a template ends with: the fit, the repaint, the prompt, the mark.
    void afterTemplate(bool dragged);
    // Mirrors atoms[1..count] across the line through a1 and a2; wedges starting at them turn over.
    void mirrorAcross(const core::TListar& atoms, std::uint16_t count, std::uint16_t a1, std::uint16_t a2);

    std::unique_ptr<Drag> drag_;
    std::string previousPrompt_;
    core::TAtomArray FAtomCompass{kMaxCompassPoints};
    int compassPoints_ = 0;       // points of the compass in the molecule or in the store
    bool compassStored_ = false;  // FAtomCompass holds the points taken out
    int FTickCount = 0;
    bool errorTimerEnabled_ = false;
};

}  // namespace editor

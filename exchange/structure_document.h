#pragma once
// The structure a display control shows and a dialog edits: one molecule with its display options
// (colours, label font and option bytes live in the molecule, so that drawing, the control and the
// options dialog share one set of values), whether it was modified, and loading and saving it by
// format name. The control paints a document and forwards input to it; a dialog is handed the
// document, never another widget's fields.
//
// The molecule object stays the same for the document's whole life (an editing surface keeps its
// address): replacing the structure copies into it. Only adopt() puts another object in its place.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/string_list.h"
#include "geometry/edited_molecule.h"

namespace exchange {

class StructureDocument {
public:
    StructureDocument();
    ~StructureDocument();
    StructureDocument(const StructureDocument&) = delete;
    StructureDocument& operator=(const StructureDocument&) = delete;

    geometry::TEditedMolecule& molecule() { return *molecule_; }
    const geometry::TEditedMolecule& molecule() const { return *molecule_; }
    bool empty() const { return molecule_->nAtoms() == 0; }

    // ---- the structure ----

    // A copy of the structure with its search indices takes the place of the present one; the
    // display options stay the document's. replace() is an edit and marks the document modified;
    // show() is the owner handing over a structure to look at, which is no edit.
    void replace(const core::TSimpleMolecule& structure);
    void show(const core::TSimpleMolecule& structure);
    // Puts a molecule of a kind of its own in place of the present object (a template that draws
    // its labels), display options and all; not modified. Only for a document whose molecule's
    // address nobody keeps.
    void adopt(std::unique_ptr<geometry::TEditedMolecule> molecule);
    // Adds the structure at (x, y) of the drawing, in device units at its drawn size times scale, and
    // marks the document modified. False, nothing changed, when the atoms or bonds would pass the
    // molecule's limits.
    bool add(const core::TSimpleMolecule& structure, double x, double y, double scale = 1.0);
    // Empties the structure; marks the document modified when atoms went.
    void clear();

    // ---- modified ----

    bool modified() const { return modified_; }
    // Each marking as modified is told to the listeners, also when the document already was:
    // every edit is news to a host that refreshes what it shows of the structure.
    void setModified(bool value);
    using Listener = std::function<void()>;
    // A token for removeModifiedListener.
    int addModifiedListener(Listener listener);
    void removeModifiedListener(int token);

    // ---- display options ----

    geometry::TColor color(geometry::ReferenceColor which) const { return molecule_->GetReferenceColor(which); }
    void setColor(geometry::ReferenceColor which, geometry::TColor value) { molecule_->SetReferenceColor(which, value); }
    geometry::LogFont labelFont() const { return molecule_->StructureLogFont(); }
    void setLabelFont(const geometry::LogFont& font) { molecule_->SetStructureLogFont(font); }
    // The options the options dialog stored for the user, each defaulting to the present value.
    void readStoredDisplayOptions();

    // ---- files ----

    // Structure `number` (from 1) of the file read as the named format: the template files' own
    // record, a built-in format (an SD or JCAMP-CS file may hold several structures), or a listed
    // import library's. The document is then unmodified: it matches the file. False, the document
    // untouched, when the file, the number or the format gives no structure (what went wrong is
    // for the caller to tell).
    // A header list, when given, receives what surrounds a molfile or JCAMP-CS structure (its name and
    // comment lines, an SD record's data items, labels of no table), as ReadMolfile and ReadJcampCS
    // keep it; it is left as it was when the load fails.
    [[nodiscard]] bool load(const std::filesystem::path& file, std::string_view format, int number = 1,
                            core::TStringList* header = nullptr);
    // Writes the structure as the named format, whole or not at all; in an SD or JCAMP-CS file that
    // exists it replaces structure `number` (or follows the last) and keeps the others. When nothing
    // was written, StructureFileError "Can not save to file: " + name, with the system's reason where
    // the file could not be read or written (none for an unknown format, a structure the writer
    // refuses or an export library that fails). The modified flag stays: whether a copy written
    // somewhere makes the structure saved is for the owner to say. A header list, when given, is
    // written back with a molfile or JCAMP-CS structure put into its place.
    void save(const std::filesystem::path& file, std::string_view format, int number = 1, core::TStringList* header = nullptr);
    // The template files' record of the structure; empty when the molecule refuses to be written.
    std::vector<std::byte> templateRecord();

private:
    // save's work: false when the format or its writer wrote nothing; the writers' errors as they raise them.
    bool written(const std::filesystem::path& file, std::string_view format, int number, core::TStringList* header);

    std::unique_ptr<geometry::TEditedMolecule> molecule_;
    bool modified_ = false;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextToken_ = 1;
};

}  // namespace exchange

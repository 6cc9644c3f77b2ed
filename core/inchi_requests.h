#pragma once
// The InChI library as the molecule sees it. The molecule model asks for InChI texts and keys
// through this interface; the drawing and layout layer registers the real binding (the shared
// library loaded at run time). With nothing registered the library counts as missing.
#include <cstdint>
#include <string>

namespace core {

class TSimpleMolecule;

class InChIBinding {
public:
    virtual ~InChIBinding() = default;
    // True when the library is loaded (loading it on the first call); false, quietly, when it
    // cannot be loaded.
    virtual bool LoadInChILibrary() = 0;
    // The InChI of the molecule (standard unless nonStandard); empty when it has more than
    // atomLimit atoms other than hydrogen or the computation fails. The molecule is only read.
    virtual std::string InChIOfMolecule(const TSimpleMolecule& molecule, std::int32_t atomLimit, bool nonStandard) = 0;
    // A key of 27 characters: the InChIKey, or the substitute key built from the search indices of a
    // copy of the molecule when the library yields none or the molecule has more than atomLimit atoms
    // other than hydrogen; empty ("no key") when neither can be made. Failures are absorbed.
    virtual std::string InChIKeyOfMolecule(TSimpleMolecule& molecule, std::int32_t atomLimit, bool nonStandard) = 0;
    // The error text of the molecule's requests when LoadInChILibrary fails: it names the library
    // file the binding looks for.
    virtual std::string missingLibraryMessage() const { return missingInChILibraryText(); }
    // The text when no binding is registered.
    static std::string missingInChILibraryText() { return "32-bit library libinchi.dll was not found!"; }
};

// The registered binding, or null. The binding is not owned here: it lives as long as the
// program (or the test) that registered it.
InChIBinding* inChIBinding();
// Registers binding (null: none) and returns the one it replaces.
InChIBinding* setInChIBinding(InChIBinding* binding);

}  // namespace core

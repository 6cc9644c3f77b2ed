#pragma once
// A molecule with free text labels: the form in which custom template files ("*.ttp") are kept
// and shown. The labels lie in the molecule's internal coordinates, so fitting the picture moves
// them with the atoms.
//
// Stream form (little-endian): the plain molecule record, then
//   4      int32 n, the number of labels
//   n times:
//     8    float64 x of the label
//     8    float64 y
//     2    int16 L, the length of the text in bytes (at most 32767)
//     L    the text in Windows-1251, no terminator
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/edited_molecule.h"

namespace editor {

// The result of a read whose structure was whole but whose label block was not: the label count
// is negative or larger than the rest of the data, or a text runs past its end.
inline constexpr std::int32_t kLabelBlockField = -11;
inline constexpr std::size_t kMaxLabelBytes = 32767;

class TTextMolecule : public geometry::TEditedMolecule {
public:
    std::unique_ptr<core::TSimpleMolecule> Create() const override;

    // Appends a label at a device point of the picture. Texts are UTF-8 here.
    void AddText(const std::string& Text, int Xpix, int Ypix);
    std::size_t labelCount() const { return FTextList.size(); }
    const std::vector<std::string>& texts() const { return FTextList; }
    float labelX(std::size_t index) const { return FCoorX[index]; }
    float labelY(std::size_t index) const { return FCoorY[index]; }

    // Empties the structure and removes every label.
    void MoleculeZero() override;
    // The plain record and the label block; the bytes written. A text longer than 32767 bytes in
    // Windows-1251 raises EInOutError before anything is written.
    std::int32_t SaveToStream(platform::Stream& Stream) override;
    // The plain record's negative codes pass through unchanged; a damaged label block gives
    // kLabelBlockField. Either failure leaves the molecule empty, without labels, and says why
    // in GetLastError.
    std::int32_t LoadFromStream(platform::Stream& Stream, bool IsOpen, bool IsConnection) override;
    // The structure, then every label in bold green with its top-left corner at its point.
    void FragmentOut(platform::Canvas& Canvas, const core::TListar* AE, const core::TListar* BE,
                     const core::TVirtArray* BL) override;
    // Fits the structure and moves the labels by the same transform. When the fitting sets none
    // (no atoms, automatic scaling off) the labels stay where they are.
    double RectResize(double XMin, double YMin, double XMax, double YMax, bool forPrint) override;

private:
    // Held in single precision, as the labels always were.
    std::vector<std::string> FTextList;
    std::vector<float> FCoorX;
    std::vector<float> FCoorY;
};

}  // namespace editor

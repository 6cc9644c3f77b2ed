/*
 * Extends the editable molecule with text labels that are stored, loaded, drawn and fitted
 * together with it. Each override calls the base operation first or, when saving and loading,
 * prepares the labels before it, and then handles the labels. A label is one index across three
 * parallel vectors, text, x and y, so whatever adds or removes an entry must do so in all three.
 */
#include "editor/text_molecule.h"

#include <cmath>
#include <limits>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/text_codec.h"

namespace editor {

namespace {

// x, y and the length word ahead of each text.
constexpr std::size_t kLabelHeadSize = 8 + 8 + 2;
constexpr platform::Color kLabelColor{0, 0x80, 0};

// A coordinate that single precision holds; others cannot be placed on any picture.
bool storable(double value) { return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max(); }

}  // namespace

std::unique_ptr<core::TSimpleMolecule> TTextMolecule::Create() const { return std::make_unique<TTextMolecule>(); }

// The pixel position is converted with the transform in force at the call, so the picture must
// already have the scale at which the point was chosen.
void TTextMolecule::AddText(const std::string& Text, int Xpix, int Ypix) {
    double x = 0, y = 0;
    FromScreenToInternal({Xpix, Ypix}, x, y);
    FTextList.push_back(Text);
    FCoorX.push_back(static_cast<float>(x));
    FCoorY.push_back(static_cast<float>(y));
}

void TTextMolecule::MoleculeZero() {
    TEditedMolecule::MoleculeZero();
    FTextList.clear();
    FCoorX.clear();
    FCoorY.clear();
}

std::int32_t TTextMolecule::SaveToStream(platform::Stream& Stream) {
    // All texts are converted and checked before the base record is written, because an exception
    // after that would leave a record without its label block in the stream.
    std::vector<std::string> stored;
    stored.reserve(FTextList.size());
    for (const std::string& text : FTextList) {
        stored.push_back(platform::utf8ToCp1251(text));
        if (stored.back().size() > kMaxLabelBytes)
            throw platform::EInOutError("A label of more than 32767 characters cannot be stored");
    }
    if (FTextList.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw platform::EInOutError("Too many labels to store");
    const std::int32_t recordLength = TEditedMolecule::SaveToStream(Stream);
    // Without a structure record no label block is written, and the base result goes back as it
    // is.
    if (recordLength <= 0) return recordLength;
    platform::ByteWriter out(Stream);
    out.i32(static_cast<std::int32_t>(stored.size()));
    // The 4 is the label count. A record of 100 bytes with one label of 4 characters gives 100 + 4
    // + 18 + 4 = 126.
    std::int64_t length = recordLength + 4;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        out.f64(FCoorX[i]);
        out.f64(FCoorY[i]);
        out.i16(static_cast<std::int16_t>(stored[i].size()));
        out.bytes(stored[i].data(), stored[i].size());
        length += static_cast<std::int64_t>(kLabelHeadSize + stored[i].size());
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t TTextMolecule::LoadFromStream(platform::Stream& Stream, bool IsOpen, bool IsConnection) {
    // Cleared before the base load, so that its early return with a negative code leaves no labels
    // of the previous structure.
    FTextList.clear();
    FCoorX.clear();
    FCoorY.clear();
    const std::int32_t recordLength = TEditedMolecule::LoadFromStream(Stream, IsOpen, IsConnection);
    if (recordLength < 0) return recordLength;
    std::vector<std::string> texts;
    std::vector<float> xs, ys;
    std::int64_t length = recordLength + 4;
    try {
        platform::ByteReader in(Stream, "template labels");
        // The count is judged against the bytes left, with the 18 bytes of an empty label as the
        // unit, before anything is reserved: 40 remaining bytes can hold 2 labels at most.
        const std::size_t count = in.count(in.i32(), kLabelHeadSize);
        texts.reserve(count);
        xs.reserve(count);
        ys.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double x = in.f64(), y = in.f64();
            // Checked before the narrowing to float below, which is undefined for a finite value
            // outside the range of float.
            if (!storable(x) || !storable(y)) in.fail("label " + std::to_string(i + 1) + " has no usable position");
            const std::int16_t bytes = in.i16();
            std::string text(in.count(bytes, 1), '\0');
            in.bytes(text.data(), text.size());
            texts.push_back(platform::cp1251ToUtf8(text));
            xs.push_back(static_cast<float>(x));
            ys.push_back(static_cast<float>(y));
            length += static_cast<std::int64_t>(kLabelHeadSize + text.size());
        }
    } catch (const platform::ParseError& error) {
        // The structure has loaded by now, so it is emptied as well; the labels read so far exist
        // only in the local vectors and vanish with them.
        MoleculeZero();
        SetLastError(error.what());
        return kLabelBlockField;
    }
    FTextList = std::move(texts);
    FCoorX = std::move(xs);
    FCoorY = std::move(ys);
    return static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
}

void TTextMolecule::FragmentOut(platform::Canvas& Canvas, const core::TListar* AE, const core::TListar* BE,
                                const core::TVirtArray* BL) {
    TEditedMolecule::FragmentOut(Canvas, AE, BE, BL);
    // The canvas font is changed for the labels only and put back afterwards, so later drawing is
    // unaffected. Starting from a copy keeps its other properties.
    const platform::Font saved = Canvas.font();
    platform::Font font = saved;
    font.bold = true;
    font.color = kLabelColor;
    Canvas.setFont(font);
    for (std::size_t i = 0; i < FTextList.size(); ++i)
        Canvas.textOut({XRoundForDC(FCoorX[i]), YRoundForDC(FCoorY[i])}, FTextList[i]);
    Canvas.setFont(saved);
}

double TTextMolecule::RectResize(double XMin, double YMin, double XMax, double YMax, bool forPrint) {
    // The fitting leaves a scale above 0 exactly when it set a transform.
    const double previousScale = FRText;
    // Zero serves as a marker: if it is still there after the base call, no transform was set, and
    // the earlier scale is restored.
    FRText = 0;
    const double result = TEditedMolecule::RectResize(XMin, YMin, XMax, YMax, false);
    if (!(FRText > 0)) {
        FRText = previousScale;
        return result;
    }
    // This must follow the base call, which supplies the values used here, and the test above
    // keeps the divisor from being zero. With x 30, FRXMinText 10, FRText 2, FCorrXText 1 and
    // FXMinText 5, the new x is 20 / 2 + 1 + 5 = 16. The labels are overwritten in place, so each
    // fitting must be applied to them exactly once.
    for (std::size_t i = 0; i < FTextList.size(); ++i) {
        FCoorX[i] = static_cast<float>((FCoorX[i] - FRXMinText) / FRText + FCorrXText + FXMinText);
        FCoorY[i] = static_cast<float>((FCoorY[i] - FRYMintext) / FRText + FCorrYText + FYMinText);
    }
    return result;
}

}  // namespace editor

/*
 * Reads and writes a molecule as JME text, a blank-separated line of counts, atom triples and bond
 * triples, and also writes it as a big-endian binary stream. Reading splits a private copy of the
 * text into tokens, checks the counts against them and parses atoms and bonds into local arrays.
 * These reach FAtom and FBond only once every bond has passed, so a refused text leaves an empty
 * molecule and a reason in FLastError. The stream writer runs DefineConn and DetermineFormula
 * first, then sends header, atoms and bonds in a fixed order. Atoms and bonds are numbered from 1.
 */
#include "core/molecule.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/text_fields.h"
#include "platform/byte_reader.h"
#include "platform/numeric.h"

namespace core {

namespace {

// Atom numbers of a bond are 16-bit words.
constexpr std::int64_t kMaxCount = 65535;

// Written in place of an atom whose code has no symbol: a token of its own, which no symbol is.
constexpr std::string_view kNoSymbol = "?";

// A value that cannot be formatted still yields a token, because a missing one would shift every
// later field of the text.
std::string coordinateText(double value) { return fixedDecimals(value, 2).value_or("0.00"); }

// Each single blank separates, so two in a row leave an empty token between them: "C  1" becomes
// "C", "" and "1". Such a token counts toward the total and takes up a position. The results are
// views into text, which must outlive them.
std::vector<std::string_view> splitAtBlanks(std::string_view text) {
    std::vector<std::string_view> tokens;
    if (text.empty()) return tokens;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        tokens.push_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) return tokens;
        start = blank + 1;
    }
}

// from_chars takes no leading plus, so one is dropped first. The whole token must be used up:
// "+12" gives 12, while "12a", an empty token or a number past 64 bits gives nothing.
std::optional<std::int64_t> integerToken(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return value;
}

// A coordinate token; one that is not a finite number reads as 0.
double coordinateToken(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars also accepts spellings such as "inf" and "nan", so a parsed value still has to
    // pass isfinite.
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return 0;
    return value;
}

// Types 1 to 11 pass unchanged and the two negative wedge codes map to 9 and 10. Anything else,
// such as 0, 12 or an unreadable token, becomes 1, so a bad type does not refuse the text the way
// a bad atom number does.
std::uint8_t bondTypeToken(std::string_view token) {
    const std::optional<std::int64_t> value = integerToken(token);
    if (!value) return 1;
    if (*value >= 1 && *value <= 11) return static_cast<std::uint8_t>(*value);
    if (*value == -1) return 9;   // up wedge
    if (*value == -2) return 10;  // down wedge
    return 1;
}

// The big-endian stream's fields, most significant byte first.
void bigEndian16(platform::ByteWriter& out, std::uint16_t value) {
    out.u8(static_cast<std::uint8_t>(value >> 8));
    out.u8(static_cast<std::uint8_t>(value));
}

void bigEndian32(platform::ByteWriter& out, std::uint32_t value) {
    bigEndian16(out, static_cast<std::uint16_t>(value >> 16));
    bigEndian16(out, static_cast<std::uint16_t>(value));
}

void bigEndianSingle(platform::ByteWriter& out, double value) {
    constexpr double limit = std::numeric_limits<float>::max();
    // Converting a double outside the float range is undefined behaviour, so the value is clamped
    // first and infinity becomes the largest float. The clamp would not catch NaN, which is
    // replaced by 0.
    const float single = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, -limit, limit));
    bigEndian32(out, std::bit_cast<std::uint32_t>(single));
}

}  // namespace

// A C=O pair gives "2 1 C 0.00 0.00 O 1.20 0.00 1 2 2": the counts, three tokens per atom, then
// two atom numbers and a type per bond. A molecule without atoms gives an empty string, not "0 0".
std::string TSimpleMolecule::GetJMEString() const {
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    if (atomCount == 0) return {};
    std::string out = std::to_string(atomCount) + ' ' + std::to_string(bondCount);
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = FAtom.GetData(a);
        const std::string symbol = TAtomArray::SymbolOfAtom(atom.NA);
        out += ' ';
        out += symbol.empty() ? std::string(kNoSymbol) : symbol;
        // Only the sign of the charge is written, so +1 and +2 both give one plus, which
        // SetJMEString reads as +1.
        if (atom.NC > 0) out += '+';
        if (atom.NC < 0) out += '-';
        out += ' ' + coordinateText(atom.RX) + ' ' + coordinateText(atom.RY);
    }
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        const TSingleBond bond = FBond.GetData(b);
        out += ' ' + std::to_string(bond.AT[0]) + ' ' + std::to_string(bond.AT[1]) + ' ' + std::to_string(bond.TB);
    }
    return out;
}

void TSimpleMolecule::SetJMEString(std::string_view value) {
    MoleculeZero();
    FLastError.clear();
    // The tokens are views into this copy, so it must stay alive and unchanged until parsing ends.
    std::string text(value);
    TrimBlanks(text);
    // Blank text is no error: it leaves an empty molecule and a clear FLastError.
    if (text.empty()) return;
    const std::vector<std::string_view> tokens = splitAtBlanks(text);
    auto refuse = [this](std::string reason) {
        MoleculeZero();
        FLastError = "JME text: " + std::move(reason);
    };
    const std::optional<std::int64_t> atomCount = integerToken(tokens[0]);
    const std::optional<std::int64_t> bondCount = tokens.size() > 1 ? integerToken(tokens[1]) : std::nullopt;
    if (!atomCount || !bondCount || *atomCount < 0 || *bondCount < 0 || *atomCount > kMaxCount || *bondCount > kMaxCount)
        return refuse("the atom and bond counts are not two numbers from 0 to 65535");
    // The counts meet the tokens before anything is sized by them.
    const std::uint64_t needed = 2 + 3 * std::uint64_t(*atomCount) + 3 * std::uint64_t(*bondCount);
    // Two atoms and one bond need 2 + 6 + 3 = 11 tokens. This check is what keeps the tokens[next
    // + ...] reads below in range; tokens beyond the needed number are ignored.
    if (tokens.size() < needed)
        return refuse(std::to_string(*atomCount) + " atoms and " + std::to_string(*bondCount) + " bonds need " +
                      std::to_string(needed) + " tokens; the text holds " + std::to_string(tokens.size()));
    std::vector<TSingleAtom> atoms(static_cast<std::size_t>(*atomCount));
    std::size_t next = 2;
    for (TSingleAtom& atom : atoms) {
        TAtomArray::AtomZero(atom);
        const std::string_view token = tokens[next];
        // The symbol ends at the first sign, so "N+" gives "N"; without a sign, find_first_of
        // returns npos and the whole token is kept. What follows the sign is not read, so "Fe+2"
        // gets charge 1.
        const std::string_view symbol = token.substr(0, token.find_first_of("+-"));
        atom.NA = static_cast<std::uint8_t>(TAtomArray::PositionOfAtom(symbol));
        atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(atom.NA));
        if (token.find('+') != std::string_view::npos) atom.NC = 1;
        else if (token.find('-') != std::string_view::npos) atom.NC = -1;
        atom.RX = coordinateToken(tokens[next + 1]);
        atom.RY = coordinateToken(tokens[next + 2]);
        next += 3;
    }
    std::vector<TSingleBond> bonds(static_cast<std::size_t>(*bondCount));
    // next runs on from the atom loop, so the first bond starts right after the last atom's
    // triple.
    for (std::size_t b = 0; b < bonds.size(); ++b, next += 3) {
        std::uint32_t ends[2];
        for (int end = 0; end < 2; ++end) {
            const std::optional<std::int64_t> atom = integerToken(tokens[next + end]);
            // Valid numbers run from 1 to the atom count, so any bond is refused when there are no
            // atoms. The bound also keeps the number within 16 bits.
            if (!atom || *atom < 1 || *atom > *atomCount)
                return refuse("bond " + std::to_string(b + 1) + " names atom '" + std::string(tokens[next + end]) + "' of " +
                              std::to_string(*atomCount));
            ends[end] = static_cast<std::uint32_t>(*atom);
        }
        bonds[b] = TBondArray::bondBetween(ends[0], ends[1], bondTypeToken(tokens[next + 2]));
    }
    if (!atoms.empty()) FAtom.Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    if (!bonds.empty()) FBond.Append(bonds.data(), static_cast<std::uint32_t>(bonds.size()));
}

// An empty molecule is written as a zero count and nothing more. Otherwise come a 21-byte header,
// 11 bytes per atom, a 4-byte bond count and 10 bytes per bond: two atoms and one bond take 21 +
// 22 + 4 + 10 = 57 bytes.
void TSimpleMolecule::SaveJavaStream(platform::Stream& S) {
    DefineConn();
    DetermineFormula();
    platform::ByteWriter out(S);
    const std::uint32_t atomCount = FAtom.NAtoms(), bondCount = FBond.NBonds();
    bigEndian32(out, atomCount);
    if (atomCount == 0) return;
    bigEndian32(out, static_cast<std::uint32_t>(FUnC1));
    bigEndian32(out, static_cast<std::uint32_t>(FUnC2));
    bigEndianSingle(out, FMolWeight);
    out.u8(FChiral);
    // The larger extent of the drawing maps to 32000 from the origin.
    double largest = 0;
    for (std::uint32_t a = 1; a <= atomCount; ++a)
        for (double c : {FAtom.GetXCoor(a), FAtom.GetYCoor(a)})
            if (std::isfinite(c)) largest = std::max(largest, std::abs(c));
    // Without a finite nonzero coordinate the scale is 1, which avoids dividing by zero. With a
    // largest value of 4, an x of 2 is stored as 2 * 32000 / 4 = 16000; the scale goes into the
    // stream so that 16000 * 4 / 32000 gives 2 again.
    const double scale = largest == 0 ? 1.0 : largest;
    bigEndianSingle(out, scale);
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const TSingleAtom atom = FAtom.GetData(a);
        out.u8(atom.NA);
        out.u8(atom.NV);
        // The charge is widened as a signed number before the cast, so -1 goes out as FF FF and
        // not 00 FF.
        bigEndian16(out, static_cast<std::uint16_t>(std::int16_t{atom.NC}));
        // The marker for "no isotope" is an internal value, so the stream carries 0 in its place.
        bigEndian16(out, static_cast<std::uint16_t>(std::int16_t{atom.IZ == chem::kNoIsotope ? std::int8_t{0} : atom.IZ}));
        out.u8(atom.RL);
        // Finite coordinates land between -32000 and 32000, inside the 16-bit range. x and y share
        // one scale, which keeps the drawing's proportions.
        bigEndian16(out, static_cast<std::uint16_t>(platform::roundClamped<std::int16_t>(atom.RX * 32000 / scale)));
        bigEndian16(out, static_cast<std::uint16_t>(platform::roundClamped<std::int16_t>(atom.RY * 32000 / scale)));
    }
    bigEndian32(out, bondCount);
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        const TSingleBond bond = FBond.GetData(b);
        out.u8(bond.TB);
        out.u8(bond.DB);
        bigEndian32(out, bond.AT[0]);
        bigEndian32(out, bond.AT[1]);
    }
}

}  // namespace core

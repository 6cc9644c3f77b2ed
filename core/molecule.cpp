/*
 * Creates, empties and copies the molecule, keeps its brackets in step with its atoms, and
 * measures the drawing. The constructor hangs AtomDeleted on the atom array, so deleting or
 * emptying atoms reaches the brackets without the caller's help; emptying and copying therefore
 * handle the atoms first and the brackets later. The measures only read coordinates and bond ends,
 * and answer a fixed value where there is too little to measure.
 */
#include "core/molecule.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/numeric.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace core {

namespace {

constexpr double kDeviceLimit = 32000.0;
constexpr int kSizeVectorSide = 30000;
// Both lengths count bytes, not characters, since cutText passes them to a UTF-8 cut.
constexpr std::size_t kTemplateNameLength = 21;
constexpr std::size_t kTemplateExtensionLength = 4;

// text cut to at most limit bytes, at a whole UTF-8 character.
std::string cutText(std::string_view text, std::size_t limit) { return std::string(platform::cutUtf8(text, limit)); }

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

const std::string& TemplateFileTypeName() {
    // Loaded at the first call and kept for the life of the process, so the reference returned
    // stays valid.
    static const std::string name =
        cutText(platform::loadResString(platform::strings::TemplateFileTypeName), kTemplateNameLength);
    return name;
}

const std::string& TemplateFileExtension() {
    static const std::string extension =
        cutText(platform::loadResString(platform::strings::TemplateFileExtension), kTemplateExtensionLength);
    return extension;
}

// ---- creation, copying, emptying ----

TSimpleMolecule::TSimpleMolecule() {
    // The hook captures this object's address, so it must never outlive the object or be carried
    // into another one.
    FAtom.OnDelete = [this](TVirtArray* sender, std::int32_t atomNo) { AtomDeleted(sender, atomNo); };
}

// Members die in reverse order of declaration, the brackets before the atoms: a hook called while
// the atom array goes would touch brackets already destroyed.
TSimpleMolecule::~TSimpleMolecule() { FAtom.OnDelete = nullptr; }

std::unique_ptr<TSimpleMolecule> TSimpleMolecule::Create() const { return std::make_unique<TSimpleMolecule>(); }

void TSimpleMolecule::addReadWarning(std::uint64_t line, std::string_view message) {
    // The break goes between messages only, so the text neither starts nor ends with one.
    if (!FLastError.empty()) FLastError += "\r\n";
    FLastError += "line " + std::to_string(line) + ": ";
    FLastError += message;
}

void TSimpleMolecule::MoleculeZero() {
    FAtom.ReDim(0);  // tells the hook (-1) when atoms were there, so the brackets go too
    FBond.ReDim(0);
    FChiral = 0;
    FMolWeight = 0;
    FMolName.clear();
    FUnC1 = 0;
    FUnC2 = 0;
    FScreens.fill(0);
    // Needed besides the hook, which stays silent when there were no atoms to remove.
    FBrackets.ReDim(0);
    FBruttoFormula = TFormula{};
    fInchiKey.fill(0);
    FDataVersionInt = kDefaultDataVersion;
    // The keys and their count change together: fnFrag says how many 27-character pieces
    // fFragments holds.
    fFragments.clear();
    fnFrag = 0;
    // The codes belong to the structure that was here: an emptied molecule stored again must not
    // carry them.
    FFragmentCodeList.ReDim(0);
    FStrCodes.ReDim(0);
}

void TSimpleMolecule::MoleculeCopy(const TSimpleMolecule* Source) {
    if (Source == nullptr || Source == this) return;
    Source->FAtom.AssignTo(FAtom);
    Source->FBond.AssignTo(FBond);
    FChiral = Source->FChiral;
    FMolWeight = Source->FMolWeight;
    FMolName = Source->FMolName;
    FJCAMPTitle = Source->FJCAMPTitle;
    FUnC1 = Source->FUnC1;
    FUnC2 = Source->FUnC2;
    FScreens = Source->FScreens;
    Source->FStrCodes.AssignTo(FStrCodes);
    // After the atoms: shrinking the atom array has already cleared the brackets through the hook.
    Source->FBrackets.AssignTo(FBrackets);
    FBruttoFormula = Source->FBruttoFormula;
    Source->FFragmentCodeList.AssignTo(FFragmentCodeList);
    fInchiKey = Source->fInchiKey;
    fnFrag = Source->fnFrag;
    fFragments = Source->fFragments;
}

void TSimpleMolecule::AtomDeleted(TVirtArray*, std::int32_t AtomNo) {
    if (AtomNo == -1) {
        FBrackets.ReDim(0);
        return;
    }
    if (AtomNo <= 0) return;
    const auto deleted = static_cast<std::uint32_t>(AtomNo);
    // Runs downwards, so that deleting entry k does not shift an entry still to be visited.
    for (std::uint32_t k = FBrackets.MaxIndex(); k >= 1; --k) {
        TSingleBracket bracket = FBrackets.GetData(k);
        // These point into the local copy; nothing reaches the array until PutData below.
        std::uint16_t* entries[] = {&bracket.BOND1[0], &bracket.BOND1[1], &bracket.BOND2[0], &bracket.BOND2[1]};
        if (std::any_of(std::begin(entries), std::end(entries), [&](const std::uint16_t* e) { return *e == deleted; })) {
            FBrackets.Delete(k, 1);
            continue;
        }
        // With atom 5 deleted, a bracket naming 3, 7, 8 and 9 comes to name 3, 6, 7 and 8. An
        // entry of 0 stays, as the deleted number is at least 1.
        for (std::uint16_t* e : entries)
            if (*e > deleted) --*e;
        FBrackets.PutData(k, bracket);
    }
}

void TSimpleMolecule::SetEnumeratorExport(bool value) {
    FEnumeratorExport = value;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) FAtom.SetEnumerator(a, 0);
}

std::uint32_t TSimpleMolecule::appendBond(std::uint32_t a1, std::uint32_t a2, int type) {
    const TSingleBond bond = TBondArray::bondBetween(a1, a2, type);
    FBond.Append(&bond, 1);
    // Bonds are numbered from 1, so the count is also the number of the bond just added.
    return FBond.NBonds();
}

// ---- measures ----

std::uint32_t TSimpleMolecule::ListarSize() const { return std::max({FAtom.NAtoms(), FBond.NBonds(), 1u}); }

double TSimpleMolecule::BondLength(std::uint32_t CHB) const {
    if (CHB == 0 || CHB > FBond.NBonds()) return 0;
    const std::uint32_t a1 = FBond.GetAtomNumber(CHB, 1), a2 = FBond.GetAtomNumber(CHB, 2);
    const std::uint32_t n = FAtom.NAtoms();
    if (a1 == 0 || a1 > n || a2 == 0 || a2 > n) return 0;
    return distance(FAtom.GetXCoor(a1), FAtom.GetYCoor(a1), FAtom.GetXCoor(a2), FAtom.GetYCoor(a2));
}

double TSimpleMolecule::AverageBondLength() const {
    const std::uint32_t m = FBond.NBonds();
    if (m == 0) return 1.0;
    // BondLength's sum in bond order, its checks made once (the layout asks for the mean thousands
    // of times): a bond whose end names no atom adds nothing, as its length of 0 would.
    const std::uint32_t n = FAtom.NAtoms();
    double sum = 0;
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        // Unsigned arithmetic lets one comparison catch both faults: an end of 0 wraps to the
        // largest value, and an end past the count is at least n after the subtraction.
        if (a1 - 1 >= n || a2 - 1 >= n) continue;
        sum += distance(FAtom.GetXCoor(a1), FAtom.GetYCoor(a1), FAtom.GetXCoor(a2), FAtom.GetYCoor(a2));
    }
    // Divides by every bond, the skipped ones too: lengths 30 and 30 beside one bond with a
    // missing end give 20.
    return sum / m;
}

double TSimpleMolecule::AverageAtomDistance() const {
    const std::uint32_t n = FAtom.NAtoms();
    if (n < 2) return 0;
    // One entry more than the atoms, so that atom numbers index directly and entry 0 lies idle.
    // The copies spare the loop over all pairs its repeated coordinate lookups.
    std::vector<double> x(n + 1), y(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) {
        x[a] = FAtom.GetXCoor(a);
        y[a] = FAtom.GetYCoor(a);
    }
    double sum = 0;
    for (std::uint32_t i = 1; i < n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j) sum += distance(x[i], y[i], x[j], y[j]);
    // The number of pairs, 6 for 4 atoms. It is worked out in double because n * (n - 1) in 32
    // bits would overflow from 65537 atoms on.
    return sum / (0.5 * double(n) * double(n - 1));
}

std::int32_t TSimpleMolecule::XRoundForDC(double R) const {
    // Limits are tested before rounding, so huge and infinite values never reach the conversion to
    // an integer.
    if (R > kDeviceLimit) return 32000;
    if (R < -kDeviceLimit) return -32000;
    return platform::roundOr<std::int32_t>(R, 0);  // a NaN coordinate lands on 0
}

std::int32_t TSimpleMolecule::YRoundForDC(double R) const { return XRoundForDC(R); }

void TSimpleMolecule::FromScreenToInternal(platform::Point P, double& X, double& Y) const {
    X = P.x;
    Y = P.y;
}

platform::Point TSimpleMolecule::GetMoleculeSizeVector() const {
    platform::Point result{kSizeVectorSide, kSizeVectorSide};
    const std::uint32_t n = FAtom.NAtoms();
    if (n < 2) return result;
    // Starts from atom 1 instead of zero, so a drawing far from the origin gets its own extent.
    double minX = FAtom.GetXCoor(1), maxX = minX, minY = FAtom.GetYCoor(1), maxY = minY;
    for (std::uint32_t a = 2; a <= n; ++a) {
        minX = std::min(minX, FAtom.GetXCoor(a));
        maxX = std::max(maxX, FAtom.GetXCoor(a));
        minY = std::min(minY, FAtom.GetYCoor(a));
        maxY = std::max(maxY, FAtom.GetYCoor(a));
    }
    const double width = maxX - minX, height = maxY - minY;
    const double larger = std::max(width, height);
    if (!(larger >= 0.001)) return result;  // also a drawing with a NaN coordinate
    // Both sides share one divisor, which keeps the proportions: a drawing 60 wide and 30 high
    // gives 30000 by 15000.
    result.x = platform::roundClamped<int>(width * kSizeVectorSide / larger);
    result.y = platform::roundClamped<int>(height * kSizeVectorSide / larger);
    return result;
}

void TSimpleMolecule::SortCarbons() {}

}  // namespace core

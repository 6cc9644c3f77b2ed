#pragma once
// Reading MDL molfile records. The molecule's SDFLoad and SDF3000Load are thin surfaces over
// MolfileReader, which works through the molecule's public operations and is split by topic:
//   molfile_reader.cpp         header, counts line, atom, bond, atom list and comment blocks
//   molfile_reader_v3000.cpp   V3000 connection tables
//   molfile_properties.cpp     property lines, group lines, charge repairs and completion
// Inside, what cannot be read raises platform::ParseError with the line of the file; the surfaces
// turn it into false and the molecule's error text once. Messages that do not stop a read (an
// unknown symbol read as "A", a bond line dropped) are added to the molecule's error text with
// their line and the read goes on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/int_lists.h"
#include "core/molecule.h"
#include "core/molfile_codes.h"
#include "core/text_fields.h"
#include "core/text_file.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace core {

class TStringList;

namespace molfile {

// Messages of the string table that the readers report.
namespace message {
using namespace platform::strings;
inline constexpr int UnexpectedEnd = MolfileUnexpectedEnd;
inline constexpr int AtomCount = MolfileAtomCount;
inline constexpr int BondCount = MolfileBondCount;
inline constexpr int ChiralFlag = MolfileChiralFlag;
inline constexpr int XCoordinate = MolfileXCoordinate;
inline constexpr int YCoordinate = MolfileYCoordinate;
inline constexpr int Isotope = MolfileIsotope;
inline constexpr int Charge = MolfileCharge;
inline constexpr int Valency = MolfileValency;
inline constexpr int AtomSymbol = MolfileAtomSymbol;
inline constexpr int BondAtom = MolfileBondAtom;
inline constexpr int BondType = MolfileBondType;
inline constexpr int BondStereo = MolfileBondStereo;
inline constexpr int CommentCount = MolfileCommentCount;
inline constexpr int ListAtom = MolfileListAtom;
inline constexpr int EmptyList = MolfileEmptyList;
// The string table has none for z.
inline constexpr const char* ZCoordinate = "Illegal Z-coordinate";
}  // namespace message

// The text of a message id.
using platform::text;

// The largest counts a record may announce.
inline constexpr long kMaxAtoms = 999;
inline constexpr long kMaxBonds = 2000;
// A V3000 counts line has no field width: its counts are bounded by the model's atom numbers only.
inline constexpr long kMaxV3000Count = 65535;
// The molecule keeps the chiral flag in a byte.
inline constexpr long kHighestChiralFlag = 255;

// The model's bond type for a molfile bond type, by meaning: the coordination bond (9) is the model's
// type 6, "single or aromatic" (6) becomes the query bond "any"; a hydrogen bond (10) and unknown
// types have none. Wedges come from the stereo field alone.
std::optional<std::uint8_t> bondTypeOfMolfile(long type);

struct ReadOptions {
    bool noChargeRepair = false;
    // A V2000 record's property block is read only when the lines ahead show that it ends with
    // "M  END" (SniffMolfileText, with the molecule's memo of the file's kind); otherwise every line
    // up to "M  END", an SD data item, "$$$$" or the end of the text is read as one.
    bool endCheck = false;
    // When given, exactly this many header lines (0-3) stand before the counts line: a caller that
    // has found the counts line itself, so that both agree on which line it is.
    std::optional<int> headerLines;
};

// Both molfile surfaces' failure path: runs read; a ParseError leaves the molecule empty (its
// atomic descriptors too) with the message as its error text, and gives false.
template <typename Read> bool readOrReport(TSimpleMolecule& mol, Read&& read) {
    try {
        read();
        return true;
    } catch (const platform::ParseError& e) {
        mol.MoleculeZero();
        mol.atomicDescriptors().Clear();
        mol.SetLastError(e.what());
        return false;
    }
}

class MolfileReader {
public:
    MolfileReader(TSimpleMolecule& mol, TextReader& in, TStringList* lineLog, std::string source = "molfile");

    // One whole record (SDFLoad without its surface): true when the next line is a data item or
    // "$$$$" (nothing consumed, molecule empty). Raises ParseError.
    void readRecord(std::string& name, std::string& comment, TStringList* texts, const ReadOptions& options);
    // Header lines 1 to 4 without counts detection (SDF3000Load's HeaderRead false).
    void readFourHeaderLines(std::string& name, std::string& comment);
    // The V3000 connection table into atoms, bonds and parities, from the line after the counts
    // line to "END CTAB" (or "M  END", or the end of the file). Raises ParseError.
    void readV3000Table();

private:
    // Lines: every line read goes to the log; lineNumber() is the file's last line handed out.
    bool nextLine(std::string& line);
    std::string requireLine();  // ParseError "Unexpected end of file" at the end
    // A record may end without "M  END" right after its table; a last table line that stops short
    // of width columns there was cut, and its fields lost: ParseError.
    void requireWholeLastLine(const std::string& line, std::size_t width);
    bool nextIsDataItemOrSeparator();
    bool nextStartsWith(std::string_view prefix);
    bool atEnd();
    // The last line handed out (a line read ahead is not counted until it is handed out).
    std::uint64_t lineNumber() const;
    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void failAt(std::uint64_t line, const std::string& message) const;
    void warn(const std::string& message);
    void warnAt(std::uint64_t line, const std::string& message);
    // The field as a count or code: blank is 0; a negative or non-number raises with message id.
    long requireField(const std::string& field, int messageId) const;
    // The same, without raising: the message is added (warn) and nothing is returned.
    std::optional<long> optionalField(const std::string& field, int messageId);
    // A coordinate: blank is 0; a non-number, or one beyond kLargestCoordinate, raises with illegal.
    double requireCoordinate(std::string field, const std::string& illegal) const;
    // The atom's stereo parity, when value is one up to highestKept; a parity above it (3, either, of
    // a V3000 atom) gives the atom none; what is no parity is said (warn) and passed over.
    void keepParity(std::uint32_t atom, const std::string& value, long highestKept);

    bool isCountsLine(const std::string& line);
    void readCounts(const std::string& line);
    void readAtoms();
    void readBonds();
    void readAtomLists();
    void readComments(TStringList* texts);
    void refuseTableLineAhead();
    void checkTopologyAndConnect();

    // V3000
    std::string readV3000Line();
    void readV3000Atoms();
    void readV3000Bonds();

    // Property block and completion (molfile_properties.cpp).
    void readProperties();
    void applyEntries(std::string_view keyword, const std::vector<std::string>& entries);
    void readGroupLine(const std::string& line);
    void readAliasLine(const std::string& line);
    void startGroupWork();
    void repairCharges();
    void complete();
    void removeGroupAtoms();
    void normaliseValences();
    void warnOfTextBeforeTheSeparator();
    // The valence the atom line's field gives, the bonds' and the hydrogens' together (0 for the field
    // that says none); nothing where the field is empty. A V3000 atom gives it by its own option.
    std::optional<int> fieldValence(std::uint32_t atom) const {
        if (atom >= fieldValences_.size() || !fieldValences_[atom]) return std::nullopt;
        return *fieldValences_[atom];
    }
    bool valenceGiven(std::uint32_t atom) const { return fieldValence(atom).has_value(); }

    TSimpleMolecule& mol_;
    TextReader& in_;
    TStringList* lineLog_;
    std::string source_;

    long atomCount_ = 0;
    long bondCount_ = 0;
    long commentCount_ = 0;
    bool v3000_ = false;
    bool v3000CountsSeen_ = false;
    bool endSeen_ = false;  // the "M  END" line has been read
    int rAtoms_ = 0;
    int listAtoms_ = 0;
    bool isoSeen_ = false;
    std::vector<std::optional<std::uint8_t>> fieldValences_;  // by atom, from 1
    bool groupWork_ = false;                                  // a library group line was accepted: atoms are marked for removal
    std::optional<std::string> pending_;                      // a line read ahead, handed out next
};

}  // namespace molfile
}  // namespace core

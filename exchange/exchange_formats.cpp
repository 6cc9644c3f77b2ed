/*
 * Keeps the program-wide list of library formats and moves structures between files and molecules
 * by three routes: native records, built-in text formats and exchange libraries. The list is
 * filled from the settings and the plug-in registry; imports and exports look a format up there by
 * name and type and load its library for that one call. An import sends queries to the library and
 * builds the molecule from its answers. An export runs the other way: the library calls
 * AnswerStructureQuery, which reads exportMolecule, a pointer set just for the length of that
 * call.
 */
#include "exchange/exchange_formats.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "core/common.h"
#include "exchange/plugin_registries.h"
#include "exchange/structure_queries.h"
#include "exchange/test_hooks.h"
#include "platform/atomic_file.h"
#include "platform/dynamic_library.h"
#include "platform/errors.h"
#include "platform/file_error.h"
#include "platform/scope_exit.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace exchange {

namespace {

using core::TSimpleMolecule;

constexpr std::string_view kSettingsKey = "Software\\Ostrelin\\Vexil";
constexpr std::string_view kSettingsSection = "EXCHANGEFORMATS";
constexpr std::size_t kLongestExtensionText = 31;  // as the library gives it, before its first "." goes
constexpr int kRegistryTextRoom = 1000;

// The lengths are compared first because std::equal takes no end for b and would read past a
// shorter one. The casts to unsigned char are needed since toupper is undefined for negative
// values, which bytes above 127 become where char is signed.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string badFormat(const std::string& fileName) { return platform::text(platform::strings::ExchangeBadFormat) + fileName; }

// Compares names exactly, unlike FindExchangeFormat, which ignores case. Formats named "Abc" and
// "ABC" of one type can thus both be listed, and a search finds the one added first.
bool isListed(std::string_view formatName, std::int32_t formatType) {
    return std::any_of(ExchangeFormats().begin(), ExchangeFormats().end(),
                       [&](const TExchangeFormat& f) { return f.FormatName == formatName && f.FormatType == formatType; });
}

bool isOpenDialogType(std::int32_t type) { return type == kImportFormat || type == kOtherImportFormat; }

// The built-in name written as the readers know it, or nothing.
std::optional<std::string_view> builtinFormat(std::string_view formatName) {
    for (std::string_view name : BuiltinFormatNames)
        if (equalIgnoringCase(name, formatName)) return name;
    return std::nullopt;
}

// A block the program hands to a library: zero-filled, kExchangeBlockSize bytes.
class HostBlock {
public:
    HostBlock() : bytes_(kExchangeBlockSize, '\0'), block_{bytes_.data(), bytes_.size()} {}
    ExchangeBlock* get() { return &block_; }
    void clear() { std::fill(bytes_.begin(), bytes_.end(), '\0'); }
    // Text and its NUL from the start; false when they do not fit.
    bool put(std::string_view text) {
        // A text exactly as long as the block is refused too, because its NUL needs one more byte.
        if (text.size() >= bytes_.size()) return false;
        std::memcpy(bytes_.data(), text.data(), text.size());
        bytes_[text.size()] = '\0';
        return true;
    }
    // The text up to the first NUL, never past the block's end.
    std::string text() const { return std::string(bytes_.data(), strnlen(bytes_.data(), bytes_.size())); }
    // Includes the NULs, since a name block holds three texts one after another and text() would
    // stop after the first.
    std::string_view whole() const { return {bytes_.data(), bytes_.size()}; }

private:
    // Must stay declared before block_: members are initialised in declaration order, and block_
    // takes its pointer and size from this vector. Resizing the vector later would leave that
    // pointer stale.
    std::vector<char> bytes_;
    ExchangeBlock block_;
};

// The molecule that AnswerStructureQuery describes while an export runs.
TSimpleMolecule* exportMolecule = nullptr;

}  // namespace

// The list is created on the first call, so it can be used whatever the order in which static
// objects are set up. Adding at the end of a deque leaves pointers to its elements valid; clearing
// it does not.
std::deque<TExchangeFormat>& ExchangeFormats() {
    static std::deque<TExchangeFormat> formats;
    return formats;
}

void InitExchangeFormats() {
    ExchangeFormats().clear();
    exportMolecule = nullptr;
}

void FreeExchangeFormats() { ExchangeFormats().clear(); }

std::vector<ListedFormat> ListedFormats() {
    std::vector<ListedFormat> listed;
    for (const TExchangeFormat& format : ExchangeFormats())
        listed.push_back({format.FormatName, SplitExtensions(format.Extensions)});
    return listed;
}

// Eats the list from the front, one item a round. "*.xyz;*.abc" has its first dot at 1, so two
// characters go and "xyz" is taken up to the semicolon; the rest, "*.abc", gives "abc". The dot is
// searched for in the whole remainder, so in "xyz;*.abc" it is found at 5, belongs to a later item
// and is left alone.
std::vector<std::string> SplitExtensions(std::string_view Extensions) {
    std::vector<std::string> extensions;
    while (!Extensions.empty()) {
        const std::size_t dot = Extensions.find('.');
        if (dot == 0 || dot == 1) Extensions.remove_prefix(dot + 1);
        const std::size_t semicolon = Extensions.find(';');
        const std::string_view extension = Extensions.substr(0, semicolon);
        if (!extension.empty()) extensions.emplace_back(extension);
        Extensions.remove_prefix(semicolon == std::string_view::npos ? Extensions.size() : semicolon + 1);
    }
    return extensions;
}

std::optional<TExchangeFormat> ExchangeFormatOfNameBlock(std::string_view Block, const std::string& LibraryPath) {
    std::size_t at = 0;
    // Returns the text at the cursor, cut to the given length, but moves the cursor past the whole
    // text, so that an overlong field does not spill into the next. Without a NUL the text ends
    // with the block, and further calls give empty texts.
    auto nextText = [&](std::size_t longest) {
        const std::size_t end = std::min(Block.find('\0', at), Block.size());
        const std::string_view text = Block.substr(at, end - at).substr(0, longest);
        at = std::min(end + 1, Block.size());
        return std::string(text);
    };
    std::string typeText = nextText(kLongestExchangeText);
    core::TrimBlanks(typeText);
    std::int32_t type = 0;
    const auto [end, error] = std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
    // The number must use up the whole text: "10" is accepted, "10a" and an empty text are not.
    // This is what turns away a library that left its zero-filled block untouched.
    if (typeText.empty() || error != std::errc() || end != typeText.data() + typeText.size()) return std::nullopt;

    TExchangeFormat format;
    format.FormatType = type;
    format.LibraryPath = LibraryPath;
    // Cut before the conversion: in the single-byte code page 30 bytes are 30 characters, whereas
    // a cut of the UTF-8 result could split one. The temporary string lives until the end of the
    // statement, so the view into it holds for the call.
    format.FormatName = platform::cp1251ToUtf8(std::string_view(nextText(kLongestExchangeText)).substr(0, kLongestFormatName));
    // The length limit applies before the prefix goes, so a 40-character list that starts with
    // "*." keeps 31 - 2 = 29 characters.
    std::string extensions = nextText(kLongestExtensionText);
    const std::size_t dot = extensions.find('.');
    if (dot != std::string::npos) extensions.erase(0, dot + 1);
    format.Extensions = platform::cp1251ToUtf8(std::string_view(extensions).substr(0, kLongestFormatName));
    return format;
}

std::optional<TExchangeFormat> ProbeFormatDLL(const std::string& LibraryPath) {
    if (LibraryPath.empty()) return std::nullopt;
    const std::unique_ptr<platform::DynamicLibrary> library = platform::DynamicLibrary::open(LibraryPath);
    if (!library) return std::nullopt;
    const auto getName = library->function<GetChemFormatNameFunction>(kGetChemFormatName);
    if (getName == nullptr) return std::nullopt;
    // The block is the program's own memory and the format is built from copies of its texts, so
    // the result does not depend on the library, which is released on return.
    HostBlock block;
    getName(block.get());
    return ExchangeFormatOfNameBlock(block.whole(), LibraryPath);
}

bool AddExchangeFormatDll(const std::string& LibraryPath) {
    std::optional<TExchangeFormat> format = ProbeFormatDLL(LibraryPath);
    if (!format || isListed(format->FormatName, format->FormatType)) return false;
    ExchangeFormats().push_back(std::move(*format));
    return true;
}

bool AddRegisteredStructureFormats() {
    bool added = false;
    // The registry counts from 1. An entry that cannot be fetched is passed over and the later
    // ones are still tried.
    for (int i = 1; i <= GetStructureFormatCount(); ++i) {
        std::string library(kRegistryTextRoom, '\0'), name(kRegistryTextRoom, '\0'), extensions(kRegistryTextRoom, '\0');
        std::int32_t type = 0;
        if (!GetStructureFormat(i, kRegistryTextRoom, library.data(), name.data(), extensions.data(), type)) continue;
        TExchangeFormat format;
        format.FormatType = type;
        // Taken through c_str() so that the text ends at its first NUL; assigning the buffer
        // itself would keep all 1000 characters. The name and the extensions below go the same
        // way.
        format.LibraryPath = library.c_str();
        // This text is already UTF-8, so it is shortened by utf8Prefix rather than by a plain cut
        // as in ExchangeFormatOfNameBlock.
        format.FormatName = platform::utf8Prefix(name.c_str(), kLongestFormatName);
        format.Extensions = platform::utf8Prefix(extensions.c_str(), kLongestFormatName);
        // The registry is taken over every time the list is loaded: a format listed once stays once.
        if (isListed(format.FormatName, format.FormatType)) continue;
        ExchangeFormats().push_back(std::move(format));
        added = true;
    }
    return added;
}

// The result points into the list itself: it survives later additions but not InitExchangeFormats
// or FreeExchangeFormats.
const TExchangeFormat* FindExchangeFormat(std::string_view FormatName, std::int32_t FormatType) {
    for (const TExchangeFormat& format : ExchangeFormats())
        if (format.FormatType == FormatType && equalIgnoringCase(format.FormatName, FormatName)) return &format;
    return nullptr;
}

void LoadExchangeFormats() {
    try {
        platform::SettingsStore settings(kSettingsKey);
        bool changed = false;
        const std::int64_t count = settings.readInteger(kSettingsSection, "Number", 0);
        for (std::int64_t i = 1; i <= count; ++i) {
            // A count beyond the values kept ends at the first missing one: the list is written anew.
            const std::optional<std::string> path = settings.readValue(kSettingsSection, "ChemFormat" + std::to_string(i));
            if (!path) {
                changed = true;
                break;
            }
            // A library that could not be listed is missing from the list, so writing the list
            // back drops it from the settings. One that is listed already counts as a change too:
            // loading twice in a run writes the same entries again.
            if (!AddExchangeFormatDll(*path)) changed = true;
        }
        if (AddRegisteredStructureFormats()) changed = true;
        if (changed) SaveExchangeFormats();
    } catch (const platform::Exception&) {
        // The list stays as far as it came; the settings are tried again with the next window.
    }
}

// Entries are numbered from 1 without gaps, and Number tells the loader where to stop, so
// leftovers of a longer earlier list are not read. Formats that came from the registry are written
// as well, and the next load probes them by their path like the others.
void SaveExchangeFormats() {
    platform::SettingsStore settings(kSettingsKey);
    int i = 0;
    for (const TExchangeFormat& format : ExchangeFormats()) {
        ++i;
        settings.writeString(kSettingsSection, "Extension" + std::to_string(i), format.Extensions);
        settings.writeString(kSettingsSection, "ChemFormat" + std::to_string(i), format.LibraryPath);
    }
    settings.writeInteger(kSettingsSection, "Number", i);
    settings.save();
}

int FilterIndexOfFormat(std::string_view FormatName) {
    if (FormatName == core::TemplateFileTypeName()) return kTemplateFilterIndex;
    for (std::size_t k = 0; k < BuiltinFormatNames.size(); ++k)
        if (equalIgnoringCase(BuiltinFormatNames[k], FormatName)) return kFirstBuiltinFilterIndex + static_cast<int>(k);
    // Counts just the types shown in the open dialog: with listed types 1, 10, 2 the first gets
    // index 7, the export format none and the third 8. The search runs on after a match, so the
    // last format of that name wins. This numbering has to follow the order in which the dialog
    // lists the formats.
    int index = 0, next = kFirstLibraryFilterIndex;
    for (const TExchangeFormat& format : ExchangeFormats()) {
        if (!isOpenDialogType(format.FormatType)) continue;
        if (format.FormatName == FormatName) index = next;
        ++next;
    }
    return index;
}

std::string cannotSaveMessage(const std::string& FileName) {
    return platform::text(platform::strings::ExchangeCannotSave) + FileName;
}

// The base class is initialised before reason_, so the message is put together while Reason is
// still whole, and the move comes after.
StructureFileError::StructureFileError(const std::string& Message, std::string Reason)
    : platform::EInOutError(Reason.empty() ? Message : Message + "\n" + Reason), reason_(std::move(Reason)) {}

std::unique_ptr<geometry::TDrawMolecule> LoadNativeStructureFile(const std::string& FileName) {
    std::string reason;
    try {
        const std::vector<std::byte> bytes = platform::readWholeFile(FileName);
        auto molecule = std::make_unique<geometry::TDrawMolecule>();
        // The plain record first; files of later versions hold the versioned one.
        bool read = false;
        // An exception from the plain reader means no more than that the record is not a plain
        // one. It is caught here so that it does not reach the outer handler, which would skip the
        // versioned attempt.
        try {
            platform::MemoryStream plain(bytes);
            read = molecule->LoadFromFile(plain, nullptr, true, true) >= 1;
        } catch (const platform::Exception&) {
            read = false;
        }
        if (!read) {
            // A second stream over the same bytes, so that this attempt starts at the beginning
            // however far the first one got.
            platform::MemoryStream versioned(bytes);
            read = molecule->LoadFromFileEx(versioned, nullptr, true, true) >= 1;
        }
        if (read) return molecule;
        reason = molecule->GetLastError();
    } catch (const platform::Exception& error) {
        reason = error.what();
    }
    // Reached both when the readers refuse the record and when reading throws; the reason comes
    // from the molecule in the first case and from the exception in the second.
    throw StructureFileError(badFormat(FileName), reason);
}

std::unique_ptr<geometry::TDrawMolecule> LoadBuiltinFormatFile(const std::string& FileName, std::string_view FormatName) {
    const std::optional<std::string_view> format = builtinFormat(FormatName);
    // An unknown format name fails before the file is opened, with the message alone and no
    // reason.
    if (!format) throw StructureFileError(badFormat(FileName), {});
    std::string reason;
    try {
        const std::vector<std::byte> bytes = platform::readWholeFile(FileName);
        auto molecule = std::make_unique<geometry::TDrawMolecule>();
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (ReadStructureText(*format, text, *molecule, nullptr)) return molecule;
        reason = molecule->GetLastError();
    } catch (const platform::Exception& error) {
        reason = error.what();
    }
    throw StructureFileError(badFormat(FileName), reason);
}

std::unique_ptr<geometry::TDrawMolecule> LoadBuiltinFormatStructure(const std::string& FileName, std::string_view FormatName,
                                                                    int N) {
    const std::optional<std::string_view> format = builtinFormat(FormatName);
    if (!format) throw StructureFileError(badFormat(FileName), {});
    std::string reason;
    try {
        const StructureFileIndex index(FileName, *format);
        // Checked before text(N) is asked for: with three structures in the file, 0 and 4 are
        // refused here and the reason names both the count and the number.
        if (N < 1 || N > index.count()) {
            reason =
                "the file holds " + std::to_string(index.count()) + " structures; there is no structure " + std::to_string(N);
        } else {
            auto molecule = std::make_unique<geometry::TDrawMolecule>();
            if (ReadStructureText(*format, index.text(N), *molecule, nullptr)) return molecule;
            // The reader counts the lines of the structure's own text.
            reason =
                index.count() > 1 ? "structure " + std::to_string(N) + ": " + molecule->GetLastError() : molecule->GetLastError();
        }
    } catch (const platform::Exception& error) {
        reason = error.what();
    }
    throw StructureFileError(badFormat(FileName), reason);
}

std::string StructureReadWarnings(const std::string& FileName, std::string_view Warnings) {
    std::string text = platform::formatMessage(platform::loadResString(platform::strings::ExchangeReadWithChanges), {FileName});
    // Splits at either line-end character and skips empty pieces, so "a\r\nb" gives two lines: the
    // empty piece between the two characters adds nothing.
    for (std::string_view rest = Warnings; !rest.empty();) {
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        if (end > 0) text += "\n" + std::string(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return text;
}

std::unique_ptr<geometry::TDrawMolecule> ImportViaFormatDLL(const std::string& FileName, std::string_view FormatName) {
    const TExchangeFormat* format = FindExchangeFormat(FormatName, kImportFormat);
    if (format == nullptr) return nullptr;
    const std::unique_ptr<platform::DynamicLibrary> library = platform::DynamicLibrary::open(format->LibraryPath);
    if (!library) return nullptr;
    const auto getData = library->function<GetStructureDataFunction>(kGetStructureData);
    if (getData == nullptr) return nullptr;
    try {
        // Two separate blocks, because the file name has to stay in place for every call while the
        // query block is overwritten by each answer.
        HostBlock fileBlock, queryBlock;
        if (!fileBlock.put(FileName)) throw platform::EInOutError("the file name is too long");
        // ReadStructureAnswers decides what to ask and calls back here for each query. The library
        // object is a local of this function, so the library stays loaded until the last answer is
        // in.
        return ReadStructureAnswers([&](const std::string& query) {
            // The block starts clean for every query, and a block that still holds the query after
            // the call holds no answer: a library that writes nothing must not have its question
            // read back as what it said.
            queryBlock.clear();
            queryBlock.put(query);
            getData(queryBlock.get(), fileBlock.get());
            std::string answer = queryBlock.text();
            if (answer == query) answer.clear();
            return answer;
        });
    } catch (const platform::Exception& error) {
        throw StructureFileError(badFormat(FileName), error.what());
    }
}

bool SaveBuiltinFormatFile(const std::string& FileName, std::string_view FormatName, TSimpleMolecule& Molecule) {
    const std::optional<std::string_view> format = builtinFormat(FormatName);
    if (!format) return false;
    // The whole text is made before the file is touched, so a molecule that the writer refuses
    // leaves an existing file as it was.
    const std::string text = WriteStructureText(*format, Molecule, nullptr);
    if (text.empty()) return false;
    try {
        platform::writeFileAtomically(FileName, std::as_bytes(std::span(text)));
    } catch (const platform::Exception& error) {
        throw StructureFileError(cannotSaveMessage(FileName), platform::systemReason(error));
    }
    return true;
}

bool ExportViaFormatDLL(const std::string& FileName, std::string_view FormatName, const TSimpleMolecule& Molecule) {
    const TExchangeFormat* format = FindExchangeFormat(FormatName, kExportFormat);
    if (format == nullptr) return false;
    // A library that cannot be loaded has written nothing: that is a failure to tell, not a success.
    const std::unique_ptr<platform::DynamicLibrary> library = platform::DynamicLibrary::open(format->LibraryPath);
    if (!library) throw platform::EInOutError(cannotSaveMessage(FileName));
    const auto putData = library->function<PutStructureDataFunction>(kPutStructureData);
    if (putData == nullptr) throw platform::EInOutError(cannotSaveMessage(FileName));

    if (exportMolecule != nullptr) throw platform::EInOutError(cannotSaveMessage(FileName));  // exports do not nest
    // The copy is needed because Molecule is const and DefineConn is run on the molecule that
    // answers the queries.
    TSimpleMolecule answered;
    answered.MoleculeCopy(&Molecule);
    answered.DefineConn();
    exportMolecule = &answered;
    // Runs on the throw below as well as on success. Otherwise exportMolecule would point to a
    // local that is gone, and the nesting check above would refuse each later export.
    const platform::ScopeExit done([] { exportMolecule = nullptr; });
    // A return value of 0 is the library's report of failure. During this call the library calls
    // AnswerStructureQuery for the data it wants.
    if (putData(FileName.c_str(), AnswerStructureQuery) == 0) throw platform::EInOutError(cannotSaveMessage(FileName));
    return true;
}

}  // namespace exchange

void AnswerStructureQuery(ExchangeBlock* Block) {
    if (Block == nullptr || Block->text == nullptr || Block->size == 0) return;
    // The length is bounded by the block's size and by the longest text allowed, so a query
    // without a NUL is not read past the block.
    const std::string_view query(Block->text, strnlen(Block->text, std::min(Block->size, exchange::kLongestExchangeText)));
    // Nothing may pass back into the library's code: a query that cannot be answered gets the empty answer.
    const std::string answer =
        platform::absorbAnyFailure([&] { return exchange::StructureQueryAnswer(exchange::exportMolecule, query); },
                                   [](const std::exception&) { return std::string(); });
    // The answer and its NUL, within the block the library gave.
    const std::size_t length = std::min(answer.size(), Block->size - 1);
    // Overwrites the query, which is a view of this same memory, so the answer has to be complete
    // in its own string by now.
    std::memcpy(Block->text, answer.data(), length);
    Block->text[length] = '\0';
}

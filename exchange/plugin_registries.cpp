/*
 * Turns nine in-memory lists of plug-in records into one binary file and back. Each record type
 * has one fields overload naming its members in file order, and FieldReader and FieldWriter both
 * walk that list, so loading and saving cannot drift apart within a record. The registries follow
 * one another in the file without tags or offsets, which means ReadPluginRegistries and
 * PluginRegistryFileBytes must visit them in the same order. The load, compare and save functions
 * work on the registries passed to them, while the structure-format queries at the end read the
 * instance shared through pluginRegistries().
 */
#include "exchange/plugin_registries.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace exchange {

namespace {

// In bytes, held against the stored length before the text is cut at its first zero.
constexpr std::size_t kMaxMenuItemName = 100;
constexpr std::string_view kDamagedSuffix = ".damaged";

// The size test comes first because std::equal takes its length from a alone and would otherwise
// run past a shorter b.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char above 127 can
               // have, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The fields of a record are listed once, in file order, and visited by a reader or a writer.
struct FieldReader {
    platform::ByteReader& in;
    // Reads a 32-bit length and then that many bytes. A stored length of 5 holding a, b, zero, c,
    // d gives "ab", yet all five bytes are consumed, so the next field starts in the right place.
    void text(std::string& value, std::size_t longest = SIZE_MAX) {
        const std::int32_t length = in.i32();
        const std::size_t n = in.count(length, 1);
        // Tested before the string grows, so an oversized text costs no allocation.
        if (n > longest) in.fail("a text of " + std::to_string(n) + " bytes where at most " + std::to_string(longest) + " fit");
        value.resize(n);
        if (n > 0) in.bytes(value.data(), n);
        // The text ends at its first zero, as the writer counts it.
        value.resize(std::strlen(value.c_str()));
    }
    void i32(std::int32_t& value) { value = in.i32(); }
    void f64(double& value) { value = in.f64(); }
    // Any nonzero byte reads as true but is written back as 1, so a file holding another value
    // differs from the bytes a save would produce.
    void flag(bool& value) { value = in.u8() != 0; }
    void guid(TGUID& value) { in.bytes(value.data(), value.size()); }
    void blob(std::vector<std::byte>& value) {
        const std::size_t n = in.count(in.i32(), 1);
        value = in.bytes(n);
    }
};

struct FieldWriter {
    platform::ByteWriter& out;
    // The unnamed limit lets one fields overload serve both visitors; it has no effect on writing.
    void text(const std::string& value, std::size_t = SIZE_MAX) {
        out.i32(static_cast<std::int32_t>(value.size()));
        out.bytes(value.data(), value.size());
    }
    void i32(std::int32_t value) { out.i32(value); }
    void f64(double value) { out.f64(value); }
    void flag(bool value) { out.u8(value ? 1 : 0); }
    void guid(const TGUID& value) { out.bytes(value.data(), value.size()); }
    void blob(const std::vector<std::byte>& value) {
        out.i32(static_cast<std::int32_t>(value.size()));
        out.bytes(value);
    }
};

// The constrained overloads below win over this one for their own record type. A record type
// without an overload therefore fails to compile.
template <typename IO, typename R> void fields(IO& io, R& r) = delete;

// R is deduced as const when saving and non-const when loading, and remove_const_t lets one
// overload accept both.
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomDataRecord>
void fields(IO& io, R& r) {
    // The comma operator runs its operands left to right, so the order written here is the order
    // in the file. Moving a field changes the format.
    io.text(r.FDLLName), io.text(r.FDataDescription), io.text(r.FFieldName), io.i32(r.FDLLSize), io.f64(r.FDLLDate);
    io.guid(r.FDataID);
    io.flag(r.FHasMenu), io.flag(r.FIsSearch), io.flag(r.FIsMetafile), io.flag(r.FIsText), io.flag(r.FIsWindow);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomGraphicRecord>
void fields(IO& io, R& r) {
    io.text(r.FDLLName), io.text(r.FDataDescription), io.text(r.FFieldName), io.i32(r.FDLLSize), io.f64(r.FDLLDate);
    io.guid(r.FDataID);
    io.flag(r.FIsMetafile), io.flag(r.FIsWindow);
    io.i32(r.FFieldType), io.i32(r.FArraySize), io.i32(r.FAtomAssigned), io.i32(r.FRangeFlag);
    // The bitmap carries its own length and comes last in the record.
    io.blob(r.FBitmapStream);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomServiceRecord>
void fields(IO& io, R& r) {
    // File order is not declaration order: FServiceData comes before FMenuItemName here, the
    // reverse of the struct.
    io.text(r.FDLLName), io.text(r.FServiceData), io.text(r.FMenuItemName, kMaxMenuItemName);
    io.i32(r.FDLLSize), io.f64(r.FDLLDate);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomFormatRecord>
void fields(IO& io, R& r) {
    io.text(r.FDLLName), io.text(r.FName), io.text(r.FExt), io.i32(r.FDLLSize), io.f64(r.FDLLDate);
    // FRangeFlag precedes FAtomAssigned here, while the graphic record has them the other way
    // round. Both are 32-bit integers, so a swap would compile and load without an error.
    io.i32(r.FLoadSave), io.i32(r.FFieldType), io.i32(r.FArraySize), io.i32(r.FRangeFlag), io.i32(r.FAtomAssigned);
    io.i32(r.FPictureType);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomHelpRecord>
void fields(IO& io, R& r) {
    io.text(r.FDLLName), io.text(r.FFileName), io.text(r.FTitleName), io.i32(r.FDLLSize), io.f64(r.FDLLDate);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomSearchRecord>
void fields(IO& io, R& r) {
    io.text(r.FDLLName), io.text(r.FFieldName), io.i32(r.FDLLSize), io.f64(r.FDLLDate);
    io.i32(r.FFieldType), io.i32(r.FArraySize), io.i32(r.FRangeFlag), io.i32(r.FAtomAssigned), io.guid(r.FFieldGUID);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomStructureRecord>
void fields(IO& io, R& r) {
    // Also serves the import/export registry, whose record type is an alias of this one.
    io.text(r.FDLLName), io.text(r.FFormatName), io.text(r.FExtensionName), io.i32(r.FDLLSize), io.f64(r.FDLLDate);
    io.i32(r.FFormatType);
}
template <typename IO, typename R>
requires std::same_as<std::remove_const_t<R>, TCustomWindowRecord>
void fields(IO& io, R& r) {
    // Size and date are not stored and are 0 after a load, so DLLExists takes a loaded window
    // record for a changed library unless it is asked about date 0 and size 0.
    io.text(r.FDLLName), io.text(r.FDatabaseName), io.text(r.FFieldName), io.text(r.FReserved);
    io.i32(r.FReserved1), io.i32(r.FReserved2), io.i32(r.FFieldType), io.i32(r.FArraySize);
    io.flag(r.FIsAtomAssigned), io.flag(r.FIsRange);
}

// The smallest record of each kind in the file: a count meets the bytes left before anything grows.
constexpr std::size_t kSmallestRecord = 4;

// True for an existing regular file directly in the folder; a file in a subfolder does not count.
// The folders are compared as text, so links and ".." are not resolved.
bool inProgramFolder(const std::string& library, const std::filesystem::path& folder) {
    const std::filesystem::path path(library);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // parent_path gives "/opt/app" for "/opt/app/x.so", so a folder passed as "/opt/app/" must
    // lose its trailing slash to match. A lone "/" is kept.
    std::string parent = path.parent_path().string(), own = folder.string();
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    return equalIgnoringCase(parent, own);
}

}  // namespace

template <typename Record> void PluginRegistry<Record>::Register(Record Value) {
    for (Record& r : records_)
        if (equalIgnoringCase(r.FDLLName, Value.FDLLName)) {
            // The replacement keeps the old record's number; a new library goes to the end.
            r = std::move(Value);
            return;
        }
    records_.push_back(std::move(Value));
}

template <typename Record> int PluginRegistry<Record>::DLLExists(std::string_view DLLName, double DLLDate, std::int32_t DLLSize) {
    for (std::size_t k = 0; k < records_.size(); ++k) {
        if (!equalIgnoringCase(records_[k].FDLLName, DLLName)) continue;
        // Date and size are compared exactly, so the slightest difference counts as a changed
        // library.
        if (records_[k].FDLLDate == DLLDate && records_[k].FDLLSize == DLLSize) return -1;
        // Later records move down by one: when the second of three is removed, 2 is returned and
        // the former third becomes number 2. Numbers a caller held beyond it are stale.
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(k));
        return static_cast<int>(k + 1);
    }
    return 0;
}

template <typename Record> void PluginRegistry<Record>::SaveToStream(platform::ByteWriter& Out) const {
    // The count is written even for an empty registry, which then takes four zero bytes.
    Out.i32(static_cast<std::int32_t>(records_.size()));
    FieldWriter writer{Out};
    for (const Record& r : records_) fields(writer, r);
}

template <typename Record>
void PluginRegistry<Record>::LoadFromStream(platform::ByteReader& In, const std::filesystem::path& ProgramFolder) {
    // An empty registry still has its count, so no bytes at all means the file ended too early.
    if (In.remaining() == 0) In.fail("CanNotRead");
    // Every record starts with a text whose length takes four bytes. A count of 1000 with 100
    // bytes left would need at least 4000 and is refused before the loop.
    const std::size_t n = In.count(In.i32(), kSmallestRecord);
    FieldReader reader{In};
    for (std::size_t k = 0; k < n; ++k) {
        Record r;
        fields(reader, r);
        // The record is read in full before it is judged, because a dropped one must still be
        // consumed for the next to start at its own first byte. Dropping one also lowers the
        // numbers of those after it.
        if (inProgramFolder(r.FDLLName, ProgramFolder)) records_.push_back(std::move(r));
    }
}

// The member templates are defined in this source file, so other sources link against these
// instantiations. Eight cover nine registries, since import/export shares the structure record;
// instantiating that type again would be an error.
template class PluginRegistry<TCustomDataRecord>;
template class PluginRegistry<TCustomGraphicRecord>;
template class PluginRegistry<TCustomServiceRecord>;
template class PluginRegistry<TCustomFormatRecord>;
template class PluginRegistry<TCustomHelpRecord>;
template class PluginRegistry<TCustomSearchRecord>;
template class PluginRegistry<TCustomStructureRecord>;
template class PluginRegistry<TCustomWindowRecord>;

// A failed load relies on this to leave nothing half read, so a new registry must be added here
// too.
void PluginRegistries::Clear() {
    CustomData.Clear(), CustomGraphic.Clear(), CustomService.Clear(), CustomFormat.Clear(), CustomHelp.Clear();
    CustomSearch.Clear(), CustomStructure.Clear(), CustomImportExport.Clear(), CustomWindow.Clear();
}

PluginRegistries& pluginRegistries() {
    // Built on the first call, so it does not depend on the initialisation order of other globals.
    static PluginRegistries registries;
    return registries;
}

void ReadPluginRegistries(PluginRegistries& Registries, platform::Stream& Stream, const std::string& Source,
                          const std::filesystem::path& Folder) {
    // Without this return the first registry would fail on a stream with no bytes.
    if (Stream.size() == 0) return;
    // One reader serves all nine registries; each starts where the previous one stopped.
    platform::ByteReader in(Stream, Source);
    Registries.CustomData.LoadFromStream(in, Folder);
    Registries.CustomGraphic.LoadFromStream(in, Folder);
    Registries.CustomService.LoadFromStream(in, Folder);
    Registries.CustomFormat.LoadFromStream(in, Folder);
    Registries.CustomHelp.LoadFromStream(in, Folder);
    Registries.CustomSearch.LoadFromStream(in, Folder);
    Registries.CustomStructure.LoadFromStream(in, Folder);
    Registries.CustomImportExport.LoadFromStream(in, Folder);
    // Files written before the window registry existed end here.
    if (in.remaining() > 0) Registries.CustomWindow.LoadFromStream(in, Folder);
}

PluginRegistryLoad LoadPluginRegistries(PluginRegistries& Registries, const std::filesystem::path& Folder) {
    const std::filesystem::path file = Folder / kPluginRegistryFileName;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {};
    try {
        // Declared inside the try block so that the stream is destroyed before the handler renames
        // the file.
        platform::FileStream stream(file, platform::FileStream::Mode::Read);
        ReadPluginRegistries(Registries, stream, file.string(), Folder);
        return {};
    } catch (const platform::EInOutError& failure) {
        // This also removes records that were registered before the load began.
        Registries.Clear();
        PluginRegistryLoad result{false, failure.what(), {}};
        std::filesystem::path aside = file;
        // += appends to the file name itself, where / would name an entry below it.
        aside += kDamagedSuffix;
        // A file put aside earlier under the same name is replaced. If the rename fails, the
        // unreadable file stays in place and the next load meets it again.
        std::filesystem::rename(file, aside, error);
        if (!error) result.keptAs = aside;
        return result;
    }
}

std::vector<std::byte> PluginRegistryFileBytes(const PluginRegistries& Registries) {
    platform::MemoryStream stream;
    platform::ByteWriter out(stream);
    Registries.CustomData.SaveToStream(out);
    Registries.CustomGraphic.SaveToStream(out);
    Registries.CustomService.SaveToStream(out);
    Registries.CustomFormat.SaveToStream(out);
    Registries.CustomHelp.SaveToStream(out);
    Registries.CustomSearch.SaveToStream(out);
    Registries.CustomStructure.SaveToStream(out);
    Registries.CustomImportExport.SaveToStream(out);
    // Written even when empty, so a file that ends before this registry never equals these bytes.
    Registries.CustomWindow.SaveToStream(out);
    return {stream.data().begin(), stream.data().end()};
}

bool PluginRegistryFileHolds(const PluginRegistries& Registries, const std::filesystem::path& Folder) {
    const std::vector<std::byte> bytes = PluginRegistryFileBytes(Registries);
    const std::filesystem::path file = Folder / kPluginRegistryFileName;
    std::error_code error;
    // Registries that are all empty give nothing but zero counts, and a single record makes its
    // count nonzero. An error while looking for the file answers false, as its absence is then not
    // established.
    if (!std::filesystem::exists(file, error))
        return !error && std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; });
    try {
        // Equality covers record order as well, so the same records in another order do not match.
        return platform::readWholeFile(file) == bytes;
    } catch (const platform::EInOutError&) {
        return false;
    }
}

bool SavePluginRegistries(const PluginRegistries& Registries, const std::filesystem::path& Folder, std::string* Error) {
    try {
        // The bytes are complete before the writer is created, so a failure while building them
        // never reaches the file.
        const std::vector<std::byte> bytes = PluginRegistryFileBytes(Registries);
        platform::AtomicFileWriter file(Folder / kPluginRegistryFileName);
        // The bytes go out as they are, with no length in front.
        platform::ByteWriter(file.stream()).bytes(bytes);
        file.commit();
        return true;
    } catch (const platform::EInOutError& failure) {
        if (Error) *Error = failure.what();
        return false;
    }
}

int GetStructureFormatCount() { return pluginRegistries().CustomStructure.Count(); }

// An invalid index or buffer size leaves all outputs untouched. A text that does not fit leaves
// the earlier buffers filled and its own zeroed.
bool GetStructureFormat(int Index, int BufSize, char* LibName, char* FormatName, char* Extension, std::int32_t& FormatType) {
    const TCustomStructure& registry = pluginRegistries().CustomStructure;
    // A negative BufSize would turn into a huge length in the casts to size_t below.
    if (Index < 1 || Index > registry.Count() || BufSize <= 0) return false;
    const TCustomStructureRecord& r = registry.GetRecord(Index);
    FormatType = r.FFormatType;
    // All three buffers must hold BufSize bytes. The zeros also supply the terminators, because
    // the copy below moves the characters alone: with BufSize 8, a text of 7 fits and one of 8
    // does not.
    for (char* buffer : {LibName, FormatName, Extension}) std::memset(buffer, 0, static_cast<std::size_t>(BufSize));
    const std::pair<char*, const std::string*> copies[] = {
        {LibName, &r.FDLLName}, {FormatName, &r.FFormatName}, {Extension, &r.FExtensionName}};
    for (const auto& [buffer, text] : copies) {
        // The terminating zero must fit as well.
        if (text->size() >= static_cast<std::size_t>(BufSize)) return false;
        std::memcpy(buffer, text->data(), text->size());
    }
    return true;
}

}  // namespace exchange

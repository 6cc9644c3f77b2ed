#pragma once
// The nine registries of plug-in libraries and their file "DLLDat1.dat" in the program's folder:
// one record per plug-in, persisted for the plug-ins and their callers. Only the structure-format
// registry is read by the system itself (the exchange-format host takes its formats from it).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_reader.h"

namespace exchange {

inline constexpr std::string_view kPluginRegistryFileName = "DLLDat1.dat";

using TGUID = std::array<std::uint8_t, 16>;

// FDLLName is the library's full path; FDLLSize and FDLLDate (days since 30 December 1899) tell a
// changed library. The other fields are the plug-ins' own.
struct TCustomDataRecord {
    TGUID FDataID{};
    std::string FDLLName, FDataDescription, FFieldName;
    bool FHasMenu = false, FIsSearch = false, FIsMetafile = false, FIsText = false, FIsWindow = false;
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
struct TCustomGraphicRecord {
    TGUID FDataID{};
    std::string FDLLName, FDataDescription, FFieldName;
    std::int32_t FFieldType = 0, FArraySize = 0, FAtomAssigned = 0, FRangeFlag = 0;
    std::vector<std::byte> FBitmapStream;
    bool FIsMetafile = false, FIsWindow = false;
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
struct TCustomServiceRecord {
    std::string FDLLName, FMenuItemName, FServiceData;
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
struct TCustomFormatRecord {
    std::string FName, FExt, FDLLName;
    std::int32_t FLoadSave = 0, FFieldType = 0, FArraySize = 0, FRangeFlag = 0, FAtomAssigned = 0, FPictureType = 0;
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
struct TCustomHelpRecord {
    std::string FDLLName, FFileName, FTitleName;
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
struct TCustomSearchRecord {
    std::string FDLLName, FFieldName;
    std::int32_t FFieldType = 0, FArraySize = 0, FAtomAssigned = 0, FRangeFlag = 0;
    TGUID FFieldGUID{};
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
struct TCustomStructureRecord {
    std::string FDLLName, FFormatName, FExtensionName;
    std::int32_t FFormatType = 0;
    std::int32_t FDLLSize = 0;
    double FDLLDate = 0;
};
using TCustomImportExportRecord = TCustomStructureRecord;
struct TCustomWindowRecord {
    std::string FDLLName, FDatabaseName, FFieldName, FReserved;
    std::int32_t FFieldType = 0, FArraySize = 0, FReserved1 = 0, FReserved2 = 0;
    bool FIsRange = false, FIsAtomAssigned = false;
    std::int32_t FDLLSize = 0;  // not kept in the file
    double FDLLDate = 0;        // not kept in the file
};

// One registry: records numbered from 1.
template <typename Record> class PluginRegistry {
public:
    int Count() const { return static_cast<int>(records_.size()); }
    const Record& GetRecord(int Index) const { return records_.at(static_cast<std::size_t>(Index - 1)); }
    void SetRecord(int Index, Record Value) { records_.at(static_cast<std::size_t>(Index - 1)) = std::move(Value); }
    // Adds the record, or replaces the one that names the same library (ignoring case): a library
    // registered twice stands once.
    void Register(Record Value);
    void Clear() { records_.clear(); }
    // -1 when the first record naming the library (ignoring case) has this date and size; otherwise
    // that record is removed and its former number returned; 0 when no record names it.
    int DLLExists(std::string_view DLLName, double DLLDate, std::int32_t DLLSize);
    void SaveToStream(platform::ByteWriter& Out) const;
    // Appends the file's records whose library exists in ProgramFolder; the others are dropped.
    // ParseError when the registry is cut short or a length or count passes the bytes left.
    void LoadFromStream(platform::ByteReader& In, const std::filesystem::path& ProgramFolder);

private:
    std::vector<Record> records_;
};

using TCustomData = PluginRegistry<TCustomDataRecord>;
using TCustomGraphic = PluginRegistry<TCustomGraphicRecord>;
using TCustomService = PluginRegistry<TCustomServiceRecord>;
using TCustomFormat = PluginRegistry<TCustomFormatRecord>;
using TCustomHelp = PluginRegistry<TCustomHelpRecord>;
using TCustomSearch = PluginRegistry<TCustomSearchRecord>;
using TCustomStructure = PluginRegistry<TCustomStructureRecord>;
struct TCustomImportExport : PluginRegistry<TCustomImportExportRecord> {};
using TCustomWindow = PluginRegistry<TCustomWindowRecord>;

// The nine registries, in the order the file holds them.
struct PluginRegistries {
    TCustomData CustomData;
    TCustomGraphic CustomGraphic;
    TCustomService CustomService;
    TCustomFormat CustomFormat;
    TCustomHelp CustomHelp;
    TCustomSearch CustomSearch;
    TCustomStructure CustomStructure;
    TCustomImportExport CustomImportExport;
    TCustomWindow CustomWindow;
    void Clear();
};

// The run's registries.
PluginRegistries& pluginRegistries();

// Appends the registries' records from the stream, in file order; a stream of no bytes holds none.
// ParseError for one that cannot be read whole (the registries may then hold part of it).
void ReadPluginRegistries(PluginRegistries& Registries, platform::Stream& Stream, const std::string& Source,
                          const std::filesystem::path& Folder);
// What became of the folder's "DLLDat1.dat" at start: read (or there was none), or not read, with
// the reader's error (which names the file) and where the file was put aside.
struct PluginRegistryLoad {
    bool read = true;
    std::string error;
    std::filesystem::path keptAs;  // empty when the file could not be moved
    explicit operator bool() const { return read; }
};
// Fills the registries from the folder's "DLLDat1.dat" (nothing when there is none). A file that
// cannot be read whole leaves every registry empty and is kept aside as "DLLDat1.dat.damaged" for a
// person to look at; it is not deleted, and the caller says so.
PluginRegistryLoad LoadPluginRegistries(PluginRegistries& Registries, const std::filesystem::path& Folder);
// The registries as "DLLDat1.dat" holds them.
std::vector<std::byte> PluginRegistryFileBytes(const PluginRegistries& Registries);
// Whether the folder's "DLLDat1.dat" already says what the registries hold: the same bytes, or no
// file for registries that are all empty.
bool PluginRegistryFileHolds(const PluginRegistries& Registries, const std::filesystem::path& Folder);
// Writes the registries to the folder's "DLLDat1.dat", whole or not at all; false when it cannot,
// with the reason in Error when given.
bool SavePluginRegistries(const PluginRegistries& Registries, const std::filesystem::path& Folder, std::string* Error = nullptr);

// The structure formats for the exchange-format host.
int GetStructureFormatCount();
// Record Index (1..count) of the structure-format registry: each caller buffer of BufSize bytes is
// zeroed and receives the library, format name and extension with their terminating zero; false at
// the first that does not fit, or for an index outside the registry. FormatType is set whenever the
// record exists.
bool GetStructureFormat(int Index, int BufSize, char* LibName, char* FormatName, char* Extension, std::int32_t& FormatType);

}  // namespace exchange

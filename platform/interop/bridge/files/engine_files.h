#pragma once
// Files behind the Workbook constructors and save overloads: the numbering schemes of formats
// (FileFormatType, SaveFormat, LoadFormat), the load and save options objects the engine reads, and
// the bytes of stream arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/load_filter.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace files {

// ---- formats ------------------------------------------------------------------------------------

// One format in the three numbering schemes (-1 where a scheme has no member for it).
struct FormatRow {
    int32_t file_format_type;
    int32_t save_format;
    int32_t load_format;
    const char* extension;  // with its dot; "" for none
    const char* name;       // for messages ("XLSX", "PDF", ...)
};

constexpr int32_t kFileFormatUnknown = 15;  // FileFormatType.Unknown
constexpr int32_t kSaveFormatAuto = 14;     // SaveFormat.Auto
constexpr int32_t kSaveFormatUnknown = 15;  // SaveFormat.Unknown
constexpr int32_t kLoadFormatAuto = 0;      // LoadFormat.Auto
constexpr int32_t kLoadFormatCsv = 1;
constexpr int32_t kLoadFormatUnknown = 16;  // LoadFormat.Unknown
using ::engine::kLoadAllParts;

const FormatRow* by_file_format(int32_t file_format_type);
const FormatRow* by_save_format(int32_t save_format);
const FormatRow* by_load_format(int32_t load_format);
// By extension, with or without its dot, in any case.
const FormatRow* by_extension(const std::string& extension);

// The engine's format of a FileFormatType value.
inline ::engine::FileFormat engine_format(int32_t file_format_type) {
    return static_cast<::engine::FileFormat>(file_format_type);
}

// ---- options ------------------------------------------------------------------------------------

// What a load reads from its options object (null handle: the defaults).
struct LoadSettings {
    int32_t load_format = kLoadFormatAuto;
    ::engine::TextOptions text;
    int32_t memory_setting = 0;
    bool has_password = false;
    // The font of the default style of text loads ("" and 0: the engine's).
    std::string standard_font;
    double standard_font_size = 0;
    int32_t paper_size = -1;             // given to every sheet loaded (-1: as the file has it)
    bool auto_filter = false;            // the sheets' auto-filters applied to their rows
    int32_t load_parts = kLoadAllParts;  // LoadDataFilterOptions bits of the parts kept
};
// What a save reads from its options object; save_format Auto: by the path's extension, else XLSX.
struct SaveSettings {
    int32_t save_format = kSaveFormatAuto;
    ::engine::SaveOptions engine;  // all but the format, which save_format gives
};

// The settings of a LoadOptions or SaveOptions argument (a handle, null allowed).
LoadSettings load_settings(void* options);
SaveSettings save_settings(void* options);

// The DefaultStyleSettings object a load options object made here keeps: made by `make` on the
// first read (null `make`: not made), the same one afterwards; null for options of the default model.
clr::ObjectRef kept_style_settings(void* options, clr::ObjectRef (*make)());
// The default font and alignments of the style settings `options` keeps, if any, for a text load
// (bridge/styles/default_style_settings.cpp).
void take_style_settings(void* options, ::engine::LoadOptions::TextStyle& out);

// ---- warnings -----------------------------------------------------------------------------------

// An object of this side that implements IWarningCallback: the interface's Warning reaches it with
// the WarningType value and the description.
class WarningReceiver {
public:
    virtual ~WarningReceiver() = default;
    virtual void warning(int32_t type, const std::string& description) = 0;
};

// Hands each warning, in order, to the warning_callback of a LoadOptions argument (a handle; null,
// or no callback set: nothing happens).
void deliver_warnings(void* options, const std::vector<::engine::FileWarning>& warnings);
// The same for the warnings of a save, to the warning_callback of its SaveOptions.
void deliver_save_warnings(void* options, const std::vector<::engine::FileWarning>& warnings);

// ---- content ------------------------------------------------------------------------------------

// Every byte of a file; the engine's errors (naming the file and the problem) when it cannot be read.
::engine::ReadBuffer read_file(const std::string& path);
// Every byte of a stream argument from its position on (System.ArgumentNullException for a null
// stream; what the stream raises otherwise).
::engine::ReadBuffer read_stream(const VariantArg* stream, const char* parameter);
// The same, then the position set back where it was when the stream can seek.
::engine::ReadBuffer peek_stream(const VariantArg* stream, const char* parameter);
// Writes all of `bytes` to a stream argument and flushes it.
void write_stream(const VariantArg* stream, const std::string& bytes, const char* parameter);

}  // namespace files
}  // namespace bridge
}  // namespace interop

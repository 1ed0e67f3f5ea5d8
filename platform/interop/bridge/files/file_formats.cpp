// Orvane.Tabrix.FileFormatUtil and FileFormatInfo over the engine: detection of files and streams,
// and the conversions between the numbering schemes of formats.
#include "engine_files.h"

#include <algorithm>

#include "engine/ascii.h"

namespace interop {
namespace bridge {
namespace files {

namespace {

// FileFormatType, SaveFormat, LoadFormat, extension, name. The first row of a save or load format
// is the one that scheme maps to.
const FormatRow kFormats[] = {
    {0, 0, 1, ".csv", "CSV"},
    {1, 1, 2, ".xlsx", "XLSX"},
    {2, 2, 2, ".xlsm", "XLSM"},
    {3, 3, 2, ".xltx", "XLTX"},
    {4, 4, 2, ".xltm", "XLTM"},
    {5, 5, 2, ".xlam", "XLAM"},
    {6, 6, 3, ".tsv", "TSV"},
    {7, 7, 4, ".txt", "tab-delimited text"},
    {8, 8, 5, ".html", "HTML"},
    {9, 9, 6, ".mht", "MHTML"},
    {10, 10, 7, ".ods", "ODS"},
    {11, 11, 8, ".xls", "Excel 97-2003 (XLS)"},
    {12, 12, 9, ".xml", "SpreadsheetML 2003"},
    {13, -1, 9, ".xml", "Excel 2003 XML"},
    {14, 13, 10, ".xlsb", "XLSB"},
    {15, 15, 16, "", "unknown"},
    {16, 16, -1, ".pdf", "PDF"},
    {17, 17, -1, ".xps", "XPS"},
    {18, 18, -1, ".tiff", "TIFF"},
    {19, 19, -1, ".svg", "SVG"},
    {26, 20, -1, ".dif", "DIF"},
    {51, 21, 11, ".ots", "ODS template (OTS)"},
    {48, 22, 8, ".xlt", "Excel 97-2003 template (XLT)"},
    {47, 23, 15, ".xml", "XML"},
    {52, 24, 12, ".numbers", "Numbers"},
    {54, 25, -1, ".md", "Markdown"},
    {56, 26, 13, ".fods", "flat ODS (FODS)"},
    {57, 27, 14, ".sxc", "SXC"},
    {24, 28, -1, ".pptx", "PPTX"},
    {25, 29, -1, ".docx", "DOCX"},
    {60, 30, -1, ".emf", "EMF"},
    {62, 31, -1, ".jpg", "JPEG"},
    {63, 32, -1, ".png", "PNG"},
    {50, 33, -1, ".bmp", "BMP"},
    {64, 34, -1, ".gif", "GIF"},
    {65, 35, 18, ".json", "JSON"},
    {66, 36, -1, ".sql", "SQL script"},
};

// Gives the first row that `match` accepts, or nullptr when none does, so the order of kFormats
// decides wherever several rows share a number. LoadFormat 2 stands in the rows of XLSX, XLSM,
// XLTX, XLTM and XLAM and yields XLSX; moving a row can change what the conversions answer. The
// pointer leads into the constant table, so callers neither free nor copy the row.
template <class Match>
const FormatRow* find_row(Match match) {
    for (const FormatRow& row : kFormats)
        if (match(row))
            return &row;
    return nullptr;
}

using ::engine::ascii_lower;

}  // namespace

// The FileFormatType numbers in kFormats are distinct, so the order of the rows plays no part in
// this lookup, unlike the one by load format.
const FormatRow* by_file_format(int32_t value) {
    return find_row([&](const FormatRow& row) { return row.file_format_type == value; });
}
const FormatRow* by_save_format(int32_t value) {
    return find_row([&](const FormatRow& row) { return row.save_format == value; });
}
// Several file formats load alike, and the first row stands for them: 8 gives XLS and not XLT, 9
// gives SpreadsheetML 2003 and not Excel 2003 XML. Auto (0) has no row and gives nullptr.
const FormatRow* by_load_format(int32_t value) {
    return find_row([&](const FormatRow& row) { return row.load_format == value; });
}
// Brings the extension into the form of the table before comparing: "XLSX" becomes ".xlsx", and
// "HTM" becomes ".htm" and then ".html", which is the spelling the HTML row has.
const FormatRow* by_extension(const std::string& extension) {
    std::string wanted = ascii_lower(extension);
    if (!wanted.empty() && wanted[0] != '.')
        wanted.insert(wanted.begin(), '.');
    if (wanted == ".htm")
        wanted = ".html";
    // An empty extension has to stop here, since it would equal the "" of the unknown row and come
    // back as a match. A lone dot is turned away with it.
    if (wanted.size() < 2)
        return nullptr;
    // Rows without a save format are passed over, so callers may use save_format of the result
    // without testing for -1. Three rows have ".xml"; the first, SpreadsheetML 2003 with save
    // format 12, is the one found.
    return find_row([&](const FormatRow& row) { return wanted == row.extension && row.save_format >= 0; });
}

namespace {

// ---- FileFormatInfo -----------------------------------------------------------------------------

class FileFormatInfoObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FileFormatInfo";
    FileFormatInfoObject() : ModelObject(bound_type_of<FileFormatInfoObject>()) {}
    // These initial values are what an object from the public constructor reports; only detect
    // replaces them.
    int32_t file_format_type = kFileFormatUnknown;
    int32_t load_format = kLoadFormatUnknown;
    bool encrypted = false;
};

// Resolves a receiver to the object behind it. The type check comes first; an object that passes
// it but is not this class holds no detection result and is refused. The shared_ptr keeps the
// object alive while a getter reads it.
std::shared_ptr<FileFormatInfoObject> info_of(void* self) {
    static const model::TypeIndex index = type_index(FileFormatInfoObject::kClrName);
    auto info = std::dynamic_pointer_cast<FileFormatInfoObject>(receiver_as<clr::Object>(self, index).shared());
    if (!info)
        throw_not_supported("The FileFormatInfo object was not made by a detection.");
    return info;
}

// Builds the result of a detection from the bytes alone; the view is read during the call and not
// kept. Content detected as PDF gets file format 16, and as its row has -1 for loading, load
// format 16 (Unknown).
void* detect(std::string_view content) {
    auto info = std::make_shared<FileFormatInfoObject>();
    // The engine's FileFormat and FileFormatType share their numbers, which is what makes this
    // cast valid. A number without a row in kFormats is reported as Unknown below.
    const int32_t type = static_cast<int32_t>(::engine::detect_format(content));
    // Encryption is tested on the content itself, apart from the format, so the flag is set
    // whichever format was detected.
    info->encrypted = ::engine::is_encrypted_package(content);
    const FormatRow* row = by_file_format(type);
    info->file_format_type = row ? type : kFileFormatUnknown;
    info->load_format = row && row->load_format >= 0 ? row->load_format : kLoadFormatUnknown;
    return handle_of(info);
}

// Peeking puts the position of a seekable stream back, so the same stream can be loaded after its
// detection. The temporary buffer lives until detect returns, which keeps the view valid.
void* detect_stream(const VariantArg* stream) {
    return call<void*>(nullptr, [&] { return detect(peek_stream(stream, "stream").view()); });
}
// The password has no parameter name because it is not used: the answer is that of the overload
// without one.
void* detect_stream_with_password(const VariantArg* stream, const StringArg*) { return detect_stream(stream); }
// Reads the whole file before detecting. When reading fails, the null given to `call` as its first
// argument is the result.
void* detect_path(const StringArg* path) {
    return call<void*>(nullptr, [&] { return detect(read_file(text(path, "filePath")).view()); });
}
void* detect_path_with_password(const StringArg* path, const StringArg*) { return detect_path(path); }

// VerifyPassword: a package in the clear opens with no password, so none is its password; an
// encrypted one would have to be decrypted to tell.
bool verify_password(const VariantArg* stream, const StringArg*) {
    // Content that is not an encrypted package, plain text included, reaches the `return false`;
    // the stream is peeked, so a seekable one stays where it was.
    return call<bool>(false, [&] {
        if (::engine::is_encrypted_package(peek_stream(stream, "stream").view()))
            throw_not_supported("FileFormatUtil.verify_password is not supported for encrypted files: the engine does not decrypt files.");
        return false;
    });
}

// Makes an object that describes no file: format Unknown, load format Unknown, not encrypted.
void* info_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<FileFormatInfoObject>()); });
}
bool info_get_is_protected_by_rms(void* self) {
    return call<bool>(false, [&] {
        // Called for its check alone: a receiver that no detection or constructor here made raises
        // instead of answering False.
        info_of(self);
        return false;  // rights management is not read
    });
}
bool info_get_is_encrypted(void* self) {
    return call<bool>(false, [&] { return info_of(self)->encrypted; });
}
int32_t info_get_file_format_type(void* self) {
    return call<int32_t>(kFileFormatUnknown, [&] { return info_of(self)->file_format_type; });
}
int32_t info_get_load_format(void* self) {
    return call<int32_t>(kLoadFormatUnknown, [&] { return info_of(self)->load_format; });
}

// ---- conversions --------------------------------------------------------------------------------

int32_t file_format_to_save_format(int32_t format) {
    // The schemes drift apart, so a number cannot be passed from one to the other: file format 14
    // (XLSB) is save format 13, and 13 (Excel 2003 XML) has no save format and gives Unknown.
    return call<int32_t>(kSaveFormatUnknown, [&] {
        const FormatRow* row = by_file_format(format);
        return row && row->save_format >= 0 ? row->save_format : kSaveFormatUnknown;
    });
}
int32_t extension_to_save_format(const StringArg* extension) {
    return call<int32_t>(kSaveFormatUnknown, [&] {
        // No test for a negative save format is needed, as by_extension returns no such row.
        const FormatRow* row = by_extension(text(extension, "extension"));
        return row ? row->save_format : kSaveFormatUnknown;
    });
}
// Works from its own list and not from kFormats, which does not mark templates. Case and one
// leading dot are ignored, so ".XLTX" and "xltx" both give True.
bool is_template_format(const StringArg* extension) {
    return call<bool>(false, [&] {
        std::string ext = ascii_lower(text(extension, "extension"));
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        return ext == "xltx" || ext == "xltm" || ext == "xlt" || ext == "ots";
    });
}
// Gives the extension, with its dot, of the first row for the load format: 2 gives ".xlsx" and 4
// gives ".txt". Auto and numbers without a row give an empty text, not an error.
PyRef load_format_to_extension(int32_t format) {
    return call<PyRef>(nullptr, [&] {
        const FormatRow* row = by_load_format(format);
        return new_text(row ? row->extension : "");
    });
}
// Goes through the first row of the load format as well: 2 gives save format 1 (XLSX), 9 gives 12
// (SpreadsheetML 2003), and Auto, having no row, gives Unknown.
int32_t load_format_to_save_format(int32_t format) {
    return call<int32_t>(kSaveFormatUnknown, [&] {
        const FormatRow* row = by_load_format(format);
        return row && row->save_format >= 0 ? row->save_format : kSaveFormatUnknown;
    });
}
// Auto (14) has no row, so it gives an empty text, as Unknown does through its own row.
PyRef save_format_to_extension(int32_t format) {
    return call<PyRef>(nullptr, [&] {
        const FormatRow* row = by_save_format(format);
        return new_text(row ? row->extension : "");
    });
}
// The macro and template kinds fold into one load format: 1 to 5 all give 2. PDF (16) cannot be
// loaded, its row has -1, and the result is Unknown, which in LoadFormat happens to be 16 too.
int32_t save_format_to_load_format(int32_t format) {
    return call<int32_t>(kLoadFormatUnknown, [&] {
        const FormatRow* row = by_save_format(format);
        return row && row->load_format >= 0 ? row->load_format : kLoadFormatUnknown;
    });
}

// Ties API members to the functions above. The number in a member's name picks the overload: for
// DetectFileFormat, 000 and 001 take a stream, 002 and 003 a path, and the odd ones a password as
// well.
const EngineClass<api::FileFormatUtil::type> kFileFormatUtil = {
    ENGINE_STATIC(api::FileFormatUtil::call_000_DetectFileFormat, detect_stream),
    ENGINE_STATIC(api::FileFormatUtil::call_001_DetectFileFormat, detect_stream_with_password),
    ENGINE_STATIC(api::FileFormatUtil::call_002_DetectFileFormat, detect_path),
    ENGINE_STATIC(api::FileFormatUtil::call_003_DetectFileFormat, detect_path_with_password),
    ENGINE_STATIC(api::FileFormatUtil::call_000_VerifyPassword, verify_password),
    ENGINE_STATIC(api::FileFormatUtil::call_000_FileFormatToSaveFormat, file_format_to_save_format),
    ENGINE_STATIC(api::FileFormatUtil::call_000_ExtensionToSaveFormat, extension_to_save_format),
    ENGINE_STATIC(api::FileFormatUtil::call_000_IsTemplateFormat, is_template_format),
    ENGINE_STATIC(api::FileFormatUtil::call_000_LoadFormatToExtension, load_format_to_extension),
    ENGINE_STATIC(api::FileFormatUtil::call_000_LoadFormatToSaveFormat, load_format_to_save_format),
    ENGINE_STATIC(api::FileFormatUtil::call_000_SaveFormatToExtension, save_format_to_extension),
    ENGINE_STATIC(api::FileFormatUtil::call_000_SaveFormatToLoadFormat, save_format_to_load_format),
};

// The constructor is bound together with the getters so that an object created by a caller is a
// FileFormatInfoObject, which is what info_of requires.
const EngineClass<api::FileFormatInfo::type> kFileFormatInfo = {
    ENGINE_STATIC(api::FileFormatInfo::ctor_000_FileFormatInfo, info_new),
    ENGINE_METHOD(api::FileFormatInfo::get_IsProtectedByRMS, info_get_is_protected_by_rms),
    ENGINE_METHOD(api::FileFormatInfo::get_IsEncrypted, info_get_is_encrypted),
    ENGINE_METHOD(api::FileFormatInfo::get_FileFormatType, info_get_file_format_type),
    ENGINE_METHOD(api::FileFormatInfo::get_LoadFormat, info_get_load_format),
};

}  // namespace
}  // namespace files
}  // namespace bridge
}  // namespace interop

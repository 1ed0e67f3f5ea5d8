// Orvane.Tabrix.Workbook's file constructors and save overloads over the engine's files: paths and
// stream arguments (CLR streams, and Python file objects read and written through the raw I/O
// callbacks), with load and save options.
#include "engine_files.h"

#include <algorithm>
#include <tuple>

#include "standin_control.h"
#include "untyped_streams.h"

namespace interop {
namespace bridge {
namespace files {

// ---- streams ------------------------------------------------------------------------------------

namespace {

std::shared_ptr<untyped::TestStream> stream_argument(const VariantArg* stream, const char* parameter) {
    std::shared_ptr<untyped::TestStream> s = untyped::stream_from_argument(stream);
    if (!s)
        throw_argument_null(parameter);
    return s;
}

// The read_cap test control stands for the engine's limit, so that a test reaches it quickly.
uint64_t read_limit() { return standin::control().read_cap ? standin::control().read_cap : ::engine::kMaxReadBytes; }

::engine::ReadBuffer read_all(untyped::TestStream& stream) {
    const uint64_t limit = read_limit();
    ::engine::ReadBuffer content;
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        const int32_t n = stream.read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (n <= 0)
            break;
        content.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n), "the stream", limit);
    }
    return content;
}

}  // namespace

::engine::ReadBuffer read_file(const std::string& path) { return ::engine::read_file(path, read_limit()); }

::engine::ReadBuffer read_stream(const VariantArg* stream, const char* parameter) {
    return read_all(*stream_argument(stream, parameter));
}

::engine::ReadBuffer peek_stream(const VariantArg* stream, const char* parameter) {
    std::shared_ptr<untyped::TestStream> s = stream_argument(stream, parameter);
    const bool seekable = s->can_seek();
    const int64_t start = seekable ? s->position() : 0;
    ::engine::ReadBuffer content = read_all(*s);
    if (seekable)
        s->seek(start, 0);
    return content;
}

void write_stream(const VariantArg* stream, const std::string& bytes, const char* parameter) {
    std::shared_ptr<untyped::TestStream> s = stream_argument(stream, parameter);
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t n = std::min<size_t>(bytes.size() - done, 1 << 20);
        s->write(reinterpret_cast<const uint8_t*>(bytes.data() + done), static_cast<int32_t>(n));
        done += n;
    }
    s->flush();
}

namespace {

// ---- opening ------------------------------------------------------------------------------------

// The engine's load options of a LoadOptions argument; a format the engine does not read is refused
// before anything is read.
::engine::LoadOptions engine_load_options(void* options, const std::string& shown, LoadSettings& settings) {
    settings = load_settings(options);
    ::engine::LoadOptions out;
    out.text = settings.text;
    out.memory_setting = settings.memory_setting;
    if (settings.load_format != kLoadFormatAuto) {
        const FormatRow* row = by_load_format(settings.load_format);
        const ::engine::FileFormat format =
            row ? engine_format(row->file_format_type) : ::engine::FileFormat::Unknown;
        if (!::engine::can_open(format)) {
            const std::string name = shown == "the stream" ? shown : "\"" + shown + "\"";
            throw ::engine::EngineError(::engine::ErrorKind::FileFormat,
                                        "Cannot open " + name + ": loading " + (row ? row->name : "this format") +
                                            " is not supported (XLSX, CSV, TSV and tab-delimited text are)");
        }
        out.format = format;
    }
    return out;
}

// An encrypted package (a compound file holding an EncryptedPackage stream) is refused by name: the
// engine has no decryption.
void refuse_encrypted(std::string_view content, const std::string& shown, const LoadSettings& settings) {
    static const std::string kStream = [] {
        std::string units;
        for (char c : std::string("EncryptedPackage")) {
            units += c;
            units += '\0';
        }
        return units;
    }();
    static const std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (content.substr(0, kSignature.size()) != kSignature || content.find(kStream) == std::string_view::npos)
        return;
    const std::string name = shown == "the stream" ? shown : "\"" + shown + "\"";
    throw ::engine::EngineError(::engine::ErrorKind::FileFormat,
                                "Cannot open " + name + ": it is an encrypted workbook, and the engine cannot decrypt it" +
                                    (settings.has_password ? " (the password given is not used)" : ""));
}

// What the options give every sheet of a workbook loaded.
void apply_to_sheets(::engine::Workbook& book, const LoadSettings& settings) {
    if ((settings.load_parts & kLoadAllParts) != kLoadAllParts)
        ::engine::keep_parts(book, settings.load_parts);
    if (settings.auto_filter)
        for (size_t i = 0; i < book.sheet_count(); ++i)
            ::engine::apply_auto_filter(book.sheet(i), true);
    if (settings.paper_size < 0)
        return;
    for (size_t i = 0; i < book.sheet_count(); ++i) {
        ::engine::PageSetup page = book.sheet(i).page_setup();
        page.paper_size = settings.paper_size;
        book.sheet(i).set_page_setup(page);
    }
}

// Keeps the file name (as given) and the format a workbook was opened from on the default model's
// properties.
void record_origin(void* handle, const StringArg* file, int32_t file_format_type) {
    static const auto set_file_name = default_delegate(api::Workbook::set_FileName);
    static const auto set_file_format = default_delegate(api::Workbook::set_FileFormat);
    if (file != nullptr && set_file_name != nullptr)
        set_file_name(handle, file);
    if (set_file_format != nullptr)
        set_file_format(handle, file_format_type);
}

int32_t format_of(const ::engine::LoadOptions& options, std::string_view content) {
    return static_cast<int32_t>(options.format != ::engine::FileFormat::Unknown ? options.format
                                                                                : ::engine::detect_format(content));
}

void* open_path(const StringArg* file, void* options) {
    return call<void*>(nullptr, [&] {
        const std::string path = text(file, "file");
        LoadSettings settings;
        ::engine::LoadOptions load = engine_load_options(options, path, settings);
        std::vector<::engine::FileWarning> warnings;
        load.warnings = &warnings;
        const ::engine::ReadBuffer bytes = read_file(path);
        const std::string_view content = bytes.view();
        refuse_encrypted(content, path, settings);
        std::unique_ptr<::engine::Workbook> book = ::engine::open_workbook_from_memory(content, load, path);
        apply_to_sheets(*book, settings);
        deliver_warnings(options, warnings);
        const int32_t format = format_of(load, content);
        apply_style_settings(options, *book, format);
        void* handle = handle_of(WorkbookObject::create(std::move(book)));
        record_origin(handle, file, format);
        return handle;
    });
}

void* open_stream(const VariantArg* stream, void* options) {
    return call<void*>(nullptr, [&] {
        LoadSettings settings;
        ::engine::LoadOptions load = engine_load_options(options, "the stream", settings);
        std::vector<::engine::FileWarning> warnings;
        load.warnings = &warnings;
        const ::engine::ReadBuffer read = read_stream(stream, "stream");
        const std::string_view content = read.view();
        refuse_encrypted(content, "the stream", settings);
        std::unique_ptr<::engine::Workbook> book = ::engine::open_workbook_from_memory(content, load);
        apply_to_sheets(*book, settings);
        deliver_warnings(options, warnings);
        const int32_t format = format_of(load, content);
        apply_style_settings(options, *book, format);
        void* handle = handle_of(WorkbookObject::create(std::move(book)));
        record_origin(handle, nullptr, format);
        return handle;
    });
}

void* workbook_open(const StringArg* file) { return open_path(file, nullptr); }
void* workbook_open_stream(const VariantArg* stream) { return open_stream(stream, nullptr); }
void* workbook_open_with(const StringArg* file, void* options) { return open_path(file, options); }
void* workbook_open_stream_with(const VariantArg* stream, void* options) { return open_stream(stream, options); }

// ---- saving -------------------------------------------------------------------------------------

// The engine's save options of a SaveFormat and text settings; a format the engine does not write
// is refused naming the target.
::engine::SaveOptions engine_save_options(const SaveSettings& settings, const std::string& shown) {
    ::engine::SaveOptions out;
    out.text = settings.text;
    out.compression_level = settings.compression_level;
    out.sort_names = settings.sort_names;
    out.cell_names = settings.cell_names;
    out.create_folders = settings.create_directory;
    out.cache_folder = settings.cached_file_folder;
    if (settings.save_format == kSaveFormatAuto)
        return out;
    enum_arg(settings.save_format, "Orvane.Tabrix.SaveFormat", "saveFormat");
    const FormatRow* row = by_save_format(settings.save_format);
    const ::engine::FileFormat format = row ? engine_format(row->file_format_type) : ::engine::FileFormat::Unknown;
    if (!::engine::can_save(format)) {
        const std::string name = shown == "the stream" ? shown : "\"" + shown + "\"";
        throw ::engine::EngineError(::engine::ErrorKind::FileFormat,
                                    "Cannot save " + name + ": saving as " + (row ? row->name : "this format") +
                                        " is not supported (XLSX, CSV, TSV and tab-delimited text are)");
    }
    out.format = format;
    return out;
}

// A ByteSink that keeps the bytes, so that the stream argument gets them only once all were made.
class Collect : public ::engine::ByteSink {
public:
    void write(const char* data, size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

// Joins the areas of a list that lie side by side with the same rows, or one above the other with
// the same columns (or overlap so), until none do: a few passes over sorted neighbours, so that a
// list of many areas costs a few sorts.
void merge_adjacent(std::vector<::engine::Area>& areas) {
    using ::engine::Area;
    const auto pass = [&](bool by_rows) {
        const auto key = [by_rows](const Area& a) {
            return by_rows ? std::make_tuple(a.first_column, a.last_column, a.first_row)
                           : std::make_tuple(a.first_row, a.last_row, a.first_column);
        };
        std::sort(areas.begin(), areas.end(), [&](const Area& a, const Area& b) { return key(a) < key(b); });
        std::vector<Area> out;
        for (const Area& a : areas) {
            Area* last = out.empty() ? nullptr : &out.back();
            const bool joins = last != nullptr &&
                               (by_rows ? last->first_column == a.first_column && last->last_column == a.last_column &&
                                              a.first_row <= last->last_row + 1
                                        : last->first_row == a.first_row && last->last_row == a.last_row &&
                                              a.first_column <= last->last_column + 1);
            if (!joins)
                out.push_back(a);
            else if (by_rows)
                last->last_row = std::max(last->last_row, a.last_row);
            else
                last->last_column = std::max(last->last_column, a.last_column);
        }
        const bool changed = out.size() != areas.size();
        areas.swap(out);
        return changed;
    };
    for (int i = 0; i < 8; ++i) {
        const bool rows = pass(true), columns = pass(false);
        if (!rows && !columns)
            break;
    }
}

// With MergeAreas, the areas of each validation and conditional format are merged before a save.
void merge_rule_areas(::engine::Workbook& book, const SaveSettings& settings) {
    if (!settings.merge_areas)
        return;
    for (size_t i = 0; i < book.sheet_count(); ++i) {
        ::engine::SheetRules& rules = book.sheet(i).rules();
        for (const auto& v : rules.validations)
            merge_adjacent(v->areas);
        for (const auto& cf : rules.conditional_formats)
            merge_adjacent(cf->areas);
    }
}

// Once saved with ClearData, the workbook keeps its sheets without their cells.
void clear_after_save(WorkbookObject& wb, const SaveSettings& settings) {
    if (!settings.clear_data)
        return;
    for (size_t i = 0; i < wb.engine().sheet_count(); ++i)
        wb.engine().sheet(i).clear(::engine::Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn});
}

// `save_options`: the SaveOptions whose warning_callback gets what the file could not keep (or null).
void save_path(void* self, const StringArg* file, const SaveSettings& settings, void* save_options = nullptr) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        const std::string path = text(file, "fileName");
        std::vector<::engine::FileWarning> warnings;
        ::engine::SaveOptions engine_options = engine_save_options(settings, path);
        engine_options.warnings = &warnings;
        engine_options.encrypted = wb->open_password.is_set();
        merge_rule_areas(wb->engine(), settings);
        ::engine::save_workbook(wb->engine(), path, engine_options);
        clear_after_save(*wb, settings);
        deliver_save_warnings(save_options, warnings);
    });
}

void save_stream(void* self, const VariantArg* stream, const SaveSettings& settings, void* save_options = nullptr) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        if (stream == nullptr || stream->payload == nullptr)
            throw_argument_null("stream");
        Collect sink;
        std::vector<::engine::FileWarning> warnings;
        ::engine::SaveOptions engine_options = engine_save_options(settings, "the stream");
        engine_options.warnings = &warnings;
        engine_options.encrypted = wb->open_password.is_set();
        merge_rule_areas(wb->engine(), settings);
        ::engine::save_workbook(wb->engine(), sink, engine_options);
        write_stream(stream, sink.bytes, "stream");
        clear_after_save(*wb, settings);
        deliver_save_warnings(save_options, warnings);
    });
}

SaveSettings format_only(int32_t save_format) {
    SaveSettings settings;
    settings.save_format = save_format;
    return settings;
}

void workbook_save_as(void* self, const StringArg* file, int32_t save_format) {
    save_path(self, file, format_only(save_format));
}
void workbook_save(void* self, const StringArg* file) { save_path(self, file, SaveSettings()); }
void workbook_save_with(void* self, const StringArg* file, void* options) {
    call_void([&] { save_path(self, file, save_settings(options), options); });
}
void workbook_save_stream_as(void* self, const VariantArg* stream, int32_t save_format) {
    save_stream(self, stream, format_only(save_format));
}
void workbook_save_stream_with(void* self, const VariantArg* stream, void* options) {
    call_void([&] { save_stream(self, stream, save_settings(options), options); });
}

const EngineClass<api::Workbook::type> kWorkbookFiles = {
    ENGINE_STATIC(api::Workbook::ctor_002_Workbook, workbook_open),
    ENGINE_STATIC(api::Workbook::ctor_003_Workbook, workbook_open_stream),
    ENGINE_STATIC(api::Workbook::ctor_004_Workbook, workbook_open_with),
    ENGINE_STATIC(api::Workbook::ctor_005_Workbook, workbook_open_stream_with),
    ENGINE_METHOD(api::Workbook::call_000_Save, workbook_save_as),
    ENGINE_METHOD(api::Workbook::call_001_Save, workbook_save),
    ENGINE_METHOD(api::Workbook::call_002_Save, workbook_save_with),
    ENGINE_METHOD(api::Workbook::call_003_Save, workbook_save_stream_as),
    ENGINE_METHOD(api::Workbook::call_004_Save, workbook_save_stream_with),
};

}  // namespace
}  // namespace files
}  // namespace bridge
}  // namespace interop

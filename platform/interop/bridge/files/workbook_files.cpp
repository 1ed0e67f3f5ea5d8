// Orvane.Tabrix.Workbook's file constructors and save overloads over the engine's files: paths and
// stream arguments (CLR streams, and Python file objects read and written through the raw I/O
// callbacks), with load and save options.
#include "engine_files.h"

#include <algorithm>

#include "standin_control.h"
#include "untyped_streams.h"

namespace interop {
namespace bridge {
namespace files {

// ---- streams ------------------------------------------------------------------------------------

namespace {

// Turns a stream argument into a stream object for the three functions below. An argument that
// gives no stream ends here with an error naming the parameter, so callers use the result without
// a null check.
std::shared_ptr<untyped::TestStream> stream_argument(const VariantArg* stream, const char* parameter) {
    std::shared_ptr<untyped::TestStream> s = untyped::stream_from_argument(stream);
    if (!s)
        throw_argument_null(parameter);
    return s;
}

// The read_cap test control stands for the engine's limit, so that a test reaches it quickly.
uint64_t read_limit() { return standin::control().read_cap ? standin::control().read_cap : ::engine::kMaxReadBytes; }

::engine::ReadBuffer read_all(untyped::TestStream& stream) {
    // The smaller bound wins: with a read_cap of 1000 and a larger kMaxStreamBytes, the limit is
    // 1000 bytes.
    const uint64_t limit = std::min(read_limit(), ::engine::kMaxStreamBytes);
    ::engine::ReadBuffer content;
    // One 65536-byte buffer serves every read. A stream of 150000 bytes that fills it each time
    // gives 65536, 65536 and 18928 bytes, then a last read that returns 0.
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        const int32_t n = stream.read(buffer.data(), static_cast<int32_t>(buffer.size()));
        // Only zero or a negative count ends the loop. A short read doesn't, since a stream may
        // return fewer bytes than asked for before its end.
        if (n <= 0)
            break;
        content.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n), "the stream", limit);
    }
    return content;
}

}  // namespace

::engine::ReadBuffer read_file(const std::string& path) { return ::engine::read_file(path, read_limit()); }

::engine::ReadBuffer read_stream(const VariantArg* stream, const char* parameter) {
    // The shared pointer is a temporary that lives until the whole return expression is done, so
    // the stream stays alive while read_all uses the reference.
    return read_all(*stream_argument(stream, parameter));
}

::engine::ReadBuffer peek_stream(const VariantArg* stream, const char* parameter) {
    std::shared_ptr<untyped::TestStream> s = stream_argument(stream, parameter);
    const bool seekable = s->can_seek();
    // Must be taken before read_all moves the position. It needn't be 0: a stream handed over at
    // byte 100 is read from there and put back to 100.
    const int64_t start = seekable ? s->position() : 0;
    ::engine::ReadBuffer content = read_all(*s);
    // A stream that can't seek stays consumed, so the caller has to go on with the returned bytes
    // instead of reading it again.
    if (seekable)
        s->seek(start, 0);
    return content;
}

// Writes from the stream's current position, with no seek before or after. Empty bytes cause no
// write, but the flush still happens.
void write_stream(const VariantArg* stream, const std::string& bytes, const char* parameter) {
    std::shared_ptr<untyped::TestStream> s = stream_argument(stream, parameter);
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the count within the int32_t that write takes, however long
        // the bytes are. 2.5 MiB goes out as 1, 1 and 0.5 MiB.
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
::engine::LoadOptions engine_load_options(void* options, const std::string& shown) {
    const LoadSettings settings = load_settings(options);
    ::engine::LoadOptions out;
    out.text = settings.text;
    out.memory_setting = settings.memory_setting;
    out.parts = settings.load_parts;
    out.apply_auto_filters = settings.auto_filter;
    out.paper_size = settings.paper_size;
    // Only the fact that a password was given is passed on here, not the password.
    out.password_given = settings.has_password;
    out.text_style.standard_font = settings.standard_font;
    out.text_style.standard_font_size = settings.standard_font_size;
    take_style_settings(options, out.text_style);
    // With kLoadFormatAuto the format field keeps its default and the check below is skipped.
    if (settings.load_format != kLoadFormatAuto) {
        const FormatRow* row = by_load_format(settings.load_format);
        // A load format without a row becomes Unknown, and the error text then says "this format"
        // in place of a name.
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

// Keeps the file name (as given) and the format a workbook was opened from on the default model's
// properties.
void record_origin(void* handle, const StringArg* file, int32_t file_format_type) {
    // Both setters are looked up once, on the first call, and kept. Either may be null, in which
    // case that property is left as it is.
    static const auto set_file_name = default_delegate(api::Workbook::set_FileName);
    static const auto set_file_format = default_delegate(api::Workbook::set_FileFormat);
    // Workbooks opened from a stream pass null here, so their file name isn't touched.
    if (file != nullptr && set_file_name != nullptr)
        set_file_name(handle, file);
    if (set_file_format != nullptr)
        set_file_format(handle, file_format_type);
}

// The options are translated before the file is read, and the handle is made last. Until then the
// book belongs to the unique_ptr, so an exception on the way frees it.
void* open_path(const StringArg* file, void* options) {
    return call<void*>(nullptr, [&] {
        const std::string path = text(file, "file");
        ::engine::LoadOptions load = engine_load_options(options, path);
        std::vector<::engine::FileWarning> warnings;
        // The options hold a bare pointer to this local vector, which therefore has to outlive the
        // open call.
        load.warnings = &warnings;
        const ::engine::ReadBuffer bytes = read_file(path);
        // A view, not a copy: bytes must stay alive until the workbook has been opened.
        const std::string_view content = bytes.view();
        ::engine::FileFormat format = ::engine::FileFormat::Unknown;
        std::unique_ptr<::engine::Workbook> book = ::engine::open_workbook_from_memory(content, load, path, &format);
        deliver_warnings(options, warnings);
        void* handle = handle_of(WorkbookObject::create(std::move(book)));
        record_origin(handle, file, static_cast<int32_t>(format));
        return handle;
    });
}

// Same order as open_path: a refused format leaves the stream unread, and a missing stream is
// reported only after the options were accepted.
void* open_stream(const VariantArg* stream, void* options) {
    return call<void*>(nullptr, [&] {
        ::engine::LoadOptions load = engine_load_options(options, "the stream");
        std::vector<::engine::FileWarning> warnings;
        load.warnings = &warnings;
        const ::engine::ReadBuffer read = read_stream(stream, "stream");
        const std::string_view content = read.view();
        ::engine::FileFormat format = ::engine::FileFormat::Unknown;
        std::unique_ptr<::engine::Workbook> book = ::engine::open_workbook_from_memory(content, load, "the stream", &format);
        deliver_warnings(options, warnings);
        void* handle = handle_of(WorkbookObject::create(std::move(book)));
        record_origin(handle, nullptr, static_cast<int32_t>(format));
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
    ::engine::SaveOptions out = settings.engine;
    // The format already in settings.engine stands, and no check is made here.
    if (settings.save_format == kSaveFormatAuto)
        return out;
    enum_arg(settings.save_format, "Orvane.Tabrix.SaveFormat", "saveFormat");
    const FormatRow* row = by_save_format(settings.save_format);
    out.format = row ? engine_format(row->file_format_type) : ::engine::FileFormat::Unknown;
    ::engine::check_can_save(out.format, shown, row ? row->name : "this format");
    return out;
}

// A ByteSink that keeps the bytes, so that the stream argument gets them only once all were made.
class ToStream : public ::engine::ByteSink {
public:
    // Keeps the pointer only, so the argument must outlive the sink. In save_stream both last for
    // the same call.
    explicit ToStream(const VariantArg* stream) : stream_(stream) {}
    void write(const char* data, size_t size) override { bytes_.append(data, size); }
    // A save that fails before this point leaves the target stream untouched. Call it once, after
    // the last write: bytes_ isn't cleared, so a second call would write everything again.
    void finish() override { write_stream(stream_, bytes_, "stream"); }

private:
    const VariantArg* stream_;
    std::string bytes_;
};

// `save_options`: the SaveOptions whose warning_callback gets what the file could not keep (or null).
void save_path(void* self, const StringArg* file, const SaveSettings& settings, void* save_options = nullptr) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        const std::string path = text(file, "fileName");
        std::vector<::engine::FileWarning> warnings;
        ::engine::SaveOptions engine_options = engine_save_options(settings, path);
        engine_options.warnings = &warnings;
        // Comes from the workbook's own open password, not from the save settings.
        engine_options.encrypted = wb->open_password.is_set();
        ::engine::save_workbook(wb->engine(), path, engine_options);
        // Reached only when the save succeeded; if save_workbook throws, the collected warnings
        // aren't delivered.
        deliver_save_warnings(save_options, warnings);
    });
}

void save_stream(void* self, const VariantArg* stream, const SaveSettings& settings, void* save_options = nullptr) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        // Checked up front because the sink looks at the stream only in finish, after the whole
        // workbook has been produced.
        if (stream == nullptr || stream->payload == nullptr)
            throw_argument_null("stream");
        ToStream sink(stream);
        std::vector<::engine::FileWarning> warnings;
        ::engine::SaveOptions engine_options = engine_save_options(settings, "the stream");
        engine_options.warnings = &warnings;
        engine_options.encrypted = wb->open_password.is_set();
        ::engine::save_workbook(wb->engine(), sink, engine_options);
        deliver_save_warnings(save_options, warnings);
    });
}

// Everything but the format keeps the defaults of SaveSettings.
SaveSettings format_only(int32_t save_format) {
    SaveSettings settings;
    settings.save_format = save_format;
    return settings;
}

void workbook_save_as(void* self, const StringArg* file, int32_t save_format) {
    save_path(self, file, format_only(save_format));
}
void workbook_save(void* self, const StringArg* file) { save_path(self, file, SaveSettings()); }
// save_settings runs before save_path enters its own call_void, so the outer one is there to cover
// errors from reading the options. The options go along a second time for their warning callback.
void workbook_save_with(void* self, const StringArg* file, void* options) {
    call_void([&] { save_path(self, file, save_settings(options), options); });
}
void workbook_save_stream_as(void* self, const VariantArg* stream, int32_t save_format) {
    save_stream(self, stream, format_only(save_format));
}
void workbook_save_stream_with(void* self, const VariantArg* stream, void* options) {
    call_void([&] { save_stream(self, stream, save_settings(options), options); });
}

// The constructors are static entries: their functions take no self and return a new handle. The
// saves are methods and get the workbook as self.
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

// Orvane.Tabrix.Duvov over the engine: delimited text into cells (ImportCSV from a file or a stream,
// TextToColumns), array lists into cells, and numeric strings into numbers.
//
// The engine reads and lays out the cells (engine/imports.h); this side reads the file, stream or list
// and the options, and calls it once.
#include "engine/imports.h"
#include "engine_cells.h"
#include "engine_files.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellValue;

Receiver<CellsObject> cells(void* self) { return receiver_as<CellsObject>(self); }

// The text options of a separator string and the convert flag (overloads with a splitter).
::engine::TextOptions splitter_options(const StringArg* splitter, bool convert) {
    ::engine::TextOptions text;
    text.separator = bridge::text(splitter, "splitter");
    if (text.separator.empty())
        throw_argument("The separator must not be empty. (Parameter 'splitter')");
    text.convert_values = convert;
    return text;
}

// The format and text options of a TxtLoadOptions argument (null: CSV with its defaults).
::engine::FileFormat options_format(void* options, ::engine::TextOptions& text) {
    files::LoadSettings settings = files::load_settings(options);
    text = settings.text;
    const files::FormatRow* row = files::by_load_format(settings.load_format);
    ::engine::FileFormat format = row ? files::engine_format(row->file_format_type) : ::engine::FileFormat::Csv;
    if (format != ::engine::FileFormat::Tsv && format != ::engine::FileFormat::TabDelimited)
        format = ::engine::FileFormat::Csv;
    return format;
}

// ImportCSV(file_name, splitter, convert_numeric_data, first_row, first_column).
void import_csv_file(void* self, const StringArg* file, const StringArg* splitter, bool convert, int32_t row,
                     int32_t column) {
    call_void([&] {
        auto c = cells(self);
        std::string path = text(file, "fileName");
        ::engine::TextOptions options = splitter_options(splitter, convert);
        ::engine::import_text(c->sheet(), files::read_file(path).view(), path, ::engine::FileFormat::Csv, options, row, column);
    });
}

void import_csv_stream(void* self, const VariantArg* stream, const StringArg* splitter, bool convert, int32_t row,
                       int32_t column) {
    call_void([&] {
        auto c = cells(self);
        ::engine::TextOptions options = splitter_options(splitter, convert);
        ::engine::check_cell(row, column);
        ::engine::import_text(c->sheet(), files::read_stream(stream, "stream").view(), "the stream", ::engine::FileFormat::Csv, options, row,
                              column);
    });
}

void import_csv_file_options(void* self, const StringArg* file, void* options, int32_t row, int32_t column) {
    call_void([&] {
        auto c = cells(self);
        std::string path = text(file, "fileName");
        ::engine::TextOptions text_options;
        ::engine::FileFormat format = options_format(options, text_options);
        ::engine::import_text(c->sheet(), files::read_file(path).view(), path, format, text_options, row, column);
    });
}

void import_csv_stream_options(void* self, const VariantArg* stream, void* options, int32_t row, int32_t column) {
    call_void([&] {
        auto c = cells(self);
        ::engine::TextOptions text_options;
        ::engine::FileFormat format = options_format(options, text_options);
        ::engine::check_cell(row, column);
        ::engine::import_text(c->sheet(), files::read_stream(stream, "stream").view(), "the stream", format, text_options, row, column);
    });
}

// TextToColumns(row, column, total_rows, options): the text of each cell of the column, from `row`
// on, split by the options' separator into that cell and the cells right of it. Cells holding no
// text (numbers, formulas, empty cells) stay as they are.
void text_to_columns(void* self, int32_t row, int32_t column, int32_t total_rows, void* options) {
    call_void([&] {
        auto c = cells(self);
        ::engine::TextOptions text_options;
        ::engine::FileFormat format = options_format(options, text_options);
        ::engine::text_to_columns(c->sheet(), row, column, total_rows, format, text_options);
    });
}

// ConvertStringToNumericValue: every text cell whose text reads as a number holds that number, a
// date or time text its date value (texts with more digits than a number keeps stay text: codes
// and card numbers typed into cells).
void convert_string_to_numeric_value(void* self) {
    call_void([&] { ::engine::convert_numeric_texts(cells(self)->sheet()); });
}

// ImportArrayList(list, first_row, first_column, is_vertical): the list's values along a row, or
// down a column when vertical. Every value is converted and the last cell checked first.
void import_array_list(void* self, const VariantArg* list, int32_t row, int32_t column, bool vertical) {
    call_void([&] {
        auto c = cells(self);
        ::engine::Worksheet& sheet = c->sheet();
        if (list == nullptr || list->payload == nullptr)
            throw_argument_null("arrayList");
        // A Python list or sequence is read through its callbacks; a CLR list is taken as it is.
        std::shared_ptr<untyped::TestList> listed;
        if (list->code == kPyObject || list->code == kPySequence)
            listed = untyped::list_from_python(static_cast<PyRef>(list->payload), list->code == kPyObject ? 0 : 1);
        else if (list->code == kClrObject)
            listed = untyped::list_of(list->payload);
        else
            throw_argument("The value is not a list of values. (Parameter 'arrayList')");
        const std::vector<clr::ObjectRef>* items = &listed->items;
        const ::engine::DateSystem system = sheet.workbook().date_system();
        std::vector<CellValue> values;
        for (const clr::ObjectRef& item : *items) {
            if (std::dynamic_pointer_cast<model::ObjectArray>(item) || std::dynamic_pointer_cast<untyped::TestList>(item))
                throw_argument("An array list is imported as one row or column of values; it holds a list. (Parameter 'arrayList')");
            values.push_back(from_object(item, system));
        }
        check_imported_texts(sheet, row, column, vertical, values);
        ::engine::import_values(sheet, row, column, vertical, std::move(values));
    });
}

const EngineClass<api::Duvov::type> kDuvovImport = {
    ENGINE_METHOD(api::Duvov::call_000_ImportCSV, import_csv_file),
    ENGINE_METHOD(api::Duvov::call_001_ImportCSV, import_csv_stream),
    ENGINE_METHOD(api::Duvov::call_002_ImportCSV, import_csv_file_options),
    ENGINE_METHOD(api::Duvov::call_003_ImportCSV, import_csv_stream_options),
    ENGINE_METHOD(api::Duvov::call_000_TextToColumns, text_to_columns),
    ENGINE_METHOD(api::Duvov::call_000_ImportArrayList, import_array_list),
    ENGINE_METHOD(api::Duvov::call_000_ConvertStringToNumericValue, convert_string_to_numeric_value),
};

}  // namespace
}  // namespace bridge
}  // namespace interop

// Orvane.Tabrix.Duvov over the engine: delimited text into cells (ImportCSV from a file or a stream,
// TextToColumns), array lists into cells, and numeric strings into numbers.
//
// Text is read by the engine's CSV/TSV reader into a scratch workbook, then laid into place from the
// first cell given (dates moved to the target workbook's date system). Everything is read and checked (the text, the sheet's
// bounds, array formulas in the way, formula texts) before any cell changes.
#include <cctype>
#include <cmath>

#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/number_format.h"
#include "engine_cells.h"
#include "engine_files.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellValue;

std::shared_ptr<CellsObject> cells(void* self) { return receiver_as<CellsObject>(self); }

// One cell read from text, at its place in the target sheet.
struct TextCell {
    int32_t row, column;
    bool formula;
    std::string text;
    CellValue value;
    bool styled;
    ::engine::Style style;
};

// The cells the engine's reader makes of `content`, shifted by (row_offset, column_offset).
// Column offsets are added per line of the text, so that later lines of one cell's text follow
// its first line's fields (TextToColumns) when `flow_lines` is set.
std::vector<TextCell> read_cells(std::string_view content, const std::string& shown, ::engine::FileFormat format,
                                 const ::engine::TextOptions& text, ::engine::DateSystem system, int32_t row_offset,
                                 int32_t column_offset, bool flow_lines = false) {
    ::engine::LoadOptions options;
    options.format = format;
    options.text = text;
    std::unique_ptr<::engine::Workbook> scratch = ::engine::open_workbook_from_memory(content, options, shown);
    ::engine::Worksheet& sheet = scratch->sheet(0);
    const ::engine::DateSystem read_system = scratch->date_system();
    std::vector<TextCell> out;
    std::vector<int32_t> line_width;  // flow_lines: the columns each line of the text takes
    if (flow_lines) {
        Area used;
        if (sheet.used_area(used))
            line_width.assign(static_cast<size_t>(used.last_row) + 1, 0);
        sheet.for_each_cell(Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn},
                            [&](int32_t row, int32_t column, const ::engine::Cell&) {
                                line_width[static_cast<size_t>(row)] =
                                    std::max(line_width[static_cast<size_t>(row)], column + 1);
                            });
    }
    std::vector<int64_t> line_start(line_width.size(), 0);
    for (size_t i = 1; i < line_width.size(); ++i)
        line_start[i] = line_start[i - 1] + line_width[i - 1];
    sheet.for_each_cell(Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn},
                        [&](int32_t row, int32_t column, const ::engine::Cell& cell) {
                            int64_t to_row = int64_t(row_offset) + (flow_lines ? 0 : row);
                            int64_t to_column = int64_t(column_offset) + column +
                                                (flow_lines ? line_start[static_cast<size_t>(row)] : 0);
                            ::engine::check_cell(to_row, to_column);
                            TextCell item{static_cast<int32_t>(to_row), static_cast<int32_t>(to_column), false, "",
                                          CellValue(), false, ::engine::Style()};
                            if (cell.has_formula()) {
                                item.formula = true;
                                item.text = sheet.formula(row, column);
                            } else {
                                item.value = cell.value;
                                // A date moves to the other system's serial; a time of day (below 1) is the same in both.
                                if (item.value.type() == ::engine::CellType::DateTime && read_system != system &&
                                    item.value.as_double() >= 1)
                                    item.value = CellValue::date_time(::engine::serial_from_ticks(
                                        ::engine::ticks_from_serial(item.value.as_double(), read_system), system));
                            }
                            if (sheet.style_id(row, column) != 0) {
                                item.styled = true;
                                item.style = sheet.style(row, column);
                            }
                            out.push_back(std::move(item));
                        });
    return out;
}

// Refuses, before anything changes, cells that cannot take what they are given.
void check_targets(::engine::Worksheet& sheet, const std::vector<TextCell>& items) {
    for (const TextCell& item : items) {
        Area array;
        if (sheet.array_area(item.row, item.column, array))
            throw_invalid_operation("Cell " + ::engine::cell_name(item.row, item.column) +
                                    " is part of an array formula; import the text elsewhere or remove the array formula first.");
        if (item.formula)
            sheet.check_formula(item.row, item.column, item.text);
    }
}

void write_cells(::engine::Worksheet& sheet, const std::vector<TextCell>& items) {
    for (const TextCell& item : items) {
        if (item.formula)
            sheet.set_formula(item.row, item.column, item.text);
        else
            sheet.set_value(item.row, item.column, item.value);
        if (item.styled)
            sheet.set_style(item.row, item.column, item.style);
    }
}

void import_text(CellsObject& c, std::string_view content, const std::string& shown, ::engine::FileFormat format,
                 const ::engine::TextOptions& text, int32_t first_row, int32_t first_column) {
    ::engine::check_cell(first_row, first_column);
    ::engine::Worksheet& sheet = c.sheet();
    // Numbers are read in the workbook's separators unless the options name others.
    ::engine::TextOptions with_separators = text;
    const ::engine::Workbook& book = sheet.workbook();
    if (text.decimal_separator == U'.' && text.group_separator == U',' && book.decimal_separator() != U'.') {
        with_separators.decimal_separator = book.decimal_separator();
        with_separators.group_separator = book.group_separator();
        with_separators.day_first = true;
    }
    std::vector<TextCell> items =
        read_cells(content, shown, format, with_separators, book.date_system(), first_row, first_column);
    check_targets(sheet, items);
    write_cells(sheet, items);
}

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
        import_text(*c, files::read_file(path).view(), path, ::engine::FileFormat::Csv, options, row, column);
    });
}

void import_csv_stream(void* self, const VariantArg* stream, const StringArg* splitter, bool convert, int32_t row,
                       int32_t column) {
    call_void([&] {
        auto c = cells(self);
        ::engine::TextOptions options = splitter_options(splitter, convert);
        ::engine::check_cell(row, column);
        import_text(*c, files::read_stream(stream, "stream").view(), "the stream", ::engine::FileFormat::Csv, options, row,
                    column);
    });
}

void import_csv_file_options(void* self, const StringArg* file, void* options, int32_t row, int32_t column) {
    call_void([&] {
        auto c = cells(self);
        std::string path = text(file, "fileName");
        ::engine::TextOptions text_options;
        ::engine::FileFormat format = options_format(options, text_options);
        import_text(*c, files::read_file(path).view(), path, format, text_options, row, column);
    });
}

void import_csv_stream_options(void* self, const VariantArg* stream, void* options, int32_t row, int32_t column) {
    call_void([&] {
        auto c = cells(self);
        ::engine::TextOptions text_options;
        ::engine::FileFormat format = options_format(options, text_options);
        ::engine::check_cell(row, column);
        import_text(*c, files::read_stream(stream, "stream").view(), "the stream", format, text_options, row, column);
    });
}

// TextToColumns(row, column, total_rows, options): the text of each cell of the column, from `row`
// on, split by the options' separator into that cell and the cells right of it. Cells holding no
// text (numbers, formulas, empty cells) stay as they are.
void text_to_columns(void* self, int32_t row, int32_t column, int32_t total_rows, void* options) {
    call_void([&] {
        auto c = cells(self);
        ::engine::Worksheet& sheet = c->sheet();
        if (total_rows < 1)
            throw_out_of_range("totalRows", "The number of rows must be at least 1.");
        Area area = ::engine::make_area(row, column, int64_t(row) + total_rows - 1, column);
        ::engine::TextOptions text_options;
        ::engine::FileFormat format = options_format(options, text_options);
        const ::engine::DateSystem system = sheet.workbook().date_system();
        std::vector<TextCell> items;
        std::vector<int32_t> split_rows;
        std::vector<std::pair<int32_t, std::string>> texts;
        sheet.for_each_cell(area, [&](int32_t r, int32_t, const ::engine::Cell& cell) {
            if (!cell.has_formula() && cell.value.type() == ::engine::CellType::String)
                texts.emplace_back(r, cell.value.as_string());
        });
        for (const auto& entry : texts) {
            std::vector<TextCell> line = read_cells(entry.second, "the text of " + ::engine::cell_name(entry.first, column),
                                                    format, text_options, system, entry.first, column, true);
            split_rows.push_back(entry.first);
            items.insert(items.end(), std::make_move_iterator(line.begin()), std::make_move_iterator(line.end()));
        }
        check_targets(sheet, items);
        for (int32_t r : split_rows)
            sheet.set_value(r, column, CellValue());
        write_cells(sheet, items);
    });
}

// ConvertStringToNumericValue: every text cell whose text reads as a number holds that number, a
// date or time text its date value (texts with more digits than a number keeps stay text: codes
// and card numbers typed into cells).
void convert_string_to_numeric_value(void* self) {
    call_void([&] {
        auto c = cells(self);
        ::engine::Worksheet& sheet = c->sheet();
        const ::engine::DateSystem system = sheet.workbook().date_system();
        std::vector<std::pair<::engine::CellPos, CellValue>> converted;
        sheet.for_each_cell(Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn},
                            [&](int32_t row, int32_t column, const ::engine::Cell& cell) {
                                if (cell.has_formula() || cell.value.type() != ::engine::CellType::String)
                                    return;
                                const std::string& s = cell.value.as_string();
                                size_t digits = 0;
                                for (char ch : s)
                                    digits += ch >= '0' && ch <= '9';
                                double v = 0;
                                if (digits == 0 || digits > 15 || !::engine::parse_number_text(s, system, v))
                                    return;
                                bool dated = s.find(':') != std::string::npos;
                                for (size_t i = 1; i + 1 < s.size(); ++i)
                                    if ((s[i] == '/' || s[i] == '-') && std::isdigit(static_cast<unsigned char>(s[i - 1])) &&
                                        std::isdigit(static_cast<unsigned char>(s[i + 1])))
                                        dated = true;
                                bool integral = s.find_first_of(".eE%") == std::string::npos &&
                                                std::fabs(v) < 9007199254740992.0 && v == std::floor(v);
                                CellValue value = dated      ? CellValue::date_time(v)
                                                  : integral ? CellValue::integer(int64_t(v))
                                                             : CellValue::number(v);
                                converted.push_back({{row, column}, value});
                            });
        for (const auto& entry : converted)
            sheet.set_value(entry.first.row, entry.first.column, entry.second);
    });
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
        ::engine::check_cell(row, column);
        if (values.empty())
            return;
        int64_t last = (vertical ? int64_t(row) : int64_t(column)) + static_cast<int64_t>(values.size()) - 1;
        vertical ? ::engine::check_cell(last, column) : ::engine::check_cell(row, last);
        for (size_t i = 0; i < values.size(); ++i) {
            int32_t r = vertical ? row + static_cast<int32_t>(i) : row;
            int32_t k = vertical ? column : column + static_cast<int32_t>(i);
            Area array;
            if (sheet.array_area(r, k, array))
                throw_invalid_operation("Cell " + ::engine::cell_name(r, k) + " is part of an array formula and cannot be changed.");
        }
        for (size_t i = 0; i < values.size(); ++i)
            sheet.set_value(vertical ? row + static_cast<int32_t>(i) : row, vertical ? column : column + static_cast<int32_t>(i),
                            values[i]);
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

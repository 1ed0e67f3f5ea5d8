// Orvane.Tabrix.Range over the engine: its area, values, merges, copies and named ranges.
#include <algorithm>
#include <limits>

#include "engine/area_lists.h"
#include "engine/typed_text.h"
#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellPos;
using ::engine::CellValue;

struct RangeAt {
    Receiver<RangeObject> range;
    ::engine::Worksheet& sheet;
    Area area;
};

RangeAt range_at(void* self) {
    auto range = receiver_as<RangeObject>(self);
    ::engine::Worksheet& sheet = range->sheet();
    const Area area = range->area();
    return RangeAt{std::move(range), sheet, area};
}

int32_t get_first_row(void* self) {
    return call<int32_t>(0, [&] { return range_at(self).area.first_row; });
}
int32_t get_first_column(void* self) {
    return call<int32_t>(0, [&] { return range_at(self).area.first_column; });
}
int32_t get_row_count(void* self) {
    return call<int32_t>(0, [&] { return range_at(self).area.row_count(); });
}
int32_t get_column_count(void* self) {
    return call<int32_t>(0, [&] { return range_at(self).area.column_count(); });
}
// The count of cells, capped at the Int32 range for the whole sheet.
int32_t get_cell_count(void* self) {
    return call<int32_t>(0, [&] {
        int64_t count = range_at(self).area.cell_count();
        return static_cast<int32_t>(std::min<int64_t>(count, 2147483647));
    });
}

PyRef get_address(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(::engine::area_address(range_at(self).area)); });
}

// "=Sheet1!$A$1:$B$2" (the sheet name quoted where it needs it).
std::string refers_to_text(const RangeAt& r) { return ::engine::refers_to_text(r.sheet.name(), {r.area}); }

PyRef get_refers_to(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(refers_to_text(range_at(self))); });
}

// The name of the range: the first workbook name referring to exactly this area, None if none.
PyRef get_name(void* self) {
    return call<PyRef>(nullptr, [&] {
        RangeAt r = range_at(self);
        ::engine::Workbook& wb = r.sheet.workbook();
        for (size_t i = 0; i < wb.name_count(); ++i) {
            std::vector<std::pair<int, Area>> areas;
            if (wb.name_areas(i, areas) && areas.size() == 1 && areas[0].first == r.sheet.index() &&
                areas[0].second == r.area)
                return new_text(wb.name(i).name);
        }
        return py_none();
    });
}

// Naming a range defines a name referring to it ("Sheet1!Local" gives a name of that sheet).
void set_name(void* self, const StringArg* value) {
    call_void([&] {
        RangeAt r = range_at(self);
        std::string name = text(value, "value");
        ::engine::Workbook& wb = r.sheet.workbook();
        int scope = -1;
        size_t bang = name.rfind('!');
        if (bang != std::string::npos) {
            std::string sheet_name = ::engine::unquoted_sheet_name(name.substr(0, bang));
            ::engine::Worksheet* sheet = wb.find_sheet(sheet_name);
            if (sheet == nullptr)
                throw_argument("There is no worksheet named \"" + sheet_name + "\".");
            scope = sheet->index();
            name = name.substr(bang + 1);
        }
        long existing = wb.find_name(name, scope);
        if (existing >= 0 && (scope < 0 || wb.name(static_cast<size_t>(existing)).scope_sheet_id >= 0))
            wb.set_refers_to(static_cast<size_t>(existing), refers_to_text(r));
        else
            wb.add_name(name, refers_to_text(r), scope);
    });
}

// Value: one cell's value, or rows of values (a list of lists) for a larger range. Every list is
// made first at its length; one walk over the store then fills the slots of the cells it holds,
// each value converted by its cell type, and None the others. Only values are made during the
// walk, no list, so nothing there can start Python's collector.
PyRef get_value(void* self) {
    return call<PyRef>(nullptr, [&]() -> PyRef {
        RangeAt r = range_at(self);
        ::engine::DateSystem system = r.sheet.workbook().date_system();
        if (r.area.is_single_cell())
            return to_python(r.sheet.typed_value(r.area.first_row, r.area.first_column), system);
        if (r.area.cell_count() > 1000000)
            throw_invalid_operation("The range is too large to read as one value.");
        r.sheet.workbook().ensure_calculated();
        const auto rows = static_cast<int32_t>(r.area.row_count());
        const auto columns = static_cast<int32_t>(r.area.column_count());
        struct Held {
            PyRef list = nullptr;
            ~Held() {
                if (list != nullptr)
                    py_decref(list);  // unfilled slots are empty, which the list's release skips
            }
        } held;
        PyRef* lines = model::new_python_list(rows, &held.list);
        if (lines == nullptr)
            return nullptr;
        std::vector<PyRef*> slots(static_cast<size_t>(rows));
        for (int32_t i = 0; i < rows; ++i) {
            PyRef line = nullptr;
            slots[static_cast<size_t>(i)] = model::new_python_list(columns, &line);
            if (slots[static_cast<size_t>(i)] == nullptr)
                return nullptr;
            model::set_list_item(lines, i, line);
        }
        // The area is walked in bands of rows, each column by column and down each column (the
        // store's order), so that the lists one band fills stay in the processor's cache. The
        // slots a walk passes over (from `at` on) are empty cells.
        constexpr int32_t kBand = 256;
        bool failed = false;
        // A number reads by its style's date test, asked once for each run of cells of one style. A
        // number of a date style that no rounding takes past the system's last day is made a
        // datetime at once, as read_by_format and to_python would make it.
        const ::engine::StylePool& styles = r.sheet.workbook().styles();
        const double last_serial = ::engine::max_serial(system) + 0.5;
        uint32_t style_seen = UINT32_MAX;
        bool date_style = false;
        CellValue scratch;
        auto typed = [&](const ::engine::Cell& cell) {
            if (!cell.value.is_numeric())
                return to_python(cell.value, system);
            if (cell.style() != style_seen) {
                style_seen = cell.style();
                date_style = styles.is_date(style_seen);
            }
            const bool held_as_date = cell.value.type() == ::engine::CellType::DateTime;
            if (!date_style)  // a number reads as held
                return to_python(held_as_date ? ::engine::read_by_format(cell.value, false, system, scratch) : cell.value,
                                 system);
            const double serial = cell.value.as_double();
            if (held_as_date || (serial >= 0 && serial <= last_serial))
                return model::python_datetime(word_of(::engine::ticks_from_serial(serial, system)));
            return to_python(::engine::read_by_format(cell.value, true, system, scratch), system);
        };
        for (int32_t top = 0; top < rows && !failed; top += kBand) {
            const int32_t height = std::min(kBand, rows - top);
            CellPos at{top, 0};  // relative to the area
            auto put = [&](PyRef item) {
                if (item == nullptr) {
                    failed = true;
                    return;
                }
                model::set_list_item(slots[static_cast<size_t>(at.row)], at.column, item);
                if (++at.row == top + height) {
                    at.row = top;
                    ++at.column;
                }
            };
            auto none_until = [&](int32_t column, int32_t row) {
                while (!failed && (at.column < column || (at.column == column && at.row < row)))
                    put(py_none());
            };
            const int32_t first = r.area.first_row + top;
            r.sheet.for_each_cell_by_column(Area{first, r.area.first_column, first + height - 1, r.area.last_column},
                                            [&](CellPos p, const ::engine::Cell& cell) {
                                                none_until(p.column - r.area.first_column, p.row - r.area.first_row);
                                                if (!failed)
                                                    put(typed(cell));
                                            });
            none_until(columns, top);
        }
        if (failed)
            return nullptr;
        PyRef result = held.list;
        held.list = nullptr;
        return result;
    });
}

// The cells read from rows of values, in order: plain values convert at once, other objects are
// kept by their place until all of the value is read, as from_object converts them.
struct ReadCells {
    ::engine::DateSystem system;
    std::vector<CellValue> values;
    std::vector<std::pair<size_t, clr::ObjectRef>> objects;  // by place in values, in order
    model::PlainValue scratch;                               // each cell as read, before add

    // Reads one cell; true when it is an object still to convert.
    bool add(model::PlainValue&& v) {
        using Kind = model::PlainValue::Kind;
        switch (v.kind) {
        case Kind::None: values.emplace_back(); break;
        case Kind::Text: values.push_back(CellValue::string(v.text)); break;
        case Kind::Bool: values.push_back(CellValue::boolean(v.boolean)); break;
        case Kind::Int32:
        case Kind::Int64: values.push_back(CellValue::integer(v.integer)); break;
        case Kind::UInt64: {
            values.push_back(cell_whole_number(static_cast<uint64_t>(v.integer)));
            break;
        }
        case Kind::Double: values.push_back(cell_number(v.number)); break;
        case Kind::DateTime:
            try {
                values.push_back(CellValue::date_time(cell_serial_of(v.integer, system)));
            } catch (const clr::Exception&) {  // refused where from_object refuses it, in its turn
                add(model::box_value(model::system::datetime_type(), &v.integer, sizeof v.integer));
                return true;
            }
            break;
        case Kind::Object: add(std::move(v.object)); return true;
        }
        return false;
    }
    void add(clr::ObjectRef object) {
        objects.emplace_back(values.size(), std::move(object));
        values.emplace_back();
    }
};

// One item of the rows: a row of cells when it is a list or tuple, else one value. Its cells are
// [begin, end) of the cells read; `object` is the place in their objects of a value that is one.
struct ReadRow {
    bool is_list = false;
    size_t begin = 0, end = 0;
    size_t object = SIZE_MAX;
};

// The lists a setting of rows reads into keep their room for the next one on the thread, up to a
// size: taken while in use, so that a setting within a conversion makes lists of its own.
class Scratch {
public:
    Scratch(std::vector<CellValue>& values, std::vector<ReadRow>& rows) : values_(values), rows_(rows) {
        values_.swap(kept().values);
        rows_.swap(kept().rows);
    }
    ~Scratch() {
        values_.clear();
        rows_.clear();
        if (values_.capacity() <= kKeptCells && values_.capacity() > kept().values.capacity())
            values_.swap(kept().values);
        if (rows_.capacity() <= kKeptCells && rows_.capacity() > kept().rows.capacity())
            rows_.swap(kept().rows);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    static constexpr size_t kKeptCells = size_t(1) << 17;
    struct Lists {
        std::vector<CellValue> values;
        std::vector<ReadRow> rows;
    };
    static Lists& kept() {
        static thread_local Lists lists;
        return lists;
    }
    std::vector<CellValue>& values_;
    std::vector<ReadRow>& rows_;
};

// Setting a value: a single value fills every cell; rows of values (a list of lists, or one list
// for a one-row or one-column range) must match the range's shape. All of the value is read from
// Python first, then converted, then checked against the shape, and only then is any cell written.
// Rows are read without making CLR objects of the plain values in them.
void set_value(void* self, const VariantArg* value) {
    call_void([&] {
        RangeAt r = range_at(self);
        ::engine::DateSystem system = r.sheet.workbook().date_system();
        if (value == nullptr)
            clr::throw_null_reference();
        ReadCells read{system};
        std::vector<ReadRow> rows;
        Scratch scratch(read.values, rows);
        const bool is_list = model::for_each_item(*value, 0, [&](const VariantArg& item, int depth) {
            ReadRow row;
            row.begin = read.values.size();
            row.is_list = model::for_each_item(item, depth, [&](const VariantArg& cell, int at) {
                model::read_plain(cell, at, read.scratch);
                read.add(std::move(read.scratch));
            });
            if (!row.is_list) {
                model::read_plain(item, depth, read.scratch);
                if (read.add(std::move(read.scratch)))
                    row.object = read.objects.size() - 1;
            }
            row.end = read.values.size();
            rows.push_back(row);
        });
        if (!is_list) {
            clr::ObjectRef object = model::from_variant(value);
            auto items = std::dynamic_pointer_cast<model::ObjectArray>(object);
            if (!items) {
                CellValue v = from_object(object, system);
                check_cell_text(r.sheet, r.area.first_row, r.area.first_column, v);
                if (r.area.cell_count() > 1000000)
                    throw_invalid_operation("The range is too large to fill with one value.");
                std::vector<CellValue> each(static_cast<size_t>(r.area.cell_count()), v);
                r.sheet.set_values(r.area, each);
                return;
            }
            // A CLR object array: its items as rows.
            for (const clr::ObjectRef& item : items->items()) {
                ReadRow row;
                row.begin = read.values.size();
                row.object = read.objects.size();
                read.add(item);
                row.end = read.values.size();
                rows.push_back(row);
            }
        }
        // A row that is a CLR object array counts as a list, as it does for a value that is one.
        auto object_array = [&](const ReadRow& row) {
            return row.object == SIZE_MAX ? nullptr
                                          : std::dynamic_pointer_cast<model::ObjectArray>(read.objects[row.object].second);
        };
        // The objects among cells [begin, end), converted in place; `next` walks the objects.
        size_t next = 0;
        auto convert = [&](size_t begin, size_t end) {
            for (; next < read.objects.size() && read.objects[next].first < end; ++next)
                if (read.objects[next].first >= begin)
                    read.values[read.objects[next].first] = from_object(read.objects[next].second, system);
        };
        const bool nested = !rows.empty() && (rows[0].is_list || object_array(rows[0]));
        bool fits;
        if (nested) {
            // Each row becomes a list of converted cells; rows that are object arrays take their
            // items' places.
            const bool spread = std::any_of(rows.begin(), rows.end(), [](const ReadRow& row) { return !row.is_list; });
            std::vector<CellValue> cells;
            for (ReadRow& row : rows) {
                const size_t begin = row.begin, end = row.end;
                if (!row.is_list) {
                    auto line = object_array(row);
                    if (!line)
                        throw_argument("Every row of the value must be a list.");
                    next = row.object + 1;
                    row.begin = cells.size();
                    for (const clr::ObjectRef& cell : line->items())
                        cells.push_back(from_object(cell, system));
                    row.end = cells.size();
                    continue;
                }
                convert(begin, end);
                if (spread) {
                    row.begin = cells.size();
                    for (size_t i = begin; i < end; ++i)
                        cells.push_back(std::move(read.values[i]));
                    row.end = cells.size();
                }
            }
            if (spread)
                read.values.swap(cells);
            fits = static_cast<int64_t>(rows.size()) == r.area.row_count();
            for (const ReadRow& row : rows)
                fits = fits && static_cast<int64_t>(row.end - row.begin) == r.area.column_count();
        } else {
            // One value a row: a column's cells when the range is one column of several rows, else
            // one row's.
            std::vector<CellValue> cells;
            for (ReadRow& row : rows) {
                // A list among single values is an object array that no cell takes.
                if (row.is_list) {
                    from_object(std::make_shared<model::ObjectArray>(std::vector<clr::ObjectRef>{}), system);
                    cells.emplace_back();
                    continue;
                }
                convert(row.begin, row.end);
                cells.push_back(std::move(read.values[row.begin]));
            }
            read.values.swap(cells);
            const int64_t count = static_cast<int64_t>(read.values.size());
            fits = r.area.column_count() == 1 && r.area.row_count() > 1
                       ? count == r.area.row_count()
                       : r.area.row_count() == 1 && count == r.area.column_count();
        }
        if (!fits)
            throw_argument("The value has not the shape of the range (" + std::to_string(r.area.row_count()) + " rows of " +
                           std::to_string(r.area.column_count()) + " values).");
        const int64_t width = r.area.column_count();
        for (size_t i = 0; i < read.values.size(); ++i)
            check_cell_text(r.sheet, r.area.first_row + static_cast<int32_t>(static_cast<int64_t>(i) / width),
                            r.area.first_column + static_cast<int32_t>(static_cast<int64_t>(i) % width), read.values[i]);
        r.sheet.set_values(r.area, read.values);
    });
}

// PutValue(text, is_converted, set_style) on every cell of the range (None empties them).
void put_value(void* self, const StringArg* value, bool convert, bool set_style) {
    call_void([&] {
        RangeAt r = range_at(self);
        std::optional<std::string> text(std::in_place);
        if (!optional_text(value, *text))
            text.reset();
        else
            check_cell_text(r.sheet, r.area.first_row, r.area.first_column, *text);
        ::engine::put_typed_text(r.sheet, r.area, std::move(text), convert, set_style);
    });
}

void merge(void* self) {
    call_void([&] {
        RangeAt r = range_at(self);
        r.sheet.merge(r.area, false);
    });
}
void un_merge(void* self) {
    call_void([&] {
        RangeAt r = range_at(self);
        r.sheet.unmerge(r.area);
    });
}

// MoveTo(row, column): the cells move (the engine's move_cells); this range keeps its own area.
void move_to(void* self, int32_t row, int32_t column) {
    call_void([&] {
        RangeAt r = range_at(self);
        r.sheet.move_cells(r.area, row, column);
    });
}

void* get_worksheet(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(worksheet_of(*range_at(self).range)); });
}

void* get_entire_row(void* self) {
    return call<void*>(nullptr, [&] {
        RangeAt r = range_at(self);
        return range_handle(*r.range, Area{r.area.first_row, 0, r.area.last_row, ::engine::kMaxColumn});
    });
}
void* get_entire_column(void* self) {
    return call<void*>(nullptr, [&] {
        RangeAt r = range_at(self);
        return range_handle(*r.range, Area{0, r.area.first_column, ::engine::kMaxRow, r.area.last_column});
    });
}

void* get_offset(void* self, int32_t rows, int32_t columns) {
    return call<void*>(nullptr, [&] {
        RangeAt r = range_at(self);
        Area moved = ::engine::make_area(int64_t(r.area.first_row) + rows, int64_t(r.area.first_column) + columns,
                                         int64_t(r.area.last_row) + rows, int64_t(r.area.last_column) + columns);
        return range_handle(*r.range, moved);
    });
}

void* get_cell_or_null(void* self, int32_t row_offset, int32_t column_offset) {
    return call<void*>(nullptr, [&] {
        RangeAt r = range_at(self);
        int64_t row = int64_t(r.area.first_row) + row_offset, column = int64_t(r.area.first_column) + column_offset;
        ::engine::check_cell(row, column);
        if (r.sheet.find_cell(static_cast<int32_t>(row), static_cast<int32_t>(column)) == nullptr)
            return static_cast<void*>(nullptr);
        return cell_handle(*r.range, static_cast<int32_t>(row), static_cast<int32_t>(column));
    });
}

bool is_intersect(void* self, void* other) {
    return call<bool>(false, [&] {
        RangeAt r = range_at(self);
        auto that = argument_as<RangeObject>(other, "range");
        return that->sheet_ref() == r.range->sheet_ref() && that->area().intersects(r.area);
    });
}

// The common area, None when the ranges do not meet (or lie on different sheets).
void* intersect(void* self, void* other) {
    return call<void*>(nullptr, [&] {
        RangeAt r = range_at(self);
        auto that = argument_as<RangeObject>(other, "range");
        const Area& b = that->area();
        if (that->sheet_ref() != r.range->sheet_ref() || !b.intersects(r.area))
            return static_cast<void*>(nullptr);
        return range_handle(*r.range, Area{std::max(r.area.first_row, b.first_row), std::max(r.area.first_column, b.first_column),
                                           std::min(r.area.last_row, b.last_row), std::min(r.area.last_column, b.last_column)});
    });
}

// Copies of one range into this one (its first cell the target's first cell), as the engine's
// paste: everything, data (values and formulas) or values only.
void copy_from(RangeAt& r, void* source, ::engine::PasteOptions options) {
    auto from = argument_as<RangeObject>(source, "range");
    r.sheet.paste(from->sheet(), from->area(), {r.area.first_row, r.area.first_column}, options);
}

::engine::PasteOptions paste_of(::engine::PasteType type) {
    ::engine::PasteOptions options;
    options.type = type;
    return options;
}

void copy(void* self, void* source) {
    call_void([&] {
        RangeAt r = range_at(self);
        copy_from(r, source, {});
    });
}
void copy_with_options(void* self, void* source, void* options) {
    call_void([&] {
        RangeAt r = range_at(self);
        copy_from(r, source, paste_options(options));
    });
}
void copy_data(void* self, void* source) {
    call_void([&] {
        RangeAt r = range_at(self);
        copy_from(r, source, paste_of(::engine::PasteType::Formulas));
    });
}
void copy_value(void* self, void* source) {
    call_void([&] {
        RangeAt r = range_at(self);
        copy_from(r, source, paste_of(::engine::PasteType::Values));
    });
}

const EngineClass<api::Range::type> kRange = {
    ENGINE_METHOD(api::Range::get_FirstRow, get_first_row),
    ENGINE_METHOD(api::Range::get_FirstColumn, get_first_column),
    ENGINE_METHOD(api::Range::get_RowCount, get_row_count),
    ENGINE_METHOD(api::Range::get_ColumnCount, get_column_count),
    ENGINE_METHOD(api::Range::get_CellCount, get_cell_count),
    ENGINE_METHOD(api::Range::get_Address, get_address),
    ENGINE_METHOD(api::Range::get_RefersTo, get_refers_to),
    ENGINE_METHOD(api::Range::get_Name, get_name),
    ENGINE_METHOD(api::Range::set_Name, set_name),
    ENGINE_METHOD(api::Range::get_Value, get_value),
    ENGINE_METHOD(api::Range::set_Value, set_value),
    ENGINE_METHOD(api::Range::call_000_PutValue, put_value),
    ENGINE_METHOD(api::Range::call_000_MoveTo, move_to),
    ENGINE_METHOD(api::Range::call_000_Merge, merge),
    ENGINE_METHOD(api::Range::call_000_UnMerge, un_merge),
    ENGINE_METHOD(api::Range::get_Worksheet, get_worksheet),
    ENGINE_METHOD(api::Range::get_EntireRow, get_entire_row),
    ENGINE_METHOD(api::Range::get_EntireColumn, get_entire_column),
    ENGINE_METHOD(api::Range::call_000_GetOffset, get_offset),
    ENGINE_METHOD(api::Range::call_000_GetCellOrNull, get_cell_or_null),
    ENGINE_METHOD(api::Range::call_000_IsIntersect, is_intersect),
    ENGINE_METHOD(api::Range::call_000_Intersect, intersect),
    ENGINE_METHOD(api::Range::call_000_Copy, copy_with_options),
    ENGINE_METHOD(api::Range::call_001_Copy, copy),
    ENGINE_METHOD(api::Range::call_000_CopyData, copy_data),
    ENGINE_METHOD(api::Range::call_000_CopyValue, copy_value),
};

}  // namespace

::engine::PasteOptions paste_options(void* options) {
    ::engine::PasteOptions out;
    if (options == nullptr)
        return out;
    receiver_as<clr::Object>(options, type_index("Orvane.Tabrix.PasteOptions"));
    static const auto get_type = default_delegate(api::PasteOptions::get_PasteType);
    static const auto get_skip_blanks = default_delegate(api::PasteOptions::get_SkipBlanks);
    static const auto get_only_visible = default_delegate(api::PasteOptions::get_OnlyVisibleDuvov);
    static const auto get_transpose = default_delegate(api::PasteOptions::get_Transpose);
    static const auto get_operation = default_delegate(api::PasteOptions::get_OperationType);
    const int32_t operation = get_operation(options);
    if (operation != 0)
        throw_not_supported("PasteOptions.OperationType " + std::to_string(operation) +
                            " is not supported: a copy pastes its cells without an operation (PasteOperationType.NONE).");
    out.type = static_cast<::engine::PasteType>(get_type(options));
    out.skip_blanks = get_skip_blanks(options);
    out.only_visible = get_only_visible(options);
    out.transpose = get_transpose(options);
    return out;
}

}  // namespace bridge
}  // namespace interop

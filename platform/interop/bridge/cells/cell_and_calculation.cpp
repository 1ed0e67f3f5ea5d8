// Orvane.Tabrix.Cell and the value, formula and calculation members around it (Duvov access,
// Workbook and Worksheet calculation) over the engine.
#include "engine/ascii.h"
#include "engine_cells.h"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/number_format.h"
#include "engine/typed_text.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::CellType;
using ::engine::CellValue;
using ::engine::Syntax;

// The receiver of a delegate on a cell: its sheet and position, checked usable. The cell trampoline's
// deferred cell gives them without the cell's object, which cell() makes when a delegate needs it;
// any other receiver is the cell object itself.
struct At {
    // Kept because a deferred cell has no object yet: cell() goes back to this pointer when it has
    // to make one. It must stay valid as long as the At is in use, so an At is made inside a
    // delegate and dies with it.
    void* self;
    // For a receiver that is a cell object, this holds the Receiver for the life of the At, so the
    // object that gave the sheet and position stays held while the delegate works.
    std::optional<Receiver<CellObject>> object;  // not yet made for a deferred cell
    ::engine::Worksheet& sheet;
    // Copied when the At is made, so delegates that need just the position or the sheet never make
    // the cell's object.
    int32_t row, column;

    // Makes the object on the first call and returns the same one after that, so calling it twice
    // in one delegate, as get_comment does, resolves the receiver once. The reference is good only
    // while this At lives.
    CellObject& cell() {
        if (!object)
            object.emplace(receiver_as<CellObject>(self));
        return **object;
    }
};

// The way into a cell's delegates: it turns the receiver into an At, first trying the deferred
// form and then the cell object. Call it inside the call or call_void lambda, as the delegates
// here do, since resolving the receiver can throw.
At at(void* self) {
    DeferredCell deferred;
    if (resolved_cell(self, deferred)) {
        // This branch never goes through receiver_as, so the check has to be made here, and before
        // sheet_ref() is dereferenced on the next line.
        deferred.cells->check_usable();
        return At{self, std::nullopt, *deferred.cells->sheet_ref(), deferred.row, deferred.column};
    }
    Receiver<CellObject> cell = receiver_as<CellObject>(self);
    // The reference is taken before the move below. Braced initialisers run left to right, so by
    // the time the sheet and position are read `cell` has already been moved into the At.
    CellObject& object = *cell;
    return At{self, std::move(cell), *object.sheet_ref(), object.row(), object.column()};
}

::engine::DateSystem system_of(const At& a) { return a.sheet.workbook().date_system(); }

// ---- values -------------------------------------------------------------------------------------

void put_bool(void* self, bool value) {
    call_void([&] {
        At a = at(self);
        a.sheet.set_value(a.row, a.column, CellValue::boolean(value));
    });
}

void put_int(void* self, int32_t value) {
    call_void([&] {
        At a = at(self);
        a.sheet.set_value(a.row, a.column, CellValue::integer(value));
    });
}

void put_double(void* self, double value) {
    // Unlike the bool and int overloads, which name their CellValue kind directly, a double goes
    // through cell_number, which makes the value to store.
    call_void([&] {
        At a = at(self);
        a.sheet.set_value(a.row, a.column, cell_number(value));
    });
}

// A text as it would be typed (engine/typed_text.h) when converting; None empties the cell.
void put_text(At& a, const StringArg* value, bool convert, bool set_style) {
    std::string text;
    // None and an empty text part ways here: None stores an empty value and returns, while ""
    // carries on to put_typed_text like other text.
    if (!optional_text(value, text)) {
        a.sheet.set_value(a.row, a.column, CellValue());
        return;
    }
    // Runs before the store, so a text it throws on leaves the cell as it was. It must also come
    // before the next statement, which moves the text away.
    check_cell_text(a.sheet, a.row, a.column, text);
    ::engine::put_typed_text(a.sheet, a.row, a.column, std::move(text), convert, set_style);
}

void put_string_3(void* self, const StringArg* value, bool convert, bool set_style) {
    call_void([&] {
        At a = at(self);
        put_text(a, value, convert, set_style);
    });
}

// Converts on request but never touches the style: PutValue("12", true) reaches put_text with
// convert true and set_style false.
void put_string_2(void* self, const StringArg* value, bool convert) {
    call_void([&] {
        At a = at(self);
        put_text(a, value, convert, false);
    });
}

// The plain overload asks for no conversion, so PutValue("12") is stored with convert false, while
// PutValue("12", true) goes in as if typed.
void put_string(void* self, const StringArg* value) {
    call_void([&] {
        At a = at(self);
        put_text(a, value, false, false);
    });
}

void put_datetime(void* self, int64_t word) {
    call_void([&] {
        At a = at(self);
        // The serial depends on the workbook's date system, so it is worked out from this cell's
        // own workbook. The getters pass the same system when they turn a serial back into a date.
        CellValue value = CellValue::date_time(cell_serial_of(word, system_of(a)));
        a.sheet.set_value(a.row, a.column, value);
    });
}

void put_object(void* self, const VariantArg* value) {
    call_void([&] {
        At a = at(self);
        clr::ObjectRef object = model::from_variant(value);
        // Durations are tried first because they have their own setter on the sheet; from_object
        // and the text check below are for the other kinds of object.
        if (const std::optional<double> days = duration_days(object))
            return a.sheet.set_duration(a.row, a.column, *days);
        CellValue v = from_object(object, system_of(a));
        // The value is checked while `v` still holds it, since the next line moves it into the
        // sheet. A throw here or in from_object leaves the cell unchanged.
        check_cell_text(a.sheet, a.row, a.column, v);
        a.sheet.set_value(a.row, a.column, std::move(v));
    });
}

PyRef get_value(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        // Reads typed_value, as get_type does, so the Python object and the reported type come
        // from the same view of the cell. The numeric and logical getters read value() instead.
        return to_python(a.sheet.typed_value(a.row, a.column), system_of(a));
    });
}

void set_value(void* self, const VariantArg* value) { put_object(self, value); }

// CellValueType: IsBool 0, IsDateTime 1, IsError 2, IsNull 3, IsNumeric 4, IsString 5.
int32_t value_type(const CellValue& v) {
    // Int and Double both map to 4, so a caller can't tell them apart by type. The numbers belong
    // to the API's enum, not to CellType, so reordering CellType must not change them.
    switch (v.type()) {
    case CellType::Bool: return 0;
    case CellType::DateTime: return 1;
    case CellType::Error: return 2;
    case CellType::Empty: return 3;
    case CellType::Int:
    case CellType::Double: return 4;
    case CellType::String: return 5;
    }
    // Reached only by a CellType that no case above names. get_type passes the same 6 to call as
    // its first argument.
    return 6;
}

int32_t get_type(void* self) {
    return call<int32_t>(6, [&] {
        At a = at(self);
        return value_type(a.sheet.typed_value(a.row, a.column));
    });
}

bool get_is_error_value(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        return a.sheet.value(a.row, a.column).type() == CellType::Error;
    });
}

bool get_is_numeric_value(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        CellType type = a.sheet.value(a.row, a.column).type();
        // Dates count as numeric here although value_type gives a DateTime 1 and not 4, so a cell
        // can be of date type and numeric at once. Logical values and numeric texts are not
        // counted.
        return type == CellType::Int || type == CellType::Double || type == CellType::DateTime;
    });
}

// The number a cell holds (numbers, dates and logical values); System.InvalidOperationException for
// text, errors and empty cells... except that an empty cell reads as 0 and a numeric text as its number.
double number_of(At& a, const char* what) {
    CellValue v = a.sheet.value(a.row, a.column);
    // The shared conversion behind the int, double, float and logical getters. A case either
    // returns a number or breaks out to the throw at the end: an empty cell gives 0, true gives 1,
    // and a text "12" that parses gives 12. `what` is used only in the message.
    switch (v.type()) {
    case CellType::Empty: return 0;
    case CellType::Bool: return v.as_bool() ? 1 : 0;
    case CellType::Int: return static_cast<double>(v.as_int());
    case CellType::Double:
    case CellType::DateTime: return v.as_double();
    case CellType::String: {
        double number = 0;
        // The date system is passed along with the text. If the parse fails, the case breaks and
        // the cell is refused like an error value.
        if (::engine::parse_number_text(v.as_string(), system_of(a), number))
            return number;
        break;
    }
    case CellType::Error: break;
    }
    throw_invalid_operation("The value of cell " + ::engine::cell_name(a.row, a.column) + " cannot be read as " + what +
                            ".");
}

int32_t get_int_value(void* self) {
    return call<int32_t>(0, [&] {
        At a = at(self);
        CellValue v = a.sheet.value(a.row, a.column);
        // Types other than Int take number_of's rules, so an empty cell gives 0 and a logical true
        // gives 1 rather than an exception.
        double number = v.type() == CellType::Int ? static_cast<double>(v.as_int()) : number_of(a, "an integer");
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The upper bound is exclusive: 2147483647.9 passes and becomes 2147483647, while
        // 2147483648 throws. Casting a number outside the range would be undefined behaviour.
        if (!(number >= -2147483648.0 && number < 2147483648.0))
            throw clr::Exception("System.OverflowException", "The value of cell " + ::engine::cell_name(a.row, a.column) +
                                                                 " is out of the range of a 32-bit integer.");
        // The cast drops the fraction towards zero and does not round: 2.9 gives 2 and -2.9 gives
        // -2.
        return static_cast<int32_t>(number);
    });
}

double get_double_value(void* self) {
    return call<double>(0, [&] {
        At a = at(self);
        return number_of(a, "a number");
    });
}

float get_float_value(void* self) {
    return call<float>(0, [&] {
        At a = at(self);
        // Narrowing can lose digits that get_double_value keeps: 16777217 comes back as 16777216.
        return static_cast<float>(number_of(a, "a number"));
    });
}

bool get_bool_value(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        CellValue v = a.sheet.value(a.row, a.column);
        // Three readings in order: a logical value as it is, then the words TRUE and FALSE, then
        // whatever number_of makes of the cell. An empty cell therefore reads as false and 0.5 as
        // true.
        if (v.type() == CellType::Bool)
            return v.as_bool();
        // The words must be tried before number_of, which throws for text that is not a number.
        // Case does not matter, so "true" matches, but the whole text must: " TRUE" with a leading
        // space falls through to number_of.
        if (v.type() == CellType::String) {
            const std::string upper = ::engine::ascii_upper(v.as_string());
            if (upper == "TRUE" || upper == "FALSE")
                return upper == "TRUE";
        }
        return number_of(a, "a logical value") != 0;
    });
}

void get_datetime_value(void* self, DateTimeRecord* out) {
    call_void([&] {
        At a = at(self);
        CellValue v = a.sheet.value(a.row, a.column);
        // Stricter than number_of: an empty cell, a logical value or a text throws here, even a
        // text that would parse as a number. A plain number is accepted and read as a serial in
        // the workbook's date system.
        if (v.type() != CellType::DateTime && v.type() != CellType::Int && v.type() != CellType::Double)
            throw_invalid_operation("The value of cell " + ::engine::cell_name(a.row, a.column) + " is not a date.");
        fill_datetime(out, v.as_double(), system_of(a));
    });
}

PyRef get_string_value(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        return new_text(a.sheet.string_value(a.row, a.column));
    });
}

PyRef get_display_string_value(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        return new_text(a.sheet.display_string_value(a.row, a.column));
    });
}

PyRef get_string_value_without_format(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        return new_text(a.sheet.unformatted_string_value(a.row, a.column));
    });
}

// CellValueFormatStrategy: 0 none (raw), 1 the cell style, 2 the display style; other values as 1.
PyRef get_string_value_by(void* self, int32_t strategy) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        return new_text(strategy == 0 ? a.sheet.unformatted_string_value(a.row, a.column) : a.sheet.string_value(a.row, a.column));
    });
}

// ---- formulas -----------------------------------------------------------------------------------

void set_formula_text(At& a, const StringArg* value, Syntax syntax) {
    std::string formula;
    // None and "" both clear the cell's contents instead of setting an empty formula.
    // set_formula_value relies on this when it asks afterwards whether the cell holds a formula.
    if (!optional_text(value, formula) || formula.empty()) {
        a.sheet.clear_contents(::engine::Area::cell(a.row, a.column));
        return;
    }
    a.sheet.set_formula(a.row, a.column, formula, syntax);
}

PyRef get_formula(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        std::string formula = a.sheet.formula(a.row, a.column, Syntax::A1);
        // The engine gives an empty text for a cell with no formula; Python sees that as None, not
        // as "".
        return formula.empty() ? py_none() : new_text(formula);
    });
}

void set_formula(void* self, const StringArg* value) {
    call_void([&] {
        At a = at(self);
        set_formula_text(a, value, Syntax::A1);
    });
}

PyRef get_r1c1_formula(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        std::string formula = a.sheet.formula(a.row, a.column, Syntax::R1C1);
        return formula.empty() ? py_none() : new_text(formula);
    });
}

void set_r1c1_formula(void* self, const StringArg* value) {
    call_void([&] {
        At a = at(self);
        set_formula_text(a, value, Syntax::R1C1);
    });
}

PyRef get_formula_of(void* self, bool r1c1, bool) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        // r1c1 picks the notation of the returned text. The second flag is unnamed and plays no
        // part in the result.
        std::string formula = a.sheet.formula(a.row, a.column, r1c1 ? Syntax::R1C1 : Syntax::A1);
        return formula.empty() ? py_none() : new_text(formula);
    });
}

// SetFormula(formula, value): the value given is the result shown until the next calculation.
void set_formula_value(At& a, const StringArg* formula, Syntax syntax, const VariantArg* value) {
    CellValue cached;
    // Two forms mean that no value was given: a null pointer, and a Python object variant with no
    // payload.
    bool has_value = value != nullptr && !(value->code == kPyObject && value->payload == nullptr);
    // Converted before the formula is set, so a value that cannot be converted throws while the
    // cell still has its old contents.
    if (has_value)
        cached = from_variant(value, system_of(a));
    set_formula_text(a, formula, syntax);
    // formula_kind is asked after the formula is set, because an empty formula text has just
    // cleared the cell and there is then nothing to attach a result to. With automatic calculation
    // off, SetFormula("=1+1", 5) shows 5 until the workbook is calculated; with it on, the 5 is
    // dropped.
    if (has_value && cached.type() != CellType::Empty && a.sheet.formula_kind(a.row, a.column) != ::engine::FormulaKind::None &&
        !a.sheet.workbook().auto_calculate())
        a.sheet.set_cached_value(a.row, a.column, cached);
}

void set_formula_2(void* self, const StringArg* formula, const VariantArg* value) {
    call_void([&] {
        At a = at(self);
        set_formula_value(a, formula, Syntax::A1, value);
    });
}

void set_formula_4(void* self, const StringArg* formula, bool r1c1, bool, const VariantArg* value) {
    call_void([&] {
        At a = at(self);
        set_formula_value(a, formula, r1c1 ? Syntax::R1C1 : Syntax::A1, value);
    });
}

void set_formula_options(void* self, const StringArg* formula, void* options, const VariantArg* value) {
    call_void([&] {
        At a = at(self);
        // Null is accepted; anything else must be a FormulaParseOptions object. The check comes
        // before the cell is changed, so a wrong type leaves it alone.
        if (options != nullptr)
            receiver_as<clr::Object>(options, type_index("Orvane.Tabrix.FormulaParseOptions"));
        set_formula_value(a, formula, Syntax::A1, value);
    });
}

::engine::Area formula_area(At& a, int32_t rows, int32_t columns) {
    return sized_area(a.row, a.column, rows, columns);
}

void array_formula(void* self, const StringArg* formula, int32_t rows, int32_t columns, Syntax syntax) {
    call_void([&] {
        At a = at(self);
        // The area and the text are both arguments of one call, and C++ leaves their order open,
        // so when both are bad either may be reported. Unlike set_formula_text, there is no branch
        // here that clears the cell.
        a.sheet.set_array_formula(formula_area(a, rows, columns), text(formula, "arrayFormula"), syntax);
    });
}

// The array formula overloads all end in array_formula. This one lets the caller pick the notation
// by r1c1; the ones below fix it to A1.
void set_array_formula_5(void* self, const StringArg* f, int32_t rows, int32_t columns, bool r1c1, bool) {
    array_formula(self, f, rows, columns, r1c1 ? Syntax::R1C1 : Syntax::A1);
}
void set_array_formula_3(void* self, const StringArg* f, int32_t rows, int32_t columns) {
    array_formula(self, f, rows, columns, Syntax::A1);
}
void set_array_formula_opts(void* self, const StringArg* f, int32_t rows, int32_t columns, void*) {
    array_formula(self, f, rows, columns, Syntax::A1);
}
void set_array_formula_values(void* self, const StringArg* f, int32_t rows, int32_t columns, void*, const VariantArg*) {
    array_formula(self, f, rows, columns, Syntax::A1);
}

void shared_formula(void* self, const StringArg* formula, int32_t rows, int32_t columns, Syntax syntax) {
    call_void([&] {
        At a = at(self);
        // Follows array_formula step for step, with the engine's shared formula call and its own
        // argument name for errors. A change to how one checks its arguments most likely belongs
        // in the other too.
        a.sheet.set_shared_formula(formula_area(a, rows, columns), text(formula, "sharedFormula"), syntax);
    });
}

void set_shared_formula_5(void* self, const StringArg* f, int32_t rows, int32_t columns, bool r1c1, bool) {
    shared_formula(self, f, rows, columns, r1c1 ? Syntax::R1C1 : Syntax::A1);
}
void set_shared_formula_3(void* self, const StringArg* f, int32_t rows, int32_t columns) {
    shared_formula(self, f, rows, columns, Syntax::A1);
}
void set_shared_formula_opts(void* self, const StringArg* f, int32_t rows, int32_t columns, void*) {
    shared_formula(self, f, rows, columns, Syntax::A1);
}
void set_shared_formula_values(void* self, const StringArg* f, int32_t rows, int32_t columns, void*, const VariantArg*) {
    shared_formula(self, f, rows, columns, Syntax::A1);
}

// NumberCategoryType: what the cell's number format shows a number as.
int32_t get_number_category(void* self) {
    return call<int32_t>(0, [&] {
        At a = at(self);
        // Worked out from the number format alone. The value is not looked at, so an empty cell or
        // a text with a date format still reports that format's category.
        return static_cast<int32_t>(::engine::number_category(a.sheet.number_format(a.row, a.column)));
    });
}

bool get_is_formula(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        // Any kind but None counts, so array members and cells of a shared formula are formulas
        // too, not just cells with a formula of their own.
        return a.sheet.formula_kind(a.row, a.column) != ::engine::FormulaKind::None;
    });
}

bool get_is_array_formula(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        ::engine::FormulaKind kind = a.sheet.formula_kind(a.row, a.column);
        // Both the anchor and the other cells of the array count. For an array over A1:B2 this is
        // true in four cells, while get_is_array_header is true in the anchor alone. It also
        // serves IsInArray.
        return kind == ::engine::FormulaKind::ArrayAnchor || kind == ::engine::FormulaKind::ArrayMember;
    });
}

bool get_is_array_header(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        return a.sheet.formula_kind(a.row, a.column) == ::engine::FormulaKind::ArrayAnchor;
    });
}

// Whether the cell's formula reads a linked workbook's cells or names.
bool get_contains_external_link(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        const ::engine::Cell* cell = a.sheet.find_cell(a.row, a.column);
        // A cell that is not stored or has no formula is answered here, before formula_at is
        // called on it.
        if (cell == nullptr || !cell->has_formula())
            return false;
        ::engine::formula::Formula scratch;
        // These lists hold bare pointers into the formula's tree, which may live in `scratch`, so
        // `scratch` has to stay in scope until both loops are done.
        std::vector<const ::engine::formula::Ref*> refs;
        std::vector<const ::engine::formula::Node*> names;
        ::engine::formula::collect_references(cell->formula_at({a.row, a.column}, scratch).root, refs, names);
        // Sheet ids below -1 stand for linked workbooks: -2 counts, while -1 and ordinary ids from
        // 0 up do not. A reference whose sheet was deleted is passed over.
        for (const ::engine::formula::Ref* ref : refs)
            if (ref->sheet_id < -1 && !ref->sheet_deleted)
                return true;
        // A formula can reach another workbook through a name without any direct reference, so
        // names are looked at as well, by the same -1 limit.
        for (const ::engine::formula::Node* name : names)
            if (name->name_sheet_id < -1)
                return true;
        return false;
    });
}

bool get_is_shared_formula(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        return a.sheet.formula_kind(a.row, a.column) == ::engine::FormulaKind::Shared;
    });
}

// The array formula's area; a cell outside any array gives its own one-cell area.
void* get_array_range(void* self) {
    return call<void*>(nullptr, [&] {
        At a = at(self);
        ::engine::Area area;
        if (!a.sheet.array_area(a.row, a.column, area))
            area = ::engine::Area::cell(a.row, a.column);
        return new_cell_area(area);
    });
}

void remove_array_formula(void* self, bool leave_normal_formula) {
    call_void([&] {
        At a = at(self);
        ::engine::Area area;
        // The lookup is made for its answer only: the area is not used afterwards. It lets a cell
        // outside any array get an exception naming the cell before the engine is asked to remove
        // anything.
        if (!a.sheet.array_area(a.row, a.column, area))
            throw_invalid_operation("Cell " + ::engine::cell_name(a.row, a.column) + " is not part of an array formula.");
        a.sheet.remove_array_formula(a.row, a.column, leave_normal_formula);
    });
}

// Calculate(options) / Calculate(ignore_error, custom_function): the workbook's formulas are
// calculated (the cell's result depends on them).
void cell_calculate(void* self, void*) {
    // The temporary At lives to the end of the full expression, so the receiver stays held while
    // the calculation runs.
    call_void([&] { at(self).sheet.workbook().calculate(); });
}
void cell_calculate_2(void* self, bool, const VariantArg*) {
    call_void([&] { at(self).sheet.workbook().calculate(); });
}

// ---- position and relations ---------------------------------------------------------------------

int32_t get_row(void* self) {
    return call<int32_t>(0, [&] { return at(self).row; });
}
int32_t get_column(void* self) {
    return call<int32_t>(0, [&] { return at(self).column; });
}
PyRef get_name(void* self) {
    return call<PyRef>(nullptr, [&] {
        At a = at(self);
        return new_text(::engine::cell_name(a.row, a.column));
    });
}
void* get_worksheet(void* self) {
    // Needs the cell's object and not just its sheet, so a deferred cell gets its object made
    // here.
    return call<void*>(nullptr, [&] { return handle_of(worksheet_of(at(self).cell())); });
}

bool get_is_merged(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        ::engine::Area area;
        return a.sheet.merged_area_at(a.row, a.column, area);
    });
}

void* get_merged_range(void* self) {
    return call<void*>(nullptr, [&] {
        At a = at(self);
        ::engine::Area area;
        // Null means the cell is not merged. The cast is needed because the lambda's return type
        // is deduced, and a bare nullptr would not match the void* of the other return.
        if (!a.sheet.merged_area_at(a.row, a.column, area))
            return static_cast<void*>(nullptr);
        // The object is made only once a merged area is found, so asking about an unmerged
        // deferred cell does not create one.
        return range_handle(a.cell(), area);
    });
}

void* get_comment(void* self) {
    return call<void*>(nullptr, [&] {
        At a = at(self);
        long index = a.sheet.comment_index(a.row, a.column);
        // The negative index has to be caught before the cast to size_t below, which would turn -1
        // into a huge index.
        if (index < 0)
            return static_cast<void*>(nullptr);
        // The comment object is given an index among the sheet's comments, not the cell's
        // position.
        return handle_of(std::make_shared<CommentObject>(a.cell().root(), a.cell().sheet_ref(), static_cast<size_t>(index)));
    });
}

// Whether the cell's text is held in runs of their own fonts (a file's rich text).
bool is_rich_text(void* self) {
    return call<bool>(false, [&] {
        At a = at(self);
        return a.sheet.text_runs(a.row, a.column) != nullptr;
    });
}

// Copy(cell): this cell takes the other's value or formula (references moved) and style.
void cell_copy(void* self, void* source) {
    call_void([&] {
        At a = at(self);
        auto from = argument_as<CellObject>(source, "cell");
        // Copying a cell onto itself does nothing and returns before paste is called with the same
        // source and destination.
        if (from->equals(a.cell()))
            return;
        // The source sheet is passed along, so the other cell may be on a different sheet from
        // this one.
        a.sheet.paste(from->sheet(), ::engine::Area::cell(from->row(), from->column()), {a.row, a.column});
    });
}

bool cell_equals(void* self, void* other) {
    return call<bool>(false, [&] {
        At a = at(self);
        // The extra true, which cell_copy does not pass, lets a null argument through; the next
        // line then answers false without dereferencing it.
        auto cell = argument_as<CellObject>(other, "cell", true);
        return cell != nullptr && cell->equals(a.cell());
    });
}

// Binds each API member to its delegate, whose parameters must fit that overload. Digits in
// delegate names are not overload indexes: put_string_2 serves call_004. Some delegates serve two
// members, so changing get_formula also changes FormulaLocal. Entries made with ENGINE_CELL may be
// handed a deferred cell, which is why the delegates go through at() and not receiver_as.
const EngineClass<api::Cell::type> kCell = {
    ENGINE_METHOD(api::Cell::call_000_IsRichText, is_rich_text),
    ENGINE_CELL(api::Cell::call_000_PutValue, put_bool),
    ENGINE_CELL(api::Cell::call_001_PutValue, put_int),
    ENGINE_CELL(api::Cell::call_002_PutValue, put_double),
    ENGINE_CELL(api::Cell::call_003_PutValue, put_string_3),
    ENGINE_CELL(api::Cell::call_004_PutValue, put_string_2),
    ENGINE_CELL(api::Cell::call_005_PutValue, put_string),
    ENGINE_CELL(api::Cell::call_006_PutValue, put_datetime),
    ENGINE_CELL(api::Cell::call_007_PutValue, put_object),
    ENGINE_CELL(api::Cell::get_Value, get_value),
    ENGINE_CELL(api::Cell::set_Value, set_value),
    ENGINE_CELL(api::Cell::get_Type, get_type),
    ENGINE_CELL(api::Cell::get_IsErrorValue, get_is_error_value),
    ENGINE_CELL(api::Cell::get_IsNumericValue, get_is_numeric_value),
    ENGINE_CELL(api::Cell::get_IntValue, get_int_value),
    ENGINE_CELL(api::Cell::get_DoubleValue, get_double_value),
    ENGINE_CELL(api::Cell::get_FloatValue, get_float_value),
    ENGINE_CELL(api::Cell::get_BoolValue, get_bool_value),
    ENGINE_CELL(api::Cell::get_DateTimeValue, get_datetime_value),
    ENGINE_CELL(api::Cell::get_StringValue, get_string_value),
    ENGINE_CELL(api::Cell::get_DisplayStringValue, get_display_string_value),
    ENGINE_CELL(api::Cell::get_StringValueWithoutFormat, get_string_value_without_format),
    ENGINE_CELL(api::Cell::call_000_GetStringValue, get_string_value_by),
    ENGINE_METHOD(api::Cell::get_Formula, get_formula),
    ENGINE_METHOD(api::Cell::set_Formula, set_formula),
    ENGINE_METHOD(api::Cell::get_FormulaLocal, get_formula),
    ENGINE_METHOD(api::Cell::set_FormulaLocal, set_formula),
    ENGINE_METHOD(api::Cell::get_R1C1Formula, get_r1c1_formula),
    ENGINE_METHOD(api::Cell::set_R1C1Formula, set_r1c1_formula),
    ENGINE_METHOD(api::Cell::call_000_GetFormula, get_formula_of),
    ENGINE_METHOD(api::Cell::call_000_SetFormula, set_formula_2),
    ENGINE_METHOD(api::Cell::call_001_SetFormula, set_formula_4),
    ENGINE_METHOD(api::Cell::call_002_SetFormula, set_formula_options),
    ENGINE_METHOD(api::Cell::call_000_SetArrayFormula, set_array_formula_5),
    ENGINE_METHOD(api::Cell::call_001_SetArrayFormula, set_array_formula_3),
    ENGINE_METHOD(api::Cell::call_002_SetArrayFormula, set_array_formula_opts),
    ENGINE_METHOD(api::Cell::call_003_SetArrayFormula, set_array_formula_values),
    ENGINE_METHOD(api::Cell::call_000_SetSharedFormula, set_shared_formula_5),
    ENGINE_METHOD(api::Cell::call_001_SetSharedFormula, set_shared_formula_3),
    ENGINE_METHOD(api::Cell::call_002_SetSharedFormula, set_shared_formula_opts),
    ENGINE_METHOD(api::Cell::call_003_SetSharedFormula, set_shared_formula_values),
    ENGINE_METHOD(api::Cell::get_IsFormula, get_is_formula),
    ENGINE_METHOD(api::Cell::get_NumberCategoryType, get_number_category),
    ENGINE_METHOD(api::Cell::get_IsArrayFormula, get_is_array_formula),
    ENGINE_METHOD(api::Cell::get_IsInArray, get_is_array_formula),
    ENGINE_METHOD(api::Cell::get_IsArrayHeader, get_is_array_header),
    ENGINE_METHOD(api::Cell::get_IsSharedFormula, get_is_shared_formula),
    ENGINE_METHOD(api::Cell::get_ContainsExternalLink, get_contains_external_link),
    ENGINE_METHOD(api::Cell::call_000_GetArrayRange, get_array_range),
    ENGINE_METHOD(api::Cell::call_000_RemoveArrayFormula, remove_array_formula),
    ENGINE_METHOD(api::Cell::call_000_Calculate, cell_calculate),
    ENGINE_METHOD(api::Cell::call_001_Calculate, cell_calculate_2),
    ENGINE_CELL(api::Cell::get_Row, get_row),
    ENGINE_CELL(api::Cell::get_Column, get_column),
    ENGINE_CELL(api::Cell::get_Name, get_name),
    ENGINE_METHOD(api::Cell::get_Worksheet, get_worksheet),
    ENGINE_METHOD(api::Cell::get_IsMerged, get_is_merged),
    ENGINE_METHOD(api::Cell::call_000_GetMergedRange, get_merged_range),
    ENGINE_METHOD(api::Cell::get_Comment, get_comment),
    ENGINE_METHOD(api::Cell::call_000_Copy, cell_copy),
    ENGINE_METHOD(api::Cell::call_000_Equals, cell_equals),
};

// ---- calculation of the workbook and of formula texts -------------------------------------------

void workbook_calculate(void* self) {
    call_void([&] { receiver_as<WorkbookObject>(self)->book().calculate(); });
}
// Forwards to the plain overload, which does its own call_void, so no second wrapper is needed
// here.
void workbook_calculate_1(void* self, bool) { workbook_calculate(self); }
void workbook_calculate_2(void* self, bool, const VariantArg*) { workbook_calculate(self); }
void workbook_calculate_options(void* self, void* options) {
    call_void([&] {
        // The receiver is resolved before the options are looked at, so a bad workbook is reported
        // first, and a wrong options type stops the call before anything is calculated.
        auto wb = receiver_as<WorkbookObject>(self);
        if (options != nullptr)
            receiver_as<clr::Object>(options, type_index("Orvane.Tabrix.CalculationOptions"));
        wb->book().calculate();
    });
}

// The four overloads end in the same full calculation of the workbook and differ only in the
// arguments they accept.
const EngineClass<api::Workbook::type> kWorkbookCalculation = {
    ENGINE_METHOD(api::Workbook::call_000_CalculateFormula, workbook_calculate),
    ENGINE_METHOD(api::Workbook::call_001_CalculateFormula, workbook_calculate_1),
    ENGINE_METHOD(api::Workbook::call_002_CalculateFormula, workbook_calculate_2),
    ENGINE_METHOD(api::Workbook::call_003_CalculateFormula, workbook_calculate_options),
};

// Worksheet.CalculateFormula(text): the formula's value as if it stood in A1 of the sheet.
PyRef sheet_calculate_text(void* self, const StringArg* formula) {
    return call<PyRef>(nullptr, [&] {
        auto ws = receiver_as<WorksheetObject>(self);
        ::engine::Worksheet& sheet = ws->sheet();
        ::engine::Workbook& wb = sheet.workbook();
        // The sheet's index says which sheet the text is calculated for. The result goes back to
        // the caller, and nothing here stores it in a cell.
        CellValue v = wb.calculate_formula(text(formula, "formula"), static_cast<size_t>(sheet.index()));
        return to_python(v, wb.date_system());
    });
}
PyRef sheet_calculate_text_options(void* self, const StringArg* formula, void*) {
    return sheet_calculate_text(self, formula);
}
void sheet_calculate(void* self, bool, bool, const VariantArg*) {
    // Called on a sheet but calculates its whole workbook, so formulas on other sheets are brought
    // up to date as well.
    call_void([&] { receiver_as<WorksheetObject>(self)->sheet().workbook().calculate(); });
}
void sheet_calculate_options(void* self, void*, bool) {
    call_void([&] { receiver_as<WorksheetObject>(self)->sheet().workbook().calculate(); });
}

// One API name covers two jobs: the first two overloads return the value of a formula text, and
// the last two calculate the workbook and return nothing.
const EngineClass<api::Worksheet::type> kWorksheetCalculation = {
    ENGINE_METHOD(api::Worksheet::call_000_CalculateFormula, sheet_calculate_text),
    ENGINE_METHOD(api::Worksheet::call_001_CalculateFormula, sheet_calculate_text_options),
    ENGINE_METHOD(api::Worksheet::call_002_CalculateFormula, sheet_calculate),
    ENGINE_METHOD(api::Worksheet::call_003_CalculateFormula, sheet_calculate_options),
};

}  // namespace
}  // namespace bridge
}  // namespace interop

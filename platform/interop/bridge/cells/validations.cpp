// Data validations: Orvane.Tabrix.Validation (one rule of a sheet over its areas) and
// Orvane.Tabrix.ValidationCollection (a sheet's validations, a typed list), over the engine sheet's
// rules, which files keep. The areas of rules and the typed arrays of them are here as well.
#include "sheet_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {

std::vector<::engine::Area> areas_without(const std::vector<::engine::Area>& areas, const ::engine::Area& cut) {
    std::vector<::engine::Area> out;
    for (const ::engine::Area& a : areas) {
        if (a.last_row < cut.first_row || a.first_row > cut.last_row || a.last_column < cut.first_column ||
            a.first_column > cut.last_column) {
            out.push_back(a);
            continue;
        }
        // Above and below the cut over the whole width, then left and right of it beside it.
        const int32_t top = std::max(a.first_row, cut.first_row), bottom = std::min(a.last_row, cut.last_row);
        if (a.first_row < cut.first_row)
            out.push_back({a.first_row, a.first_column, cut.first_row - 1, a.last_column});
        if (a.last_row > cut.last_row)
            out.push_back({cut.last_row + 1, a.first_column, a.last_row, a.last_column});
        if (a.first_column < cut.first_column)
            out.push_back({top, a.first_column, bottom, cut.first_column - 1});
        if (a.last_column > cut.last_column)
            out.push_back({top, cut.last_column + 1, bottom, a.last_column});
    }
    return out;
}

void* cell_area_array(const std::vector<::engine::Area>& areas) {
    const generic::ElementTag* tag = generic::element_by_tag("FAC80651");
    if (tag == nullptr)
        throw_not_supported("The API has no array of cell areas.");
    std::vector<clr::ObjectRef> items;
    for (const ::engine::Area& a : areas) {
        void* handle = new_cell_area(a);
        items.push_back(clr::target_of(handle));
        clr::free_handle(handle);
    }
    return handle_of(std::make_shared<generic::TypedArray>(*tag, std::move(items)));
}

std::string rule_text(const StringArg* value, bool formula) {
    std::string s;
    optional_text(value, s);
    if (formula && !s.empty() && s[0] == '=')
        s.erase(0, 1);
    return s;
}

::engine::CellPos rule_anchor(const std::vector<::engine::Area>& areas) {
    if (areas.empty())
        return {0, 0};
    return {areas.front().first_row, areas.front().first_column};
}

std::string rule_formula_at(const ::engine::Worksheet& sheet, const std::string& formula, ::engine::CellPos anchor,
                            ::engine::CellPos at, bool r1c1) {
    if (formula.empty() || (!r1c1 && at == anchor))
        return formula;
    const ::engine::formula::SheetNames& names = sheet.workbook().sheet_names();
    ::engine::formula::Formula f;
    try {
        f = ::engine::formula::parse_formula(formula, ::engine::Syntax::A1, names, {sheet.id(), anchor});
    } catch (const ::engine::EngineError&) {
        return formula;
    }
    ::engine::formula::translate_relative(f.root, at.row - anchor.row, at.column - anchor.column);
    std::string text = ::engine::formula::print_formula(f, r1c1 ? ::engine::Syntax::R1C1 : ::engine::Syntax::A1,
                                                        names, {sheet.id(), at});
    return text.empty() || text[0] != '=' ? text : text.substr(1);
}

std::string rule_formula_arg(const ::engine::Worksheet& sheet, const StringArg* value, ::engine::CellPos anchor,
                             bool r1c1) {
    std::string text = rule_text(value, true);
    if (!r1c1 || text.empty())
        return text;
    const ::engine::formula::SheetNames& names = sheet.workbook().sheet_names();
    const ::engine::formula::Host host{sheet.id(), anchor};
    std::string a1 = ::engine::formula::print_formula(
        ::engine::formula::parse_formula(text, ::engine::Syntax::R1C1, names, host), ::engine::Syntax::A1, names, host);
    return a1.empty() || a1[0] != '=' ? a1 : a1.substr(1);
}

std::vector<::engine::Area> area_array_arg(const VariantArg* value, const char* parameter) {
    bool present = false;
    std::vector<::engine::Area> out;
    for (const clr::ObjectRef& item : array_items(value, "Orvane.Tabrix.CellArea", present)) {
        if (!item)
            throw_argument_null(parameter);
        void* handle = clr::new_handle(item);
        VariantArg arg{kClrStruct, 0, handle};
        try {
            out.push_back(area_arg(&arg, parameter));
        } catch (...) {
            clr::free_handle(handle);
            throw;
        }
        clr::free_handle(handle);
    }
    return out;
}

namespace {

using ::engine::DataValidation;

constexpr const char* kValidationCollectionName = "Orvane.Tabrix.ValidationCollection";

class ValidationObject : public RuleObject<DataValidation> {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Validation";
    using RuleObject::RuleObject;
};

std::vector<std::shared_ptr<DataValidation>>& sheet_validations(::engine::Worksheet& sheet) {
    return sheet.rules().validations;
}

class ValidationsObject : public RuleList<ValidationObject, DataValidation> {
public:
    static constexpr const char* kClrName = kValidationCollectionName;
    ValidationsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : RuleList(bound_type(kValidationCollectionName), root, std::move(sheet), sheet_validations) {}
};

DataValidation& validation_of(void* self) { return receiver_as<ValidationObject>(self)->item(); }

// ---- properties ---------------------------------------------------------------------------------

const char* const kOperatorType = "Orvane.Tabrix.OperatorType";
const char* const kAlertType = "Orvane.Tabrix.ValidationAlertType";
const char* const kValidationType = "Orvane.Tabrix.ValidationType";

// ---- areas --------------------------------------------------------------------------------------

void add_areas(DataValidation& v, const std::vector<::engine::Area>& areas) {
    for (const ::engine::Area& a : areas)
        if (std::find(v.areas.begin(), v.areas.end(), a) == v.areas.end())
            v.areas.push_back(a);
}

void add_area(void* self, const VariantArg* cell_area) {
    call_void([&] { add_areas(validation_of(self), {area_arg(cell_area, "cellArea")}); });
}

void add_area_checked(void* self, const VariantArg* cell_area, bool, bool) { add_area(self, cell_area); }

void add_area_array(void* self, const VariantArg* areas, bool, bool) {
    call_void([&] {
        DataValidation& v = validation_of(self);
        add_areas(v, area_array_arg(areas, "areas"));
    });
}

void remove_area(void* self, const VariantArg* cell_area) {
    call_void([&] {
        DataValidation& v = validation_of(self);
        v.areas = areas_without(v.areas, area_arg(cell_area, "cellArea"));
    });
}

void remove_area_array(void* self, const VariantArg* areas) {
    call_void([&] {
        DataValidation& v = validation_of(self);
        for (const ::engine::Area& a : area_array_arg(areas, "areas"))
            v.areas = areas_without(v.areas, a);
    });
}

void remove_a_cell(void* self, int32_t row, int32_t column) {
    call_void([&] {
        DataValidation& v = validation_of(self);
        ::engine::check_cell(row, column);
        v.areas = areas_without(v.areas, {row, column, row, column});
    });
}

void* get_areas(void* self) {
    return call<void*>(nullptr, [&] { return cell_area_array(validation_of(self).areas); });
}

// ---- bounds as values ---------------------------------------------------------------------------

// A bound as a value: a number when its formula is one, else the formula's text (None for none).
template <std::string DataValidation::*Field>
PyRef value_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& f = validation_of(self).*Field;
        if (f.empty())
            return py_none();
        char* end = nullptr;
        const double number = std::strtod(f.c_str(), &end);
        if (end == f.c_str() + f.size() && std::isfinite(number))
            return to_python(::engine::CellValue::number(number), ::engine::DateSystem::D1900);
        return new_text(f);
    });
}

// A number, a logical value or a time sets the bound to that constant; a text is a formula.
template <std::string DataValidation::*Field>
void value_set(void* self, const VariantArg* value) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        const ::engine::CellValue c = from_variant(value, v->sheet().workbook().date_system());
        std::string text;
        if (c.is_numeric())
            text = ::engine::number_to_text(c.as_double());
        else if (c.type() == ::engine::CellType::Bool)
            text = c.as_bool() ? "TRUE" : "FALSE";
        else if (c.type() == ::engine::CellType::String)
            text = c.as_string().size() > 0 && c.as_string()[0] == '=' ? c.as_string().substr(1) : c.as_string();
        else if (!c.is_empty())
            throw_argument("A validation's bound is a number, a logical value, a time or a formula. (Parameter 'value')");
        v->item().*Field = std::move(text);
    });
}

// Copies another rule's settings into this one (its areas stay).
void validation_copy(void* self, void* source, void*) {
    call_void([&] {
        auto to = receiver_as<ValidationObject>(self);
        auto from = argument_as<ValidationObject>(source, "source");
        std::vector<::engine::Area> areas = to->item().areas;
        to->item() = from->item();
        to->item().areas = std::move(areas);
    });
}

// ---- formulas in a notation -----------------------------------------------------------------------

template <std::string DataValidation::*Field>
PyRef formula_get(void* self, bool r1c1, bool) {
    return call<PyRef>(nullptr, [&] {
        auto v = receiver_as<ValidationObject>(self);
        const DataValidation& item = v->item();
        const ::engine::CellPos anchor = rule_anchor(item.areas);
        return new_text(rule_formula_at(v->sheet(), item.*Field, anchor, anchor, r1c1));
    });
}

template <std::string DataValidation::*Field>
PyRef formula_get_at(void* self, bool r1c1, bool, int32_t row, int32_t column) {
    return call<PyRef>(nullptr, [&] {
        ::engine::check_cell(row, column);
        auto v = receiver_as<ValidationObject>(self);
        const DataValidation& item = v->item();
        return new_text(rule_formula_at(v->sheet(), item.*Field, rule_anchor(item.areas), {row, column}, r1c1));
    });
}

template <std::string DataValidation::*Field>
void formula_set(void* self, const StringArg* value, bool r1c1, bool) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        DataValidation& item = v->item();
        item.*Field = rule_formula_arg(v->sheet(), value, rule_anchor(item.areas), r1c1);
    });
}

// clang-format off
const EngineClass<api::Validation::type> kValidation = {
    ENGINE_METHOD(api::Validation::get_Operator, (rule_enum_get<ValidationObject, &DataValidation::op>)),
    ENGINE_METHOD(api::Validation::set_Operator, (rule_enum_set<ValidationObject, &DataValidation::op, &kOperatorType>)),
    ENGINE_METHOD(api::Validation::get_AlertStyle, (rule_enum_get<ValidationObject, &DataValidation::alert_style>)),
    ENGINE_METHOD(api::Validation::set_AlertStyle, (rule_enum_set<ValidationObject, &DataValidation::alert_style, &kAlertType>)),
    ENGINE_METHOD(api::Validation::get_Type, (rule_enum_get<ValidationObject, &DataValidation::type>)),
    ENGINE_METHOD(api::Validation::set_Type, (rule_enum_set<ValidationObject, &DataValidation::type, &kValidationType>)),
    ENGINE_METHOD(api::Validation::get_InputMessage, (rule_text_get<ValidationObject, &DataValidation::input_message>)),
    ENGINE_METHOD(api::Validation::set_InputMessage, (rule_text_set<ValidationObject, &DataValidation::input_message, false>)),
    ENGINE_METHOD(api::Validation::get_InputTitle, (rule_text_get<ValidationObject, &DataValidation::input_title>)),
    ENGINE_METHOD(api::Validation::set_InputTitle, (rule_text_set<ValidationObject, &DataValidation::input_title, false>)),
    ENGINE_METHOD(api::Validation::get_ErrorMessage, (rule_text_get<ValidationObject, &DataValidation::error_message>)),
    ENGINE_METHOD(api::Validation::set_ErrorMessage, (rule_text_set<ValidationObject, &DataValidation::error_message, false>)),
    ENGINE_METHOD(api::Validation::get_ErrorTitle, (rule_text_get<ValidationObject, &DataValidation::error_title>)),
    ENGINE_METHOD(api::Validation::set_ErrorTitle, (rule_text_set<ValidationObject, &DataValidation::error_title, false>)),
    ENGINE_METHOD(api::Validation::get_Formula1, (rule_text_get<ValidationObject, &DataValidation::formula1>)),
    ENGINE_METHOD(api::Validation::set_Formula1, (rule_text_set<ValidationObject, &DataValidation::formula1, true>)),
    ENGINE_METHOD(api::Validation::get_Formula2, (rule_text_get<ValidationObject, &DataValidation::formula2>)),
    ENGINE_METHOD(api::Validation::set_Formula2, (rule_text_set<ValidationObject, &DataValidation::formula2, true>)),
    ENGINE_METHOD(api::Validation::get_ShowInput, (rule_flag_get<ValidationObject, &DataValidation::show_input>)),
    ENGINE_METHOD(api::Validation::set_ShowInput, (rule_flag_set<ValidationObject, &DataValidation::show_input>)),
    ENGINE_METHOD(api::Validation::get_ShowError, (rule_flag_get<ValidationObject, &DataValidation::show_error>)),
    ENGINE_METHOD(api::Validation::set_ShowError, (rule_flag_set<ValidationObject, &DataValidation::show_error>)),
    ENGINE_METHOD(api::Validation::get_IgnoreBlank, (rule_flag_get<ValidationObject, &DataValidation::ignore_blank>)),
    ENGINE_METHOD(api::Validation::set_IgnoreBlank, (rule_flag_set<ValidationObject, &DataValidation::ignore_blank>)),
    ENGINE_METHOD(api::Validation::get_InCellDropDown, (rule_flag_get<ValidationObject, &DataValidation::in_cell_dropdown>)),
    ENGINE_METHOD(api::Validation::set_InCellDropDown, (rule_flag_set<ValidationObject, &DataValidation::in_cell_dropdown>)),
    ENGINE_METHOD(api::Validation::call_000_AddArea, add_area),
    ENGINE_METHOD(api::Validation::call_001_AddArea, add_area_checked),
    ENGINE_METHOD(api::Validation::call_000_AddAreas, add_area_array),
    ENGINE_METHOD(api::Validation::call_000_RemoveArea, remove_area),
    ENGINE_METHOD(api::Validation::call_000_RemoveAreas, remove_area_array),
    ENGINE_METHOD(api::Validation::call_000_RemoveACell, remove_a_cell),
    ENGINE_METHOD(api::Validation::get_Areas, get_areas),
    ENGINE_METHOD(api::Validation::call_000_GetFormula1, formula_get<&DataValidation::formula1>),
    ENGINE_METHOD(api::Validation::call_001_GetFormula1, formula_get_at<&DataValidation::formula1>),
    ENGINE_METHOD(api::Validation::call_000_GetFormula2, formula_get<&DataValidation::formula2>),
    ENGINE_METHOD(api::Validation::call_001_GetFormula2, formula_get_at<&DataValidation::formula2>),
    ENGINE_METHOD(api::Validation::call_000_SetFormula1, formula_set<&DataValidation::formula1>),
    ENGINE_METHOD(api::Validation::call_000_SetFormula2, formula_set<&DataValidation::formula2>),
    ENGINE_METHOD(api::Validation::get_Value1, value_get<&DataValidation::formula1>),
    ENGINE_METHOD(api::Validation::set_Value1, value_set<&DataValidation::formula1>),
    ENGINE_METHOD(api::Validation::get_Value2, value_get<&DataValidation::formula2>),
    ENGINE_METHOD(api::Validation::set_Value2, value_set<&DataValidation::formula2>),
    ENGINE_METHOD(api::Validation::call_000_Copy, validation_copy),
};
// clang-format on

// ---- the collection -----------------------------------------------------------------------------

std::shared_ptr<ValidationsObject> validations_of(void* self) { return receiver_as<ValidationsObject>(self); }

int32_t collection_add_new(std::shared_ptr<ValidationsObject> list, const std::vector<::engine::Area>& areas) {
    auto v = std::make_shared<DataValidation>();
    v->areas = areas;
    list->items().push_back(std::move(v));
    return static_cast<int32_t>(list->items().size() - 1);
}

int32_t collection_add(void* self) {
    return call<int32_t>(-1, [&] { return collection_add_new(validations_of(self), {}); });
}

int32_t collection_add_area(void* self, const VariantArg* ca) {
    return call<int32_t>(-1, [&] {
        ::engine::Area area = area_arg(ca, "ca");
        return collection_add_new(validations_of(self), {area});
    });
}

// The validation over a cell, null when there is none.
void* validation_at(ValidationsObject& list, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    for (const auto& v : list.items())
        for (const ::engine::Area& a : v->areas)
            if (a.contains(row, column))
                return handle_of(rule_object<ValidationObject>(list, v));
    return nullptr;
}

void* collection_in_cell(void* self, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&] { return validation_at(*validations_of(self), row, column); });
}

void* cell_get_validation(void* self) {
    return call<void*>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        return validation_at(*sheet_rule_list<ValidationsObject>(*cell), cell->row(), cell->column());
    });
}

// ---- a cell's value checked ---------------------------------------------------------------------

using ::engine::CellValue;
using ::engine::RuleOperator;
using ::engine::ValidationKind;

// The validation over a cell (null when there is none).
const DataValidation* validation_over(::engine::Worksheet& sheet, int32_t row, int32_t column) {
    for (const auto& v : sheet.rules().validations)
        for (const ::engine::Area& a : v->areas)
            if (a.contains(row, column))
                return v.get();
    return nullptr;
}

// A bound of the rule calculated as it stands at the cell (its relative references moved there).
CellValue bound_at(::engine::Worksheet& sheet, const DataValidation& v, const std::string& formula, ::engine::CellPos at) {
    if (formula.empty())
        return CellValue();
    const std::string text = rule_formula_at(sheet, formula, rule_anchor(v.areas), at, false);
    return sheet.workbook().calculate_formula("=" + text, sheet.index(), at);
}

// The items of a list rule for a cell: the texts of an inline list ("a,b,c"), else the values of
// the cells of the area its formula refers to, else the formula's value.
std::vector<CellValue> list_items(::engine::Worksheet& sheet, const DataValidation& v, ::engine::CellPos at) {
    std::vector<CellValue> items;
    const std::string& f = v.formula1;
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
        const std::string list = f.substr(1, f.size() - 2);
        size_t start = 0;
        for (size_t end; (end = list.find(',', start)) != std::string::npos; start = end + 1)
            items.push_back(CellValue::string(list.substr(start, end - start)));
        items.push_back(CellValue::string(list.substr(start)));
        return items;
    }
    ::engine::Workbook& wb = sheet.workbook();
    try {
        const std::string text = rule_formula_at(sheet, f, rule_anchor(v.areas), at, false);
        const ::engine::formula::Formula parsed = ::engine::formula::parse_formula(text, ::engine::Syntax::A1, wb.sheet_names(), {sheet.id(), at});
        const ::engine::formula::Node& root = parsed.root;
        if (root.kind == ::engine::formula::NodeKind::Ref && !root.ref.deleted) {
            ::engine::Worksheet* target = wb.sheet_by_id(root.ref.sheet_id < 0 ? sheet.id() : root.ref.sheet_id);
            if (target != nullptr)
                target->for_each_cell(root.ref.area, [&](int32_t r, int32_t c, const ::engine::Cell&) { items.push_back(target->value(r, c)); });
            return items;
        }
    } catch (const ::engine::EngineError&) {
        // not a reference: its value below
    }
    items.push_back(bound_at(sheet, v, f, at));
    return items;
}

// Whether two values are the same item of a list: texts ignoring case, numbers by value.
bool same_item(const CellValue& a, const CellValue& b) {
    if (a.is_numeric() && b.is_numeric())
        return a.as_double() == b.as_double();
    if (a.type() == ::engine::CellType::String && b.type() == ::engine::CellType::String)
        return ::engine::formula::equal_text(a.as_string(), b.as_string());
    return a == b;
}

bool compares(RuleOperator op, double x, const CellValue& one, const CellValue& two) {
    if (!one.is_numeric() || ((op == RuleOperator::Between || op == RuleOperator::NotBetween) && !two.is_numeric()))
        return false;
    const double a = one.as_double(), b = two.as_double();
    switch (op) {
    case RuleOperator::Between: return x >= std::min(a, b) && x <= std::max(a, b);
    case RuleOperator::NotBetween: return x < std::min(a, b) || x > std::max(a, b);
    case RuleOperator::Equal: return x == a;
    case RuleOperator::NotEqual: return x != a;
    case RuleOperator::GreaterThan: return x > a;
    case RuleOperator::GreaterOrEqual: return x >= a;
    case RuleOperator::LessThan: return x < a;
    case RuleOperator::LessOrEqual: return x <= a;
    case RuleOperator::None: return true;
    }
    return false;
}

// Whether the cell's value passes the validation over it (true without one): a blank passes where
// blanks are ignored; numbers, dates and times compare with the bounds calculated for the cell, a
// text's length does for a text-length rule, a list's value must be one of its items, and a custom
// rule's formula must be true there.
bool value_passes(::engine::Worksheet& sheet, int32_t row, int32_t column) {
    const DataValidation* v = validation_over(sheet, row, column);
    if (v == nullptr || v->type == ValidationKind::AnyValue)
        return true;
    const CellValue value = sheet.value(row, column);
    if (value.is_empty() || (value.type() == ::engine::CellType::String && value.as_string().empty()))
        return v->ignore_blank;
    const ::engine::CellPos at{row, column};
    const auto bound = [&](const std::string& f) { return bound_at(sheet, *v, f, at); };
    switch (v->type) {
    case ValidationKind::List: {
        const std::vector<CellValue> items = list_items(sheet, *v, at);
        return std::any_of(items.begin(), items.end(), [&](const CellValue& item) { return same_item(item, value); });
    }
    case ValidationKind::Custom: {
        const CellValue result = bound(v->formula1);
        return result.type() == ::engine::CellType::Bool ? result.as_bool() : result.is_numeric() && result.as_double() != 0;
    }
    case ValidationKind::TextLength: {
        const std::string text = sheet.string_value(row, column);
        size_t length = 0;
        for (unsigned char c : text)
            length += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;  // UTF-16 units, as the format counts
        return compares(v->op, double(length), bound(v->formula1), bound(v->formula2));
    }
    case ValidationKind::WholeNumber:
        if (!value.is_numeric() || value.as_double() != std::floor(value.as_double()))
            return false;
        break;
    default:
        if (!value.is_numeric())
            return false;
        break;
    }
    return compares(v->op, value.as_double(), bound(v->formula1), bound(v->formula2));
}

bool cell_validation_value(void* self) {
    return call<bool>(false, [&] {
        auto cell = receiver_as<CellObject>(self);
        return value_passes(cell->sheet(), cell->row(), cell->column());
    });
}

// GetListValue(row, column): the item of the list rule the cell's value is, as the list gives it;
// None when the rule is no list, does not cover the cell, or the value is none of its items.
PyRef validation_list_value(void* self, int32_t row, int32_t column) {
    return call<PyRef>(nullptr, [&] {
        ::engine::check_cell(row, column);
        auto rule = receiver_as<ValidationObject>(self);
        const DataValidation& v = rule->item();
        ::engine::Worksheet& sheet = rule->sheet();
        const bool covers = std::any_of(v.areas.begin(), v.areas.end(), [&](const ::engine::Area& a) { return a.contains(row, column); });
        const CellValue value = sheet.value(row, column);
        if (v.type == ValidationKind::List && covers && !value.is_empty())
            for (const CellValue& item : list_items(sheet, v, {row, column}))
                if (same_item(item, value))
                    return to_python(item, sheet.workbook().date_system());
        return py_none();
    });
}

const EngineClass<api::Validation::type> kValidationListValue = {
    ENGINE_METHOD(api::Validation::call_000_GetListValue, validation_list_value),
};

// Takes the area out of every validation; one it leaves without areas goes.
void cut_area(ValidationsObject& list, const ::engine::Area& cut) {
    cut_from_all(list.items(), cut);
    list.root().drop_gone_parts();
}

void collection_remove_area(void* self, const VariantArg* ca) {
    call_void([&] { cut_area(*validations_of(self), area_arg(ca, "ca")); });
}

void collection_remove_a_cell(void* self, int32_t row, int32_t column) {
    call_void([&] {
        ::engine::check_cell(row, column);
        cut_area(*validations_of(self), {row, column, row, column});
    });
}

const EngineClass<api::ValidationCollection::type> kValidationCollection = {
    ENGINE_METHOD(api::ValidationCollection::call_000_Add, collection_add),
    ENGINE_METHOD(api::ValidationCollection::call_001_Add, collection_add_area),
    ENGINE_METHOD(api::ValidationCollection::call_000_GetValidationInCell, collection_in_cell),
    ENGINE_METHOD(api::ValidationCollection::call_000_RemoveArea, collection_remove_area),
    ENGINE_METHOD(api::ValidationCollection::call_000_RemoveACell, collection_remove_a_cell),
};

const EngineClass<api::Cell::type> kCellValidation = {
    ENGINE_METHOD(api::Cell::call_000_GetValidation, cell_get_validation),
    ENGINE_METHOD(api::Cell::call_000_GetValidationValue, cell_validation_value),
};

const EngineClass<api::Worksheet::type> kWorksheetValidations = {
    ENGINE_METHOD(api::Worksheet::get_Validations, worksheet_rule_list<ValidationsObject>),
};

}  // namespace
}  // namespace bridge
}  // namespace interop

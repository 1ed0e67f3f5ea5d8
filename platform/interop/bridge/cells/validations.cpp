// Data validations: Orvane.Tabrix.Validation (one rule of a sheet over its areas) and
// Orvane.Tabrix.ValidationCollection (a sheet's validations, a typed list), over the engine sheet's
// rules, which files keep. The areas of rules and the typed arrays of them are here as well.
#include "sheet_rules.h"

#include <algorithm>
#include <cstdlib>

#include "engine/area_lists.h"
#include "engine/formula/parser.h"
#include "engine/number_format.h"
#include "engine/text_limits.h"
#include "engine/validation.h"
#include "engine_enumerators.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {

// Each area becomes a managed object through a temporary handle. The object reference is taken
// from the handle before the handle is freed, so the vector holds references and no handle
// outlives its turn of the loop. The order of the areas is kept, and an empty list takes the same
// path with no items.
void* cell_area_array(const std::vector<::engine::Area>& areas) {
    std::vector<clr::ObjectRef> items;
    for (const ::engine::Area& a : areas) {
        void* handle = new_cell_area(a);
        items.push_back(clr::target_of(handle));
        clr::free_handle(handle);
    }
    return typed_array_handle("Orvane.Tabrix.CellArea", std::move(items));
}

// Formulas are kept without their leading equals sign, so exactly one is dropped: "=A1>5" becomes
// "A1>5", while "==A1" becomes "=A1". With `formula` false the text is kept as it came, so a title
// may begin with "=".
std::string rule_text(const StringArg* value, bool formula) {
    std::string s;
    optional_text(value, s);
    if (formula && !s.empty() && s[0] == '=')
        s.erase(0, 1);
    return s;
}

// Names the caller's text in an error message without letting a long one flood it. A text of 64
// UTF-16 units is still quoted in full; one of 65 is described by its length only.
std::string given_text(const std::string& text) {
    const size_t units = ::engine::utf16_units(text);
    return units <= 64 ? "\"" + text + "\"" : "a text of " + ::engine::grouped_number(units) + " units";
}

// Checks a text that changed against its limit.
static void check_changed(const char* item, const std::string& before, const std::string& after, size_t limit) {
    if (after != before)
        ::engine::check_units(item, after, limit);
}

// Compares the rule as it is with the rule as it would become and throws if the change can't be
// kept. Callers pass a changed copy as `after`, so a throw leaves the real rule untouched. Only
// texts that differ are measured: a rule that already holds an overlong title can still have its
// other settings edited.
void check_kept(const ::engine::DataValidation& before, const ::engine::DataValidation& after, const std::string& given) {
    check_changed("the input title", before.input_title, after.input_title, ::engine::kMaxValidationTitleUnits);
    check_changed("the error title", before.error_title, after.error_title, ::engine::kMaxValidationTitleUnits);
    check_changed("the input message", before.input_message, after.input_message, ::engine::kMaxValidationTextUnits);
    check_changed("the error message", before.error_message, after.error_message, ::engine::kMaxValidationTextUnits);
    const std::pair<const std::string*, const std::string*> formulas[] = {{&before.formula1, &after.formula1},
                                                                          {&before.formula2, &after.formula2}};
    // The pairs hold pointers into `before` and `after`, so comparing `was` with the address of
    // the first formula tells which of the two the message should name. The length measured is
    // that of the form validation_formula_counted returns, not of the stored text itself.
    for (const auto& [was, now] : formulas)
        if (*was != *now)
            ::engine::check_units(was == &before.formula1 ? "the first formula" : "the second formula",
                                  ::engine::validation_formula_counted(*now), ::engine::kMaxValidationTextUnits);
    // An empty string means the rule is not left out. The throw needs a reason now and none
    // before, so a rule that was already left out can be edited step by step. The reason is joined
    // straight onto "validation", with no space added here.
    const char* why = ::engine::validation_left_out(after);
    if (*why && !*::engine::validation_left_out(before))
        throw_argument(given + " would leave the validation" + why + ", which a file cannot hold.");
}

// Gives a formula in the form rules store: A1 notation without the leading equals sign. A1 text is
// returned unparsed, so a malformed one is not noticed here. R1C1 text is parsed and printed again
// as seen from the anchor: "=RC[-1]>0" with the anchor at B2 becomes "A2>0".
std::string rule_formula_arg(const ::engine::Worksheet& sheet, const StringArg* value, ::engine::CellPos anchor,
                             bool r1c1) {
    std::string text = rule_text(value, true);
    if (!r1c1 || text.empty())
        return text;
    // Parsing and printing share the same sheet names and host cell. Relative offsets are resolved
    // against the anchor, so another host for either step would shift the references.
    const ::engine::formula::SheetNames& names = sheet.workbook().sheet_names();
    const ::engine::formula::Host host{sheet.id(), anchor};
    std::string a1 = ::engine::formula::print_formula(
        ::engine::formula::parse_formula(text, ::engine::Syntax::R1C1, names, host), ::engine::Syntax::A1, names, host);
    // The printed text may or may not begin with an equals sign; either way the result has none,
    // as with the text from rule_text.
    return a1.empty() || a1[0] != '=' ? a1 : a1.substr(1);
}

// Reads a managed array of areas into engine areas, in order. One null item fails the whole call,
// and since the result is built apart from any rule, a failure partway changes nothing.
std::vector<::engine::Area> area_array_arg(const VariantArg* value, const char* parameter) {
    bool present = false;
    std::vector<::engine::Area> out;
    for (const clr::ObjectRef& item : array_items(value, "Orvane.Tabrix.CellArea", present)) {
        if (!item)
            throw_argument_null(parameter);
        // area_arg reads its area from a variant, so each item gets a handle of its own to be
        // wrapped in one. The handle is raw and nothing releases it automatically, hence the free
        // on both the throwing and the normal path.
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

// The bridge's object for one rule. It adds only the managed class name; the rule and its sheet
// are reached through the base's item() and sheet().
class ValidationObject : public RuleObject<DataValidation> {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Validation";
    using RuleObject::RuleObject;
};

// Returns the sheet's own vector by reference, not a copy, so what is added or removed through it
// changes the sheet's rules directly.
std::vector<std::shared_ptr<DataValidation>>& sheet_validations(::engine::Worksheet& sheet) {
    return sheet.rules().validations;
}

// The typed list over a sheet's rules. The base is given sheet_validations as the way to reach the
// vector, so the same list code can serve other kinds of rule.
class ValidationsObject : public RuleList<ValidationObject, DataValidation> {
public:
    static constexpr const char* kClrName = kValidationCollectionName;
    ValidationsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : RuleList(bound_type(kValidationCollectionName), root, std::move(sheet), sheet_validations) {}
};

// A shortcut for methods that need only the rule. Those that also need the sheet, for cutting
// areas or reading formulas, take the receiver itself.
DataValidation& validation_of(void* self) { return receiver_as<ValidationObject>(self)->item(); }

// ---- properties ---------------------------------------------------------------------------------

const char* const kOperatorType = "Orvane.Tabrix.OperatorType";
// The setter templates in the table below take the address of this pointer as a template argument,
// so it has to be a named object with static storage; a string literal could not be passed there.
const char* const kAlertType = "Orvane.Tabrix.ValidationAlertType";
const char* const kValidationType = "Orvane.Tabrix.ValidationType";

// ---- areas --------------------------------------------------------------------------------------

void add_areas(DataValidation& v, const std::vector<::engine::Area>& areas) {
    // Areas go in one at a time and each is compared with the list as it then stands, so a repeat
    // inside `areas` meets the copy added just before it.
    for (const ::engine::Area& a : areas)
        ::engine::add_distinct(v.areas, a);
}

// The argument is converted before add_areas runs, so an area that can't be read leaves the rule
// as it was.
void add_area(void* self, const VariantArg* cell_area) {
    call_void([&] { add_areas(validation_of(self), {area_arg(cell_area, "cellArea")}); });
}

// Both flags are ignored, so this overload does just what add_area does.
void add_area_checked(void* self, const VariantArg* cell_area, bool, bool) { add_area(self, cell_area); }

void add_area_array(void* self, const VariantArg* areas, bool, bool) {
    call_void([&] {
        DataValidation& v = validation_of(self);
        // The whole array is read before the first area is added: with a null as the third item,
        // the first two are not added either.
        add_areas(v, area_array_arg(areas, "areas"));
    });
}

// Works on this one rule, whatever other rules cover the same cells. The collection's removal goes
// through cut_area instead, which works on the sheet's whole list.
void remove_area(void* self, const VariantArg* cell_area) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        ::engine::cut_rule_areas(v->sheet(), v->item(), area_arg(cell_area, "cellArea"));
    });
}

// The array is read in full first and then cut in a single call, so a bad item means that nothing
// is cut.
void remove_area_array(void* self, const VariantArg* areas) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        ::engine::cut_rule_areas(v->sheet(), v->item(), area_array_arg(areas, "areas"));
    });
}

// The position is checked before an area is made from it; the cell is then cut as an area of one
// cell.
void remove_a_cell(void* self, int32_t row, int32_t column) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        ::engine::check_cell(row, column);
        ::engine::cut_rule_areas(v->sheet(), v->item(), ::engine::Area::cell(row, column));
    });
}

// Builds a new array of new CellArea objects on each call.
void* get_areas(void* self) {
    return call<void*>(nullptr, [&] { return cell_area_array(validation_of(self).areas); });
}

// ---- bounds as values ---------------------------------------------------------------------------

// A bound as a value: a number when its formula is one, else the formula's text (None for none).
template <std::string DataValidation::*Field>
PyRef value_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& f = validation_of(self).*Field;
        // This test has to come before the parse. On an empty text strtod reads nothing and leaves
        // `end` at the start, which is also the end of the text, so a missing bound would come
        // back as 0.
        if (f.empty())
            return py_none();
        char* end = nullptr;
        const double number = std::strtod(f.c_str(), &end);
        // The formula counts as a number only if strtod used up all of it: "10" gives 10, but
        // "10+A1" stops after the 10 and is returned as text. The finite test keeps texts such as
        // "inf" or "nan", which strtod accepts, from becoming numbers. The text does not record
        // whether a number was set from a time, so such a bound reads back as a number.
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
        // Times are converted with the workbook's own date system, because the same day has a
        // different serial number in the 1900 and 1904 systems.
        const ::engine::CellValue c = from_variant(value, v->sheet().workbook().date_system());
        // Stays empty for an empty value, which clears the bound. Otherwise 5 is stored as "5", a
        // true value as "TRUE", and the texts "=A1" and "A1" both as "A1".
        std::string text;
        if (c.is_numeric())
            text = ::engine::number_to_text(c.as_double());
        else if (c.type() == ::engine::CellType::Bool)
            text = c.as_bool() ? "TRUE" : "FALSE";
        else if (c.type() == ::engine::CellType::String)
            text = c.as_string().size() > 0 && c.as_string()[0] == '=' ? c.as_string().substr(1) : c.as_string();
        else if (!c.is_empty())
            throw_argument("A validation's bound is a number, a logical value, a time or a formula. (Parameter 'value')");
        // Assigned last, so a value of an unsupported type throws while the old bound is still in
        // place.
        v->item().*Field = std::move(text);
    });
}

// Copies another rule's settings into this one (its areas stay).
void validation_copy(void* self, void* source, void*) {
    // The third argument is ignored. The source is checked to be a validation before anything is
    // changed.
    call_void([&] {
        auto to = receiver_as<ValidationObject>(self);
        auto from = argument_as<ValidationObject>(source, "source");
        // The assignment below replaces the whole rule, areas included, so this rule's own areas
        // are set aside first and put back afterwards. Copying a rule onto itself therefore leaves
        // it unchanged.
        std::vector<::engine::Area> areas = to->item().areas;
        // Assigns the contents of the rule, not the pointer to it, so the two stay separate
        // entries in their lists.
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
        // The anchor is passed both as the cell the formula is written for and as the cell it is
        // read at, so relative references are not moved; only the notation can change.
        return new_text(rule_formula_at(v->sheet(), item.*Field, anchor, anchor, r1c1));
    });
}

// Reads the formula as it applies to a given cell: relative references are taken from the rule's
// anchor to that cell. The position must be a valid cell, but nothing here requires it to lie
// within the rule's areas.
template <std::string DataValidation::*Field>
PyRef formula_get_at(void* self, bool r1c1, bool, int32_t row, int32_t column) {
    return call<PyRef>(nullptr, [&] {
        ::engine::check_cell(row, column);
        auto v = receiver_as<ValidationObject>(self);
        const DataValidation& item = v->item();
        return new_text(rule_formula_at(v->sheet(), item.*Field, rule_anchor(item.areas), {row, column}, r1c1));
    });
}

// Checked as the properties' setters check them (`check_kept`).
template <std::string DataValidation::*Field>
void formula_set(void* self, const StringArg* value, bool r1c1, bool) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        DataValidation& item = v->item();
        // The change is made on a copy and moved into the rule only after check_kept accepts it,
        // so a refused formula leaves the rule intact.
        DataValidation changed = item;
        // R1C1 text is resolved against the anchor of the areas the rule has now. Set the areas
        // first when the formula is relative, since adding areas later does not convert it again
        // here.
        changed.*Field = rule_formula_arg(v->sheet(), value, rule_anchor(item.areas), r1c1);
        // A message quotes the formula as converted, so R1C1 input appears there in A1 notation.
        check_kept(item, changed, given_text(changed.*Field));
        item = std::move(changed);
    });
}

// A list's first formula: its items as given are the quoted list (::engine::list_rule_formula).
void formula1_set(void* self, const StringArg* value) {
    // Unlike formula_set, this setter looks at the rule's kind, so the same text can be stored
    // differently before and after the rule becomes a list.
    call_void([&] {
        DataValidation& item = receiver_as<ValidationObject>(self)->item();
        std::string given;
        optional_text(value, given);
        DataValidation changed = item;
        // For a list the text goes to list_rule_formula exactly as given, with any equals sign
        // still on it. For other kinds one leading sign is dropped, so "=10" is stored as "10".
        changed.formula1 = item.type == ::engine::ValidationKind::List ? ::engine::list_rule_formula(given) : rule_text(value, true);
        // The message quotes what the caller passed, not the list formula built from it.
        check_kept(item, changed, given_text(given));
        item = std::move(changed);
    });
}

// A rule that becomes a list reads the first formula it kept as a list's (::engine::kept_as_list_formula).
// A validation is given its kind before its formulas, so one of a kind that needs a formula may lack
// it for a while (a save leaves it out, with a warning).
void type_set(void* self, int32_t value) {
    call_void([&] {
        auto v = receiver_as<ValidationObject>(self);
        DataValidation& item = v->item();
        // The number is checked against the managed enumeration first, so an unknown value throws
        // before the rule is touched.
        const auto type = static_cast<::engine::ValidationKind>(enum_arg(value, kValidationType, "value"));
        // Runs only when the kind really changes to a list; setting List on a list again must not
        // convert its formula a second time. Changing from a list to another kind leaves the first
        // formula as it is.
        if (type == ::engine::ValidationKind::List && item.type != type)
            item.formula1 = ::engine::kept_as_list_formula(v->sheet(), item);
        // Set after the conversion, so kept_as_list_formula still sees the rule with its former
        // kind.
        item.type = type;
    });
}

// clang-format off
const EngineClass<api::Validation::type> kValidation = {
    ENGINE_METHOD(api::Validation::get_Operator, (rule_enum_get<ValidationObject, &DataValidation::op>)),
    ENGINE_METHOD(api::Validation::set_Operator, (rule_enum_set<ValidationObject, &DataValidation::op, &kOperatorType>)),
    ENGINE_METHOD(api::Validation::get_AlertStyle, (rule_enum_get<ValidationObject, &DataValidation::alert_style>)),
    ENGINE_METHOD(api::Validation::set_AlertStyle, (rule_enum_set<ValidationObject, &DataValidation::alert_style, &kAlertType>)),
    ENGINE_METHOD(api::Validation::get_Type, (rule_enum_get<ValidationObject, &DataValidation::type>)),
    ENGINE_METHOD(api::Validation::set_Type, type_set),
    ENGINE_METHOD(api::Validation::get_InputMessage, (rule_text_get<ValidationObject, &DataValidation::input_message>)),
    ENGINE_METHOD(api::Validation::set_InputMessage, (rule_text_set<ValidationObject, &DataValidation::input_message, false>)),
    ENGINE_METHOD(api::Validation::get_InputTitle, (rule_text_get<ValidationObject, &DataValidation::input_title>)),
    ENGINE_METHOD(api::Validation::set_InputTitle, (rule_text_set<ValidationObject, &DataValidation::input_title, false>)),
    ENGINE_METHOD(api::Validation::get_ErrorMessage, (rule_text_get<ValidationObject, &DataValidation::error_message>)),
    ENGINE_METHOD(api::Validation::set_ErrorMessage, (rule_text_set<ValidationObject, &DataValidation::error_message, false>)),
    ENGINE_METHOD(api::Validation::get_ErrorTitle, (rule_text_get<ValidationObject, &DataValidation::error_title>)),
    ENGINE_METHOD(api::Validation::set_ErrorTitle, (rule_text_set<ValidationObject, &DataValidation::error_title, false>)),
    ENGINE_METHOD(api::Validation::get_Formula1, (rule_text_get<ValidationObject, &DataValidation::formula1>)),
    ENGINE_METHOD(api::Validation::set_Formula1, formula1_set),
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

Receiver<ValidationsObject> validations_of(void* self) { return receiver_as<ValidationsObject>(self); }

// Appends a rule and returns its zero-based index: with two rules present, the new one gets 2.
// Areas are taken as given and not compared with those of other rules, so rules may overlap;
// validation_at then settles which one a cell reports.
int32_t collection_add_new(std::shared_ptr<ValidationsObject> list, const std::vector<::engine::Area>& areas) {
    auto v = std::make_shared<DataValidation>();
    v->areas = areas;
    list->items().push_back(std::move(v));
    return static_cast<int32_t>(list->items().size() - 1);
}

// The new rule has no areas and covers no cell until some are added. The -1 is the fallback handed
// to `call`, a value no real index can have.
int32_t collection_add(void* self) {
    return call<int32_t>(-1, [&] { return collection_add_new(validations_of(self), {}); });
}

int32_t collection_add_area(void* self, const VariantArg* ca) {
    return call<int32_t>(-1, [&] {
        ::engine::Area area = area_arg(ca, "ca");
        // The area has already been read by now, so a bad argument adds no rule.
        return collection_add_new(validations_of(self), {area});
    });
}

// The validation over a cell, null when there is none.
void* validation_at(ValidationsObject& list, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    // Rules are searched in list order and the first that covers the cell wins. If rules 0 and 2
    // both cover it, rule 0 is returned. The object handed out is made from the shared pointer in
    // the list, so it refers to the sheet's rule and not to a copy.
    for (const auto& v : list.items())
        for (const ::engine::Area& a : v->areas)
            if (a.contains(row, column))
                return handle_of(rule_object<ValidationObject>(list, v));
    return nullptr;
}

void* collection_in_cell(void* self, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&] { return validation_at(*validations_of(self), row, column); });
}

// Uses the same search as collection_in_cell, with the cell supplying the position, so both give
// the same rule for the same cell.
void* cell_get_validation(void* self) {
    return call<void*>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        // The list object is a temporary, but it lives until the end of the full expression and so
        // outlasts the search that uses it.
        return validation_at(*sheet_rule_list<ValidationsObject>(*cell), cell->row(), cell->column());
    });
}

// ---- a cell's value checked ---------------------------------------------------------------------

using ::engine::CellValue;

// The verdict comes from the engine, which is given the sheet and position rather than one rule.
// False is also the fallback handed to `call`.
bool cell_validation_value(void* self) {
    return call<bool>(false, [&] {
        auto cell = receiver_as<CellObject>(self);
        return ::engine::validation_passes(cell->sheet(), cell->row(), cell->column());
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
        // An empty optional covers every case without an item, so the caller gets None and no
        // error; only an invalid position is refused beforehand.
        if (const std::optional<CellValue> item = ::engine::validation_list_value(sheet, v, row, column))
            return to_python(*item, sheet.workbook().date_system());
        return py_none();
    });
}

// A second table for the class that kValidation also binds, placed after the function it refers
// to.
const EngineClass<api::Validation::type> kValidationListValue = {
    ENGINE_METHOD(api::Validation::call_000_GetListValue, validation_list_value),
};

// Takes the area out of every validation; one it leaves without areas goes.
void cut_area(ValidationsObject& list, const ::engine::Area& cut) {
    ::engine::cut_rules_areas(list.sheet(), list.items(), cut);
    // Must follow the cut, since the cut is what can take rules out of the list; the workbook
    // object then lets go of parts that are gone.
    list.root().drop_gone_parts();
}

void collection_remove_area(void* self, const VariantArg* ca) {
    // A cut that covers only part of a rule's areas leaves the rule in the list with what remains.
    call_void([&] { cut_area(*validations_of(self), area_arg(ca, "ca")); });
}

void collection_remove_a_cell(void* self, int32_t row, int32_t column) {
    call_void([&] {
        ::engine::check_cell(row, column);
        // First and last corner are the same cell, so row 4, column 2 gives the area {4, 2, 4, 2}.
        // A rule covering only that cell goes as a whole.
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

// These methods belong to the managed Cell class but are bound here because they answer from the
// sheet's validations.
const EngineClass<api::Cell::type> kCellValidation = {
    ENGINE_METHOD(api::Cell::call_000_GetValidation, cell_get_validation),
    ENGINE_METHOD(api::Cell::call_000_GetValidationValue, cell_validation_value),
};

// The way from a worksheet to its ValidationsObject, through the list accessor that the kinds of
// rule share.
const EngineClass<api::Worksheet::type> kWorksheetValidations = {
    ENGINE_METHOD(api::Worksheet::get_Validations, worksheet_rule_list<ValidationsObject>),
};

}  // namespace
}  // namespace bridge
}  // namespace interop

// Conditional formats: Orvane.Tabrix.ConditionalFormattingCollection (a sheet's, a typed list of
// FormatConditionCollection), Orvane.Tabrix.FormatConditionCollection (areas and the rules over
// them) and Orvane.Tabrix.FormatCondition (one rule), over the engine sheet's rules, which files
// keep. A rule's style is read as a copy and set whole, as a cell's is.
#include "sheet_rules.h"

#include <algorithm>

#include "engine/area_lists.h"
#include "engine/text_limits.h"
#include "engine_enumerators.h"
#include "engine_styles.h"
#include "generic_array_impl.h"
#include "top10_settings.h"

namespace interop {
namespace bridge {

// Tests only what changed between the two states, so a rule that already breaks a limit, say one
// read from a file, can still have its other fields edited. It throws on the first failed test and
// writes nothing. The setters here run it on a changed copy and store the copy after it returns.
// `given` is the new value as text, used to open the messages.
void check_kept(const ::engine::ConditionalRule& before, const ::engine::ConditionalRule& after, const std::string& given) {
    // An unchanged formula is not measured again, even when it is over the limit already.
    if (after.formula1 != before.formula1)
        ::engine::check_formula_units("the first formula", after.formula1);
    // Measured on its own, so the message says which of the two formulas is too long.
    if (after.formula2 != before.formula2)
        ::engine::check_formula_units("the second formula", after.formula2);
    // The text has a limit of its own, kMaxRuleTextUnits, apart from the formulas' check.
    if (after.text != before.text)
        ::engine::check_units("the text", after.text, ::engine::kMaxRuleTextUnits);
    // Points to the reason a file cannot hold the changed rule, and an empty string means there is
    // none. The reason is joined straight onto "the rule", so it has to bring its own leading
    // space.
    const char* why = ::engine::rule_left_out(after);
    // Refused only when this change is what makes the rule unholdable. If it was left out before
    // as well, the edit goes through, which lets a caller repair a rule one field at a time.
    if (*why && !*::engine::rule_left_out(before))
        throw_argument(given + " would leave the rule" + why + ", which a file cannot hold.");
    // The three kinds whose settings the engine does not model, as the message below says.
    const auto scale = [](::engine::RuleKind k) {
        return k == ::engine::RuleKind::ColorScale || k == ::engine::RuleKind::DataBar || k == ::engine::RuleKind::IconSet;
    };
    // Entering one of those kinds is refused. A rule that is one already may stay one or move to
    // another of the three, since `before` passes the same test.
    if (scale(after.type) && !scale(before.type))
        throw_argument(given +
                       " would make the rule a colour scale, a data bar or an icon set, whose settings the "
                       "engine keeps no model of: a file's are not read back.");
    // Last, the pair of formulas: a change may not newly leave a between rule without its second
    // formula. Setting the operator before the second formula can end here, while SetFormulas
    // brings both formulas in one step.
    if (::engine::lacks_second_formula(after) && !::engine::lacks_second_formula(before))
        throw_argument(given + " would leave the rule between two values without its second formula.");
}

namespace {

using ::engine::ConditionalFormat;
using ::engine::ConditionalRule;

// Serves both as the list class's kClrName and as the name its constructor looks up with
// bound_type, so the two cannot drift apart.
constexpr const char* kListName = "Orvane.Tabrix.ConditionalFormattingCollection";
// kCondition passes the address of this pointer as a template argument of rule_enum_set. A string
// literal cannot be one, so the name has to live in a namespace-scope constant.
const char* const kOperatorType = "Orvane.Tabrix.OperatorType";
// Used by address in kCondition as well, and by value in add_rule.
const char* const kConditionType = "Orvane.Tabrix.FormatConditionType";
const char* const kTimePeriodType = "Orvane.Tabrix.TimePeriodType";

// The rule as callers hold it. It has no state of its own: item() is the engine's rule, and the
// sheet and root come from RuleObject. Top10Object and AboveAverageObject wrap the same rule type,
// and the separate classes are what let receiver_as tell the three kinds of handle apart.
class ConditionObject : public RuleObject<ConditionalRule> {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FormatCondition";
    using RuleObject::RuleObject;
};

// One format, that is a set of areas with the rules over them. Like ConditionObject it adds only
// the name of its public type.
class ConditionsObject : public RuleObject<ConditionalFormat> {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FormatConditionCollection";
    using RuleObject::RuleObject;
};

// Returns the engine sheet's own vector by reference. FormattingsObject hands this function to
// RuleList, and formattings_add pushes into what items() gives, so returning a copy here would
// lose added formats.
std::vector<std::shared_ptr<ConditionalFormat>>& sheet_formats(::engine::Worksheet& sheet) {
    return sheet.rules().conditional_formats;
}

// The sheet's list of formats. RuleList does the work, and this class supplies the public type and
// sheet_formats as the way to the stored vector.
class FormattingsObject : public RuleList<ConditionsObject, ConditionalFormat> {
public:
    static constexpr const char* kClrName = kListName;
    FormattingsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : RuleList(bound_type(kListName), root, std::move(sheet), sheet_formats) {}
};

// For accessors that need nothing but the rule. Those that also need the sheet, the root or the
// shared pointer take the receiver itself.
ConditionalRule& rule_of(void* self) { return receiver_as<ConditionObject>(self)->item(); }

// ---- a rule -------------------------------------------------------------------------------------

int32_t priority_get(void* self) {
    return call<int32_t>(0, [&] { return rule_of(self).priority; });
}
void priority_set(void* self, int32_t value) {
    call_void([&] {
        // Only the lower bound is tested. The priorities of other rules are neither compared nor
        // moved, so two rules may hold the same number.
        if (value < 1)
            throw_out_of_range("value", "A priority is 1 or more, not " + std::to_string(value) + ".");
        rule_of(self).priority = value;
    });
}

void* style_get(void* self) {
    return call<void*>(nullptr, [&] {
        // The rule's own style: what is set through it (its font, fill, borders) is the rule's.
        auto rule = receiver_as<ConditionObject>(self);
        // The shared pointer is needed here, not just the rule, because the style handed out
        // shares its ownership.
        const std::shared_ptr<ConditionalRule>& item = rule->item_ref();
        // The aliasing form of shared_ptr: it points at the style inside the rule but counts as an
        // owner of the whole rule. The style object therefore stays valid after the rule is
        // removed from its format, and it is no copy.
        return handle_of(std::make_shared<StyleObject>(rule->root(), std::shared_ptr<::engine::Style>(item, &item->style)));
    });
}
void style_set(void* self, void* value) {
    call_void([&] {
        ConditionalRule& r = rule_of(self);
        // Null resets the style to a default one. The value is assigned into the rule's existing
        // member, so a style object read earlier from style_get, which points at that member,
        // shows the new contents.
        r.style = value == nullptr ? ::engine::Style() : style_argument(value, "value");
    });
}

// ---- formulas in a notation ------------------------------------------------------------------------

template <std::string ConditionalRule::*Field>
PyRef formula_get(void* self, bool r1c1, bool) {
    return call<PyRef>(nullptr, [&] {
        auto rule = receiver_as<ConditionObject>(self);
        // The cell the rule's stored formula is relative to.
        const ::engine::CellPos anchor = ::engine::rule_anchor(rule->sheet(), rule->item());
        // The anchor is passed twice, as the cell the text is written for and as the cell it is
        // read from, so the formula is read as it stands at the rule's own anchor.
        return new_text(rule_formula_at(rule->sheet(), rule->item().*Field, anchor, anchor, r1c1));
    });
}

// The same read as formula_get, except that the formula is asked for as seen from a given cell.
// The cell is checked before the rule is looked up.
template <std::string ConditionalRule::*Field>
PyRef formula_get_at(void* self, bool r1c1, bool, int32_t row, int32_t column) {
    return call<PyRef>(nullptr, [&] {
        ::engine::check_cell(row, column);
        auto rule = receiver_as<ConditionObject>(self);
        // The fourth argument is the cell to read from, where formula_get repeats the anchor.
        return new_text(rule_formula_at(rule->sheet(), rule->item().*Field, ::engine::rule_anchor(rule->sheet(), rule->item()),
                                        {row, column}, r1c1));
    });
}

// The overload without notation flags: it reads in A1 form by passing r1c1 as false.
template <std::string ConditionalRule::*Field>
PyRef formula_get_a1_at(void* self, int32_t row, int32_t column) {
    return formula_get_at<Field>(self, false, false, row, column);
}

// Checked as the properties' setters check them (`check_kept`).
template <std::string ConditionalRule::*Field>
void formula_set(void* self, const StringArg* value, bool r1c1, bool) {
    call_void([&] {
        auto rule = receiver_as<ConditionObject>(self);
        ConditionalRule& item = rule->item();
        // Works on a copy, so a formula that fails to parse or is refused by check_kept leaves the
        // rule as it was.
        ConditionalRule changed = item;
        // Read against the rule's anchor, the same cell formula_get uses, so that a formula set in
        // one notation can be read back in the other.
        changed.*Field = rule_formula_arg(rule->sheet(), value, ::engine::rule_anchor(rule->sheet(), item), r1c1);
        check_kept(item, changed, given_text(changed.*Field));
        // Reached only when nothing threw. Move assignment keeps the rule object in place, so
        // handles to it stay valid.
        item = std::move(changed);
    });
}

// Both formulas are checked before either changes.
void formulas_set(void* self, const StringArg* formula1, const StringArg* formula2, bool r1c1, bool) {
    call_void([&] {
        auto rule = receiver_as<ConditionObject>(self);
        ConditionalRule& item = rule->item();
        // Taken once for both formulas, since neither changes the areas the rule lies over.
        const ::engine::CellPos anchor = ::engine::rule_anchor(rule->sheet(), item);
        ConditionalRule changed = item;
        changed.formula1 = rule_formula_arg(rule->sheet(), formula1, anchor, r1c1);
        changed.formula2 = rule_formula_arg(rule->sheet(), formula2, anchor, r1c1);
        // One check sees both new formulas together. Two separate sets would pass through a state
        // with one new and one old formula, which could be refused although the final pair is
        // fine.
        check_kept(item, changed, given_text(changed.formula1) + " and " + given_text(changed.formula2));
        item = std::move(changed);
    });
}

// ---- the settings of a rule's kind (top-10, above-average) ---------------------------------------

// The object O of the rule's settings of one kind: the same object on every read.
template <class O>
void* rule_settings_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto rule = receiver_as<ConditionObject>(self);
        // The settings object is made over the same shared rule, so what is written through it
        // lands in the rule itself. The rule's type is not looked at, so the settings can be read
        // on a rule of another kind.
        return handle_of(rule_object<O>(*rule, rule->item_ref()));
    });
}

// A rule's top-10 settings behind the Top10Settings interface. Filter columns have their own
// implementation of it, so the table below is written against the interface and not against this
// class.
class Top10Object : public RuleObject<ConditionalRule>, public Top10Settings {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Top10";
    using RuleObject::RuleObject;
    // The fields live in the rule. The setters can be const because they change the rule and not
    // this object.
    int32_t rank() const override { return item().rank; }
    // Files hold ranks of 1 to 1000.
    void set_rank(int32_t value) const override {
        // Both ends are accepted: 1 and 1000 pass, 0 and 1001 are refused and the rank stays as it
        // was.
        if (value < 1 || value > 1000)
            throw_out_of_range("value", "The rank of a top-10 rule is 1 to 1000, not " + std::to_string(value) + ".");
        item().rank = value;
    }
    bool percent() const override { return item().percent; }
    void set_percent(bool value) const override { item().percent = value; }
    bool bottom() const override { return item().bottom; }
    void set_bottom(bool value) const override { item().bottom = value; }
};

// The Top10 a receiver stands for: a rule's or a filter column's.
const Top10Settings& top10_of(const EngineObject& object) {
    // A cast across to an interface that EngineObject does not derive from. It is done at run time
    // and gives null when the object has no top-10 settings.
    auto* settings = dynamic_cast<const Top10Settings*>(&object);
    if (settings == nullptr)
        throw_not_supported("The object of type 'Orvane.Tabrix.Top10' is not backed by the engine.");
    return *settings;
}

// One getter body for the whole table. Get points to a virtual method, so the call reaches the
// override of whichever object the receiver turns out to be.
template <class V, V (Top10Settings::*Get)() const>
V top10_read(void* self) {
    return call<V>(V(), [&] {
        // Takes the receiver as a plain EngineObject under the bound type Top10. Asking for
        // Top10Object here would shut out a filter column's settings.
        auto receiver = receiver_as<EngineObject>(self, bound_type_of<Top10Object>());
        return (top10_of(*receiver).*Get)();
    });
}

// The writing twin of top10_read. Range checks belong to the setter of the implementing class,
// such as set_rank above.
template <class V, void (Top10Settings::*Set)(V) const>
void top10_write(void* self, V value) {
    call_void([&] {
        auto receiver = receiver_as<EngineObject>(self, bound_type_of<Top10Object>());
        (top10_of(*receiver).*Set)(value);
    });
}

// clang-format off
const EngineClass<api::Top10::type> kTop10 = {
    ENGINE_METHOD(api::Top10::get_Rank, (top10_read<int32_t, &Top10Settings::rank>)),
    ENGINE_METHOD(api::Top10::set_Rank, (top10_write<int32_t, &Top10Settings::set_rank>)),
    ENGINE_METHOD(api::Top10::get_IsPercent, (top10_read<bool, &Top10Settings::percent>)),
    ENGINE_METHOD(api::Top10::set_IsPercent, (top10_write<bool, &Top10Settings::set_percent>)),
    ENGINE_METHOD(api::Top10::get_IsBottom, (top10_read<bool, &Top10Settings::bottom>)),
    ENGINE_METHOD(api::Top10::set_IsBottom, (top10_write<bool, &Top10Settings::set_bottom>)),
};
// clang-format on

class AboveAverageObject : public RuleObject<ConditionalRule> {
public:
    // The rule holds the values (above, equal_average, std_dev), so this class adds none.
    static constexpr const char* kClrName = "Orvane.Tabrix.AboveAverage";
    using RuleObject::RuleObject;
};

// The standard deviations above or below the average: 0 (the average itself) or more.
void std_dev_set(void* self, int32_t value) {
    call_void([&] {
        // Tested before the receiver is looked up, so a negative count is reported first.
        if (value < 0)
            throw_out_of_range("value", "An above-average rule counts 0 or more standard deviations, not " +
                                            std::to_string(value) + ".");
        receiver_as<AboveAverageObject>(self)->item().std_dev = value;
    });
}

// clang-format off
const EngineClass<api::AboveAverage::type> kAboveAverage = {
    ENGINE_METHOD(api::AboveAverage::get_IsAboveAverage, (rule_flag_get<AboveAverageObject, &ConditionalRule::above>)),
    ENGINE_METHOD(api::AboveAverage::set_IsAboveAverage, (rule_flag_set<AboveAverageObject, &ConditionalRule::above>)),
    ENGINE_METHOD(api::AboveAverage::get_IsEqualAverage, (rule_flag_get<AboveAverageObject, &ConditionalRule::equal_average>)),
    ENGINE_METHOD(api::AboveAverage::set_IsEqualAverage, (rule_flag_set<AboveAverageObject, &ConditionalRule::equal_average>)),
    ENGINE_METHOD(api::AboveAverage::get_StdDev, (rule_enum_get<AboveAverageObject, &ConditionalRule::std_dev>)),
    ENGINE_METHOD(api::AboveAverage::set_StdDev, std_dev_set),
};
// clang-format on

// The periods a file names: THIS_YEAR, LAST_YEAR and NEXT_YEAR it has no name of. A new period
// leaves the formula a file gave for the one before.
void time_period_set(void* self, int32_t value) {
    // The highest period value that can be stored. The year periods come after it in the
    // enumeration.
    constexpr int32_t kLastNamedPeriod = 9;  // NEXT_WEEK
    // The is_enum_value test keeps the two errors apart. A real period above 9 gets the message
    // about files, while a number outside the enumeration falls through to enum_arg and is
    // reported as no period at all.
    if (is_enum_value(value, kTimePeriodType) && value > kLastNamedPeriod)
        return call_void([&] {
            throw_argument("FormatCondition.TimePeriod: a file names no period " + std::to_string(value) +
                           " (this, last or next year).");
        });
    call_void([&] {
        ConditionalRule& item = receiver_as<ConditionObject>(self)->item();
        // Changed as a copy, checked, then stored, as in formula_set.
        ConditionalRule changed = item;
        // Goes through set_time_period instead of writing the field, so what the engine ties to a
        // period is handled there.
        changed.set_time_period(enum_arg(value, kTimePeriodType, "value"));
        check_kept(item, changed, std::to_string(value));
        item = std::move(changed);
    });
}

// clang-format off
const EngineClass<api::FormatCondition::type> kCondition = {
    ENGINE_METHOD(api::FormatCondition::get_AboveAverage, rule_settings_get<AboveAverageObject>),
    ENGINE_METHOD(api::FormatCondition::call_000_GetFormula1, formula_get<&ConditionalRule::formula1>),
    ENGINE_METHOD(api::FormatCondition::call_001_GetFormula1, formula_get_at<&ConditionalRule::formula1>),
    ENGINE_METHOD(api::FormatCondition::call_002_GetFormula1, formula_get_a1_at<&ConditionalRule::formula1>),
    ENGINE_METHOD(api::FormatCondition::call_000_GetFormula2, formula_get<&ConditionalRule::formula2>),
    ENGINE_METHOD(api::FormatCondition::call_001_GetFormula2, formula_get_at<&ConditionalRule::formula2>),
    ENGINE_METHOD(api::FormatCondition::call_002_GetFormula2, formula_get_a1_at<&ConditionalRule::formula2>),
    ENGINE_METHOD(api::FormatCondition::call_000_SetFormula1, formula_set<&ConditionalRule::formula1>),
    ENGINE_METHOD(api::FormatCondition::call_000_SetFormula2, formula_set<&ConditionalRule::formula2>),
    ENGINE_METHOD(api::FormatCondition::call_000_SetFormulas, formulas_set),
    ENGINE_METHOD(api::FormatCondition::get_Top10, rule_settings_get<Top10Object>),
    ENGINE_METHOD(api::FormatCondition::get_Formula1, (rule_text_get<ConditionObject, &ConditionalRule::formula1>)),
    ENGINE_METHOD(api::FormatCondition::set_Formula1, (rule_text_set<ConditionObject, &ConditionalRule::formula1, true>)),
    ENGINE_METHOD(api::FormatCondition::get_Formula2, (rule_text_get<ConditionObject, &ConditionalRule::formula2>)),
    ENGINE_METHOD(api::FormatCondition::set_Formula2, (rule_text_set<ConditionObject, &ConditionalRule::formula2, true>)),
    ENGINE_METHOD(api::FormatCondition::get_Text, (rule_text_get<ConditionObject, &ConditionalRule::text>)),
    ENGINE_METHOD(api::FormatCondition::set_Text, (rule_text_set<ConditionObject, &ConditionalRule::text, false>)),
    ENGINE_METHOD(api::FormatCondition::get_Operator, (rule_enum_get<ConditionObject, &ConditionalRule::op>)),
    ENGINE_METHOD(api::FormatCondition::set_Operator, (rule_enum_set<ConditionObject, &ConditionalRule::op, &kOperatorType>)),
    ENGINE_METHOD(api::FormatCondition::get_Type, (rule_enum_get<ConditionObject, &ConditionalRule::type>)),
    ENGINE_METHOD(api::FormatCondition::set_Type, (rule_enum_set<ConditionObject, &ConditionalRule::type, &kConditionType>)),
    ENGINE_METHOD(api::FormatCondition::get_TimePeriod, (rule_enum_get<ConditionObject, &ConditionalRule::time_period>)),
    ENGINE_METHOD(api::FormatCondition::set_TimePeriod, time_period_set),
    ENGINE_METHOD(api::FormatCondition::get_StopIfTrue, (rule_flag_get<ConditionObject, &ConditionalRule::stop_if_true>)),
    ENGINE_METHOD(api::FormatCondition::set_StopIfTrue, (rule_flag_set<ConditionObject, &ConditionalRule::stop_if_true>)),
    ENGINE_METHOD(api::FormatCondition::get_Priority, priority_get),
    ENGINE_METHOD(api::FormatCondition::set_Priority, priority_set),
    ENGINE_METHOD(api::FormatCondition::get_Style, style_get),
    ENGINE_METHOD(api::FormatCondition::set_Style, style_set),
};
// clang-format on

// ---- the areas and rules of one format ----------------------------------------------------------

Receiver<ConditionsObject> conditions_of(void* self) { return receiver_as<ConditionsObject>(self); }

// Turns a caller's index into one fit for a vector or throws, naming the parameter. With a count
// of 3 it accepts 0 to 2, and with a count of 0 it refuses any index.
size_t checked_index(int32_t index, size_t count, const char* parameter) {
    if (index < 0 || size_t(index) >= count)
        throw_out_of_range(parameter, "The index " + std::to_string(index) + " is not below the count " +
                                          std::to_string(count) + ".");
    return size_t(index);
}

// Shared by the ways of adding a rule. It builds the rule on the side and appends it last, so a
// bad type, operator or formula throws with the format unchanged. Returns the index of the new
// rule.
int32_t add_rule(ConditionalFormat& cf, int32_t type, int32_t op, const StringArg* formula1, const StringArg* formula2) {
    auto r = std::make_shared<ConditionalRule>();
    r->type = static_cast<::engine::RuleKind>(enum_arg(type, kConditionType, "type"));
    r->op = static_cast<::engine::RuleOperator>(enum_arg(op, kOperatorType, "operatorType"));
    // `true` marks the text as a formula, as it does for Formula1 and Formula2 in kCondition,
    // where Text passes false.
    r->formula1 = rule_text(formula1, true);
    r->formula2 = rule_text(formula2, true);
    // The next number within this format: with two rules present the new one gets priority 3 and
    // index 2. Rules of the sheet's other formats are not counted.
    r->priority = static_cast<int32_t>(cf.rules.size()) + 1;
    cf.rules.push_back(std::move(r));
    return static_cast<int32_t>(cf.rules.size() - 1);
}

int32_t conditions_add_condition(void* self, int32_t type, int32_t op, const StringArg* formula1,
                                 const StringArg* formula2) {
    return call<int32_t>(-1, [&] { return add_rule(conditions_of(self)->item(), type, op, formula1, formula2); });
}

// AddCondition with a type alone: the operator is Between and both formulas are passed as null.
int32_t conditions_add_condition_of(void* self, int32_t type) {
    return call<int32_t>(-1, [&] {
        return add_rule(conditions_of(self)->item(), type, static_cast<int32_t>(::engine::RuleOperator::Between),
                        nullptr, nullptr);
    });
}

// Gives the index of the area in the format's list, which Add and AddArea return.
int32_t add_area_to(ConditionalFormat& cf, const ::engine::Area& a) {
    return static_cast<int32_t>(::engine::add_distinct(cf.areas, a));
}

// Add(area, ...): the area and a rule over it; the Int32[] of their indexes.
void* conditions_add(void* self, const VariantArg* cell_area, int32_t type, int32_t op, const StringArg* formula1,
                     const StringArg* formula2) {
    return call<void*>(nullptr, [&] {
        ConditionalFormat& cf = conditions_of(self)->item();
        // Read before the rule is added, so an unusable area throws while the format is still
        // untouched.
        const ::engine::Area area = area_arg(cell_area, "cellArea");
        const int32_t rule = add_rule(cf, type, op, formula1, formula2);
        const int32_t at = add_area_to(cf, area);
        // The area's index comes first and the rule's second, although the rule was added first.
        return int32_array_handle({at, rule});
    });
}

int32_t conditions_add_area(void* self, const VariantArg* cell_area) {
    return call<int32_t>(-1, [&] { return add_area_to(conditions_of(self)->item(), area_arg(cell_area, "cellArea")); });
}

void* conditions_get_cell_area(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        const ConditionalFormat& cf = conditions_of(self)->item();
        // The index is checked before the element is taken, so a bad one throws instead of reading
        // past the vector.
        return new_cell_area(cf.areas[checked_index(index, cf.areas.size(), "index")]);
    });
}

void conditions_remove_area_at(void* self, int32_t index) {
    call_void([&] {
        auto conditions = conditions_of(self);
        ConditionalFormat& cf = conditions->item();
        // The areas are edited as a copy and handed to set_rule_areas together with the sheet, and
        // the format's own list is not touched here. The rules' formulas are relative to an anchor
        // taken from the format, so write new areas through the engine and not straight into
        // cf.areas.
        std::vector<::engine::Area> left = cf.areas;
        left.erase(left.begin() + std::ptrdiff_t(checked_index(index, left.size(), "index")));
        ::engine::set_rule_areas(conditions->sheet(), cf, std::move(left));
    });
}

// Cuts a rectangle given by its first cell and its size, not by two corners. The rectangle need
// not match a stored area, and the result is what cut_rule_areas reports.
bool conditions_remove_area(void* self, int32_t start_row, int32_t start_column, int32_t total_rows, int32_t total_columns) {
    return call<bool>(false, [&] {
        auto conditions = conditions_of(self);
        return ::engine::cut_rule_areas(conditions->sheet(), conditions->item(),
                                        sized_area(start_row, start_column, total_rows, total_columns));
    });
}

void conditions_remove_condition(void* self, int32_t index) {
    call_void([&] {
        auto conditions = conditions_of(self);
        ConditionalFormat& cf = conditions->item();
        cf.rules.erase(cf.rules.begin() + std::ptrdiff_t(checked_index(index, cf.rules.size(), "index")));
        // Runs after the erase, so that the root looks for parts that are gone in a list that no
        // longer has the rule.
        conditions->root().drop_gone_parts();
    });
}

// Count is the number of rules. The areas are counted by RangeCount.
int32_t conditions_count(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(conditions_of(self)->item().rules.size()); });
}

int32_t conditions_range_count(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(conditions_of(self)->item().areas.size()); });
}

// The indexer behind iteration. It answers with a code: 0 when `out` holds a handle and 2 when the
// index is outside the rules, which is a normal end and not an error.
int32_t conditions_sq_get_item(void* self, int32_t index, void** out) {
    return call<int32_t>(-1, [&] {
        auto cf = conditions_of(self);
        // A null `out` is an error and not a code, as there would be nowhere to put the handle.
        // After this test it is cleared, so it never keeps an old value.
        if (out == nullptr)
            clr::throw_null_reference();
        *out = nullptr;
        // Read afresh on each call, so rules added or removed during an iteration are taken into
        // account.
        const auto& rules = cf->item().rules;
        if (index < 0 || size_t(index) >= rules.size())
            return 2;
        *out = handle_of(rule_object<ConditionObject>(*cf, rules[size_t(index)]));
        return 0;
    });
}

// Where a method has overloads, its call number selects one: RemoveArea 000 takes an index and 001
// takes a rectangle. Swapping two entries would bind a body to the wrong parameters.
const EngineClass<api::FormatConditionCollection::type> kConditions = {
    ENGINE_METHOD(api::FormatConditionCollection::call_000_AddCondition, conditions_add_condition),
    ENGINE_METHOD(api::FormatConditionCollection::call_001_AddCondition, conditions_add_condition_of),
    ENGINE_METHOD(api::FormatConditionCollection::call_000_RemoveArea, conditions_remove_area_at),
    ENGINE_METHOD(api::FormatConditionCollection::call_001_RemoveArea, conditions_remove_area),
    ENGINE_METHOD(api::FormatConditionCollection::call_000_Add, conditions_add),
    ENGINE_METHOD(api::FormatConditionCollection::call_000_AddArea, conditions_add_area),
    ENGINE_METHOD(api::FormatConditionCollection::call_000_GetCellArea, conditions_get_cell_area),
    ENGINE_METHOD(api::FormatConditionCollection::call_000_RemoveCondition, conditions_remove_condition),
    ENGINE_METHOD(api::FormatConditionCollection::get_Count, conditions_count),
    ENGINE_METHOD(api::FormatConditionCollection::get_RangeCount, conditions_range_count),
    ENGINE_METHOD(api::FormatConditionCollection::btp_SqGetItem, conditions_sq_get_item),
};

// ---- a sheet's formats --------------------------------------------------------------------------

Receiver<FormattingsObject> formattings_of(void* self) { return receiver_as<FormattingsObject>(self); }

int32_t formattings_add(void* self) {
    return call<int32_t>(-1, [&] {
        auto list = formattings_of(self);
        // The new format starts empty, without areas or rules. The caller fetches it by the index
        // returned here and fills it.
        list->items().push_back(std::make_shared<ConditionalFormat>());
        return static_cast<int32_t>(list->items().size() - 1);
    });
}

// Takes the area out of every format; a format it leaves without areas goes.
void formattings_remove_area(void* self, int32_t start_row, int32_t start_column, int32_t total_rows, int32_t total_columns) {
    call_void([&] {
        auto list = formattings_of(self);
        // Made once before the loop over formats inside the engine, so a bad size throws before
        // any format is cut.
        const ::engine::Area cut = sized_area(start_row, start_column, total_rows, total_columns);
        ::engine::cut_rules_areas(list->sheet(), list->items(), cut);
        // Formats left without areas are out of the list by now, and the root can drop the objects
        // that stood for them.
        list->root().drop_gone_parts();
    });
}

// The formats whose areas hold the cell, in the sheet's order, as a FormatConditionCollection[]
// array; null when there is none.
void* cell_get_format_conditions(void* self) {
    // The return type is written out because one path returns nullptr and the other a void*, from
    // which a lambda cannot deduce a single type.
    return call<void*>(nullptr, [&]() -> void* {
        auto cell = receiver_as<CellObject>(self);
        // The list object of the sheet the cell lies on. It is needed as the parent that
        // rule_object makes the formats' objects from.
        auto list = sheet_rule_list<FormattingsObject>(*cell);
        std::vector<clr::ObjectRef> found;
        for (const auto& format : list->items())
            for (const ::engine::Area& a : format->areas)
                if (a.contains(cell->row(), cell->column())) {
                    // Made through rule_object, as the indexers make theirs.
                    found.push_back(rule_object<ConditionsObject>(*list, format));
                    // One matching area is enough. Without the break a format with two overlapping
                    // areas over the cell would be listed twice.
                    break;
                }
        if (found.empty())
            return nullptr;
        return typed_array_handle("Orvane.Tabrix.FormatConditionCollection", std::move(found));
    });
}

// Extends the Cell class from here, because the method needs the formats' types of this namespace.
const EngineClass<api::Cell::type> kCellFormatConditions = {
    ENGINE_METHOD(api::Cell::call_000_GetFormatConditions, cell_get_format_conditions),
};

// Only what is particular to formats is bound here. The general list behaviour comes with
// RuleList.
const EngineClass<api::ConditionalFormattingCollection::type> kFormattings = {
    ENGINE_METHOD(api::ConditionalFormattingCollection::call_000_Add, formattings_add),
    ENGINE_METHOD(api::ConditionalFormattingCollection::call_000_RemoveArea, formattings_remove_area),
};

const EngineClass<api::Worksheet::type> kWorksheetFormattings = {
    ENGINE_METHOD(api::Worksheet::get_ConditionalFormattings, worksheet_rule_list<FormattingsObject>),
};

}  // namespace
}  // namespace bridge
}  // namespace interop

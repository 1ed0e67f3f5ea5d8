// Orvane.Tabrix.Workbook over the engine: construction, the worksheet collection, disposal.
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

void* workbook_new() {
    return call<void*>(nullptr, [] { return handle_of(WorkbookObject::create()); });
}

void* workbook_new_of_format(int32_t file_format_type) {
    return call<void*>(nullptr, [&] {
        enum_arg(file_format_type, "Orvane.Tabrix.FileFormatType", "fileFormatType");
        return handle_of(WorkbookObject::create());
    });
}

void* workbook_get_worksheets(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(receiver_as<WorkbookObject>(self)->worksheets()); });
}

// ---- settings -----------------------------------------------------------------------------------

// Orvane.Tabrix.WorkbookSettings: an owned part of the workbook. The date system, the protection
// state and the file-open password are the workbook's; the other settings keep what is set.
class SettingsObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.WorkbookSettings";
    explicit SettingsObject(WorkbookObject& root) : EngineObject(bridge::bound_type_of<SettingsObject>(), root, true) {}
};

std::shared_ptr<SettingsObject> settings_of(WorkbookObject& wb) {
    const clr::Type* type = bound_type_of<SettingsObject>();
    return wb.part<SettingsObject>(PartKey(nullptr, type, 0), [&] { return new SettingsObject(wb); });
}

void* workbook_get_settings(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(settings_of(*receiver_as<WorkbookObject>(self))); });
}

bool settings_get_date1904(void* self) {
    return call<bool>(false, [&] {
        return receiver_as<SettingsObject>(self)->book().date_system() == ::engine::DateSystem::D1904;
    });
}

void settings_set_date1904(void* self, bool value) {
    call_void([&] {
        receiver_as<SettingsObject>(self)->book().set_date_system(value ? ::engine::DateSystem::D1904
                                                                        : ::engine::DateSystem::D1900);
    });
}

int32_t settings_get_protection_type(void* self) {
    return call<int32_t>(6, [&] { return receiver_as<SettingsObject>(self)->book().protection().type; });
}

bool settings_get_is_protected(void* self) {
    return call<bool>(false, [&] {
        return receiver_as<SettingsObject>(self)->book().protection().type != ::engine::kProtectNone;
    });
}

// The file-open password is kept as a digest (the workbook's, or beside a settings object of the
// default model): reading it gives None, `is_encrypted` tells whether one is set.
PasswordHash& open_password_of(void* self) {
    static const model::TypeIndex type = type_index(SettingsObject::kClrName);
    clr::ObjectRef object = model::receiver(self, type);
    if (auto settings = std::dynamic_pointer_cast<SettingsObject>(object)) {
        settings->check_usable();
        return settings->root().open_password;
    }
    return side_password(object);
}

PyRef settings_get_password(void* self) {
    return call<PyRef>(nullptr, [&] {
        open_password_of(self);
        return py_none();
    });
}

void settings_set_password(void* self, const StringArg* value) {
    call_void([&] {
        std::string password;
        optional_text(value, password);
        open_password_of(self).set(password);
    });
}

bool settings_get_is_encrypted(void* self) {
    return call<bool>(false, [&] { return open_password_of(self).is_set(); });
}

int32_t settings_get_max_row(void* self) {
    return call<int32_t>(0, [&] {
        receiver_as<SettingsObject>(self);
        return ::engine::kMaxRow;
    });
}

int32_t settings_get_max_column(void* self) {
    return call<int32_t>(0, [&] {
        receiver_as<SettingsObject>(self);
        return ::engine::kMaxColumn;
    });
}

// ---- calculation settings and separators -------------------------------------------------------

// Orvane.Tabrix.FormulaSettings of the workbook's settings: an owned part; it and the settings
// read and set the same calculation settings of the engine workbook.
class FormulaSettingsObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FormulaSettings";
    explicit FormulaSettingsObject(WorkbookObject& root)
        : EngineObject(bridge::bound_type_of<FormulaSettingsObject>(), root, true) {}
};

void* settings_get_formula_settings(void* self) {
    return call<void*>(nullptr, [&] {
        WorkbookObject& wb = receiver_as<SettingsObject>(self)->root();
        return handle_of(wb.part<FormulaSettingsObject>(PartKey(nullptr, bound_type_of<FormulaSettingsObject>(), 0),
                                                        [&] { return new FormulaSettingsObject(wb); }));
    });
}

template <class Owner, class T, class F>
T calc_get(void* self, F read) {
    return call<T>(T(), [&] { return read(receiver_as<Owner>(self)->book().calc_settings()); });
}

template <class Owner, class F>
void calc_set(void* self, F edit) {
    call_void([&] { edit(receiver_as<Owner>(self)->book().calc_settings()); });
}

template <class Owner>
int32_t mode_get(void* self) {
    return calc_get<Owner, int32_t>(self, [](const ::engine::CalcSettings& c) { return static_cast<int32_t>(c.mode); });
}

template <class Owner>
void mode_set(void* self, int32_t value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) {
        c.mode = static_cast<::engine::CalcMode>(enum_arg(value, "Orvane.Tabrix.CalcModeType", "value"));
    });
}

template <class Owner, bool ::engine::CalcSettings::*Flag>
bool calc_flag_get(void* self) {
    return calc_get<Owner, bool>(self, [](const ::engine::CalcSettings& c) { return c.*Flag; });
}

template <class Owner, bool ::engine::CalcSettings::*Flag>
void calc_flag_set(void* self, bool value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) { c.*Flag = value; });
}

// Values are calculated as shown when the full precision is not used.
template <class Owner>
bool as_shown_get(void* self) {
    return calc_get<Owner, bool>(self, [](const ::engine::CalcSettings& c) { return !c.full_precision; });
}

template <class Owner>
void as_shown_set(void* self, bool value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) { c.full_precision = !value; });
}

template <class Owner>
int32_t iterations_get(void* self) {
    return calc_get<Owner, int32_t>(self, [](const ::engine::CalcSettings& c) { return c.iterate_count; });
}

template <class Owner>
void iterations_set(void* self, int32_t value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) {
        if (value < 1 || value > 32767)
            throw_out_of_range("value", "The number of iterations must be 1 to 32767, not " + std::to_string(value) + ".");
        c.iterate_count = value;
    });
}

template <class Owner>
double change_get(void* self) {
    return calc_get<Owner, double>(self, [](const ::engine::CalcSettings& c) { return c.iterate_delta; });
}

template <class Owner>
void change_set(void* self, double value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) {
        if (!(value >= 0) || value > 1e300)
            throw_out_of_range("value", "The maximum change must be a number of 0 or more, not " + std::to_string(value) + ".");
        c.iterate_delta = value;
    });
}

template <class Owner>
PyRef calc_id_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<Owner>(self)->book().calc_settings().calc_id); });
}

template <class Owner>
void calc_id_set(void* self, const StringArg* value) {
    call_void([&] {
        std::string id;
        optional_text(value, id);
        if (!id.empty() && !::engine::CalcSettings::is_calc_id(id))
            throw_argument("The calculation id \"" + id + "\" is not a number. (Parameter 'value')");
        receiver_as<Owner>(self)->book().calc_settings().calc_id = id;
    });
}

// Separators cross as UTF-16 units (Char); a surrogate is refused by the engine.
uint16_t decimal_get(void* self) {
    return call<uint16_t>(0, [&] { return static_cast<uint16_t>(receiver_as<SettingsObject>(self)->book().decimal_separator()); });
}

uint16_t group_get(void* self) {
    return call<uint16_t>(0, [&] { return static_cast<uint16_t>(receiver_as<SettingsObject>(self)->book().group_separator()); });
}

// A separator set to what the other one is swaps the two ("," as the decimal separator of
// "1,234.5" makes the group separator ".").
void decimal_set(void* self, uint16_t value) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<SettingsObject>(self)->book();
        const char32_t group = wb.group_separator() == value ? wb.decimal_separator() : wb.group_separator();
        wb.set_number_separators(value, group);
    });
}

void group_set(void* self, uint16_t value) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<SettingsObject>(self)->book();
        const char32_t decimal = wb.decimal_separator() == value ? wb.group_separator() : wb.decimal_separator();
        wb.set_number_separators(decimal, value);
    });
}

using ::engine::CalcSettings;

const EngineClass<api::FormulaSettings::type> kFormulaSettings = {
    ENGINE_METHOD(api::FormulaSettings::get_CalculationMode, mode_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_CalculationMode, mode_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_EnableIterativeCalculation, (calc_flag_get<FormulaSettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::FormulaSettings::set_EnableIterativeCalculation, (calc_flag_set<FormulaSettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::FormulaSettings::get_CalculateOnOpen, (calc_flag_get<FormulaSettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::FormulaSettings::set_CalculateOnOpen, (calc_flag_set<FormulaSettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::FormulaSettings::get_MaxIteration, iterations_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_MaxIteration, iterations_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_MaxChange, change_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_MaxChange, change_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_CalculationId, calc_id_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_CalculationId, calc_id_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_CalculateOnSave, (calc_flag_get<FormulaSettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::FormulaSettings::set_CalculateOnSave, (calc_flag_set<FormulaSettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::FormulaSettings::get_ForceFullCalculation, (calc_flag_get<FormulaSettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::FormulaSettings::set_ForceFullCalculation, (calc_flag_set<FormulaSettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::FormulaSettings::get_PrecisionAsDisplayed, as_shown_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_PrecisionAsDisplayed, as_shown_set<FormulaSettingsObject>),
};

const EngineClass<api::WorkbookSettings::type> kSettingsCalculation = {
    ENGINE_METHOD(api::WorkbookSettings::get_FormulaSettings, settings_get_formula_settings),
    ENGINE_METHOD(api::WorkbookSettings::get_CalcMode, mode_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_CalcMode, mode_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_Iteration, (calc_flag_get<SettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::WorkbookSettings::set_Iteration, (calc_flag_set<SettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::WorkbookSettings::get_ReCalculateOnOpen, (calc_flag_get<SettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::WorkbookSettings::set_ReCalculateOnOpen, (calc_flag_set<SettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxIteration, iterations_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_MaxIteration, iterations_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxChange, change_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_MaxChange, change_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_CalculationId, calc_id_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_CalculationId, calc_id_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_RecalculateBeforeSave, (calc_flag_get<SettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::WorkbookSettings::set_RecalculateBeforeSave, (calc_flag_set<SettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::WorkbookSettings::get_ForceFullCalculate, (calc_flag_get<SettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::WorkbookSettings::set_ForceFullCalculate, (calc_flag_set<SettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::WorkbookSettings::get_PrecisionAsDisplayed, as_shown_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_PrecisionAsDisplayed, as_shown_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_NumberDecimalSeparator, decimal_get),
    ENGINE_METHOD(api::WorkbookSettings::set_NumberDecimalSeparator, decimal_set),
    ENGINE_METHOD(api::WorkbookSettings::get_NumberGroupSeparator, group_get),
    ENGINE_METHOD(api::WorkbookSettings::set_NumberGroupSeparator, group_set),
};

const EngineClass<api::WorkbookSettings::type> kSettings = {
    ENGINE_METHOD(api::WorkbookSettings::get_Date1904, settings_get_date1904),
    ENGINE_METHOD(api::WorkbookSettings::set_Date1904, settings_set_date1904),
    ENGINE_METHOD(api::WorkbookSettings::get_ProtectionType, settings_get_protection_type),
    ENGINE_METHOD(api::WorkbookSettings::get_IsProtected, settings_get_is_protected),
    ENGINE_ANY(api::WorkbookSettings::get_Password, settings_get_password),
    ENGINE_ANY(api::WorkbookSettings::set_Password, settings_set_password),
    ENGINE_ANY(api::WorkbookSettings::get_IsEncrypted, settings_get_is_encrypted),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxRow, settings_get_max_row),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxColumn, settings_get_max_column),
};

const EngineClass<api::Workbook::type> kWorkbook = {
    ENGINE_STATIC(api::Workbook::ctor_000_Workbook, workbook_new),
    ENGINE_STATIC(api::Workbook::ctor_001_Workbook, workbook_new_of_format),
    ENGINE_METHOD(api::Workbook::get_Worksheets, workbook_get_worksheets),
    ENGINE_METHOD(api::Workbook::get_Settings, workbook_get_settings),
};

}  // namespace
}  // namespace bridge
}  // namespace interop

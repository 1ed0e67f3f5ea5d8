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
    return call<int32_t>(6, [&] { return receiver_as<SettingsObject>(self)->root().protection_type; });
}

bool settings_get_is_protected(void* self) {
    return call<bool>(false, [&] { return receiver_as<SettingsObject>(self)->root().protection_type != 6; });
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

const EngineClass kSettings("Orvane.Tabrix.WorkbookSettings", {
    ENGINE_METHOD(api::WorkbookSettings::get_Date1904, settings_get_date1904),
    ENGINE_METHOD(api::WorkbookSettings::set_Date1904, settings_set_date1904),
    ENGINE_METHOD(api::WorkbookSettings::get_ProtectionType, settings_get_protection_type),
    ENGINE_METHOD(api::WorkbookSettings::get_IsProtected, settings_get_is_protected),
    ENGINE_ANY(api::WorkbookSettings::get_Password, settings_get_password),
    ENGINE_ANY(api::WorkbookSettings::set_Password, settings_set_password),
    ENGINE_ANY(api::WorkbookSettings::get_IsEncrypted, settings_get_is_encrypted),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxRow, settings_get_max_row),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxColumn, settings_get_max_column),
});

const EngineClass kWorkbook("Orvane.Tabrix.Workbook", {
    ENGINE_STATIC(api::Workbook::ctor_000_Workbook, workbook_new),
    ENGINE_STATIC(api::Workbook::ctor_001_Workbook, workbook_new_of_format),
    ENGINE_METHOD(api::Workbook::get_Worksheets, workbook_get_worksheets),
    ENGINE_METHOD(api::Workbook::get_Settings, workbook_get_settings),
});

}  // namespace
}  // namespace bridge
}  // namespace interop
